/*
 * Sizes, places and paints the inside of a push-like control: icon or picture, label, hint,
 * trailing icon and a detail line, either in one row or stacked in a column. measure and paint
 * take their text widths from the same helpers, and inline_slots and stacked_in repeat the placing
 * steps of paint without drawing, so a width rule changed in one has to change in the others or
 * the drawn content leaves its measured room. The functions keep no state between calls. The rest
 * turns a style context into insets, fills, rings and inks for the controls around this content.
 */
#include "tovrin_ui_widgets/buttons/content.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include <tovrin_utf8/decode.hpp>
#include <tovrin_utf8/text.hpp>

#include <tovrin_ui_contract/widget.hpp>

#include "buttons/buttons.hpp"

namespace tovrin_ui_widgets::buttons::content {

using namespace tovrin_ui_contract::widget;

namespace {

using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;

// Stands for no width limit: a layout made at it gives the natural size, and the test for whether
// a hint fits is met by it.
constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();

// Lists the code points with the Unicode White_Space property, so the answer does not depend on a
// locale as isspace would. The no-break spaces 0xA0 and 0x202F are in the list, so trimming
// removes them too.
bool content_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Counts decoded characters rather than bytes, because mnemonics are character indexes: "né" is
// three bytes and counts two. The step is at least one byte, so the loop ends even if a decode
// reports length zero.
std::size_t content_chars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size();) {
    const auto d = tovrin_utf8::decode(s, at);
    at += std::max<std::size_t>(d.length, 1);
    ++n;
  }
  return n;
}

// Walks back by whole characters: the boundary lookup finds where the last one starts, so a
// multi-byte space such as 0x3000 is cut in one piece. A text of nothing but white space ends up
// empty.
std::string_view content_trim_end(std::string_view s) {
  while (!s.empty()) {
    const std::size_t start = tovrin_utf8::boundary_at_or_before(s, s.size() - 1);
    if (!content_white_space(tovrin_utf8::decode(s, start).value)) break;
    s = s.substr(0, start);
  }
  return s;
}

// The result is a suffix of the input, and ContentSpec::lines relies on that when it works out
// from the two lengths where the second line starts.
std::string_view content_trim_start(std::string_view s) {
  while (!s.empty()) {
    const auto d = tovrin_utf8::decode(s, 0);
    if (!content_white_space(d.value)) break;
    s.remove_prefix(std::max<std::size_t>(d.length, 1));
  }
  return s;
}

// The spec's own role goes on last, over the label role set before it. The mnemonic counts
// characters within this very label, so a caller that passes part of a label must shift the index
// first.
text::TextRun content_label_run(std::string_view label, std::optional<std::size_t> mnemonic,
                             std::optional<text::TextRole> role) {
  text::TextRun run = text::TextRun::mnemonic(label, mnemonic);
  run.overflow = text::overflow::TRUNCATE_END;
  run.role = text::role::LABEL;
  if (role) run = text::TextRun::with_role(std::move(run), *role);
  return run;
}

float content_height(const text::TextLayout& l) { return l.laid_out ? l.laid_out->rect.height() : 0.0F; }

// The width of the leading slot; its height is always icon. A picture wins over an icon: an aspect
// of 1.5 at icon 16 takes 24, a plain icon takes 16, and neither takes 0.
float content_extent(const ContentSpec& spec, float icon) {
  if (spec.picture_aspect) return *spec.picture_aspect * icon;
  return spec.icon != nullptr ? icon : 0.0F;
}

// The width of a row without its texts: the icons plus one gap between neighbouring parts. Icon
// 16, a label, a trailing icon 16 and gap 6 give 2 * 6 + 16 + 16 = 44. The hint and its gap are
// not in here; callers add them when the hint is shown.
float content_fixed(const ContentSpec& spec, float icon, float trailing, float gap) {
  const int parts = (spec.has_icon() ? 1 : 0) + (spec.label.empty() ? 0 : 1) + (spec.trailing_icon ? 1 : 0);
  return static_cast<float>(std::max(parts - 1, 0)) * gap + content_extent(spec, icon) +
         (spec.trailing_icon != nullptr ? trailing : 0.0F);
}

// The NaN test has to come first, because std::max(v, 0.0F) hands a NaN in v straight back.
// Infinity passes through, so an unbounded width stays unbounded.
float content_clamped(float v) { return std::isnan(v) ? 0.0F : std::max(v, 0.0F); }

// The label (and hint) of one row at `width`: sizes and whether the hint is shown. The layouts are
// optional: a made layout allocates its cell, and a steady frame makes none it does not use.
struct RowText {
  std::optional<text::TextLayout> label{};
  std::optional<text::TextLayout> hint{};
  float label_width = 0.0F;
  float hint_width = 0.0F;
  float height = 0.0F;
  bool hint_shown = false;
};

// Decides whether the hint fits. Both texts are first laid out at their natural size, and the hint
// stays only if the row holds them whole: with fixed 44, label 90, gap 6 and hint 40 it needs 180.
// Below that the hint goes and the label gets what is left, so at 170 it is laid out in 126. The
// colours are left empty when only sizes are wanted.
RowText content_row_text(const ContentText& ft, const ContentSpec& spec, float width, float fixed, float gap,
                      std::optional<gui::Color32> ink, std::optional<gui::Color32> quiet) {
  RowText out;
  if (spec.label.empty()) return out;
  text::TextRun label = spec.run();
  label.colour = ink;
  if (spec.shows_hint()) {
    text::TextRun hint = hint_run(*spec.hint);
    hint.colour = quiet;
    text::TextLayout l = ft.layout(label, UNBOUNDED);
    text::TextLayout h = ft.layout(hint, UNBOUNDED);
    if (width >= fixed + l.width() + gap + h.width()) {
      out.label_width = l.width();
      out.hint_width = h.width();
      out.height = std::max(content_height(l), content_height(h));
      out.label = std::move(l);
      out.hint = std::move(h);
      out.hint_shown = true;
      return out;
    }
  }
  out.label = ft.layout(label, content_clamped(width - fixed));
  out.label_width = out.label->width();
  out.height = content_height(*out.label);
  return out;
}

// Returns the band for the icon and label. Without a detail that is the whole content; with one,
// band, gap and detail are centred as a block. In a content from 0 to 60 with text 16, icon 20,
// gap 4 and detail 14, the block is 38 high, so the band runs from 11 to 31 and paint puts the
// detail at 35.
gui::Rect content_row(const ContentText& ft, const ContentSpec& spec, gui::Rect content, float text_height, float icon,
                   float gap, std::optional<text::TextLayout>* detail_out, std::optional<gui::Color32> quiet) {
  if (spec.detail.empty()) return content;
  text::TextRun run = detail_run(spec.detail);
  run.colour = quiet;
  text::TextLayout d = ft.layout(run, content_clamped(content.width()));
  const float r = std::max(text_height, icon);
  const float block = r + gap + content_height(d);
  const float top = content.center().y - block / 2.0F;
  if (detail_out != nullptr) *detail_out = std::move(d);
  return {{content.min.x, top}, {content.max.x, top + r}};
}

// Slots taken from the start side of a row.
class Taker {
 public:
  Taker(gui::Rect row, bool rtl) : row_(row), rtl_(rtl), room_(content_clamped(row.width())) {}
  // A slot never reaches past the row: the width is cut to the room left, and once that is used up
  // further slots are zero wide. In a right-to-left row from 0 to 100, taking 20 gives 80 to 100
  // and then taking 10 gives 70 to 80.
  gui::Rect take(float width) {
    const float w = std::min(content_clamped(width), room_);
    const float x = rtl_ ? row_.max.x - used_ - w : row_.min.x + used_;
    used_ += w;
    room_ -= w;
    return {{x, row_.min.y}, {x + w, row_.max.y}};
  }

 private:
  gui::Rect row_;
  bool rtl_;
  float room_;
  float used_ = 0.0F;
};

gui::Rect content_square(gui::Pos2 centre, float side) {
  return gui::Rect::from_min_size({centre.x - side / 2.0F, centre.y - side / 2.0F}, {side, side});
}

// The icon in the look's ink unless it carries a colour of its own.
void content_icon(const Draw& d, gui::Rect rect, const IconSpec& spec, gui::Color32 ink) {
  if (spec.colour) {
    d.icon(rect, spec);
    return;
  }
  IconSpec inked = spec;
  inked.colour = ink;
  d.icon(rect, inked);
}

bool content_is_ghost(const Variant& v) {
  if (const auto* l = std::get_if<Variant::Look>(&v.kind)) return l->emphasis == Emphasis::Ghost;
  return false;
}

}  // namespace

text::TextRun ContentSpec::run() const { return content_label_run(label, mnemonic, role); }

// Splits a label into at most two lines for the stacked form. The first line feed decides; without
// one, a label of 11 characters or more breaks at the space nearest its middle. "Insert page
// break" has 17 characters, middle 8 and spaces at 6 and 11, so it becomes "Insert" and "page
// break".
absl::InlinedVector<text::TextRun, 2> ContentSpec::lines() const {
  absl::InlinedVector<text::TextRun, 2> out;
  if (label.empty()) return out;
  std::optional<std::size_t> split;  // byte of the line feed or space
  if (const std::size_t lf = label.find('\n'); lf != std::string_view::npos) {
    split = lf;
  } else {
    const std::size_t n = content_chars(label);
    if (n >= 11) {
      const auto middle = static_cast<std::ptrdiff_t>(n / 2);
      std::ptrdiff_t best = -1;
      std::size_t i = 0;
      // Two positions run side by side here: i counts characters for the distance to the middle,
      // at counts bytes for cutting the string.
      for (std::size_t at = 0; at < label.size(); ++i) {
        const auto d = tovrin_utf8::decode(label, at);
        if (d.value == U' ') {
          const auto here = static_cast<std::ptrdiff_t>(i);
          // The strict comparison keeps the earlier of two spaces equally far from the middle.
          if (best < 0 || std::abs(here - middle) < std::abs(best - middle)) {
            best = here;
            split = at;
          }
        }
        at += std::max<std::size_t>(d.length, 1);
      }
    }
  }
  if (!split) {
    out.push_back(run());
    return out;
  }
  const std::string_view first = content_trim_end(label.substr(0, *split));
  // Skipping one byte is right for both kinds of split, as a line feed and a space are each one
  // byte in UTF-8.
  const std::string_view after = label.substr(*split + 1);
  const std::string_view second = content_trim_start(after);
  const std::size_t first_chars = content_chars(first);
  // Characters of the label before the second line, trimmed ones included. In "Insert page break"
  // that is 7, so a mnemonic of 7 becomes 0 in the second line. A mnemonic that falls on the
  // trimmed white space belongs to neither line and is dropped.
  const std::size_t second_start = content_chars(label.substr(0, label.size() - second.size()));
  std::optional<std::size_t> first_m;
  std::optional<std::size_t> second_m;
  if (mnemonic && *mnemonic < first_chars) {
    first_m = mnemonic;
  } else if (mnemonic && *mnemonic >= second_start && *mnemonic - second_start < content_chars(second)) {
    second_m = *mnemonic - second_start;
  }
  // The first line is added even when trimming left it empty, so a label that is not empty always
  // yields at least one line.
  out.push_back(content_label_run(first, first_m, role));
  if (!second.empty()) out.push_back(content_label_run(second, second_m, role));
  return out;
}

text::TextRun hint_run(std::string_view hint) {
  text::TextRun run;
  run.spans.push_back(Span::of_static(hint));
  run.role = text::role::CAPTION;
  run.keep_ltr = true;
  return run;
}

text::TextRun detail_run(std::string_view detail) {
  text::TextRun run;
  run.spans.push_back(Span::of_static(detail));
  run.role = text::role::CAPTION;
  return run;
}

float measured_icon(const StyleCx& cx) { return cx.by_size(cx.tokens().size.icon.sm, cx.tokens().size.icon.md); }

ContentLook ContentLook::of(const StyleCx& cx) {
  const auto& t = cx.tokens();
  ContentLook out;
  out.quiet_ink = cx.variant_look().icon;
  out.gap = t.space.gap.inline_;
  // The stacked icon is at least as large as the one in a row, whatever the theme gives for its
  // large size.
  out.stacked_icon = std::max(t.size.icon.lg, measured_icon(cx));
  out.tight_gap = t.space.gap.tight;
  return out;
}

// Returns the room the content asks for. No width in room means unbounded; room.least asks for the
// smallest width instead, where the hint is left out. The trailing icon is taken to be as large as
// the leading one, as in paint and inline_slots.
gui::Vec2 measure(const ContentText& ft, const Room& room, const ContentSpec& spec, const ContentLook& look, float icon) {
  const float g = look.gap;
  const float t = icon;
  const float width = room.width ? *room.width : UNBOUNDED;
  if (spec.stacked) {
    const auto lines = spec.lines();
    absl::InlinedVector<gui::Vec2, 2> sizes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (room.least) {
        const auto [laid, least] = ft.least(lines[i]);
        sizes.push_back({least, content_height(laid)});
        continue;
      }
      const bool last = i + 1 == lines.size();
      // Only the last line shares its width with the trailing icon, so only that one is laid out
      // narrower. stack adds the icon and its gap back to the width.
      const float w = last && spec.trailing_icon ? content_clamped(width - t - g) : content_clamped(width);
      const auto laid = ft.layout(lines[i], w);
      sizes.push_back({laid.width(), content_height(laid)});
    }
    // Only the size is wanted, and it does not depend on the rectangle or the direction, so an
    // empty rectangle will do.
    return stack(spec, sizes, gui::Rect{}, false, look.stacked_icon, t, g).size;
  }
  const float fixed = content_fixed(spec, icon, t, g);
  float label_w = 0.0F;
  float text_h = 0.0F;
  float hint_part = 0.0F;
  if (!spec.label.empty()) {
    if (room.least) {
      const auto [laid, least] = ft.least(spec.run());
      label_w = least;
      text_h = content_height(laid);
    } else {
      const RowText row = content_row_text(ft, spec, width, fixed, g, std::nullopt, std::nullopt);
      label_w = row.label_width;
      text_h = row.height;
      if (row.hint_shown) hint_part = g + row.hint_width;
    }
  }
  gui::Vec2 out{fixed + label_w + hint_part, std::max(text_h, icon)};
  if (!spec.detail.empty()) {
    const text::TextRun run = detail_run(spec.detail);
    float dw = 0.0F;
    float dh = 0.0F;
    if (room.least) {
      const auto [laid, least] = ft.least(run);
      dw = least;
      dh = content_height(laid);
    } else {
      const auto laid = ft.layout(run, content_clamped(width));
      dw = laid.width();
      dh = content_height(laid);
    }
    out.x = std::max(out.x, dw);
    // Row height, gap and detail height add up to the block that content_row centres, so at
    // exactly this height the block fills the content from top to bottom.
    out.y += g + dh;
  }
  return out;
}

// Lays the parts out from the start side in the order icon, label, hint, trailing icon.
// label_width and hint_width must come from the same row text as hint_shown. When the parts are
// wider than the row, the earlier ones keep their width and the last ones are squeezed, down to
// nothing.
ContentSlots slots(const ContentSpec& spec, bool hint_shown, gui::Rect row, bool rtl, float icon, float trailing, float gap,
                float label_width, float hint_width) {
  const float content = content_fixed(spec, icon, trailing, gap) + content_clamped(label_width) +
                        (hint_shown ? gap + content_clamped(hint_width) : 0.0F);
  const float row_w = content_clamped(row.width());
  const float free = std::max(row_w - content, 0.0F);
  // Free room goes before the first part according to the alignment: a row of 100 with 60 of
  // content leaves 40, so centred content starts at 20. Too little room makes free zero, and the
  // content starts at the edge.
  const float start = std::min(spec.align == Align::Start ? 0.0F : spec.align == Align::Centre ? free / 2.0F : free, row_w);
  ContentSlots out;
  out.row = row;
  Taker take(row, rtl);
  (void)take.take(start);
  bool before = false;
  if (spec.has_icon()) {
    out.icon = take.take(content_extent(spec, icon));
    before = true;
    if (!spec.label.empty()) (void)take.take(gap);
  }
  if (!spec.label.empty()) {
    out.label = take.take(label_width);
    before = true;
    if (hint_shown) {
      (void)take.take(gap);
      out.hint = take.take(hint_width);
    }
  }
  if (spec.trailing_icon != nullptr) {
    // The gap separates the trailing icon from what comes before it; alone it has none.
    if (before) (void)take.take(gap);
    out.trailing = take.take(trailing);
  }
  return out;
}

// Goes through the same steps as the row branch of paint, without colours and without keeping the
// detail, so the slots it returns are the ones paint uses for equal arguments.
ContentSlots inline_slots(const ContentText& ft, const ContentSpec& spec, const ContentLook& look, gui::Rect content, bool rtl,
                       float icon) {
  const float g = look.gap;
  const float fixed = content_fixed(spec, icon, icon, g);
  const RowText row_text = content_row_text(ft, spec, content.width(), fixed, g, std::nullopt, std::nullopt);
  const gui::Rect row = content_row(ft, spec, content, row_text.height, icon, g, nullptr, std::nullopt);
  return slots(spec, row_text.hint_shown, row, rtl, icon, icon, g, row_text.label_width, row_text.hint_width);
}

// Places the icon on top and the lines under it, each centred across rect but starting at its top
// edge. The gap is used under the icon and before the trailing icon, not between lines. Icon 24,
// gap 4, lines of 40 by 16 and 50 by 16 and a trailing 16 give a last band of 70 and a size of 70
// by 60.
ContentStack stack(const ContentSpec& spec, std::span<const gui::Vec2> lines, gui::Rect rect, bool rtl, float icon,
                float trailing, float gap) {
  absl::InlinedVector<gui::Vec2, 2> bands(lines.begin(), lines.end());
  const bool has_trailing = spec.trailing_icon != nullptr;
  if (has_trailing) {
    // The trailing icon widens the last band so that line and icon are centred together; with no
    // lines it becomes a band of its own.
    if (bands.empty()) {
      bands.push_back({trailing, trailing});
    } else {
      bands.back().x += gap + trailing;
      bands.back().y = std::max(bands.back().y, trailing);
    }
  }
  const float e = content_extent(spec, icon);
  const bool has_icon = spec.has_icon();
  float widest = 0.0F;
  float height = 0.0F;
  for (const gui::Vec2 b : bands) {
    widest = std::max(widest, b.x);
    height += b.y;
  }
  if (has_icon) height += icon + (bands.empty() ? 0.0F : gap);
  ContentStack out;
  out.size = {std::max(e, widest), height};
  const float c = rect.center().x;
  float y = rect.min.y;
  if (has_icon) {
    out.icon = gui::Rect{{c - e / 2.0F, y}, {c + e / 2.0F, y + icon}};
    y += icon + gap;
  }
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const gui::Rect band{{c - bands[i].x / 2.0F, y}, {c + bands[i].x / 2.0F, y + bands[i].y}};
    y = band.max.y;
    if (i >= lines.size()) {
      out.trailing = band;  // a trailing icon and no lines
      break;
    }
    const gui::Vec2 line = lines[i];
    const float x = rtl ? band.max.x - line.x : band.min.x;
    const float top = band.center().y - line.y / 2.0F;
    out.lines.push_back({{x, top}, {x + line.x, top + line.y}});
    if (has_trailing && i + 1 == lines.size()) {
      // What the band has left beside the line: to the right of it, or to the left when mirrored.
      // It is the gap plus the icon, which the two takes below use up in that order.
      const gui::Rect after = rtl ? gui::Rect{{band.min.x, band.min.y}, {x, band.max.y}}
                                  : gui::Rect{{x + line.x, band.min.y}, {band.max.x, band.max.y}};
      Taker take(after, rtl);
      (void)take.take(gap);
      const gui::Rect room = take.take(trailing);
      out.trailing = content_square({room.center().x, band.center().y}, trailing);
    }
  }
  return out;
}

// Uses the line widths paint uses, with the last line narrowed for the trailing icon, so trailing
// has to be the icon size paint is given.
ContentStack stacked_in(const ContentText& ft, const ContentSpec& spec, const ContentLook& look, gui::Rect content, bool rtl,
                     float trailing) {
  const auto lines = spec.lines();
  const float w = content_clamped(content.width());
  absl::InlinedVector<gui::Vec2, 2> sizes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    const auto laid = ft.layout(lines[i], last && spec.trailing_icon ? content_clamped(w - trailing - look.gap) : w);
    sizes.push_back({laid.width(), content_height(laid)});
  }
  return stack(spec, sizes, content, rtl, look.stacked_icon, trailing, look.gap);
}

StyleMetrics metrics(const StyleCx& cx, float radius) {
  const auto& t = cx.tokens();
  const float base = cx.by_size(t.size.control.sm, t.size.button);
  const float h = cx.label_growth() + base;
  // The side padding grows with the corner radius so the content clears the rounding. The radius
  // counts up to half the height: h 32, radius 999 and gap 6 give 22, while radius 4 gives 10 and
  // a control padding of 12 wins.
  const float x = std::max(t.space.pad.control, std::min(h / 2.0F, radius) + t.space.gap.inline_);
  StyleMetrics m;
  m.pad = {x, x, 0.0F, 0.0F};
  m.min_height = h;
  m.further = {t.space.gap.inline_, 0.0F};
  return m;
}

// Returns the top at which laid has its baseline where a body-size "x" centred in rect would have
// it. The baseline thus depends on rect alone, and label and hint line up despite their different
// roles. For a rect from 0 to 40, an x layout 20 high with baseline 15 and a laid baseline of 12,
// the top is 13 and the baseline 25.
float text_top(const ContentText& ft, gui::Rect rect, const text::TextLayout& laid) {
  text::TextRun x;
  x.spans.push_back(Span::of_static("x"));
  x.role = text::role::BODY;
  const text::TextLayout xl = ft.layout(x, UNBOUNDED);
  return (rect.min.y + rect.max.y) / 2.0F - content_height(xl) / 2.0F + xl.baseline - laid.baseline;
}

SurfaceLook surface(const StyleCx& cx, const VariantParts& parts) {
  SurfaceLook s;
  s.fill = parts.fill;
  s.radius = parts.radius;
  bool kinds = !content_is_ghost(cx.variant());
  // A custom variant has no emphasis to go by, so its own parts decide: a border or a resting fill
  // that is not fully transparent gives it the raised and pressed kinds.
  if (std::holds_alternative<tovrin_theme::variant::CustomVariant>(cx.variant().kind)) {
    kinds = parts.border.has_value() || parts.fill.rest.a != 0;
  }
  if (kinds) {
    s.kind = SurfaceKind::Raised;
    s.pressed_kind = SurfaceKind::Pressed;
    s.on_kind = SurfaceKind::Pressed;
  }
  if (parts.border) {
    s.ring = parts.border;
    s.ring_width = cx.tokens().stroke.thin;
  }
  s.plain_border = true;
  return s;
}

std::pair<TextLook, IconLook> ink(const StyleCx& cx) {
  // small_icon hands back the size it is given and does not read the values, so an empty set
  // serves here.
  static const AppValues NO_VALUES{};
  const VariantParts parts = cx.variant_look();
  TextLook text_look{parts.text, std::nullopt, text::role::LABEL};
  IconLook icon_look{parts.text, std::nullopt, buttons::small_icon(NO_VALUES, measured_icon(cx))};
  return {text_look, icon_look};
}

// The look of a control that is on: the soft accent variant at the same size and environment, with
// one fill for all states and one ink for rest, hover and press. The disabled ink and the border
// stay those of the soft variant.
VariantParts on_parts(const StyleCx& cx) {
  const StyleCx soft(cx.ui_tokens(), Variant{Variant::Look{Emphasis::Soft, Tone::Accent}}, cx.size(), cx.env_key());
  VariantParts out = soft.variant_look();
  const auto& t = cx.tokens();
  out.fill = StateColors::all(token(t, ColorToken::AccentSoft));
  const gui::Color32 on = token(t, ColorToken::AccentOnSoft);
  out.text = StateColors{on, on, on, out.text.disabled, {}, {}};
  return out;
}

VariantParts filled_parts(const StyleCx& cx, gui::Color32 fill) {
  VariantParts out = on_parts(cx);
  out.fill = StateColors::all(fill);
  const gui::Color32 normal = token(cx.tokens(), ColorToken::TextNormal);
  // The disabled ink is carried over from on_parts, so a filled control fades like one that is on.
  out.text = StateColors{normal, normal, normal, out.text.disabled, {}, {}};
  out.border.reset();
  return out;
}

// Draws the content in the given rectangle. Inks are resolved first, since the runs take their
// colour before they are laid out. Both branches lay the text out again at the widths measure
// uses, so content must be as wide as the measured size for the text to come out uncut.
void paint(const Draw& d, const ContentState& state, const TextLook& text_look, const IconLook& icon_look,
           const ContentLook& content_look, const ContentSpec& spec, gui::Rect content) {
  const float s = icon_look.size;
  const float t = s;
  const float g = content_look.gap;
  const gui::Color32 ink_c = state.resolve(text_look.ink);
  const gui::Color32 icon_c = state.resolve(icon_look.ink);
  const gui::Color32 quiet = state.resolve(content_look.quiet_ink);
  const ContentText ft{&d.painter.ctx(), d.run_look()};
  if (spec.stacked) {
    auto lines = spec.lines();
    const float w = content_clamped(content.width());
    absl::InlinedVector<text::TextLayout, 2> laid;
    absl::InlinedVector<gui::Vec2, 2> sizes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i].colour = ink_c;
      const bool last = i + 1 == lines.size();
      laid.push_back(ft.layout(lines[i], last && spec.trailing_icon ? content_clamped(w - t - g) : w));
      sizes.push_back({laid.back().width(), content_height(laid.back())});
    }
    const ContentStack st = stack(spec, sizes, content, d.rtl, content_look.stacked_icon, t, g);
    // busy holds back only the drawing; the slot comes from the stack, so the lines below keep
    // their place.
    if (spec.icon != nullptr && !spec.busy && st.icon) content_icon(d, *st.icon, *spec.icon, icon_c);
    for (std::size_t i = 0; i < laid.size() && i < st.lines.size(); ++i) d.galley(laid[i], st.lines[i].min);
    if (spec.trailing_icon != nullptr && st.trailing) content_icon(d, *st.trailing, *spec.trailing_icon, icon_c);
    return;
  }
  const float fixed = content_fixed(spec, s, t, g);
  const RowText row_text = content_row_text(ft, spec, content.width(), fixed, g, ink_c, quiet);
  std::optional<text::TextLayout> detail;
  const gui::Rect row = content_row(ft, spec, content, row_text.height, s, g, &detail, quiet);
  const ContentSlots sl = slots(spec, row_text.hint_shown, row, d.rtl, s, t, g, row_text.label_width, row_text.hint_width);
  if (spec.icon != nullptr && !spec.busy && sl.icon) {
    // The slot is as tall as the row and may be as wide as a picture, so the icon is drawn as a
    // square of its own size around the middle.
    content_icon(d, content_square({sl.icon->center().x, row.center().y}, s), *spec.icon, icon_c);
  }
  if (sl.label && row_text.label) d.galley(*row_text.label, {sl.label->min.x, text_top(ft, row, *row_text.label)});
  if (sl.hint && row_text.hint) d.galley(*row_text.hint, {sl.hint->min.x, text_top(ft, row, *row_text.hint)});
  if (spec.trailing_icon != nullptr && sl.trailing) {
    content_icon(d, content_square({sl.trailing->center().x, row.center().y}, t), *spec.trailing_icon, icon_c);
  }
  if (detail) {
    const float dw = detail->width();
    const float f = std::max(content.width() - dw, 0.0F);
    // The detail is aligned by its own width, apart from the row above: 40 wide in a content of
    // 100 it starts at 30 when centred. A detail wider than the content starts at the edge.
    const float in = spec.align == Align::Start ? 0.0F : spec.align == Align::Centre ? f / 2.0F : f;
    const float x = d.rtl ? content.max.x - in - dw : content.min.x + in;
    d.galley(*detail, {x, row.max.y + g});
  }
}

}  // namespace tovrin_ui_widgets::buttons::content
