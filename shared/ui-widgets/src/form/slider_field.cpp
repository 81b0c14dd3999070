#include "tovrin_ui_widgets/form/slider_field.hpp"

#include <algorithm>
#include <cmath>

#include <tovrin_behavior/codec.hpp>

namespace tovrin_ui_widgets::form::slider_field {

std::optional<double> usable_step(std::optional<double> step) {
  if (step && *step > 0.0 && std::isfinite(*step)) return step;
  return std::nullopt;
}

double field_step(std::optional<double> step, double min, double max) {
  if (const auto s = usable_step(step)) return *s;
  // A span that is not a number is no small span.
  return std::abs(max - min) <= 10.0 ? 0.01 : 1.0;
}

FieldDecimals field_decimals(std::optional<std::size_t> decimals, std::optional<double> step, double min, double max) {
  if (decimals) {
    const std::size_t d = std::min<std::size_t>(*decimals, 12);
    return {d, true, false};
  }
  return {tovrin_behavior::codec::decimals_for_step(field_step(step, min, max)), false, usable_step(step).has_value()};
}

SliderMarks slider_marks(const std::optional<FieldMarks>& marks) {
  SliderMarks out;
  if (!marks) return out;
  if (const auto* v = std::get_if<MarkValues>(&*marks)) {
    for (const double x : v->values) {
      if (std::isfinite(x)) out.values.push_back(x);
    }
    return out;
  }
  for (const auto& [x, label] : std::get<MarkLabels>(*marks).labels) {
    if (!std::isfinite(x)) continue;
    out.labels.emplace_back(x, label);
    out.values.push_back(x);
  }
  return out;
}

gui::Vec2 measured_size(bool inline_, gui::Vec2 slider, gui::Vec2 field, const Lengths& l) {
  if (inline_) {
    return {slider.x + l.section_gap + field.x, std::isnan(field.y) ? slider.y : std::max(slider.y, field.y)};
  }
  const float width = std::isnan(l.field_min_width) ? slider.x : std::max(slider.x, l.field_min_width);
  const float row = std::isnan(field.y) ? l.control_height : std::max(l.control_height, field.y);
  return {width, slider.y + row + l.gap};
}

Placed placed(bool inline_, gui::Vec2 size, float field_width, const Lengths& l, bool right_to_left) {
  const float w = size.x;
  const float h = size.y;
  Placed p;
  if (inline_) {
    const float fw = std::isnan(w) ? field_width : std::min(field_width, w);
    p.field = gui::Rect{{w - fw, 0.0F}, {w, h}};
    p.slider = gui::Rect{{0.0F, 0.0F}, {std::max(w - fw - l.section_gap, 0.0F), h}};
  } else {
    const float top = l.gap + l.control_height;
    p.field = gui::Rect{{0.0F, 0.0F}, {w, l.control_height}};
    p.slider = gui::Rect{{0.0F, top}, {w, std::max(h, top)}};
  }
  if (right_to_left) {
    auto mirror = [w](gui::Rect r) { return gui::Rect{{w - r.max.x, r.min.y}, {w - r.min.x, r.max.y}}; };
    p.field = mirror(p.field);
    p.slider = mirror(p.slider);
  }
  return p;
}

}  // namespace tovrin_ui_widgets::form::slider_field
