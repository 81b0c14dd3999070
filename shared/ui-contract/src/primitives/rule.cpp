/*
 * Turns a rule's look and two end points into one line segment, a whole number of device pixels
 * thick and snapped to the pixel grid across its length.
 */
#include "tovrin_ui_contract/primitives/rule.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include "primitives/cast.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::primitives::rule {

gui::Shape Rule::shapes(const style::paint::RuleLook& look, gui::Pos2 from, gui::Pos2 to, float pixels_per_point) {
  const float ppp = std::isfinite(pixels_per_point) && pixels_per_point > 0.0F ? pixels_per_point : 1.0F;
  // A RuleFill keeps this single pixel.
  std::int64_t pixels = 1;
  gui::Color32 color{};
  if (const auto* line = std::get_if<style::paint::RuleLine>(&look.kind)) {
    pixels = std::max<std::int64_t>(cast::round_sat<std::int64_t>(line->width * ppp), 1);
    color = line->color;
  } else {
    color = std::get<style::paint::RuleFill>(look.kind).color;
  }
  const bool odd = pixels % 2 != 0;
  // Odd thicknesses centre on a pixel's middle, even ones on a pixel boundary: at ppp 1, 10.3
  // becomes 10.5 or 10.
  auto snap = [&](float v) {
    return odd ? (std::floor(v * ppp) + 0.5F) / ppp : std::round(v * ppp) / ppp;
  };
  if (std::abs(from.x - to.x) >= std::abs(from.y - to.y)) {
    from.y = snap(from.y);
    to.y = snap(to.y);
  } else {
    from.x = snap(from.x);
    to.x = snap(to.x);
  }
  return gui::Shape::line_segment(from, to, {static_cast<float>(pixels) / ppp, color});
}

}  // namespace tovrin_ui_contract::primitives::rule
