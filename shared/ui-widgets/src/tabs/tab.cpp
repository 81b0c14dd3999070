// The tab's title, measure, part layout, update and accessibility.

#include "tovrin_ui_widgets/tabs/tab.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include <tovrin_hash/siphash13.hpp>

#include "tovrin_ui_contract/widget_source.hpp"
#include "tabs/tab_text.hpp"
#include "tovrin_ui_widgets/tabs/words.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::tabs::tab::Tab);

namespace tovrin_ui_widgets::tabs::tab {

using namespace tovrin_ui_contract::widget;

namespace tab_local {

namespace access = tovrin_ui_contract::runtime::access;
using tovrin_behavior::sense::Sense;

constexpr float NO_LIMIT = std::numeric_limits<float>::infinity();

bool starts_char(std::string_view s, std::size_t i) {
  // A UTF-8 continuation byte has the form 10xxxxxx, so any other byte begins a character. Both
  // ends of the text count as starts as well.
  return i == 0 || i == s.size() || (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0U) != 0x80U);
}

// The byte length of the first `n` characters of `s`, and how many it held.
std::pair<std::size_t, std::size_t> chars_prefix(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  std::size_t seen = 0;
  while (i < s.size() && seen < n) {
    // Each round consumes a whole character, so a cut cannot split a multi-byte one: two
    // characters of "né!" give 3 bytes.
    ++i;
    while (i < s.size() && !starts_char(s, i)) ++i;
    ++seen;
  }
  return {i, seen};
}

// Copies what the extra record sets; the tab's own name stays unless the record names the node.
void merge(Access& a, const Access& x) {
  // An optional field that the extra record leaves unset keeps the tab's value. Lists are
  // appended, and flags are joined with "or", so the record can turn a flag on but not off.
  auto take = [](auto& to, const auto& from) {
    if (from) to = from;
  };
  auto add = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  take(a.level, x.level);
  take(a.row_index, x.row_index);
  take(a.row_count, x.row_count);
  take(a.column_index, x.column_index);
  take(a.column_count, x.column_count);
  take(a.value, x.value);
  take(a.set_position, x.set_position);
  take(a.selection, x.selection);
  if (!std::holds_alternative<access::Name::Auto>(x.name.kind)) a.name = x.name;
  add(a.labelled_by, x.labelled_by);
  add(a.described_by, x.described_by);
  add(a.controls, x.controls);
  add(a.flow_to, x.flow_to);
  add(a.custom_actions, x.custom_actions);
  add(a.sub_nodes, x.sub_nodes);
  take(a.description, x.description);
  take(a.placeholder, x.placeholder);
  take(a.value_text, x.value_text);
  take(a.url, x.url);
  take(a.shortcut, x.shortcut);
  take(a.colour, x.colour);
  take(a.access_key, x.access_key);
  a.scroll_vertical = a.scroll_vertical || x.scroll_vertical;
  a.scroll_horizontal = a.scroll_horizontal || x.scroll_horizontal;
  a.required = a.required || x.required;
  a.no_shortcut = a.no_shortcut || x.no_shortcut;
  a.busy = a.busy || x.busy;
  take(a.expanded, x.expanded);
  if (x.live != access::Live::None) a.live = x.live;
  take(a.has_popup, x.has_popup);
  take(a.role, x.role);
}

}  // namespace tab_local
using namespace tab_local;

// A mark inside the title uses up one of the n characters: head "ab", the mark and tail "cd" with
// n = 4 give "ab*c". The pieces are views, so the label's text must outlive the result.
ShownTitle ShownTitle::first_chars(std::size_t n) const {
  ShownTitle out;
  const auto [head_bytes, head_chars] = chars_prefix(head, n);
  out.head = head.substr(0, head_bytes);
  std::size_t left = n - head_chars;  // above 0 only when the head was used up
  if (left == 0) return out;
  if (mark_inside) {
    out.mark_inside = true;
    if (--left == 0) return out;
  }
  out.tail = tail.substr(0, chars_prefix(tail, left).first);
  return out;
}

ShownTitle shown_title(std::string_view label, bool modified, std::optional<std::size_t> mark_at) {
  // "main.cpp" with the mark at 4 splits into "main" and ".cpp". A position past the end or within
  // a multi-byte character leaves the label whole, and the mark then becomes a run of its own
  // after the text.
  if (!modified || !mark_at || *mark_at > label.size() || !starts_char(label, *mark_at)) return {label, false, {}};
  return {label.substr(0, *mark_at), true, label.substr(*mark_at)};
}

// Each piece is cut from what the earlier ones left over, so the order of the cuts is the layout,
// and the remainder is the text area.
TabPlaces place(const TabStyle& s, gui::Rect r, bool rtl, bool close_right, bool has_icon, bool closable,
                const TextWidths& w) {
  TabPlaces out;
  gui::Rect rest = r;
  auto take_left = [&](float width) {
    // A cut takes at most the width that remains, so a narrow tab yields empty pieces instead of
    // inverted rectangles.
    const float cut = std::clamp(width, 0.0F, std::max(rest.width(), 0.0F));
    const gui::Rect piece{rest.min, {rest.min.x + cut, rest.max.y}};
    rest.min.x += cut;
    return piece;
  };
  auto take_right = [&](float width) {
    const float cut = std::clamp(width, 0.0F, std::max(rest.width(), 0.0F));
    const gui::Rect piece{{rest.max.x - cut, rest.min.y}, rest.max};
    rest.max.x -= cut;
    return piece;
  };
  auto take = [&](bool right, float width) { return right ? take_right(width) : take_left(width); };

  // 1. The close part, then one gap on its side.
  if (closable) {
    out.close = take(close_right, s.close_size);
    take(close_right, s.gap);
  }
  // 2. The end padding.
  take(!rtl, s.end_padding);
  // 3. The icon at the start side, then one gap.
  if (has_icon) {
    out.icon = take(rtl, s.icon_size);
    take(rtl, s.gap);
  }
  // 4–5. The text area and the fit of the title and the count.
  out.text = rest;
  // The title gives way before the count. With 100 available, a gap of 6, a title of 90 and a
  // count of 20, the title gets 74, the count keeps its 20, and the tab counts as elided. The
  // count shrinks once the title has no room left.
  const float available = rest.width() - w.mark - w.dot;
  out.count_gap = w.count > 0.0F ? s.gap : 0.0F;
  const float title_room = std::max(available - out.count_gap - w.count, 0.0F);
  out.title_shown = std::min(w.title, title_room);
  const float count_room = std::max(available - out.title_shown - out.count_gap, 0.0F);
  out.count_shown = std::min(w.count, count_room);
  out.elided = w.title > title_room || w.count > count_room;
  return out;
}

std::uint64_t count_word(const std::optional<CommonLabel>& count) {
  // No count and an empty count share the word 0. The three kinds of label below hash different
  // content: the text itself for the first two, the id for a word key.
  if (!count || count->empty()) return 0;
  tovrin_hash::siphash13::Hasher h;
  if (const auto* s = count->static_text()) {
    h.write(*s);
  } else if (const auto* shared = count->shared_text(); shared && *shared) {
    h.write(**shared);
  } else if (const auto* w = count->word_key()) {
    h.write(w->id);
  }
  // Never 0, the word of no count.
  return h.finish() | 1U;
}

// "Build" with count "3" gives "Build, 3"; the tab's own tooltip follows on a new line.
std::string elided_tooltip(std::string_view title, std::string_view count, std::string_view own) {
  std::string tip(title);
  if (!count.empty()) {
    tip += ", ";
    tip += count;
  }
  if (!own.empty()) {
    tip += '\n';
    tip += own;
  }
  return tip;
}

bool close_on_right(const Env& env) {
  const CloseAtEnd* wish = env.inherited().values.find<CloseAtEnd>();
  const bool at_end = wish != nullptr && wish->on;
  // The inequality acts as an exclusive or: the end is on the right in left-to-right text and on
  // the left otherwise. Without the inherited CloseAtEnd the close part goes to the start side.
  return at_end != right_to_left(env);
}

tovrin_behavior::sense::Sense Tab::sense() const {
  // The tab takes focus itself just when it is its own stop; otherwise it senses clicks alone.
  if (!model.own_stop) return Sense::CLICK;
  return Sense{Sense::CLICK.bits | Sense::FOCUS.bits};
}

gui::Vec2 Tab::measure(MeasureCx<Tab>& m) const {
  const TabStyle& s = m.style();
  const ShownTitle title = shown_title(m.label(), model.modified, model.mark_at);
  // The selected role is used for unchosen tabs too, so choosing a tab does not change its
  // measured width.
  const TextRun title_run = text_of::title_run(title, s.selected_role);
  float width = text_of::chrome(s, model.icon.has_value(), has_close());
  // The least width has room for three characters of the title, an inside mark included, and
  // leaves out the count, the separate mark and the dot.
  if (m.call().kind == contract::run::RoomKind::Least) {
    width += m.layout_at(text_of::title_run(title.first_chars(3), s.selected_role), NO_LIMIT).width();
    return {width, s.line_height};
  }
  width += m.layout_at(title_run, NO_LIMIT).width();
  std::shared_ptr<const std::string> storage;
  const std::string_view count_text = model.count ? m.env().view_of(*model.count, storage) : std::string_view{};
  // The count, mark and dot are added with the same gaps that place() takes off again. If the two
  // drifted apart, a tab given its full measured width could still have its text cut.
  if (!count_text.empty()) width += s.gap + m.layout_at(text_of::count_run(count_text), NO_LIMIT).width();
  if (model.modified && !title.mark_inside) width += m.layout_at(text_of::mark_run(s.selected_role), NO_LIMIT).width();
  if (model.attention) width += s.gap + s.dot_size;
  return {width, s.line_height};
}

void Tab::parts(PartsCx& p, Cx<Tab>& cx) {
  const TabStyle& s = cx.style();
  const auto& env = cx.env();
  const bool rtl = right_to_left(env);
  std::shared_ptr<const std::string> storage;
  // paint() repeats this measuring and placing with the same inputs, so the parts that sense the
  // pointer lie where the pieces are drawn. A change to one belongs in the other.
  const text_of::Measured texts = text_of::measure(*this, s, cx.ctx(), env, cx.label(), rtl, storage);
  const gui::Rect r = p.content();
  const TabPlaces placed = place(s, r, rtl, close_on_right(env), model.icon.has_value(), has_close(), texts.widths);

  // The cut text's whole as its tooltip, with the tab's own tooltip after it.
  if (placed.elided) {
    // The text part exists just while something is cut. It covers the full height of the row, not
    // only the line of text.
    std::string own;
    if (const auto* tip = cx.tooltip()) own = env.text_of(tip->main);
    std::string tip = elided_tooltip(cx.label(), texts.count, own);
    p.part(text_of::TEXT, gui::Rect{{placed.text.min.x, r.min.y}, {placed.text.max.x, r.max.y}})
        .sense(Sense::HOVER)
        .tooltip(CommonLabel::shared(std::make_shared<const std::string>(std::move(tip))));
  }
  if (placed.close) {
    auto b = p.part(text_of::CLOSE, *placed.close).sense(Sense::CLICK).command("The Close command closes the focused tab");
    if (model.close_label) std::move(b).tooltip(*model.close_label);
  }
  if (model.progress) {
    const float h = std::min(s.progress_height, r.height());
    // Half the width is the largest inset, so a very narrow tab gives an empty bar, not an
    // inverted one.
    const float inset = std::min(s.gap, r.width() / 2.0F);
    p.part(text_of::PROGRESS, gui::Rect{{r.min.x + inset, r.max.y - h}, {r.max.x - inset, r.max.y}})
        .sense(Sense::HOVER);
  }
}

void Tab::update(gui::Ui&, Cx<Tab>& cx) {
  if (!has_close()) return;
  // Activating the close part just sets a flag in the model; the tab does not remove itself, and
  // the flag is not cleared here.
  if (cx.part_activated(text_of::CLOSE) != PartActivation::None) model.close_requested = true;
}

void Tab::access(Access& a, Cx<Tab>& cx) {
  const auto& env = cx.env();
  const auto& words = env.words();
  const auto tab_words = words.set<words::TabWords>();
  std::shared_ptr<const std::string> storage;
  const std::string_view count_text = model.count ? env.view_of(*model.count, storage) : std::string_view{};
  std::string name(cx.label());
  if (!count_text.empty()) {
    name += ", ";
    name += count_text;
  }
  // The modified wording wraps the name after the count has been joined to it, so it covers both.
  if (model.modified) name = tab_words->modified_name(name);
  a.name.kind = access::Name::Text{std::move(name)};
  // Merging after the name is built lets a name in the extra record replace it.
  if (model.access_extra) merge(a, *model.access_extra);
  if (has_close()) {
    SubNode& n = a.node(text_of::CLOSE, Role::Button);
    // Follows the same choice as the button stamped in paint(), the given label or else the
    // default close name, so the two names agree.
    n.name.kind = access::Name::Text{model.close_label ? env.text_of(*model.close_label)
                                                 : tab_words->close_name(cx.label())};
  }
}

}  // namespace tovrin_ui_widgets::tabs::tab
