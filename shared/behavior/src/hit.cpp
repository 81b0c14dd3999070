/*
 * Tests points against hit shapes and also moves, bounds and prints those shapes. HitShape holds
 * one of several kinds in a variant, and each operation visits it with one lambda for each kind.
 * hit_across takes the size of the pointing area and widens small or thin targets to suit it,
 * using segment_distance for lines and edges and polygon_contains for areas. Excluding wraps
 * another shape, so its operations call themselves on the inner one.
 */
#include "tovrin_behavior/hit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrin_behavior::hit {

using geom::Pos2;
using geom::Vec2;

namespace {

// Merges several lambdas into one visitor; a kind without a matching lambda fails to compile.
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

float length(Vec2 v) { return std::hypot(v.x, v.y); }

geom::Rect points_bounds(const std::vector<Pos2>& points) {
  // An empty list returns this start value unchanged.
  geom::Rect r = geom::Rect::nothing();
  for (const Pos2 p : points) {
    r.min.x = std::min(r.min.x, p.x);
    r.min.y = std::min(r.min.y, p.y);
    r.max.x = std::max(r.max.x, p.x);
    r.max.y = std::max(r.max.y, p.y);
  }
  return r;
}

bool near_any_edge(const std::vector<Pos2>& points, bool closed, Pos2 p, float reach) {
  const std::size_t n = points.size();
  if (n == 0) return false;
  // A lone point has no edge: it can be hit when closed, as a segment of length 0, but not when
  // open.
  if (n == 1) return closed && segment_distance(p, points[0], points[0]) <= reach;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (segment_distance(p, points[i], points[i + 1]) <= reach) return true;
  }
  return closed && segment_distance(p, points[n - 1], points[0]) <= reach;
}

std::vector<Pos2> moved(const std::vector<Pos2>& points, Vec2 d) {
  std::vector<Pos2> out;
  out.reserve(points.size());
  for (const Pos2 p : points) out.push_back(p + d);
  return out;
}

geom::Rect moved(geom::Rect r, Vec2 d) { return {r.min + d, r.max + d}; }

}  // namespace

float segment_distance(Pos2 p, Pos2 a, Pos2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = 0.0F;
  if (len2 > 0.0F) {
    const Vec2 ap = p - a;
    // The clamp keeps the nearest point on the segment. From (13, 4) to the segment (0, 0)-(10,
    // 0), t is 1.3 and becomes 1, so the distance is measured to the end point and is 5. A segment
    // of length 0 keeps t at 0.
    t = std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0F, 1.0F);
  }
  return length((a + ab * t) - p);
}

// Counts the edges crossed by a ray going right from p; an odd count means inside. j trails i and
// starts at the last point, so the outline closes itself.
bool polygon_contains(const std::vector<Pos2>& points, Pos2 p) {
  bool inside = false;
  const std::size_t n = points.size();
  for (std::size_t i = 0, j = n == 0 ? 0 : n - 1; i < n; j = i++) {
    const Pos2 v = points[j];
    const Pos2 w = points[i];
    // A vertex level with p counts as not above, so a ray through a vertex is not counted twice
    // where the outline passes it. Level edges are skipped too, which keeps the division below
    // from a zero divisor.
    if ((v.y > p.y) != (w.y > p.y)) {
      const float cross = v.x + (p.y - v.y) * (w.x - v.x) / (w.y - v.y);
      if (cross > p.x) inside = !inside;
    }
  }
  return inside;
}

bool HitShape::hit_across(Pos2 p, float size) const {
  const float e = size / 2.0F;
  return std::visit(
      overloaded{
          [&](const Rect& r) {
            // Each axis is widened evenly up to size: a rectangle 10 wide with size 24 gains 7 on
            // either side, while one 30 wide gains nothing.
            const float pad_x = std::max(size - r.rect.width(), 0.0F) / 2.0F;
            const float pad_y = std::max(size - r.rect.height(), 0.0F) / 2.0F;
            return r.rect.min.x - pad_x <= p.x && p.x <= r.rect.max.x + pad_x && r.rect.min.y - pad_y <= p.y &&
                   p.y <= r.rect.max.y + pad_y;
          },
          [&](const Circle& c) { return length(p - c.center) <= std::max(c.radius, e); },
          [&](const Segment& s) { return segment_distance(p, s.a, s.b) <= std::max(e, 4.0F); },
          [&](const Polyline& l) { return near_any_edge(l.points, l.closed, p, std::max(l.reach, e)); },
          [&](const Polygon& g) {
            if (polygon_contains(g.points, p)) return true;
            const geom::Rect b = points_bounds(g.points);
            // Only a polygon narrower or lower than size gets the extra reach around its edges; a
            // larger one must contain the point.
            if (g.points.empty() || !(b.width() < size || b.height() < size)) return false;
            return near_any_edge(g.points, true, p, e);
          },
          [&](const OutsidePolygon& o) {
            // size has no effect here, and an empty polygon leaves the whole of within hittable.
            return o.within.contains(p) && (o.polygon.empty() || !polygon_contains(o.polygon, p));
          },
          [&](const Excluding& x) {
            if (!x.shape->hit_across(p, size)) return false;
            // Holes keep their plain radius whatever size is, and a point exactly on the rim
            // belongs to the hole.
            return std::all_of(x.holes.begin(), x.holes.end(),
                               [&](const Hole& h) { return length(p - h.center) > h.radius; });
          },
      },
      kind);
}

// Builds a new shape and leaves this one alone. Only positions move; radii, reach and closed carry
// over.
HitShape HitShape::translated(Vec2 d) const {
  return std::visit(
      overloaded{
          [&](const Rect& r) { return HitShape{Rect{moved(r.rect, d)}}; },
          [&](const Circle& c) { return HitShape{Circle{c.center + d, c.radius}}; },
          [&](const Segment& s) { return HitShape{Segment{s.a + d, s.b + d}}; },
          [&](const Polyline& l) { return HitShape{Polyline{moved(l.points, d), l.closed, l.reach}}; },
          [&](const Polygon& g) { return HitShape{Polygon{moved(g.points, d)}}; },
          [&](const OutsidePolygon& o) { return HitShape{OutsidePolygon{moved(o.within, d), moved(o.polygon, d)}}; },
          [&](const Excluding& x) {
            std::vector<Hole> holes;
            holes.reserve(x.holes.size());
            for (const Hole& h : x.holes) holes.push_back({h.center + d, h.radius});
            return HitShape{Excluding{Box<HitShape>(x.shape->translated(d)), std::move(holes)}};
          },
      },
      kind);
}

// Gives the bounds of the bare geometry, without reach, size or holes. A circle of radius 2 can be
// hit 12 away with size 24, though its bounds end at 2, so a caller that uses them to rule shapes
// out must widen them first.
geom::Rect HitShape::bounds() const {
  return std::visit(overloaded{
                        [](const Rect& r) { return r.rect; },
                        [](const Circle& c) {
                          const Vec2 r{c.radius, c.radius};
                          return geom::Rect{c.center - r, c.center + r};
                        },
                        [](const Segment& s) {
                          return geom::Rect{{std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y)},
                                            {std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)}};
                        },
                        [](const Polyline& l) { return points_bounds(l.points); },
                        [](const Polygon& g) { return points_bounds(g.points); },
                        [](const OutsidePolygon& o) { return o.within; },
                        [](const Excluding& x) { return x.shape->bounds(); },
                    },
                    kind);
}

}  // namespace tovrin_behavior::hit

namespace {

std::string points_text(const std::vector<tovrin_behavior::geom::Pos2>& points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{}", points[i]);
  }
  return out + "]";
}

}  // namespace

fmt::format_context::iterator fmt::formatter<tovrin_behavior::hit::HitShape>::format(
    const tovrin_behavior::hit::HitShape& s, format_context& ctx) const {
  using H = tovrin_behavior::hit::HitShape;
  std::string text = std::visit(
      tovrin_behavior::hit::overloaded{
          [](const H::Rect& r) { return fmt::format("Rect({})", r.rect); },
          [](const H::Circle& c) { return fmt::format("Circle {{ center: {}, radius: {} }}", c.center, c.radius); },
          [](const H::Segment& g) { return fmt::format("Segment {{ a: {}, b: {} }}", g.a, g.b); },
          [](const H::Polyline& l) {
            return fmt::format("Polyline {{ points: {}, closed: {}, reach: {} }}", points_text(l.points), l.closed,
                               l.reach);
          },
          [](const H::Polygon& g) { return fmt::format("Polygon({})", points_text(g.points)); },
          [](const H::OutsidePolygon& o) {
            return fmt::format("OutsidePolygon {{ within: {}, polygon: {} }}", o.within, points_text(o.polygon));
          },
          [](const H::Excluding& x) {
            // The closing bracket of this list stands in the format string below.
            std::string holes = "[";
            for (std::size_t i = 0; i < x.holes.size(); ++i) {
              if (i > 0) holes += ", ";
              holes += fmt::format("({}, {})", x.holes[i].center, x.holes[i].radius);
            }
            // Formatting the inner shape comes back to this formatter, so nested shapes print in
            // full.
            return fmt::format("Excluding {{ shape: {}, holes: {}] }}", *x.shape, holes);
          },
      },
      s.kind);
  // The text contains braces, so it is passed as an argument and not as a format string.
  return fmt::format_to(ctx.out(), "{}", text);
}
