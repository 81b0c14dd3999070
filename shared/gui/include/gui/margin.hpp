#pragma once
// Space kept inside a widget's rectangle, per side, in points.

namespace gui {

struct Margin {
  float left = 4.0F;
  float right = 4.0F;
  float top = 2.0F;
  float bottom = 2.0F;
  static constexpr Margin same(float m) { return {m, m, m, m}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  friend constexpr bool operator==(Margin, Margin) = default;
};

}  // namespace gui
