/*
 * Resolves theme tokens, the current variant and values set by the app into the looks that
 * controls paint with. Colours are handed out premultiplied, while contrast is worked out on
 * straight colours, so the ink methods convert on the way in and out. Most looks are tables of
 * colours per state, with extra entries for flag combinations such as focused and invalid. `field`
 * extends `text_well`, so a change to the well also reaches fields.
 */
#include "tovrin_ui_contract/style/cx.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <tovrin_theme/contrast.hpp>

#include "runtime/toolkit/text_layout.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace tovrin_ui_contract::style::cx {

namespace {

namespace color = runtime::theme::color;
using color::ColorToken;
using tovrin_theme::color::Rgba;
using tovrin_theme::stateful::Flags;
using tovrin_theme::variant::LookColors;
using tovrin_theme::variant::LookRadius;

// Converts the four straight colours of a look to premultiplied ones. The two empty members mean
// no separate colours for the on state and no overrides.
StateColors states_of(const LookColors& c) {
  return StateColors{color::premultiply(c.idle), color::premultiply(c.hover), color::premultiply(c.pressed),
                     color::premultiply(c.disabled), {}, {}};
}

// Rest, hover and pressed share one colour, so the control does not react to the pointer through
// it.
StateColors all_but_disabled(StyleColor normal, StyleColor disabled) {
  return StateColors{normal, normal, normal, disabled, {}, {}};
}

constexpr Flags FOCUSED{Flags::FOCUSED};
constexpr Flags INVALID{Flags::INVALID};
constexpr Flags FOCUSED_INVALID{Flags::FOCUSED | Flags::INVALID};

}  // namespace

float StyleCx::size_extra() const {
  const auto& control = tokens().size.control;
  return by_size(control.sm, control.md);
}

// How far the label's font size exceeds its line height, never below 0: size 14 on a line of 12
// gives 2, size 12 on a line of 16 gives 0.
float StyleCx::label_growth() const {
  const auto& label = tokens().typography.label;
  return std::max(0.0F, label.size - label.line_height);
}

StyleColor StyleCx::ink_of(StyleColor ink, StyleColor background) const {
  // Opaque and fully transparent inks go to the contrast step as they are.
  const Rgba straight = color::unmultiply(ink);
  return color::premultiply(tovrin_theme::contrast::ensure_contrast(straight, color::as_rgba(background), min_contrast()));
}

StyleColor StyleCx::ink_on(StyleColor background) const {
  const Rgba bg = color::as_rgba(background);
  const Rgba strong = tokens().color.get(ColorToken::TextOnStrong);
  const Rgba normal = tokens().color.get(ColorToken::TextNormal);
  using tovrin_theme::contrast::contrast_ratio;
  // A tie goes to the normal text colour, since the strong one must be strictly better.
  const Rgba pick = contrast_ratio(strong, bg) > contrast_ratio(normal, bg) ? strong : normal;
  // The better of the two can still fall short of the required contrast, so it goes through the
  // same step as in `ink_of`.
  return color::premultiply(tovrin_theme::contrast::ensure_contrast(pick, bg, min_contrast()));
}

TextLook StyleCx::link_look(bool enabled) const {
  const auto& t = tokens();
  const StyleColor disabled = color::token(t, ColorToken::TextDisabled);
  // Disabled is tested first, so it wins over high contrast. A disabled link then has the same
  // colour in all four states.
  const StyleColor ink = !enabled                       ? disabled
                         : tokens_->high_contrast() ? color::token(t, ColorToken::AccentText)
                                                    : color::token(t, ColorToken::AccentSolid);
  return TextLook{all_but_disabled(ink, disabled), std::nullopt, look::ROLE_BODY};
}

// Muted at rest, and raised to the normal text colour under the pointer or while pressed.
StateColors StyleCx::quiet_ink() const {
  const auto& t = tokens();
  const StyleColor normal = color::token(t, ColorToken::TextNormal);
  return StateColors{color::token(t, ColorToken::TextMuted), normal, normal, color::token(t, ColorToken::TextDisabled),
                     {}, {}};
}

std::optional<std::uint64_t> InkOverride::style_hash(const InkOverride& v) { return paint::ink_hash(v.ink); }

VariantParts StyleCx::variant_look() const {
  const auto& t = tokens();
  const auto look = variant_.look(t);
  // The border stays empty unless the look brings one, so callers can tell no border from a
  // transparent one.
  VariantParts out{states_of(look.fill), states_of(look.text), states_of(look.icon), std::nullopt, {}};
  if (look.border) out.border = states_of(*look.border);
  // The control radius is the default; only the button and pill kinds replace it.
  float radius = t.shape.radius.control;
  if (look.radius == LookRadius::Button) radius = t.shape.radius.button;
  if (look.radius == LookRadius::Pill) radius = t.shape.radius.pill;
  out.radius = gui::CornerRadius::same(surface::radius_byte(radius));
  return out;
}

WellLook StyleCx::text_well() const {
  const auto& t = tokens();
  WellLook out;
  out.surface = surface::surface_style(t, surface::SurfaceKind::Field);
  // A surface without an edge gets a clear border in every state. The focus override below is
  // added in both cases, so such a well still has a focus colour.
  if (std::holds_alternative<std::monostate>(out.surface.edge)) {
    out.border = StateColors::all({});
  } else {
    out.border = all_but_disabled(color::token(t, ColorToken::LineControlEdge), color::token(t, ColorToken::LineDivider));
  }
  out.border.overrides.emplace_back(FOCUSED, color::token(t, ColorToken::LineFocus));
  // The fill comes from the surface just resolved, so the well and the plain field surface agree
  // except when disabled.
  out.fill = all_but_disabled(out.surface.fill, color::token(t, ColorToken::StateDisabledFill));
  return out;
}

WellLook StyleCx::field() const {
  WellLook out = text_well();
  const StyleColor bad = color::token(tokens(), ColorToken::StatusBadFg);
  out.border.overrides.emplace_back(INVALID, bad);
  // The ring is clear in its base states; its only colour sits under the mask that joins focused
  // and invalid.
  StateColors ring = StateColors::all({});
  ring.overrides.emplace_back(FOCUSED_INVALID, bad);
  out.ring = std::move(ring);
  return out;
}

TrackLook StyleCx::track() const {
  const auto& t = tokens();
  // The app value is optional: a missing one and one switched off both give the plain track, with
  // a muted fill and the control edge colour.
  const TrackAccent* accent_value = app_values_.find<TrackAccent>();
  const bool accent = accent_value != nullptr && accent_value->on;
  const StyleColor edge = color::token(t, ColorToken::LineControlEdge);
  TrackLook out;
  out.track = StateColors::all(accent ? color::token(t, ColorToken::LineOutline) : edge);
  out.fill = all_but_disabled(color::token(t, accent ? ColorToken::AccentSolid : ColorToken::TextMuted),
                              color::token(t, ColorToken::TextDisabled));
  out.third = StateColors::all(edge);
  out.fourth = StateColors::all(color::token(t, ColorToken::LineMark));
  out.stroke = t.stroke.thin;
  out.second_stroke = t.stroke.thin;
  out.groove = t.size.groove;
  out.ramp_groove = t.size.ramp.groove;
  out.radius = gui::CornerRadius::same(surface::radius_byte(t.shape.radius.pill));
  out.gap = t.space.gap.tight;
  // Icon sizes are diameters here, so a size of 16 gives a knob radius of 8.
  out.knob_radius = by_size(t.size.icon.sm, t.size.icon.md) / 2.0F;
  return out;
}

ResetMarkLook StyleCx::reset_mark() const {
  const auto& t = tokens();
  return ResetMarkLook{color::token(t, ColorToken::AccentSolid), color::token(t, ColorToken::TextDisabled),
                       t.stroke.thin, t.size.handle.sm / 2.0F};
}

float StyleCx::text_width(TextRole role, std::string_view text) const {
  // Without a context there is nothing to lay text out with, and the width is reported as 0.
  if (ctx_ == nullptr) return 0.0F;
  const auto& style = runtime::theme::type_style(tokens().typography, role);
  namespace tl = runtime::toolkit::text_layout;
  tl::OneLine request{std::string(text), style.size, tl::Family::Proportional, {}, {}};
  using tovrin_theme::tokens::type_motion::FontSlot;
  if (style.font == FontSlot::Mono) {
    request.family = tl::Family::Monospace;
  } else {
    // The semibold face is requested by name only if it is loaded; otherwise the request stays
    // with the proportional family.
    if (style.font == FontSlot::UiSemibold && facts_.has_semibold) {
      request.family = tl::Family::Named;
      request.name = "semibold";
    }
    // The optical size follows the font size, and is set only for non-mono text when the system UI
    // font is present.
    if (facts_.has_system_ui) request.opsz = style.size;
  }
  return tl::layout(*ctx_, std::move(request))->rect.width();
}

}  // namespace tovrin_ui_contract::style::cx
