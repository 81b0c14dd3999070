/*
 * Builds a square button that shows a single glyph, with an optional popup chevron or checked dot
 * at the glyph's lower end corner. style works out colours, glyph size and the minimum block,
 * measure asks for the glyph alone, and paint draws the glyph first and the marks over it. finish
 * reads the activation and motion from the context and then uses the context up to make the
 * response.
 */
#include "tovrin_ui_widgets/buttons/icon_button.hpp"

#include <gui/painter.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include <tovrin_ui_contract/widget_source.hpp>

#include "buttons/buttons.hpp"
#include "tovrin_ui_widgets/buttons/content.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::buttons::icon_button::IconButton);

namespace tovrin_ui_widgets::buttons::icon_button {

using namespace tovrin_ui_contract::widget;

namespace icon_button_local {
namespace draw = tovrin_ui_contract::primitives::draw;

// The order rest, hover, pressed, disabled is the one the on slots of the inks and fills are
// filled with in style.
std::array<gui::Color32, 4> four(const StateColors& c) { return {c.rest, c.hover, c.pressed, c.disabled}; }

// The glyph size and the resting ink's replacement of an icon context.
std::pair<float, std::optional<gui::Color32>> glyph_of(const StyleCx& cx, GlyphLook k) {
  const auto& t = cx.tokens();
  const auto plain = [&] { return cx.by_size(t.size.icon.glyph_sm, t.size.icon.glyph_md); };
  switch (k) {
    case GlyphLook::Medium: return {t.size.icon.md, std::nullopt};
    case GlyphLook::LargeMuted:
      return {t.size.icon.lg, token(t, ColorToken::TextMuted)};
    case GlyphLook::Faint:
      return {plain(), token(t, ColorToken::TextFaint)};
    case GlyphLook::Plain: break;
  }
  // Reached by Plain through its break, which also gives the function a result after the switch
  // for a value that matches no case.
  return {plain(), std::nullopt};
}

// Packs the modifiers as cmd 1, ctrl 2, alt 4 and shift 8, so cmd with shift is 9. finish puts the
// result in the same response field as the keyboard's act.mods.
std::uint32_t mods_of(const tovrin_keymap::chord::Mods& m) {
  return (m.cmd ? 1U : 0U) | (m.ctrl ? 2U : 0U) | (m.alt ? 4U : 0U) | (m.shift ? 8U : 0U);
}
}  // namespace icon_button_local

Styled<IconButtonStyle> IconButton::style(const StyleCx& given) {
  const StyleCx& cx = placed(given);
  const auto& t = cx.tokens();
  const auto& values = cx.app_values();
  const content::VariantParts parts = cx.variant_look();
  const content::VariantParts on = content::on_parts(cx);
  // A look past the last reads as the last.
  const GlyphLook k = std::min(values.get<IconContext>().glyph, GlyphLook::Faint);

  IconButtonStyle s;
  s.surface_look = content::surface(cx, parts);
  // The surface is built from the variant's normal parts; only its on colours come from the on
  // look, so both states share one shape.
  s.surface_look.fill.on = icon_button_local::four(on.fill);
  if (s.surface_look.ring) {
    // content::surface sets a ring only when parts.border has a value, so that border can be read
    // as the fallback when the on look has none.
    s.surface_look.ring->on = icon_button_local::four(on.border ? *on.border : *parts.border);
  }
  // Replaces the variant's radius with the control radius. The clamp comes before the cast because
  // converting a float outside the range of uint8_t is undefined: 12.6 becomes 13 and 300 becomes
  // 255.
  s.surface_look.radius = gui::CornerRadius::same(
      static_cast<std::uint8_t>(std::clamp(std::round(t.shape.radius.control), 0.0F, 255.0F)));

  const auto [size, rest] = icon_button_local::glyph_of(cx, k);
  s.glyph.ink = parts.text;
  // Only the resting ink is replaced; hover, press and disabled keep the variant's colours, so a
  // muted or faint glyph takes on the normal ink as the pointer arrives.
  if (rest) s.glyph.ink.rest = *rest;
  s.glyph.ink.on = icon_button_local::four(on.text);
  s.glyph.size = small_icon(values, size);

  s.focus_look = {t.stroke.focus, token(t, ColorToken::LineFocus), 0.0F};
  s.dot_size = t.size.handle.sm;
  s.dot_fill = token(t, ColorToken::AccentSolid);
  s.dot_ring = token(t, ColorToken::LineMark);
  s.chevron_box = t.size.icon.glyph_sm;
  s.mark_ink = token(t, ColorToken::TextFaint);

  const float h = row_height(values, cx.by_size(t.size.control.sm, t.size.control.md) + cx.label_growth());
  // One height serves both directions, which keeps the button square for any glyph smaller than
  // it; measure returns only the glyph's side.
  s.block.min_width = h;
  s.block.min_height = h;
  return {s, false};
}

tovrin_behavior::sense::Sense IconButton::sense() const {
  using tovrin_behavior::sense::Sense;
  Sense s = Sense::CLICK;
  if (focusable_) s = s | Sense::FOCUS;
  if (keeps_focus_) s = s | Sense::KEEP_FOCUS;
  return s;
}

gui::Vec2 IconButton::measure(MeasureCx<IconButton>& m) const {
  const float g = m.style().glyph.size;
  return {g, g};
}

// Places both marks at the glyph's lower end corner, right or left when mirrored. A chevron_box of
// 12 makes u 1.2, so the arms reach 2.4 to each side and the tip 2.4 down. A dot of size 6 in a
// glyph ending at (20, 20) is centred at (17, 17), touching both edges from inside.
IconButton::Marks IconButton::marks(const IconButtonStyle& s, gui::Rect q, bool rtl) {
  Marks out;
  const float u = 0.1F * s.chevron_box;
  const float x = rtl ? q.min.x : q.max.x;
  const float y = q.max.y;
  out.chevron = {gui::Pos2{x + 2.0F * u, y}, gui::Pos2{x, y + 2.0F * u}, gui::Pos2{x - 2.0F * u, y}};
  // Keeps the outer end of the chevron first in both directions.
  if (rtl) std::swap(out.chevron[0], out.chevron[2]);
  out.dot_radius = s.dot_size / 2.0F;
  out.dot = {rtl ? q.min.x + out.dot_radius : q.max.x - out.dot_radius, q.max.y - out.dot_radius};
  return out;
}

void IconButton::paint(PaintUi& p, Cx<IconButton>& cx) const {
  namespace draw = icon_button_local::draw;
  const DataMode data = p.disabled_look() ? DataMode::Disabled : DataMode::Plain;
  const Draw d = p.draw(Ink::Normal, data, PaintUi::Reading::Mirrored);
  const auto& ui_tokens = d.tokens;
  const IconButtonStyle& s = cx.style();
  const auto motion = cx.motion();
  const content::ContentState state{motion.mode, tovrin_theme::stateful::Flags{cx.state_flags()},
                              tovrin_theme::stateful::Mix{motion.hover, motion.press, motion.on}};
  const gui::Color32 ink = state.resolve(s.glyph.ink);
  const bool rtl = cx.mirrored();

  const gui::Pos2 m = cx.rect().center();
  const float g = s.glyph.size;
  const gui::Rect q{{m.x - g / 2.0F, m.y - g / 2.0F}, {m.x + g / 2.0F, m.y + g / 2.0F}};
  if (icon_.colour) {
    d.icon(q, icon_);
  } else {
    IconSpec tinted = icon_;
    tinted.colour = ink;
    d.icon(q, tinted);
  }

  const Marks mk = marks(s, q, rtl);
  const float thin = ui_tokens.tokens->stroke.thin;
  if (popup_ && popup_chevron_) {
    // Two segments: the open polyline without a point list to allocate.
    const gui::Stroke stroke{thin, s.mark_ink};
    p.ui().painter().line_segment(mk.chevron[0], mk.chevron[1], stroke);
    p.ui().painter().line_segment(mk.chevron[1], mk.chevron[2], stroke);
  }
  // A command without a checked value counts as unchecked, and one that is already marked gets no
  // dot.
  if (cx.command() && cx.command()->checked.value_or(false) && !cx.command()->marked) {
    const PaintShape dot{draw::PlacedCircle{mk.dot_radius, mk.dot}};
    d.paint_placed(dot, s.dot_fill, gui::Stroke{thin, s.dot_ring}, gui::StrokeKind::Outside);
  }
}

void IconButton::access(Access& a) const {
  if (popup_) a.has_popup = static_cast<gui::access::HasPopup>(*popup_);
  if (expanded_) a.expanded = *expanded_;
}

ButtonResponse IconButton::finish(Cx<IconButton>&& cx) && {
  const Activation act = cx.activation();
  std::uint32_t clicks = 0;
  std::uint32_t modifiers = 0;
  if (act.kind == Activation::Kind::Keyboard) {
    clicks = 1;
    modifiers = act.mods;
  } else if (act.kind == Activation::Kind::Click) {
    // A pointer click reports at least one click even if the press count is zero. Any activation
    // other than keyboard or click leaves clicks and modifiers at 0.
    clicks = std::max<std::uint32_t>(cx.press_clicks(), 1);
    modifiers = icon_button_local::mods_of(cx.press_mods());
  }
  // Motion and press state must be read before the return, because response() is called on the
  // moved context.
  const float hover = cx.motion().hover;
  const bool pressing = cx.pressed_on();
  return ButtonResponse{std::move(cx).response(), clicks, modifiers, hover, pressing};
}

}  // namespace tovrin_ui_widgets::buttons::icon_button
