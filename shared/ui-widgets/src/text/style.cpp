/*
 * Builds a text field's look and sizes from the theme's tokens and the control's size.
 * FieldStyle::at makes the base; text_field_style starts from it, replaces the preferred width
 * when the key asks for a width in characters, and removes the minimum width.
 */
#include "tovrin_ui_widgets/text/style.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::text::style {

using namespace tovrin_ui_contract::widget;

namespace style_local {
namespace surface = tovrin_ui_contract::style::surface;

// Zero, subnormal, negative, infinite and not-a-number widths count as 0.
float usable(float w) { return std::isnormal(w) && w > 0.0F ? w : 0.0F; }
}  // namespace style_local
using namespace style_local;

FieldStyle FieldStyle::at(const StyleCx& cx) {
  const auto& t = cx.tokens();
  // Any size other than Medium takes the small icon and the small preferred width.
  const bool medium = cx.size() == ControlSize::Medium;
  FieldStyle s;
  s.well = cx.field();
  SurfaceLook& w = s.surface_look;
  w.fill = s.well.fill;
  w.ring = s.well.border;
  w.inner_ring = s.well.ring;
  w.ring_width = t.stroke.thin;
  w.radius = gui::CornerRadius::same(surface::radius_byte(t.shape.radius.control));
  w.kind = SurfaceKind::Field;
  w.plain_border = true;

  const StyleColor normal = token(t, ColorToken::TextNormal);
  s.icon.ink = StateColors{normal, normal, normal, token(t, ColorToken::TextDisabled), {}, {}};
  s.icon.size = medium ? t.size.icon.md : t.size.icon.sm;
  // Uses the small control height whatever the control's own size is.
  s.compact_height = t.size.control.sm + cx.label_growth();

  const float pad = t.space.pad.control;
  StyleMetrics& m = s.sizes;
  m.lead = std::nullopt;
  m.least_width = 2.0F * pad + s.icon.size;
  m.pad = {pad, pad, 0.0F, 0.0F};
  m.min_width = t.size.length.short_;
  m.min_height = cx.control_height();
  m.further = {t.space.gap.inline_, 0.0F};
  m.preferred_width = medium ? t.size.length.field.md : t.size.length.field.sm;
  return s;
}

Styled<FieldStyle> text_field_style(const TextFieldStyleKey& key, const StyleCx& cx) {
  FieldStyle s = FieldStyle::at(cx);
  const auto& t = cx.tokens();
  if (key.width_chars) {
    const float zero = usable(cx.text_width(TextRole::Body, "0"));
    const float short_length = t.size.length.short_;
    // Ten characters of width 7 with a padding of 8 need 16 + 70 = 86. The short length is the
    // floor, so a zero width that is unusable still leaves a sensible field.
    const float w = 2.0F * t.space.pad.control + static_cast<float>(*key.width_chars) * zero;
    if (std::isfinite(w)) {
      s.sizes.preferred_width = std::isnan(short_length) ? w : std::max(w, short_length);
    } else {
      s.sizes.preferred_width = short_length;
    }
  }
  // Replaces the short length set by the base, so this style no longer holds the field to a
  // minimum width.
  s.sizes.min_width = 0.0F;
  return {s, false};
}

}  // namespace tovrin_ui_widgets::text::style
