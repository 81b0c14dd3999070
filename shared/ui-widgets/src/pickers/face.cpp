/*
 * Measures and draws the face of a select as one row: an optional content block with its own
 * caption, an optional lead icon, the caption and a closing chevron. The style step turns theme
 * tokens and the style key into the sizes and colours that both measuring and painting read.
 * Measuring adds up the pieces, while painting advances an offset from the start edge, fits the
 * pieces to the room left and mirrors them for right-to-left layouts. The last functions build the
 * select's own surface, which varies by variant.
 */
#include "tovrin_ui_widgets/pickers/face.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/span.hpp"
#include "tovrin_ui_contract/style/surface.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"
#include "tovrin_ui_widgets/list/row_thumb.hpp"

// Explicit instantiations must stand in a namespace that encloses the template, so they sit at
// global scope, before the face's namespace opens.
template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::pickers::face::SelectFace>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::pickers::face::SelectFace>;

namespace tovrin_ui_widgets::pickers::face {

namespace face_local {
namespace color = tovrin_ui_contract::style::color;
namespace prim_text = tovrin_ui_contract::primitives::text;
namespace surface = tovrin_ui_contract::style::surface;
using tovrin_theme::stateful::Flags;
using tovrin_theme::tokens::color::ColorToken;
using StateColors = look::StateColors;

constexpr std::uint64_t CONTENT_CHILD = 0x5e1ec7c0;

StateColors rest_and_disabled(look::StyleColor rest, look::StyleColor disabled) {
  // Rest, hover and pressed share one colour, so pointing at the face leaves its text alone and
  // only the disabled state changes it.
  return StateColors{rest, rest, rest, disabled, {}, {}};
}

// The chevron every face ends with: a down-pointing chevron of thin stroke.
const controls::disclosure::DisclosureGlyph& chevron() {
  // Built on first use and kept for the life of the program, so the returned reference stays
  // valid.
  static const controls::disclosure::DisclosureGlyph glyph(1.0F, draw::StrokeWidth::Thin,
                                                           controls::disclosure::DisclosureShape::Chevron);
  return glyph;
}

prim_text::TextRun one_run(std::string_view text, std::uint8_t role, std::uint8_t overflow) {
  prim_text::TextRun r;
  r.spans.push_back(tovrin_ui_contract::style::span::Span::of_static(text));
  r.overflow = overflow;
  return prim_text::TextRun::with_role(std::move(r), role);
}

// A not-a-number operand gives way to the other one.
float max_of(float a, float b) {
  // std::max compares with `<`, which is false for not-a-number, so it would return its first
  // operand even when that is the bad one. Two bad operands give 0.
  if (std::isnan(a)) return std::isnan(b) ? 0.0F : b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}
float min_of(float a, float b) {
  if (std::isnan(a)) return std::isnan(b) ? 0.0F : b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

// A prop label's text in the environment's words.
std::string text_of(const Label& l, const tovrin_ui_contract::runtime::env::Env& env) {
  if (const auto* t = l.static_text()) return std::string(*t);
  // A shared text that holds a null pointer reads as empty.
  if (const auto* t = l.shared_text()) return *t ? **t : std::string{};
  if (const auto* w = l.word_key()) {
    // A default-built word table stands in when the environment is absent or carries no words.
    static const tovrin_i18n::words::Words english;
    const tovrin_i18n::words::Words& words = env && env.inherited().words ? *env.inherited().words : english;
    return tovrin_ui_contract::runtime::env::label::Label::word(*w).text(words);
  }
  return {};
}

// The lead icon's and the chevron's room: each an icon square and a gap.
float adornment_width(const FaceField& f, bool lead) { return (lead ? f.icon + f.gap : 0.0F) + f.icon + f.gap; }

}  // namespace face_local
using namespace face_local;

FaceField face_field(const tovrin_ui_contract::style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  const bool small = cx.size() == 0;
  FaceField f;
  // Raises the minimum height only when the label's size exceeds its line height: size 14 on a
  // line of 12 adds 2, and size 12 on a line of 16 adds nothing.
  const float grow = std::max(0.0F, t.typography.label.size - t.typography.label.line_height);
  f.metrics.pad = {t.space.pad.control, t.space.pad.control, 0.0F, 0.0F};
  f.metrics.min_height = (small ? t.size.control.sm : t.size.control.md) + grow;
  f.metrics.min_width = small ? t.size.length.field.sm : t.size.length.field.md;
  f.gap = t.space.gap.inline_;
  f.icon = small ? t.size.icon.sm : t.size.icon.md;
  // Measuring uses this length as the budget of a borderless face. It lives apart from the block's
  // minimum width, which style may set to 0.
  f.length = f.metrics.min_width;
  return f;
}

tovrin_ui_contract::style::cache::Styled<SelectFaceStyle> SelectFace::style(
    const SelectFaceStyleKey& key, const tovrin_ui_contract::style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return color::token(t, c); };
  const look::StyleColor disabled = tok(ColorToken::TextDisabled);
  SelectFaceStyle s;
  s.field = face_field(cx);
  StateColors ink = rest_and_disabled(tok(ColorToken::TextNormal), disabled);
  StateColors faint = rest_and_disabled(tok(ColorToken::TextFaint), disabled);
  StateColors muted = rest_and_disabled(tok(ColorToken::TextMuted), disabled);
  // An override replaces the main ink only, which reaches the first look, the lead icon and the
  // chevron. The faint and muted inks keep their theme colours.
  if (const StateColors* o = cx.ink_override()) ink = *o;
  s.looks[0] = look::TextLook{ink, std::nullopt, prim_text::role::BODY};
  s.looks[1] = look::TextLook{faint, std::nullopt, prim_text::role::BODY};
  s.looks[2] = look::TextLook{muted, std::nullopt, prim_text::role::CAPTION};
  s.icon = look::IconLook{ink, std::nullopt, s.field.icon};
  s.content_size = key.tight != 0 ? t.size.icon.sm : t.size.thumb.sm;
  s.content_gap = t.space.gap.tight;
  s.block = s.field.metrics;
  // Only a bordered, untight face with a caption keeps the field's minimum width; the others
  // shrink to their content. A borderless, untight one still keeps the minimum height, which is
  // dropped for tight faces alone.
  if (!(key.shows_caption != 0 && key.borderless == 0 && key.tight == 0)) {
    s.block.min_width = 0.0F;
    s.block.preferred_width = 0.0F;
    if (key.tight != 0) s.block.min_height = 0.0F;
  }
  if (key.tight != 0) {
    s.block.pad[2] = 0.0F;
    s.block.pad[3] = 0.0F;
  }
  return {s, false};
}

gui::Vec2 SelectFace::measure(contract::MeasureCx<SelectFace>& m) const {
  const SelectFaceStyle& s = m.style();
  constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
  gui::Vec2 caption{};
  float least = 0.0F;
  if (shows_caption && !m.label().empty()) {
    // An unbounded width gives the caption's natural width on a single line.
    const auto laid = m.layout_at(one_run(m.label(), s.caption().role, prim_text::overflow::SINGLE_LINE), UNBOUNDED);
    caption = {laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
    if (borderless) {
      // The widest word: the caption never becomes narrower than it.
      const auto words = m.layout_at(one_run(m.label(), s.caption().role, prim_text::overflow::WRAP), 0.0F);
      least = words.width();
    }
  }
  gui::Vec2 block{};
  if (content) {
    block = {s.content_aspect_width(content_aspect), s.content_size};
    if (content_caption) {
      const std::string text = text_of(*content_caption, m.env());
      // The content's caption is laid out against the given width when there is one, otherwise at
      // its natural length.
      const auto laid = m.layout_at(one_run(text, s.content_caption().role, prim_text::overflow::SINGLE_LINE),
                                    m.has_width() ? m.width() : UNBOUNDED);
      block.x = max_of(block.x, laid.width());
      // Caption and content are stacked, so their heights add up, while the wider of the two sets
      // the block's width.
      block.y += (laid.laid_out ? laid.laid_out->rect.height() : 0.0F) + s.content_gap;
    }
    // The gap after the block is needed only when a caption follows.
    if (shows_caption) block.x += s.field.gap;
  }
  // The chevron's room is counted even without a lead icon: with an icon of 16 and a gap of 6 this
  // is 22, or 44 with a lead.
  const float adorn = adornment_width(s.field, lead.has_value());
  if (shows_caption && borderless) {
    // What the field's length leaves for the caption after padding, block and icons. A length of
    // 160 with padding 8 and 8 and 44 of other pieces leaves 100. A caption 130 wide is then cut
    // to 100, unless its widest word is 120, in which case it gets 120.
    const float room = s.field.length - s.block.pad[0] - s.block.pad[1] - (block.x + adorn);
    caption.x = min_of(caption.x, max_of(std::isnan(room) ? least : room, least));
  }
  // The pieces sit side by side, so the tallest one sets the height.
  return {std::max(0.0F, block.x + adorn + caption.x), std::max({caption.y, block.y, s.field.icon})};
}

void SelectFace::paint(contract::steps::paint::PaintUi& p, contract::Cx<SelectFace>& cx) const {
  const auto& env = p.env();
  // Sizes and colours need the theme tokens, so without an environment that carries them nothing
  // is drawn.
  if (!env || !env.inherited().tokens) return;
  const SelectFaceStyle& s = cx.style();
  const auto& ui_tokens = *env.inherited().tokens;
  const auto& tokens = *ui_tokens.tokens;
  const bool rtl = p.ui().layout().prefer_right_to_left();
  const contract::Motion motion = cx.motion();
  const tovrin_theme::stateful::Mix mix{motion.hover, motion.press, motion.on};
  const gui::Rect r = cx.content_rect();
  draw::SharedNotes notes;
  const draw::Draw d{p.ui().painter(), notes, ui_tokens, draw::Ink::Normal, rtl, {}, rtl};
  const float mid = (r.min.y + r.max.y) * 0.5F;
  // Pieces are laid from the start edge; `from_start` maps a start offset and width to a rectangle.
  const auto span = [&](float start, float width, float top, float bottom) {
    // With 0 as the first operand, a negative or not-a-number width becomes 0.
    const float w = std::max(0.0F, width);
    // For a row from 100 to 300, a piece at offset 20 and 50 wide covers 120 to 170, or 230 to 280
    // when mirrored.
    return rtl ? gui::Rect{{r.max.x - start - w, top}, {r.max.x - start, bottom}}
               : gui::Rect{{r.min.x + start, top}, {r.min.x + start + w, bottom}};
  };
  const float total = std::max(0.0F, r.width());
  float at = 0.0F;

  // The content block, run once in a thumbnail child of its own.
  if (content) {
    // The callback is taken out and the field emptied, so it is handed to one child only and a
    // later paint finds no content to draw.
    ContentFn fn = std::move(*std::exchange(content, std::nullopt));
    const float want = s.content_aspect_width(content_aspect);
    std::optional<prim_text::TextLayout> cap;
    float cap_h = 0.0F;
    float block_w = want;
    if (content_caption) {
      // This first layout only finds the caption's size, which the block's width and height depend
      // on.
      cap.emplace(d.layout(one_run(text_of(*content_caption, env), s.content_caption().role, prim_text::overflow::TRUNCATE_END),
                           total));
      cap_h = cap->laid_out ? cap->laid_out->rect.height() : 0.0F;
      block_w = max_of(block_w, cap->width());
    }
    // The block takes the wider of content and caption, but never more than the row. Content 24
    // wide over a caption of 60 gives a block of 60 with the content starting 18 in.
    block_w = min_of(total, block_w);
    const float column_h = s.content_size + (cap ? cap_h + s.content_gap : 0.0F);
    const float top = mid - column_h * 0.5F;
    const gui::Rect block = span(at, block_w, top, top + column_h);
    const float cx0 = block.center().x;
    const gui::Rect inner{{cx0 - want * 0.5F, top}, {cx0 + want * 0.5F, top + s.content_size}};
    // Hover and press arrive as animated amounts; the callback gets plain flags that flip once
    // past the halfway point.
    const ContentState state{motion.mode != tovrin_theme::stateful::STATE_DISABLED, motion.hover > 0.5F, motion.press > 0.5F};
    (void)p.child_with(CONTENT_CHILD, inner, list::row::RowThumb([fn = std::move(fn), state](list::row::PaintUi& tp) mutable {
      const auto& e = tp.env();
      if (!e || !e.inherited().tokens) return;
      draw::SharedNotes n;
      const draw::Draw cd{tp.ui().painter(), n, *e.inherited().tokens};
      fn(cd, tp.rect(), state);
    }));
    if (cap) {
      prim_text::TextRun run = one_run(text_of(*content_caption, env), s.content_caption().role, prim_text::overflow::TRUNCATE_END);
      run.colour = s.content_caption().ink.resolve(motion.mode, {}, mix);
      const auto laid = d.layout(run, block_w);
      // Centred under the content, on the same axis, one gap below it.
      d.galley(laid, {cx0 - laid.width() * 0.5F, inner.max.y + s.content_gap});
    }
    at += block_w;
    // The gap is cut to what is left: with a total of 100 and 98 used, a gap of 6 becomes 2.
    if (shows_caption) at += std::min(s.field.gap, std::max(0.0F, total - at));
  }

  const gui::Color32 icon_ink = s.icon.ink.resolve(motion.mode, {}, mix);
  // The chevron at the end edge.
  const float side = s.field.icon;
  // Pinned to the end edge, but never placed before the end of the content block. With a total of
  // 100 and a side of 16 it starts at 84, or at 90 when the block already reaches that far.
  const gui::Rect chev = span(std::max(at, total - side), side, mid - side * 0.5F, mid + side * 0.5F);
  // The lead icon after the content block.
  if (lead) {
    // The icon's rectangle narrows to the room left, while the offset below still advances by a
    // full icon and gap, the same room measuring counted.
    const gui::Rect lr = span(at, std::min(side, std::max(0.0F, total - at)), mid - side * 0.5F, mid + side * 0.5F);
    IconSpec spec = *lead;
    if (!spec.colour) spec.colour = icon_ink;
    d.icon(lr, spec);
    at += side + s.field.gap;
  }
  if (shows_caption && !cx.label().empty()) {
    const look::TextLook& look = no_entry ? s.no_entry_caption() : s.caption();
    // Takes off the chevron and its gap so that the caption is truncated before reaching them: a
    // total of 200 with offset 22, side 16 and gap 6 leaves 156.
    const float room = std::max(0.0F, total - at - side - s.field.gap);
    prim_text::TextRun run = one_run(cx.label(), look.role, prim_text::overflow::TRUNCATE_END);
    run.colour = look.ink.resolve(motion.mode, {}, mix);
    const auto laid = d.layout(run, room);
    const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
    // Uses the laid-out width rather than the whole room, so a short caption hugs the start edge
    // in mirrored layouts too.
    const gui::Rect text = span(at, laid.width(), mid - h * 0.5F, mid + h * 0.5F);
    d.galley(laid, text.min);
  }
  chevron().paint(p.ui().painter(), tokens, chev, icon_ink, rtl);
}

// ---- The select's own style ----

look::SurfaceLook borderless(const tovrin_ui_contract::style::cx::StyleCx& cx, tovrin_theme::color::Rgba colour) {
  const auto& t = cx.tokens();
  const look::StyleColor base = color::premultiply(colour);
  const look::StyleColor hover = color::token(t, ColorToken::StateHover);
  const look::StyleColor focus = color::token(t, ColorToken::LineFocus);
  look::SurfaceLook s;
  s.fill = StateColors{base, hover, hover, base, {}, {}};
  // The ring copies the fill in each state and so blends into it until focus overrides its colour.
  // Its width stays the same throughout.
  StateColors outline = s.fill;
  outline.overrides.emplace_back(Flags{Flags::FOCUSED}, focus);
  s.ring = std::move(outline);
  s.ring_width = t.stroke.thin;
  s.radius = surface::surface_style(t, surface::SurfaceKind::Field).radius;
  return s;
}

SelectStyle select_style(std::uint8_t variant, const tovrin_ui_contract::style::cx::StyleCx& cx) {
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return color::token(t, c); };
  SelectStyle s;
  // Variants 1 and 2 are borderless and differ in the surface they match and in their least width;
  // any other value takes the bordered field look.
  if (variant == 1 || variant == 2) {
    const ColorToken under = variant == 1 ? ColorToken::SurfacePanel : ColorToken::SurfaceControl;
    s.surface_look = borderless(cx, t.color.get(under));
    s.least_width = variant == 1 ? t.size.length.short_ : 0.0F;
  } else {
    const tovrin_ui_contract::style::cx::WellLook well = cx.field();
    s.surface_look.fill = well.fill;
    // Hover and pressed are replaced with the colour the borderless variants use, while the well's
    // other fill colours stay.
    s.surface_look.fill.hover = tok(ColorToken::StateHover);
    s.surface_look.fill.pressed = tok(ColorToken::StateHover);
    s.surface_look.ring = well.border;
    s.surface_look.ring_width = t.stroke.thin;
    s.surface_look.radius = well.surface.radius;
  }
  const look::StyleColor disabled = tok(ColorToken::TextDisabled);
  s.looks[0] = look::TextLook{rest_and_disabled(tok(ColorToken::TextNormal), disabled), std::nullopt, prim_text::role::BODY};
  s.looks[1] = look::TextLook{rest_and_disabled(tok(ColorToken::TextFaint), disabled), std::nullopt, prim_text::role::BODY};
  s.ring = {t.stroke.focus, tok(ColorToken::LineFocus), 0.0F};
  // The least width also becomes the block's minimum, so the two must be set in this order.
  s.block.min_width = s.least_width;
  return s;
}

}  // namespace tovrin_ui_widgets::pickers::face
