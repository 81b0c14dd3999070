/*
 * Builds the stroked shapes of a focus ring around a rectangle, circle, polygon or open line.
 * `shapes` calls `one` once for the ring itself and, with a halo, once more beforehand for a
 * wider, fainter stroke. Closed outlines are moved outwards by the outset, and polygons get there
 * through `offset_polygon`.
 */
#include "tovrin_ui_contract/style/focus_ring.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/style/surface_shapes.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::style::focus_ring {

namespace {

// Turns the edge direction by a quarter. With sign 1 the direction (1, 0) gives (0, -1), which
// points up on screen.
gui::Vec2 outward_normal(gui::Vec2 d, float sign) {
  const float l = d.length();
  if (l > 0.0F) d = d / l;  // an edge of length 0 stays unnormalised
  return {sign * d.y, -sign * d.x};
}

gui::PathStroke path_stroke(gui::Stroke s) {
  if (s.is_empty()) return {};
  return gui::PathStroke::from(s);
}

}  // namespace

std::vector<gui::Pos2> offset_polygon(const std::vector<gui::Pos2>& points, float outset) {
  const std::size_t n = points.size();
  // Two points or fewer enclose nothing, so they have no outside to move towards.
  if (n <= 2 || outset == 0.0F) return points;
  // Twice the signed area, summed in double to limit rounding; only its sign is used.
  double area2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % n];
    area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  // Screen y grows downwards: a non-negative area turns the normals one way, a negative the other.
  const float s = area2 >= 0.0 ? 1.0F : -1.0F;
  std::vector<gui::Pos2> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& prev = points[(i + n - 1) % n];
    const auto& cur = points[i];
    const auto& next = points[(i + 1) % n];
    const gui::Vec2 u = outward_normal(cur - prev, s);
    const gui::Vec2 w = outward_normal(next - cur, s);
    // One plus the cosine between the two normals. At the corner (10, 0) of a square from (0, 0)
    // to (10, 10) the normals are (0, -1) and (1, 0), so k is 1 and an outset of 2 moves the point
    // to (12, -2).
    const float k = 1.0F + (u.x * w.x + u.y * w.y);
    // At a spike that folds back on itself the normals nearly cancel and the division would throw
    // the point far away, so it moves along the first normal only.
    if (k < 0.001F) {
      out.push_back(cur + u * outset);
    } else {
      out.push_back(cur + (u + w) * (outset / k));
    }
  }
  return out;
}

gui::Shape FocusRing::one(const Outline& outline, gui::Stroke stroke, float o, float pixels_per_point) {
  if (const auto* r = std::get_if<RoundedRect>(&outline)) {
    const gui::Rect snapped = style::surface_shapes::snap_rect(r->rect, pixels_per_point);
    const gui::Rect grown{snapped.min - gui::Vec2{o, o}, snapped.max + gui::Vec2{o, o}};
    const float add_f = std::clamp(o, 0.0F, 255.0F);  // NaN stays NaN: guarded below
    // The corners grow by whole units: an outset of 2.5 adds 2 to each, and sums stop at 255.
    const int add = add_f >= 0.0F ? static_cast<int>(add_f) : 0;
    auto grow = [add](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255, v + add)); };
    const gui::CornerRadius radii{grow(r->radius.nw), grow(r->radius.ne), grow(r->radius.sw), grow(r->radius.se)};
    return gui::Shape::rect_stroke(grown, radii, stroke, gui::StrokeKind::Inside);
  }
  if (const auto* c = std::get_if<CircleOutline>(&outline)) {
    return gui::Shape::circle_stroke(c->center, c->radius + o, stroke);
  }
  if (const auto* p = std::get_if<Polygon>(&outline)) {
    return gui::Shape{gui::shape::Path{offset_polygon(p->points, o), true, {}, path_stroke(stroke)}};
  }
  // An open line has no outside, so its points stay put and the outset is unused.
  const auto& line = std::get<Polyline>(outline);
  return gui::Shape{gui::shape::Path{line.points, false, {}, path_stroke(stroke)}};
}

std::vector<gui::Shape> FocusRing::shapes(bool halo, const Outline& outline, float pixels_per_point) const {
  std::vector<gui::Shape> out;
  out.reserve(halo ? 2 : 1);
  // The halo goes first in the list so that the sharp ring is painted over it.
  if (halo) {
    const gui::Stroke soft{width * 2.0F, runtime::theme::color::scale(color, 0.33333334F)};
    out.push_back(one(outline, soft, outset, pixels_per_point));
  }
  out.push_back(one(outline, gui::Stroke{width, color}, outset, pixels_per_point));
  return out;
}

}  // namespace tovrin_ui_contract::style::focus_ring
