/*
 * Shows a link either on its own or inline, as part of a sentence with text before and after it.
 * On its own the whole control takes the click; inline it only senses hovering, and parts lays the
 * text out and makes one clickable part for each row the link touches. parts stores these rows in
 * laid_, which update, access and finish read, so it has to run before them in a pass. paint lays
 * the same run out again at the same width and offset, which keeps the drawn text on top of the
 * parts.
 */
#include "tovrin_ui_widgets/buttons/link.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <tovrin_ui_contract/widget_source.hpp>

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::buttons::link::Link);

namespace tovrin_ui_widgets::buttons::link {

using namespace tovrin_ui_contract::widget;

namespace link_local {

// The keys of the two kinds of part, each numbered on its own: link pieces by a running count of
// pieces, lines by row. parts, activated and access must build the same references to mean the
// same piece.
const tovrin_behavior::part::PartKey LINK_PART{"link"};
const tovrin_behavior::part::PartKey LINE_PART{"line"};

// The before and after texts of the inline form, empty for the standalone one; and the link text.
struct Surround {
  // view_of is given one of these holders with each view, so keep the Surround alive while its
  // views, or a run built from them, are in use.
  std::shared_ptr<const std::string> hold_before, hold_after, hold_link;
  std::string_view before, after, link;
};
// `run_label` is the label as the run resolved it; a stamp keeps its own label in its props
// (the run took none from it), and its run facts are the host's.
Surround surround_of(const Env& env, const std::optional<std::pair<Label, Label>>& s, const Label& own,
                     std::string_view run_label) {
  Surround out;
  out.link = own.empty() ? run_label : env.view_of(own, out.hold_link);
  if (s) {
    out.before = env.view_of(s->first, out.hold_before);
    out.after = env.view_of(s->second, out.hold_after);
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes, which have the form 10xxxxxx, so "é"
// with its two bytes counts one.
std::size_t chars(std::string_view s) {
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0U) != 0x80U ? 1 : 0;
  return n;
}

// Characters `from` to `to` of a UTF-8 text.
std::string_view char_range(std::string_view s, std::size_t from, std::size_t to) {
  std::size_t at = 0;
  std::size_t n = 0;
  std::size_t begin = s.size();
  // The end of the text counts as a boundary, so to may equal the number of characters. For
  // "naïve" from 2 to 4 the cut is at bytes 2 and 5 and gives "ïv". A to past the end returns the
  // rest, a from past the end nothing.
  for (; at <= s.size(); ++at) {
    if (at == s.size() || (static_cast<unsigned char>(s[at]) & 0xC0U) != 0x80U) {
      if (n == from) begin = std::min(begin, at);
      if (n == to) return s.substr(begin, at - begin);
      ++n;
    }
  }
  return s.substr(std::min(begin, s.size()));
}

RunLook run_look(const gui::Context& ctx, const Env& env, bool rtl) {
  RunLook look;
  // The look borrows the token pointer from env and does not own it.
  look.tokens = env.inherited().tokens.get();
  look.stack_facts = tovrin_ui_contract::runtime::font_facts::stack_facts(ctx);
  look.rtl = rtl;
  return look;
}

// Where the layout's top-left corner goes in `r`: one row centred on the height, more from the top;
// right aligned in a right-to-left pass.
gui::Vec2 offsets(gui::Rect r, const TextLayout& laid, bool rtl) {
  float height = 0.0F;
  std::size_t rows = 0;
  if (laid.laid_out) {
    height = laid.laid_out->rect.height();
    rows = laid.laid_out->rows.size();
  }
  float y = r.min.y;
  // A row 18 high in a rectangle of 30 moves down by 6; one taller than the rectangle stays at the
  // top instead of moving above it.
  if (rows <= 1) y += std::max(0.0F, (r.height() - height) / 2.0F);
  float x = r.min.x;
  // The text width is limited to the rectangle, so text that is too wide starts at the left edge
  // rather than before it. At 60 wide in 100 it starts at 40.
  if (rtl) x = r.max.x - std::min(std::max(r.width(), 0.0F), std::max(laid.width(), 0.0F));
  return {x, y};
}

// Bits are cmd 1, ctrl 2, alt 4 and shift 8. update only asks whether any is set, while finish
// passes the bits on.
std::uint32_t mods_of(const tovrin_keymap::chord::Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}
}  // namespace link_local

Styled<LinkStyle> Link::style(const LinkStyleKey& key, const StyleCx& cx) {
  const auto& t = cx.tokens();
  LinkStyle s;
  s.text = cx.link_look(true);
  if (key.tone) {
    using C = ColorToken;
    C c = C::TextNormal;
    switch (*key.tone) {
      case Tone::Neutral: c = C::TextNormal; break;
      case Tone::Accent: c = C::AccentText; break;
      case Tone::Info: c = C::StatusInfoFg; break;
      case Tone::Good: c = C::StatusGoodFg; break;
      case Tone::Warn: c = C::StatusWarnFg; break;
      case Tone::Bad: c = C::StatusBadFg; break;
    }
    const gui::Color32 ink = token(t, c);
    // A tone uses one ink for rest, hover and press, so pointing at the link does not change its
    // colour. The disabled ink and the others stay those of the link look.
    s.text.ink.rest = ink;
    s.text.ink.hover = ink;
    s.text.ink.pressed = ink;
  }
  s.focus_look = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  return {s, false};
}

tovrin_behavior::sense::Sense Link::sense() const {
  using tovrin_behavior::sense::Sense;
  // The inline form senses only hovering, because a click on the surrounding text must not open
  // the link; the pieces made in parts take the clicks. Middle click is sensed only by the form on
  // its own.
  return surround_ ? Sense::HOVER : Sense::CLICK | Sense::FOCUS | Sense::MIDDLE_CLICK;
}

// Joins the texts in reading order and leaves empty ones out, so the link is span 0 or span 1.
// parts depends on this when it looks for the link. The role goes on last, over the finished
// spans.
TextRun Link::run(std::string_view link, std::string_view before, std::string_view after) const {
  TextRun r;
  if (!before.empty()) r.spans.push_back(Span::of_static(before));
  Span l = Span::of_static(link);
  l.underline = true;
  l.marked = true;
  r.spans.push_back(std::move(l));
  if (!after.empty()) r.spans.push_back(Span::of_static(after));
  r.overflow = wrap_;
  r.max_rows = max_rows_;
  return TextRun::with_role(std::move(r), role_);
}

gui::Vec2 Link::measure(MeasureCx<Link>& m) const {
  const link_local::Surround s = link_local::surround_of(m.env(), surround_, common().label, m.label());
  const TextRun r = run(s.link, s.before, s.after);
  TextLayout laid;
  float width = 0.0F;
  // Only a request for the least width from a run that cut_first accepts takes this way; otherwise
  // the text is laid out at the width given, or unbounded when there is none.
  if (m.call().kind == contract::run::RoomKind::Least && cut_first()) {
    auto [layout, least] = r.least(m.ui.ctx(), link_local::run_look(m.ui.ctx(), m.env(), m.ui.layout().prefer_right_to_left()));
    laid = std::move(layout);
    width = least;
  } else {
    laid = m.layout_at(r, m.has_width() ? m.width() : std::numeric_limits<float>::infinity());
    width = laid.width();
  }
  return {width, laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
}

void Link::parts(PartsCx& p, Cx<Link>& cx) {
  // Cleared before the early return, so a link on its own has no lines and no pieces in laid_.
  laid_ = Laid{};
  if (!surround_) return;
  const link_local::Surround s = link_local::surround_of(cx.env(), surround_, common().label, cx.label());
  const TextRun r = run(s.link, s.before, s.after);
  const gui::Rect rect = p.rect();
  const bool rtl = p.mirrored();
  const TextLayout laid = r.layout(p.ui().ctx(), link_local::run_look(p.ui().ctx(), cx.env(), rtl), rect.width());
  const gui::Vec2 off = link_local::offsets(rect, laid, rtl);

  // The link's characters as the spans hold them (after any upper-casing).
  std::size_t p_chars = 0;
  std::size_t i = 0;
  // Steps past the span before the link if run made one; i then points at the link's own span.
  if (!s.before.empty()) p_chars = link_local::chars(r.spans[i++].text.view());
  const std::size_t r_chars = p_chars + link_local::chars(r.spans[i].text.view());

  // Rows are matched to the link by character positions in the whole text. With 10 characters
  // before a link of 8, the link is 10 to 18; a first row of 14 characters holds its 10 to 14, and
  // the second row holds the rest as its own characters 0 to 4. The sum is right only if the row
  // texts joined together are the whole text.
  std::size_t start_of_row = 0;
  for (text::TextRowLine& row : laid.row_lines()) {
    LaidLine line;
    for (const text::LayoutRun& run : row.runs) {
      line.positions.insert(line.positions.end(), run.xs.begin(), run.xs.end());
      line.widths.insert(line.widths.end(), run.widths.begin(), run.widths.end());
    }
    const std::size_t w = link_local::chars(row.text);
    const std::size_t a = std::max(p_chars, start_of_row);
    const std::size_t b = std::min(r_chars, start_of_row + w);
    if (b > a) {
      const std::size_t from = a - start_of_row;
      // Bounded by both arrays as well, so the loop cannot read past a row that has fewer
      // positions or widths than characters.
      const std::size_t to = std::min({b - start_of_row, line.positions.size(), line.widths.size()});
      // Takes the outermost edges instead of the first and last character, because in
      // right-to-left text later characters may lie further left. If nothing with a width was
      // found, lo stays above or equal to hi and the row gets no piece.
      float lo = std::numeric_limits<float>::infinity();
      float hi = -std::numeric_limits<float>::infinity();
      for (std::size_t c = from; c < to; ++c) {
        lo = std::min(lo, line.positions[c]);
        hi = std::max(hi, line.positions[c] + line.widths[c]);
      }
      if (lo < hi) {
        line.piece = LaidLine::Piece{from, b - start_of_row,
                                     {{off.x + row.rect.min.x + lo, off.y + row.rect.min.y},
                                      {off.x + row.rect.min.x + hi, off.y + row.rect.max.y}}};
      }
    }
    line.rect = {row.rect.min + off, row.rect.max + off};
    // The text is moved out only here, after its characters have been counted for w.
    line.text = std::move(row.text);
    laid_.lines.push_back(std::move(line));
    start_of_row += w;
  }
  laid_.rtl = rtl;
  using tovrin_behavior::sense::Sense;
  const tovrin_behavior::cursor::Cursor hand{tovrin_behavior::cursor::CursorIcon::PointingHand};
  for (const LaidLine& line : laid_.lines) {
    if (!line.piece) continue;
    // Numbers only the rows that hold a piece, from 0 upwards. The first one alone takes the
    // focus, so a link broken over several rows is still a single stop for the keyboard.
    const std::size_t k = laid_.links++;
    auto b = p.part(tovrin_behavior::part::PartRef{link_local::LINK_PART, k}, line.piece->rect).cursor(hand);
    if (k == 0) {
      (void)std::move(b).sense(Sense::CLICK | Sense::FOCUS).stop();
    } else {
      (void)std::move(b).sense(Sense::CLICK);
    }
  }
}

// The keyboard counts in both forms and a plain click only for a link on its own. For the inline
// form each piece is asked in turn; links must be the count from the latest parts, and is 0 for a
// link on its own.
bool Link::activated(std::size_t links, const Cx<Link>& cx) const {
  // Inline, a click counts only on the link's own pieces, never on the text around them.
  const Activation::Kind kind = cx.activation().kind;
  if (kind == Activation::Kind::Keyboard) return true;
  if (kind == Activation::Kind::Click && !surround_) return true;
  for (std::size_t k = 0; k < links; ++k) {
    const tovrin_behavior::part::PartRef piece{link_local::LINK_PART, k};
    if (cx.part_activated(piece) != PartActivation::None) return true;
  }
  return false;
}

// Opens the address when the link was activated or middle clicked, and does nothing without an
// address. The flag given to open_url is true for a middle click or for any modifier held.
void Link::update(gui::Ui&, Cx<Link>& cx) const {
  const bool middle = !surround_ && cx.toolkit_response() && cx.toolkit_response()->middle_clicked();
  const std::string* address = url();
  if (!(middle || activated(laid_.links, cx)) || address == nullptr) return;
  const Activation& act = cx.activation();
  bool modified = false;
  if (act.kind == Activation::Kind::Keyboard) {
    modified = act.mods != 0;
  } else if (act.kind == Activation::Kind::Click) {
    modified = link_local::mods_of(cx.press_mods()) != 0;
  }
  cx.open_url(*address, middle || modified);
}

void Link::paint(PaintUi& p, Cx<Link>& cx) const {
  const DataMode data = p.disabled_look() ? DataMode::Disabled : DataMode::Plain;
  const Draw d = p.draw(p.ink(), data, PaintUi::Reading::Mirrored);
  const auto& env = p.env();
  const auto m = cx.motion();
  const gui::Color32 ink = cx.style().text.ink.resolve(m.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                                                       {m.hover, m.press, m.on});
  const link_local::Surround s = link_local::surround_of(env, surround_, common().label, cx.label());
  TextRun r = run(s.link, s.before, s.after);
  // The mark colour reaches only the link span, which run has marked. The run's own colour is set
  // just for a link on its own, so the text around an inline link is not given the link's ink.
  r.mark_colour = ink;
  if (!surround_) r.colour = ink;
  const gui::Rect rect = cx.rect();
  const TextLayout laid = d.layout(r, rect.width());
  const gui::Vec2 off = link_local::offsets(rect, laid, cx.mirrored());
  d.galley(laid, {off.x, off.y});
}

// A link on its own only adds its address. The inline form is described as a paragraph named by
// all its rows, with one text node for each row and, below it, a link node where that row holds a
// piece.
void Link::access(Access& a, Cx<Link>& /*cx*/) const {
  namespace access = tovrin_ui_contract::runtime::access;
  if (!surround_) {
    if (const std::string* address = url()) a.url = *address;
    return;
  }
  a.role = Role::Paragraph;
  std::string name;
  for (const LaidLine& line : laid_.lines) name += line.text;
  a.name = access::Name{access::Name::Text{std::move(name)}};
  // Goes up only on rows with a piece, which gives each link node the same number as the part made
  // for it in parts.
  std::size_t k = 0;
  for (std::size_t i = 0; i < laid_.lines.size(); ++i) {
    const LaidLine& line = laid_.lines[i];
    const tovrin_behavior::part::PartRef line_part{link_local::LINE_PART, i};
    SubNode& n = a.node(line_part, Role::TextRun);
    n.run = access::RunFacts{line.text, line.positions, line.widths, laid_.rtl ? gui::access::TextDirection::RightToLeft : gui::access::TextDirection::LeftToRight};
    n.bounds = line.rect;
    if (!line.piece) continue;
    SubNode& l = a.node(tovrin_behavior::part::PartRef{link_local::LINK_PART, k++}, Role::Link);
    l.parent_part = line_part;
    l.bounds = line.piece->rect;
    // The piece's start and end count characters within this row, not within the whole text, so
    // the name is cut from the row's text and holds only the words shown there.
    l.name = access::Name{access::Name::Text{std::string(link_local::char_range(line.text, line.piece->start, line.piece->end))}};
    if (const std::string* address = url()) l.url = *address;
  }
}

ButtonResponse Link::finish(Cx<Link>&& cx) && {
  std::uint32_t clicks = 0;
  std::uint32_t modifiers = 0;
  // A click on an inline piece counts as one click, whatever the press count says; only a link on
  // its own reports double or further clicks.
  if (activated(laid_.links, cx)) {
    clicks = 1;
    const Activation act = cx.activation();
    if (act.kind == Activation::Kind::Click && !surround_) {
      clicks = std::max<std::uint32_t>(cx.press_clicks(), 1);
      modifiers = link_local::mods_of(cx.press_mods());
    } else if (act.kind == Activation::Kind::Keyboard) {
      modifiers = act.mods;
    }
  }
  // Read before response() is called on the moved context.
  const float hover = cx.motion().hover;
  const bool pressing = cx.pressed_on();
  return ButtonResponse{std::move(cx).response(), clicks, modifiers, hover, pressing};
}

}  // namespace tovrin_ui_widgets::buttons::link
