/*
 * Builds gui shapes and meshes: filled polygons with soft edges, two-tone outlines, dashed lines,
 * animated selection borders and a textured checkerboard. Filling cleans and orients the points,
 * cuts them into ears and, when a feather is given, adds a fading rim around the same outline. The
 * animated border is laid out in whole device pixels and converted back to points at the end. The
 * functions return their result and keep no state of their own, but the checkerboard shares its
 * textures through a per-context store, reached under a lock and keyed by the colours.
 */
#include "tovrin_ui_contract/primitives/kit.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tovrin_hash/siphash13.hpp>

#include "primitives/cast.hpp"
#include "primitives/textures/loaded.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/textures.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::primitives::kit {

namespace {

using cast::saturating;
using runtime::theme::color::ColorToken;

// Compared with a cross product, which is twice a triangle's area, so this is not an angle limit:
// corners between short edges fall under it sooner than corners between long ones.
constexpr float KIT_COLLINEAR = 1e-4F;
constexpr float KIT_TINY_NORMAL = 1.1920929e-7F;  // 2^-23

// Positive at a convex corner of a positively oriented polygon, negative at a reflex one: (0,0),
// (1,0), (1,1) gives 1.
float kit_cross(gui::Pos2 a, gui::Pos2 b, gui::Pos2 c) {
  // (b - a) x (c - b)
  return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// Strictly inside the triangle (a, b, c) of positive orientation.
bool kit_strictly_inside(gui::Pos2 p, gui::Pos2 a, gui::Pos2 b, gui::Pos2 c) {
  auto side = [](gui::Pos2 from, gui::Pos2 to, gui::Pos2 q) {
    return (to.x - from.x) * (q.y - from.y) - (to.y - from.y) * (q.x - from.x);
  };
  // A point on an edge yields 0 and does not count as inside, so a vertex that merely touches a
  // candidate ear does not block it.
  return side(a, b, p) > 0.0F && side(b, c, p) > 0.0F && side(c, a, p) > 0.0F;
}

// Ear triangles over the points (positive orientation), as index triples.
std::vector<std::uint32_t> kit_ears(const std::vector<gui::Pos2>& pts) {
  const auto n = static_cast<std::uint32_t>(pts.size());
  // The polygon is a doubly linked ring of indices; clipping a vertex relinks its neighbours and
  // leaves pts untouched, so the triples stay valid for the caller's vertex order.
  std::vector<std::uint32_t> prev(n);
  std::vector<std::uint32_t> next(n);
  std::vector<char> reflex(n, 0);
  std::vector<char> removed(n, 0);
  std::vector<std::uint32_t> reflex_list;
  for (std::uint32_t i = 0; i < n; ++i) {
    prev[i] = i == 0 ? n - 1 : i - 1;
    next[i] = i + 1 == n ? 0 : i + 1;
  }
  // Recomputes whether a corner is reflex. A vertex is appended to reflex_list when it turns
  // reflex and is not taken out again, so readers of the list must skip removed entries
  // themselves.
  auto flag = [&](std::uint32_t i) {
    const bool was = reflex[i] != 0;
    reflex[i] = kit_cross(pts[prev[i]], pts[i], pts[next[i]]) < -KIT_COLLINEAR ? 1 : 0;
    if (reflex[i] != 0 && !was) reflex_list.push_back(i);
  };
  for (std::uint32_t i = 0; i < n; ++i) flag(i);

  std::vector<std::uint32_t> tris;
  // A simple polygon of n corners gives at most n - 2 triangles. The caller must pass at least
  // three points, or this unsigned subtraction wraps.
  tris.reserve((static_cast<std::size_t>(n) - 2) * 3);
  std::uint32_t remaining = n;
  std::uint32_t cur = 0;
  std::uint32_t attempts = 0;
  // Unlinks a vertex and refreshes both neighbours, whose corners have just changed. Clearing
  // attempts gives the smaller ring a full new round of searching.
  auto remove = [&](std::uint32_t i) {
    const std::uint32_t p = prev[i];
    const std::uint32_t q = next[i];
    next[p] = q;
    prev[q] = p;
    removed[i] = 1;
    --remaining;
    flag(p);
    flag(q);
    cur = q;
    attempts = 0;
  };
  while (remaining > 3) {
    const std::uint32_t p = prev[cur];
    const std::uint32_t q = next[cur];
    const float c = kit_cross(pts[p], pts[cur], pts[q]);
    // A straight or folded-back corner covers no area, so it is dropped without a triangle.
    if (std::abs(c) <= KIT_COLLINEAR) {
      remove(cur);
      continue;
    }
    bool ear = c > 0.0F;
    if (ear) {
      for (const std::uint32_t r : reflex_list) {
        if (removed[r] != 0 || r == p || r == q || r == cur) continue;
        if (kit_strictly_inside(pts[r], pts[p], pts[cur], pts[q])) {
          ear = false;
          break;
        }
      }
    }
    // After more than a full round without an ear, as a self-crossing outline can cause, the
    // current corner is cut anyway. This is what guarantees that the loop ends.
    if (ear || attempts > remaining) {
      tris.insert(tris.end(), {p, cur, q});
      remove(cur);
      continue;
    }
    ++attempts;
    cur = q;
  }
  const std::uint32_t p = prev[cur];
  const std::uint32_t q = next[cur];
  if (std::abs(kit_cross(pts[p], pts[cur], pts[q])) > KIT_COLLINEAR) tris.insert(tris.end(), {p, cur, q});
  return tris;
}

// For positive orientation this points out of the polygon: the edge (0,0) to (1,0) gives (0,-1),
// while the interior lies at larger y. A zero-length edge yields a zero vector instead of dividing
// by zero.
gui::Vec2 kit_edge_normal(gui::Pos2 from, gui::Pos2 to) {
  const gui::Vec2 e{to.x - from.x, to.y - from.y};
  const gui::Vec2 n{e.y, -e.x};
  const float len = std::hypot(n.x, n.y);
  return len > 0.0F ? gui::Vec2{n.x / len, n.y / len} : n;
}

gui::PathStroke kit_path_stroke(gui::Stroke s) {
  // The negated comparison also catches a NaN width, which then yields an empty stroke.
  if (!(s.width > 0.0F) || s.color == gui::Color32{}) return {};
  return gui::PathStroke::from(s, gui::StrokeKind::Middle);
}

// ---- marching ants ----

using i64 = std::int64_t;

// Device pixels kept well inside 64 bits, so that an unbounded clip rect cannot overflow the sums.
constexpr i64 ANTS_FAR = i64{1} << 40;

// Saturates first and clamps second, so later sums of a few such values stay far from overflow.
i64 ants_dev(double v) { return std::clamp(saturating<i64>(v), -ANTS_FAR, ANTS_FAR); }

// Remainder in 0 to m - 1 even for negative a: -3 with m = 16 gives 13, where % alone gives -3. m
// must be positive.
i64 ants_mod(i64 a, i64 m) {
  const i64 r = a % m;
  return r < 0 ? r + m : r;
}

// Gathers axis-aligned rectangles into one mesh. Positions are whole device pixels until
// marching_ants scales them, so the mesh must not be drawn before that step.
struct AntsQuads {
  gui::Mesh mesh;
  void add(i64 x0, i64 y0, i64 x1, i64 y1, gui::Color32 color) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto fx0 = static_cast<float>(x0);
    const auto fy0 = static_cast<float>(y0);
    const auto fx1 = static_cast<float>(x1);
    const auto fy1 = static_cast<float>(y1);
    mesh.colored_vertex({fx0, fy0}, color);
    mesh.colored_vertex({fx1, fy0}, color);
    mesh.colored_vertex({fx0, fy1}, color);
    mesh.colored_vertex({fx1, fy1}, color);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
  }
};

// Liang-Barsky: the part of a->b inside the rectangle, none when it misses.
std::optional<std::pair<gui::Pos2, gui::Pos2>> ants_clip(gui::Pos2 a, gui::Pos2 b, double left, double top,
                                                         double right, double bottom) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const std::array<std::pair<double, double>, 4> sides{{
      {-dx, static_cast<double>(a.x) - left},
      {dx, right - a.x},
      {-dy, static_cast<double>(a.y) - top},
      {dy, bottom - a.y},
  }};
  for (const auto& [p, q] : sides) {
    // The segment runs parallel to this side: a negative q puts it wholly outside, otherwise the
    // side does not limit it.
    if (p == 0.0) {
      if (q < 0.0) return std::nullopt;
      continue;
    }
    const double r = q / p;
    // Negative p means the segment enters across this side and raises t0; positive p means it
    // leaves and lowers t1. From (0,0) to (10000,0) with left 100 and right 900, t runs from 0.01
    // to 0.09.
    if (p < 0.0) {
      if (r > t1) return std::nullopt;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return std::nullopt;
      t1 = std::min(t1, r);
    }
  }
  auto at = [&](double t) {
    return gui::Pos2{static_cast<float>(a.x + dx * t), static_cast<float>(a.y + dy * t)};
  };
  return std::pair{at(t0), at(t1)};
}

}  // namespace

gui::Mesh fill_polygon(const std::vector<gui::Pos2>& points, gui::Color32 color, float feather) {
  std::vector<gui::Pos2> pts;
  pts.reserve(points.size());
  for (const auto& p : points) {
    // Repeated neighbours would give zero-length edges without a normal, so each run of equal
    // points is reduced to one.
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  }
  // A ring given with its first point repeated at the end is accepted. One pop is enough, as
  // neighbours already differ.
  if (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
  gui::Mesh mesh;
  if (color == gui::Color32{} || pts.size() < 3) return mesh;
  if (!std::all_of(pts.begin(), pts.end(), [](gui::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); })) {
    return mesh;
  }
  double area2 = 0.0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % pts.size()];
    area2 += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  }
  // The signed area decides the winding. Ear clipping and the outward normals both rely on
  // positive orientation, so a negative ring is reversed first.
  if (area2 < 0.0) std::reverse(pts.begin(), pts.end());

  const auto tris = kit_ears(pts);
  const auto n = static_cast<std::uint32_t>(pts.size());
  if (!(feather > 0.0F)) {
    mesh.vertices.reserve(n);
    for (const auto& p : pts) mesh.colored_vertex(p, color);
    mesh.indices = tris;
    return mesh;
  }
  mesh.vertices.reserve(static_cast<std::size_t>(n) * 2);
  mesh.indices.reserve(static_cast<std::size_t>(n) * 6 + tris.size());
  const float half = feather * 0.5F;
  for (std::uint32_t i = 0; i < n; ++i) {
    const gui::Pos2 p = pts[i];
    const gui::Pos2 before = pts[i == 0 ? n - 1 : i - 1];
    const gui::Pos2 after = pts[i + 1 == n ? 0 : i + 1];
    const gui::Vec2 n0 = kit_edge_normal(before, p);
    const gui::Vec2 n1 = kit_edge_normal(p, after);
    // The averaged unit normals have length cos(h), h being half the turn between the edges.
    // Dividing by the squared length gives 1/cos(h), which keeps the rim evenly wide: normals
    // (0,-1) and (1,0) average to (0.5,-0.5) and become (1,-1). Nearly opposite normals cancel
    // out, so the next edge's normal is used.
    gui::Vec2 m{(n0.x + n1.x) * 0.5F, (n0.y + n1.y) * 0.5F};
    const float len2 = m.x * m.x + m.y * m.y;
    m = len2 > KIT_TINY_NORMAL ? gui::Vec2{m.x / len2, m.y / len2} : n1;
    // Vertex 2i is the inner, coloured one and 2i + 1 the outer, transparent one. The index code
    // below depends on this interleaving.
    mesh.colored_vertex({p.x - m.x * half, p.y - m.y * half}, color);
    mesh.colored_vertex({p.x + m.x * half, p.y + m.y * half}, gui::Color32{});
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = i == 0 ? n - 1 : i - 1;
    // Two triangles join each point to its predecessor, forming the band in which the colour fades
    // out.
    mesh.indices.insert(mesh.indices.end(), {2 * i, 2 * j, 2 * j + 1, 2 * j + 1, 2 * i + 1, 2 * i});
  }
  // The interior reuses the inner vertices, hence the doubled indices.
  for (const std::uint32_t t : tris) mesh.indices.push_back(2 * t);
  return mesh;
}

gui::Shape stroked(const PaintShape& shape, gui::Stroke stroke) {
  return std::visit(
      [&](const auto& s) -> gui::Shape {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PaintShape::Rect>) {
          return gui::Shape::rect_stroke(s.rect, s.radius, stroke, gui::StrokeKind::Middle);
        } else if constexpr (std::is_same_v<S, PaintShape::Circle>) {
          return gui::Shape::circle_stroke(s.centre, s.radius, stroke);
        } else if constexpr (std::is_same_v<S, PaintShape::Polygon>) {
          return gui::Shape{gui::shape::Path{s.points, true, {}, kit_path_stroke(stroke)}};
        } else {
          return gui::Shape{gui::shape::Path{s.points, false, {}, kit_path_stroke(stroke)}};
        }
      },
      shape.v);
}

std::vector<gui::Shape> outline_with(gui::Stroke outer, gui::Stroke inner, const std::vector<PaintShape>& shapes) {
  std::vector<gui::Shape> out;
  out.reserve(shapes.size() * 2);
  // Finishing the outer strokes before any inner one keeps the outer stroke of one shape from
  // covering the inner line of another where they overlap.
  for (const auto& s : shapes) out.push_back(stroked(s, outer));
  for (const auto& s : shapes) out.push_back(stroked(s, inner));
  return out;
}

std::vector<gui::Shape> outline(const Tokens& tokens, const PaintShape& shape) {
  const gui::Stroke outer{tokens.stroke.thick, runtime::theme::color::token(tokens, ColorToken::OverlayHalo)};
  const gui::Stroke inner{tokens.stroke.medium, runtime::theme::color::token(tokens, ColorToken::OverlayLine)};
  return outline_with(outer, inner, {shape});
}

std::vector<gui::Shape> dashed(const std::vector<gui::Pos2>& points, gui::Stroke stroke, DashPattern pattern) {
  return gui::dashed_line(points, stroke, pattern.dash, pattern.gap, pattern.offset);
}

std::vector<gui::Shape> marching_ants(const Tokens& tokens, const std::vector<gui::Pos2>& points, bool closed,
                                      gui::Rect clip, double time, float pixels_per_point) {
  const gui::Color32 band = runtime::theme::color::token(tokens, ColorToken::OverlayMarquee);
  const gui::Color32 ant = runtime::theme::color::token(tokens, ColorToken::OverlayHalo);
  // An unusable scale falls back to one device pixel per point, so the divisions by s below are
  // sound.
  const double s = std::isfinite(pixels_per_point) && pixels_per_point > 0.0F ? pixels_per_point : 1.0;
  // Line width in device pixels. The 0.01 absorbs small scale noise: 1.005 still gives 1, while
  // 1.25 gives 2.
  const i64 w = std::clamp<i64>(saturating<i64>(std::ceil(s - 0.01)), 1, 8);
  const i64 d = w * std::max<i64>(cast::round_sat<i64>(tokens.stroke.dash), 1);
  const i64 period = 2 * d;
  const i64 half = w / 2;
  // Reduced to one period because the pattern repeats; a non-finite time shows the pattern
  // standing still.
  const i64 offset = std::isfinite(time) ? ants_mod(ants_dev(std::round(s * time)), period) : 0;
  const float wf = static_cast<float>(static_cast<double>(w) / s);

  // The window reaches one full period past the clip rectangle, so cut ends stay out of sight
  // while the work for a long line stays bounded.
  const double grow = static_cast<double>(2 * d) / s;
  const double g_left = static_cast<double>(clip.min.x) - grow;
  const double g_top = static_cast<double>(clip.min.y) - grow;
  const double g_right = static_cast<double>(clip.max.x) + grow;
  const double g_bottom = static_cast<double>(clip.max.y) + grow;
  const i64 win_left = ants_dev(std::floor(s * g_left));
  const i64 win_top = ants_dev(std::floor(s * g_top));
  const i64 win_right = ants_dev(std::ceil(s * g_right));
  const i64 win_bottom = ants_dev(std::ceil(s * g_bottom));

  std::vector<gui::Shape> lines;
  AntsQuads quads;
  auto seg = [&](gui::Pos2 a, gui::Pos2 b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    const float lo_x = std::min(a.x, b.x) - 1.0F;
    const float hi_x = std::max(a.x, b.x) + 1.0F;
    const float lo_y = std::min(a.y, b.y) - 1.0F;
    const float hi_y = std::max(a.y, b.y) + 1.0F;
    if (hi_x < clip.min.x || lo_x > clip.max.x || hi_y < clip.min.y || lo_y > clip.max.y) return;
    // Very long segments are shortened before rounding, which limits how many dashes the slanted
    // case can emit.
    if (std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) > 8192.0) {
      const auto cut = ants_clip(a, b, g_left, g_top, g_right, g_bottom);
      if (!cut) return;
      a = cut->first;
      b = cut->second;
    }
    const double ax = s * a.x;
    const double ay = s * a.y;
    const i64 x0 = ants_dev(std::round(ax));
    const i64 y0 = ants_dev(std::round(ay));
    const i64 x1 = ants_dev(std::round(s * b.x));
    const i64 y1 = ants_dev(std::round(s * b.y));
    if (x0 == x1 && y0 != y1) {
      const i64 start = std::max(win_top, std::min(y0, y1) - half);
      // Both ends reach past the end points by the line's own thickness, so horizontal and
      // vertical neighbours meet in a filled corner.
      const i64 end = std::min(win_bottom, std::max(y0, y1) + (w - half));
      if (start >= end) return;
      quads.add(x0 - half, start, x0 - half + w, end, band);
      for (i64 c = x0 - half; c < x0 - half + w; ++c) {
        // Adding start cancels it out of the dash position, so dashes are tied to the pixel grid
        // and do not jump when the window cuts the line. Each column is shifted by w, which slants
        // the dash ends. With w = 2, d = 8, start = 100 and no offset, column 9 has phase 6 and
        // dashes at 94 and 110; column 10 has phase 8 and dashes at 92 and 108.
        const i64 phase = ants_mod(c * w + start + offset, period);
        for (i64 ds = start - phase; ds < end; ds += period) {
          const i64 lo = std::max(ds, start);
          const i64 hi = std::min(ds + d, end);
          if (lo < hi) quads.add(c, lo, c + 1, hi, ant);
        }
      }
      return;
    }
    // A segment that rounds to a single pixel also lands here and becomes a w by w square. Past
    // this branch both coordinates differ, so length below cannot be zero.
    if (y0 == y1) {
      const i64 start = std::max(win_left, std::min(x0, x1) - half);
      const i64 end = std::min(win_right, std::max(x0, x1) + (w - half));
      if (start >= end) return;
      quads.add(start, y0 - half, end, y0 - half + w, band);
      for (i64 r = y0 - half; r < y0 - half + w; ++r) {
        const i64 phase = ants_mod(r * w + start + offset, period);
        for (i64 ds = start - phase; ds < end; ds += period) {
          const i64 lo = std::max(ds, start);
          const i64 hi = std::min(ds + d, end);
          if (lo < hi) quads.add(lo, r, hi, r + 1, ant);
        }
      }
      return;
    }
    const gui::Pos2 pa{static_cast<float>(static_cast<double>(x0) / s), static_cast<float>(static_cast<double>(y0) / s)};
    const gui::Pos2 pb{static_cast<float>(static_cast<double>(x1) / s), static_cast<float>(static_cast<double>(y1) / s)};
    lines.push_back(gui::Shape::line_segment(pa, pb, {wf, band}));
    const double dx = static_cast<double>(x1 - x0);
    const double dy = static_cast<double>(y1 - y0);
    const double length = std::hypot(dx, dy);
    const double ux = dx / length;
    const double uy = dy / length;
    auto point_at = [&](double t) {
      return gui::Pos2{static_cast<float>((static_cast<double>(x0) + ux * t) / s),
                       static_cast<float>((static_cast<double>(y0) + uy * t) / s)};
    };
    const auto per = static_cast<double>(period);
    // The phase comes from the start point's pixel position plus the animation offset; fmod keeps
    // the sign, so a negative result is lifted into range.
    double phase = std::fmod(std::floor(ax) + std::floor(ay) + static_cast<double>(offset), per);
    if (phase < 0.0) phase += per;
    for (double start = -phase; start < length; start += per) {
      const double lo = std::max(start, 0.0);
      const double hi = std::min(start + static_cast<double>(d), length);
      if (lo < hi) lines.push_back(gui::Shape::line_segment(point_at(lo), point_at(hi), {wf, ant}));
    }
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) seg(points[i], points[i + 1]);
  // With two points the closing segment would only retrace the first one.
  if (closed && points.size() > 2) seg(points.back(), points.front());

  if (!quads.mesh.vertices.empty()) {
    const auto inv = static_cast<float>(1.0 / s);
    for (auto& v : quads.mesh.vertices) v.pos = {v.pos.x * inv, v.pos.y * inv};
    // Rectangles from every straight segment share this mesh, which follows the slanted lines in
    // the result.
    lines.push_back(gui::Shape{std::move(quads.mesh)});
  }
  return lines;
}

// Colour order matters, since swapping the two gives the opposite pattern. The cell size is left
// out because it affects texture coordinates, not the image.
std::uint64_t Checker::texture_key(gui::Color32 first, gui::Color32 second) {
  tovrin_hash::siphash13::Hasher h;
  h.write(std::string_view{"tovrin-ui-checker"});
  const std::array<std::uint8_t, 12> bytes{first.r,  first.g,  first.b,  first.a,
                                           second.r, second.g, second.b, second.a,
                                           // nearest, nearest, repeat, no mipmaps
                                           0, 0, 1, 0xFF};
  h.write(std::as_bytes(std::span(bytes)));
  return h.finish();
}

gui::Shape Checker::shape(const gui::Context& ctx, const Tokens& tokens, const Target& target, gui::Pos2 origin) const {
  using runtime::toolkit::memory::Service;
  const gui::Color32 a = first.value_or(runtime::theme::color::token(tokens, ColorToken::OverlayCheckerLight));
  const gui::Color32 b = second.value_or(runtime::theme::color::token(tokens, ColorToken::OverlayCheckerDark));
  float size = cell.value_or(tokens.size.checker);
  // Keeps the divisor span above zero; the negated test also replaces a NaN size.
  if (!(size > KIT_TINY_NORMAL)) size = KIT_TINY_NORMAL;
  const std::uint64_t key = texture_key(a, b);
  const std::uint64_t frame = runtime::toolkit::textures::frame_nr(ctx);

  const auto store = Service<textures::Loaded>::of(ctx);
  std::optional<gui::TextureId> id = store.lock([&](textures::Loaded& l) noexcept -> std::optional<gui::TextureId> {
    const auto it = l.entries.find(key);
    if (it == l.entries.end()) return std::nullopt;
    it->second.last_used = frame;
    // An entry without a texture yields a default id, which still counts as found and so prevents
    // a new load.
    return it->second.texture ? std::optional{it->second.texture->id()} : std::optional{gui::TextureId{}};
  });
  if (!id) {
    constexpr gui::TextureOptions options{gui::TextureFilter::Nearest, gui::TextureFilter::Nearest,
                                          gui::TextureWrap::Repeat, std::nullopt};
    gui::ColorImage image{{2, 2}, {a, b, b, a}};
    // Loaded with the lock released, so another caller may store the same key in the meantime;
    // try_emplace below settles who wins.
    auto made = runtime::toolkit::textures::load(ctx, fmt::format("tovrin_ui/{:016x}", key), std::move(image), options);
    // A handle that lost the race is dropped after the lock.
    std::optional<gui::TextureHandle> spare;
    id = store.lock([&](textures::Loaded& l) noexcept {
      auto [it, fresh] = l.entries.try_emplace(key);
      if (fresh) {
        it->second.texture.emplace(std::move(made));
      } else {
        spare.emplace(std::move(made));
      }
      it->second.last_used = frame;
      // The id is read before evict runs, because evict works on the same map and the iterator may
      // not survive it.
      const gui::TextureId out = it->second.texture ? it->second.texture->id() : gui::TextureId{};
      l.evict(frame);
      return out;
    });
  }
  // The 2 by 2 image covers two cells each way and repeats. With cells of 8 and origin 0, x = 8
  // maps to 0.5, the second texel. Shapes given the same origin therefore continue one another's
  // pattern.
  const float span = 2.0F * size;
  auto uv_of = [&](gui::Pos2 p) { return gui::Pos2{(p.x - origin.x) / span, (p.y - origin.y) / span}; };
  if (const auto* r = std::get_if<RoundedRect>(&target)) {
    return gui::Shape{gui::shape::Rect{.rect = r->rect,
                                       .corner_radius = r->radius,
                                       .fill = gui::WHITE,
                                       .brush = gui::Brush{*id, {uv_of(r->rect.min), uv_of(r->rect.max)}}}};
  }
  const auto& q = std::get<Quad>(target);
  gui::Mesh mesh;
  mesh.texture = *id;
  for (const auto& p : q.points) mesh.vertices.push_back({p, uv_of(p), gui::WHITE});
  // Two triangles sharing the diagonal from corner 0 to corner 2, so the points must run around
  // the quad in order.
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return gui::Shape{std::move(mesh)};
}

}  // namespace tovrin_ui_contract::primitives::kit
