#pragma once
// The ring drawn around a focused part, following the part's outline at a gap.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <variant>
#include <vector>

namespace tovrin_ui_contract::style::focus_ring {

// The outline of the focused part that the ring follows.
struct RoundedRect {
  gui::Rect rect{};
  gui::CornerRadius radius{};
};
struct CircleOutline {
  gui::Pos2 center{};
  float radius = 0.0F;
};
struct Polygon {
  std::vector<gui::Pos2> points{};  // closed
};
struct Polyline {
  std::vector<gui::Pos2> points{};  // open
};
using Outline = std::variant<RoundedRect, CircleOutline, Polygon, Polyline>;

struct FocusRing {
  float width = 0.0F;
  gui::Color32 color{};
  float outset = 0.0F;  // the gap between the outline and the ring

  // With the halo, a ring twice as wide at a third of the colour first, then the ring.
  std::vector<gui::Shape> shapes(bool halo, const Outline& outline, float pixels_per_point) const;
  // One ring of the stroke around the outline grown by the outset.
  static gui::Shape one(const Outline& outline, gui::Stroke stroke, float outset, float pixels_per_point);

  friend bool operator==(const FocusRing&, const FocusRing&) = default;
};

// The polygon's vertices moved outwards by `outset`, by the winding of its signed area.
std::vector<gui::Pos2> offset_polygon(const std::vector<gui::Pos2>& points, float outset);

}  // namespace tovrin_ui_contract::style::focus_ring
