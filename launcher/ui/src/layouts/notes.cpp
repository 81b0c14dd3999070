// Release notes: the line classes, the change lines' links, the fold after the sixth change, and
// the drawing of each line at a scale.

#include "layouts/notes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/memory.hpp>
#include <gui/response.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>
#include <palevo_launcher_core/release.hpp>
#include <tovrin_utf8/decode.hpp>

#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"
#include "widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::notes {

namespace {

namespace translate = i18n::translate;

constexpr std::string_view CHANGELOG_MARK = "**Full Changelog**: ";
constexpr std::string_view LINK_MARK = " in https://";
constexpr std::string_view CREDIT_MARK = " by @";

// The code point that starts at `i` and its length; a broken sequence counts as one byte.
std::pair<char32_t, std::size_t> notes_decode_at(std::string_view s, std::size_t i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  // A length of at least one matters to trim, which moves on by it. The replacement character is
  // not white space, so trimming stops at a broken sequence and keeps its bytes.
  if (!d.ok) return {tovrin_utf8::REPLACEMENT, 1};
  return {d.value, d.length};
}

bool notes_is_space(char32_t c) {
  // U+200B, the zero width space, is not in the set, so trim leaves it in place.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

NoteLine notes_bullet(std::string_view rest) {
  NoteLine line{NoteLine::Kind::Bullet, std::string(rest), std::nullopt};
  const std::size_t at = rest.rfind(LINK_MARK);
  if (at == std::string_view::npos) return line;
  const std::string_view tail = rest.substr(at + LINK_MARK.size());
  // A space after the address means that the sentence goes on, so the bullet keeps its whole text
  // and gets no link.
  if (tail.find(' ') != std::string_view::npos) return line;
  line.link = "https://" + std::string(tail);
  line.text.assign(rest.substr(0, at));
  return line;
}

// Counts the lines of one show_lines call: 200 are drawn whole, 201 take the path that skips lines
// out of view.
constexpr std::size_t LAID_OUT_WHOLE = 200;

struct NotesHeights {
  std::vector<float> heights;  // -1: not drawn yet
};

// A fresh entry has a null `parsed` and size 0. Empty notes match that size, so parsed_release
// also tests the pointer before it uses the entry.
struct CachedNotes {
  std::shared_ptr<const Parsed> parsed;
  std::size_t size = 0;
};

// A link that opens through the launcher's one gate; drawn only for addresses that pass it.
void notes_link(gui::Ui& ui, std::string label, const std::string& address, float size, const theme::Palette& p) {
  gui::RichText text(label);
  text.with_color(p.accent_text).with_size(size);
  const gui::Response r = ui.add(gui::Label(std::move(text)).with_sense(gui::Sense::click()));
  widgets::support::report(r, gui::access::Role::Link, label);
  r.on_hover_cursor(gui::CursorIcon::PointingHand);
  widgets::support::tooltip(r, address);
  // The underline shows only under the pointer. It lies half a point above the bottom edge, so
  // that its width of 1 stays inside the label's rectangle.
  if (r.hovered() && ui.is_visible()) {
    const gui::Rect rect = r.rect();
    ui.painter().line_segment({rect.min.x, rect.max.y - 0.5F}, {rect.max.x, rect.max.y - 0.5F}, {1.0F, p.accent_text});
  }
  if (r.clicked()) widgets::open_external_link(ui.ctx(), address);
}

}  // namespace

// Returns a view into `text`, so the caller's bytes must outlive it. Text of white space alone
// moves `begin` to the end, the second loop does not run and the view is empty.
std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, n] = notes_decode_at(text, begin);
    if (!notes_is_space(c)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const tovrin_utf8::Decoded last = tovrin_utf8::decode_before(text, end);
    if (!last.ok || !notes_is_space(last.value)) break;
    end -= last.length;
  }
  return text.substr(begin, end - begin);
}

Parsed parse(std::string_view notes) {
  Parsed out;
  const std::string_view text = trim(notes);
  // Set before the early return, because Parsed::empty() goes by this size and not by the number
  // of lines.
  out.trimmed_size = text.size();
  if (text.empty()) return out;
  std::size_t pos = 0;
  // The trimmed text cannot end in a newline, so the last line is the one that ends at
  // text.size(), and the break at the bottom of the loop leaves there.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    pos = end + 1;
    const std::string_view line = trim(raw);
    if (line.empty()) {
      out.lines.push_back({NoteLine::Kind::Blank, {}, std::nullopt});
    } else if (line.front() == '#') {
      // "## Fixes" gives 2 and the heading "Fixes". A line of hashes alone gives npos and becomes
      // a heading with no text.
      const std::size_t hashes = line.find_first_not_of('#');
      out.lines.push_back({NoteLine::Kind::Heading,
                           std::string(trim(hashes == std::string_view::npos ? std::string_view{} : line.substr(hashes))),
                           std::nullopt});
    } else if (line.size() == 1) {
      out.lines.push_back({NoteLine::Kind::Paragraph, std::string(line), std::nullopt});
    } else if (line.starts_with("* ") || line.starts_with("- ")) {
      out.lines.push_back(notes_bullet(line.substr(2)));
      // Notes the index of the 7th bullet, so any heading, paragraph or blank line after it goes
      // into the section too.
      if (++out.bullets == MAX_IN_PLACE + 1) out.hidden_from = out.lines.size() - 1;
    } else if (line.starts_with(CHANGELOG_MARK) &&
               palevo_launcher_core::release::safe_web_link(trim(line.substr(CHANGELOG_MARK.size())))) {
      out.changelog.emplace_back(trim(line.substr(CHANGELOG_MARK.size())));
    } else {
      out.lines.push_back({NoteLine::Kind::Paragraph, std::string(line), std::nullopt});
    }
    if (end == text.size()) break;
  }
  // With exactly 7 bullets the place noted above is dropped and all are shown, so the section
  // never holds a single change. With 8, it holds 2.
  if (out.bullets <= MAX_IN_PLACE + 1) out.hidden_from = out.lines.size();
  return out;
}

std::shared_ptr<const Parsed> parsed_release(gui::Ui& ui, std::string_view app, std::string_view tag,
                                             std::string_view notes) {
  const gui::Id id = gui::Id::make("release-notes").with(app).with(tag);
  // Copies the shared pointer out, so a caller's parse stays valid even if the entry is replaced
  // later.
  std::shared_ptr<const Parsed> kept = ui.ctx().data_mut([&](gui::IdTypeMap& d) {
    const CachedNotes& c = d.get_temp_mut_or_default<CachedNotes>(id);
    return c.size == notes.size() ? c.parsed : nullptr;
  });
  if (kept) return kept;
  auto made = std::make_shared<const Parsed>(parse(notes));
  ui.ctx().data_mut([&](gui::IdTypeMap& d) { d.get_temp_mut_or_default<CachedNotes>(id) = {made, notes.size()}; });
  return made;
}

// Parses on every call. A caller that has an app and a tag can keep the parse through
// parsed_release and pass it to show_parsed instead.
void show_scaled(gui::Ui& ui, std::string_view notes, float scale) { show_parsed(ui, parse(notes), scale); }

void show_parsed(gui::Ui& ui, const Parsed& parsed, float scale) {
  ui.scope([&](gui::Ui& block) {
    // Covers the labels that set no size of their own. Headings and change links set one, so
    // `scale` is passed down as well: a heading at scale 1.5 is drawn at 24.
    for (auto& [style, font] : block.style_mut().text_styles) font.size *= scale;
    const theme::Palette p = theme::palette(block.ctx());
    if (parsed.empty()) {
      const std::string_view none = translate::t("No notes were published with this release.");
      widgets::support::report_label(block.add(gui::Label(gui::RichText(std::string(none)).with_color(p.ink_muted)).wrap()),
                                     none);
      return;
    }
    const std::span<const NoteLine> lines(parsed.lines);
    // Relies on `hidden_from` being no greater than the number of lines, which parse ensures.
    show_lines(block, lines.first(parsed.hidden_from), p, scale);
    if (parsed.hidden_from < lines.size()) {
      // Reached only with 8 bullets or more, so the unsigned subtraction cannot wrap. It counts
      // changes, not the other lines hidden with them.
      const std::string title = translate::fmt(translate::t("Show {n} more changes"),
                                               {{"n", std::to_string(parsed.bullets - MAX_IN_PLACE)}});
      gui::CollapsingHeader(title).id_salt(std::to_string(parsed.trimmed_size)).show(block, [&](gui::Ui& body) {
        show_lines(body, lines.subspan(parsed.hidden_from), p, scale);
      });
    }
    // The body size read here is already scaled by the loop above, so it is not multiplied again.
    for (const std::string& address : parsed.changelog) {
      block.add_space(6);
      notes_link(block, std::string(translate::t("Full changelog")), address,
                 block.style().font_of(gui::TextStyle::body()).size, p);
    }
  });
}

void show_lines(gui::Ui& ui, std::span<const NoteLine> lines, const theme::Palette& palette, float scale) {
  // Usual notes are drawn whole, so that assistive technology reads all of them.
  if (lines.size() <= LAID_OUT_WHOLE) {
    for (const NoteLine& line : lines) draw(ui, line, palette, scale);
    return;
  }
  // In a long run, lines out of view take the room they took when last drawn (a row before that),
  // so the run costs a frame only what shows of it.
  const gui::Id id = ui.id().with("note-heights").with(static_cast<std::uint64_t>(lines.size()));
  // Worked on as a copy and stored after the loop, so the map is not held open while lines are
  // drawn.
  NotesHeights kept = ui.ctx().data_mut([&](gui::IdTypeMap& d) { return d.get_temp_mut_or_default<NotesHeights>(id); });
  kept.heights.resize(lines.size(), -1.0F);
  const gui::Rect clip = ui.clip_rect();
  const float row = ui.spacing().interact_size.y;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float top = ui.cursor().min.y;
    const float known = kept.heights[i];
    // Skips a line that starts below the clip or ends above it. With the clip from 150 to 600, a
    // line at 100 with a known height of 40 ends at 140 and is skipped, leaving 40 of space.
    if (top > clip.max.y || top + (known >= 0.0F ? known : row) < clip.min.y) {
      ui.add_space(known >= 0.0F ? known : row);
      continue;
    }
    draw(ui, lines[i], palette, scale);
    // Measured by how far the cursor moved, and again each time the line is drawn, so a height
    // from another width or scale lasts only until the line comes into view.
    kept.heights[i] = ui.cursor().min.y - top;
  }
  ui.ctx().data_mut([&](gui::IdTypeMap& d) { d.get_temp_mut_or_default<NotesHeights>(id) = std::move(kept); });
}

void draw(gui::Ui& ui, const NoteLine& line, const theme::Palette& p, float scale) {
  switch (line.kind) {
    case NoteLine::Kind::Heading:
      ui.add_space(6);
      widgets::support::report(ui.add(gui::Label(widgets::heading(line.text, p.ink_strong, 16.0F * scale)).wrap()),
                               gui::access::Role::Heading, line.text);
      return;
    case NoteLine::Kind::Paragraph:
      widgets::support::report_label(ui.add(gui::Label(gui::RichText(line.text).with_color(p.ink_muted)).wrap()),
                                     line.text);
      return;
    case NoteLine::Kind::Blank:
      ui.add_space(2);
      return;
    case NoteLine::Kind::Bullet: break;
  }
  std::string_view text = line.text;
  // Cuts from the last credit to the end: "Fix crash by @x" is drawn and read as "Fix crash". The
  // parsed line keeps its credit.
  if (const std::size_t credit = text.rfind(CREDIT_MARK); credit != std::string_view::npos) text = text.substr(0, credit);
  const float width = ui.available_width();
  ui.allocate_ui_with_layout({width, ui.spacing().interact_size.y},
                             gui::Layout::left_to_right(gui::Align::Min).with_main_wrap(true), [&](gui::Ui& row) {
                               row.spacing_mut().item_spacing.x = 4.0F;
                               row.set_min_height(row.spacing().interact_size.y);
                               row.add(gui::Label(gui::RichText("\u2022").with_color(p.ink_faint)));
                               // The bullet is drawn only; the item's text is what is read.
                               widgets::support::report_label(
                                   row.add(gui::Label(gui::RichText(std::string(text)).with_color(p.ink)).wrap()), text);
                               // parse stores bullet links unchecked, so this test decides whether
                               // one is shown. If it fails, the change stands without a link.
                               if (line.link && palevo_launcher_core::release::safe_web_link(*line.link)) {
                                 const std::string_view l = *line.link;
                                 notes_link(row, "#" + std::string(l.substr(l.rfind('/') + 1)), *line.link,
                                            12.0F * scale, p);
                               }
                             });
}

}  // namespace palevo_launcher_ui::notes
