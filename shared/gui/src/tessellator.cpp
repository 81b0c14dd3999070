/*
 * Turns shapes into triangle meshes, each tied to a clip rectangle and a texture. Shapes pass
 * through a `Tessellator`, which builds outlines and hands them to the fill and stroke functions;
 * these append vertices and indices to the last mesh. Consecutive shapes share a mesh while clip
 * and texture stay the same, so the order of appending is the drawing order. Soft edges are
 * geometry: bands of triangles that fade from the colour to clear across the feather width.
 * Per-thread scratch buffers and recycled meshes save allocations, so a scratch path is good only
 * until the next shape refills it.
 */
#include "gui/tessellator.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "gui/kept_tessellation.hpp"
#include "gui/output.hpp"

namespace gui {

namespace {

constexpr Color32 TRANSPARENT{};

// A zero length gives the zero vector instead of a division by zero.
Vec2 normalized(Vec2 v) {
  const float len = v.length();
  return len > 0.0F ? v / len : Vec2{};
}

// Outward-pointing vertex normals of a path, scaled so that moving a corner by n × d moves both
// of its edges by d (a mitre). `sign` flips them for the other winding.
void vertex_normals_into(std::span<const Pos2> pts, bool closed, float sign, std::vector<Vec2>& out) {
  const std::size_t n = pts.size();
  out.resize(n);
  auto edge_normal = [&](std::size_t a, std::size_t b) {
    const Vec2 d = normalized(pts[b] - pts[a]);
    // With y pointing down, an outline that runs clockwise on screen has its outside here: going
    // right along the top edge, (1, 0) becomes (0, -1), which is up.
    return Vec2{d.y, -d.x} * sign;
  };
  // Each edge's normal once: the edge out of a point is the edge into the next.
  Vec2 in{};
  // The edge into the first point of a closed path comes from the last point.
  if (closed && n > 0) in = edge_normal(n - 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const bool has_prev = closed || i > 0;
    const bool has_next = closed || i + 1 < n;
    const Vec2 out_edge = has_next ? edge_normal(i, (i + 1) % n) : Vec2{};
    Vec2 normal{};
    if (has_prev && has_next) {
      normal = (in + out_edge) * 0.5F;
      const float len_sq = normal.x * normal.x + normal.y * normal.y;
      // Very sharp corners would send the mitre far away: cap it.
      if (len_sq > 0.1F) {
        // The mean of two unit normals is shorter than one by the cosine of half the turn, and
        // dividing by its squared length gives the mitre. At a right angle, (0, -1) and (1, 0)
        // average to (0.5, -0.5) with squared length 0.5, giving (1, -1): both edges move by
        // exactly 1.
        normal = normal / len_sq;
      } else if (len_sq > 1e-12F) {
        // At the limit of 0.1 the mitre is 1 / sqrt(0.1) = sqrt(10) long, so the capped length
        // joins the uncapped one without a jump.
        normal = normalized(normal) * std::sqrt(10.0F);
      } else {
        // The path turns straight back and the two normals cancel out, so the mean has no
        // direction; the outgoing edge's normal stands in.
        normal = out_edge;
      }
    } else if (has_next) {
      normal = out_edge;
    } else if (has_prev) {
      normal = in;
    }
    out[i] = normal;
    in = out_edge;
  }
}

std::vector<Vec2> vertex_normals(std::span<const Pos2> pts, bool closed, float sign) {
  std::vector<Vec2> out;
  vertex_normals_into(pts, closed, sign, out);
  return out;
}

// Positive for an outline that runs clockwise on screen, as y points down: (0,0), (1,0), (1,1),
// (0,1) gives 1. With no points the loop body, and so the modulo by zero, is not reached.
float signed_area(std::span<const Pos2> pts) {
  float sum = 0.0F;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Pos2 a = pts[i];
    const Pos2 b = pts[(i + 1) % pts.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum * 0.5F;
}

// Drops consecutive duplicates, which have no direction.
void dedup_into(std::span<const Pos2> pts, bool closed, std::vector<Pos2>& out) {
  out.clear();
  for (auto p : pts) {
    // One infinite or NaN coordinate discards the whole path; the callers then find too few points
    // and draw nothing.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      out.clear();
      return;
    }
    // The distance is measured from the last point kept, not the last one seen, so many tiny steps
    // still add up: with steps of 4e-6 along a line, the third is kept.
    if (out.empty() || out.back().distance(p) > 1e-5F) out.push_back(p);
  }
  // A closed path that repeats its first point at the end would have a closing edge of no length.
  if (closed && out.size() > 1 && out.front().distance(out.back()) <= 1e-5F) out.pop_back();
}

std::vector<Pos2> dedup(std::span<const Pos2> pts, bool closed) {
  std::vector<Pos2> out;
  out.reserve(pts.size());
  dedup_into(pts, closed, out);
  return out;
}

// Scratch of the building blocks, kept per thread so that a steady frame's shapes allocate
// nothing once the buffers have grown. Each role has its own: a path handed in may be another's.
struct TessellatorScratch {
  // Circles build their outline here too.
  std::vector<Pos2> path;     // a rounded rectangle's outline
  std::vector<Pos2> points;   // the deduplicated points of a fill or stroke
  std::vector<Vec2> normals;  // their normals
  // One flag per point of a stroke; nonzero makes that point's whole cross-section clear.
  std::vector<std::uint8_t> clear_row;
};
// A function that fills one of these buffers must not be given the same buffer as input:
// `dedup_into` clears its output before it reads. Outlines therefore go in `path`, while fills and
// strokes work in `points`.
TessellatorScratch& tessellator_scratch() {
  thread_local TessellatorScratch scratch;
  return scratch;
}

// Tests for equality with the default colour rather than looking at alpha.
bool is_transparent(Color32 c) { return c == TRANSPARENT; }

// Three appends: `Mesh::add_triangle` inserts a range, a call to memmove for every triangle.
void add_triangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  mesh.indices.push_back(a);
  mesh.indices.push_back(b);
  mesh.indices.push_back(c);
}

// At 2 pixels per point, 10.3 becomes 20.6 pixels, rounds to 21 and comes back as 10.5.
float round_to_pixel(float v, float ppp) { return std::round(v * ppp) / ppp; }

// Moves every point of a closed outline outwards by `d` (inwards when negative).
std::vector<Pos2> offset_closed(const std::vector<Pos2>& pts, float d) {
  // Fewer than three points enclose nothing, so there is no outside to move towards.
  if (pts.size() < 3 || d == 0.0F) return pts;
  // The area's sign turns the normals outwards for either winding. The points must be free of
  // duplicates, since an edge of no length has no normal.
  const float sign = signed_area(pts) >= 0.0F ? 1.0F : -1.0F;
  auto normals = vertex_normals(pts, true, sign);
  std::vector<Pos2> out(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) out[i] = pts[i] + normals[i] * d;
  return out;
}

// Segments for a quarter circle. Growing with the square root of the radius in pixels keeps the
// gap between chord and arc near 0.05 pixel until the cap of 64 is reached. A radius of 4 pixels
// gives 2 × 2.5 = 5 segments; zero means a square corner.
std::size_t arc_segments(float radius, float ppp) {
  const float px = radius * ppp;
  if (px <= 0.0F) return 0;
  return static_cast<std::size_t>(std::clamp(std::ceil(std::sqrt(px) * 2.5F), 2.0F, 64.0F));
}

}  // namespace

namespace tessellate {

// The outline must be convex, because a fan from its first point covers it. With a feather, each
// point becomes a solid vertex half a feather inside and a clear one half a feather outside, so
// the fade is centred on the true edge.
void fill_convex(std::span<const Pos2> input, Color32 color, float feather, Mesh& out) {
  if (is_transparent(color)) return;
  TessellatorScratch& scratch = tessellator_scratch();
  dedup_into(input, true, scratch.points);
  const std::vector<Pos2>& pts = scratch.points;
  const std::size_t n = pts.size();
  if (n < 3) return;
  // The mesh may already hold other shapes, so indices count from its present end.
  const auto base = static_cast<std::uint32_t>(out.vertices.size());
  if (feather > 0.0F) {
    const float sign = signed_area(pts) >= 0.0F ? 1.0F : -1.0F;
    vertex_normals_into(pts, true, sign, scratch.normals);
    const std::vector<Vec2>& normals = scratch.normals;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 off = normals[i] * (feather * 0.5F);
      out.colored_vertex(pts[i] - off, color);
      out.colored_vertex(pts[i] + off, TRANSPARENT);
    }
    // Solid vertices sit at even offsets: four points give the triangles 0, 2, 4 and 0, 4, 6.
    for (std::uint32_t i = 2; i < n; ++i) add_triangle(out, base, base + 2 * (i - 1), base + 2 * i);
    // The fade is a ring of quads between solid and clear vertices; the last one wraps round to
    // the first point.
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t j = (i + 1) % static_cast<std::uint32_t>(n);
      const std::uint32_t in_i = base + 2 * i;
      const std::uint32_t in_j = base + 2 * j;
      add_triangle(out, in_i, in_i + 1, in_j);
      add_triangle(out, in_j, in_i + 1, in_j + 1);
    }
  } else {
    for (auto p : pts) out.colored_vertex(p, color);
    for (std::uint32_t i = 2; i < n; ++i) add_triangle(out, base, base + i - 1, base + i);
  }
}

// Draws a band along the path with a row of vertices across it at each point: two without a
// feather, three for a line no wider than the feather, four otherwise. Neighbouring rows are
// joined by triangles.
void stroke(std::span<const Pos2> input, bool closed, float width, Color32 color, float feather, Mesh& out) {
  // Written as a negation so that a NaN width is rejected too.
  if (!(width > 0.0F) || is_transparent(color)) return;
  TessellatorScratch& scratch = tessellator_scratch();
  dedup_into(input, closed, scratch.points);
  std::vector<Pos2>& pts = scratch.points;
  if (pts.size() < 2) return;
  // Two distinct points have no area, and closing them would draw the same segment twice.
  closed = closed && pts.size() >= 3;
  // The ends of an open line fade across them too: each end point becomes a solid point half a
  // fringe inside and a clear one half a fringe outside.
  std::vector<std::uint8_t>& clear_row = scratch.clear_row;
  // Sized for the two end points that may be added below.
  clear_row.assign(pts.size() + 2, 0);
  // In a two-point line both ends shorten the same segment by half a feather each, so it must be
  // longer than one feather or the ends would cross. With feather 1, a line from 0 to 10 gets
  // points at -0.5 (clear), 0.5, 9.5 and 10.5 (clear).
  if (!closed && feather > 0.0F && pts.front().distance(pts[1]) > feather && pts.back().distance(pts[pts.size() - 2]) > feather) {
    // Directions and end points are read before anything moves, as each end may be the other's
    // neighbour.
    const Vec2 d0 = normalized(pts[1] - pts[0]) * (feather * 0.5F);
    const Vec2 d1 = normalized(pts.back() - pts[pts.size() - 2]) * (feather * 0.5F);
    const Pos2 first = pts.front();
    const Pos2 last = pts.back();
    pts.front() = first + d0;
    pts.back() = last - d1;
    pts.insert(pts.begin(), first - d0);
    pts.push_back(last + d1);
    clear_row.front() = 1;
    clear_row[pts.size() - 1] = 1;
  }
  const std::size_t n = pts.size();
  const float sign = closed && signed_area(pts) < 0.0F ? -1.0F : 1.0F;
  vertex_normals_into(pts, closed, sign, scratch.normals);
  const std::vector<Vec2>& normals = scratch.normals;
  const auto base = static_cast<std::uint32_t>(out.vertices.size());
  // A closed path has one more segment, from the last point back to the first.
  const std::uint32_t segments = closed ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n - 1);
  auto next = [&](std::uint32_t i) { return (i + 1) % static_cast<std::uint32_t>(n); };

  if (feather <= 0.0F) {
    for (std::size_t i = 0; i < n; ++i) {
      out.colored_vertex(pts[i] + normals[i] * (width * 0.5F), color);
      out.colored_vertex(pts[i] - normals[i] * (width * 0.5F), color);
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      const std::uint32_t a = base + 2 * i;
      const std::uint32_t b = base + 2 * next(i);
      add_triangle(out, a, a + 1, b);
      add_triangle(out, b, a + 1, b + 1);
    }
    return;
  }
  if (width <= feather) {
    // Thinner than the fringe: one faded ridge that covers as much as the line would.
    const Color32 faded = gamma_multiply(color, width / feather);
    for (std::size_t i = 0; i < n; ++i) {
      out.colored_vertex(pts[i] + normals[i] * feather, TRANSPARENT);
      out.colored_vertex(pts[i], clear_row[i] != 0 ? TRANSPARENT : faded);
      out.colored_vertex(pts[i] - normals[i] * feather, TRANSPARENT);
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
      const std::uint32_t a = base + 3 * i;
      const std::uint32_t b = base + 3 * next(i);
      add_triangle(out, a, a + 1, b);
      add_triangle(out, b, a + 1, b + 1);
      add_triangle(out, a + 1, a + 2, b + 1);
      add_triangle(out, b + 1, a + 2, b + 2);
    }
    return;
  }
  // The fade straddles the line's true edge. For width 3 and feather 1 the colour is solid up to 1
  // from the centre and clear at 2, with the edge at 1.5 between them. Width above feather keeps
  // `inner` positive.
  const float inner = (width - feather) * 0.5F;
  const float outer = (width + feather) * 0.5F;
  for (std::size_t i = 0; i < n; ++i) {
    const Color32 c = clear_row[i] != 0 ? TRANSPARENT : color;
    out.colored_vertex(pts[i] + normals[i] * outer, TRANSPARENT);
    out.colored_vertex(pts[i] + normals[i] * inner, c);
    out.colored_vertex(pts[i] - normals[i] * inner, c);
    out.colored_vertex(pts[i] - normals[i] * outer, TRANSPARENT);
  }
  for (std::uint32_t i = 0; i < segments; ++i) {
    const std::uint32_t a = base + 4 * i;
    const std::uint32_t b = base + 4 * next(i);
    // Three strips join two rows of four vertices: a fade, the solid core and the other fade.
    for (std::uint32_t k = 0; k < 3; ++k) {
      add_triangle(out, a + k, a + k + 1, b + k);
      add_triangle(out, b + k, a + k + 1, b + k + 1);
    }
  }
}

void rounded_rect_path_into(Rect rect, std::array<float, 4> radii, float ppp, std::vector<Pos2>& out) {
  // Radii are limited to half the shorter side so that neighbouring arcs cannot overlap: a 10 by 4
  // rectangle cuts a radius of 6 to 2. An inverted rectangle gives zero, since `std::clamp` needs
  // an upper bound no lower than the lower one.
  const float half = std::max(0.0F, std::min(rect.width(), rect.height()) * 0.5F);
  for (auto& r : radii) r = std::clamp(r, 0.0F, half);
  const auto [nw, ne, sw, se] = radii;
  out.clear();
  auto corner = [&](Pos2 center, float r, float start_deg) {
    const std::size_t segs = arc_segments(r, ppp);
    if (segs == 0) {
      out.push_back(center);  // a square corner: the centre is the corner itself
      return;
    }
    // Both ends of the arc are included. Where two arcs meet they repeat a point, which the fill
    // and stroke functions drop.
    for (std::size_t i = 0; i <= segs; ++i) {
      const float a = (start_deg + 90.0F * static_cast<float>(i) / static_cast<float>(segs)) *
                      std::numbers::pi_v<float> / 180.0F;
      out.push_back({center.x + r * std::cos(a), center.y + r * std::sin(a)});
    }
  };
  // The corners run clockwise on screen, so the south-east radius is used before the south-west
  // one although it is stored after it. Angles grow from right towards down: 180 degrees is the
  // left end of the first arc and 270 its top.
  corner({rect.min.x + nw, rect.min.y + nw}, nw, 180.0F);
  corner({rect.max.x - ne, rect.min.y + ne}, ne, 270.0F);
  corner({rect.max.x - se, rect.max.y - se}, se, 0.0F);
  corner({rect.min.x + sw, rect.max.y - sw}, sw, 90.0F);
}

std::vector<Pos2> rounded_rect_path(Rect rect, std::array<float, 4> radii, float ppp) {
  std::vector<Pos2> out;
  rounded_rect_path_into(rect, radii, ppp, out);
  return out;
}

// A rounded rectangle whose edge fades over `feather`. The solid ring is the rectangle shrunk by half
// the fade and the clear ring it grown by half, both traced with the same points per corner, so a
// fade wider than a corner's radius (soft shadows) never folds the ring over itself.
void fill_rounded_rect_soft(Rect rect, std::array<float, 4> radii, Color32 color, float feather, float ppp,
                            Mesh& out) {
  if (is_transparent(color)) return;
  const float h = feather * 0.5F;
  const float half = std::max(0.0F, std::min(rect.width(), rect.height()) * 0.5F);
  for (auto& r : radii) r = std::clamp(r, 0.0F, half);
  // The solid ring may collapse onto the centre line of a small rectangle.
  const float ix = std::min(h, rect.width() * 0.5F);
  const float iy = std::min(h, rect.height() * 0.5F);
  // For a width of 10 and a feather of 4 the solid ring spans 2 to 8 and the clear ring -2 to 12.
  // For a width of 3 the inset stops at 1.5, where both sides of the solid ring meet.
  const Rect inner{{rect.min.x + ix, rect.min.y + iy}, {rect.max.x - ix, rect.max.y - iy}};
  const Rect outer{{rect.min.x - h, rect.min.y - h}, {rect.max.x + h, rect.max.y + h}};
  const auto base = static_cast<std::uint32_t>(out.vertices.size());
  std::uint32_t count = 0;
  // Corners in the path's order: north-west, north-east, south-east, south-west.
  const std::array<std::size_t, 4> order{0, 1, 3, 2};
  const std::array<float, 4> start{180.0F, 270.0F, 0.0F, 90.0F};
  for (std::size_t c = 0; c < 4; ++c) {
    const float r = radii[order[c]];
    // When the fade reaches past the corner's radius, the solid arc shrinks to one repeated point
    // while the clear arc keeps its curve.
    const float r_in = std::max(0.0F, r - h);
    const float r_out = r + h;
    const bool west = c == 0 || c == 3;
    const bool north = c == 0 || c == 1;
    const auto centre = [&](Rect box, float radius) {
      return Pos2{west ? box.min.x + radius : box.max.x - radius, north ? box.min.y + radius : box.max.y - radius};
    };
    const Pos2 c_in = centre(inner, r_in);
    const Pos2 c_out = centre(outer, r_out);
    // The segment count comes from the outer radius, the larger one, and serves both arcs, so each
    // solid vertex has its clear partner right after it.
    const std::size_t segs = std::max<std::size_t>(arc_segments(r_out, ppp), 2);
    for (std::size_t i = 0; i <= segs; ++i) {
      const float a = (start[c] + 90.0F * static_cast<float>(i) / static_cast<float>(segs)) *
                      std::numbers::pi_v<float> / 180.0F;
      const Vec2 dir{std::cos(a), std::sin(a)};
      out.colored_vertex(c_in + dir * r_in, color);
      out.colored_vertex(c_out + dir * r_out, TRANSPARENT);
      ++count;
    }
  }
  // Repeated solid points are left in, as dropping them would break the pairing; their triangles
  // have no area and draw nothing.
  for (std::uint32_t i = 2; i < count; ++i) add_triangle(out, base, base + 2 * (i - 1), base + 2 * i);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t j = (i + 1) % count;
    const std::uint32_t in_i = base + 2 * i;
    const std::uint32_t in_j = base + 2 * j;
    add_triangle(out, in_i, in_i + 1, in_j);
    add_triangle(out, in_j, in_i + 1, in_j + 1);
  }
}

std::vector<Pos2> rounded_rect_path(Rect rect, CornerRadius r, float ppp) {
  return rounded_rect_path(rect,
                           std::array<float, 4>{static_cast<float>(r.nw), static_cast<float>(r.ne), static_cast<float>(r.sw),
                            static_cast<float>(r.se)},
                           ppp);
}

}  // namespace tessellate

// An unusable pixel density becomes 1, so it can be divided by. The feather is given in pixels and
// kept in points: 1 pixel at a density of 2 is 0.5. It is computed from the corrected member,
// which must therefore be declared before `feather_`.
Tessellator::Tessellator(float pixels_per_point, TessellationOptions options)
    : pixels_per_point_(std::isfinite(pixels_per_point) && pixels_per_point > 0.0F ? pixels_per_point : 1.0F),
      options_(options),
      feather_(options.feathering ? std::max(0.0F, options.feathering_size_in_pixels) / pixels_per_point_ : 0.0F) {}

// The reference points into `out`, so a later call that adds a primitive may invalidate it;
// callers fetch the mesh again for each part they draw.
Mesh& Tessellator::mesh_for(Rect clip, TextureId texture, std::vector<ClippedPrimitive>& out) {
  // The size test must come first: it also catches an empty `out`, for which `back()` is
  // undefined. Just the last primitive is considered, because adding to an earlier one would
  // change the drawing order.
  if (out.size() <= sealed_ || out.back().clip_rect != clip || out.back().mesh.texture != texture) {
    Mesh mesh;
    if (spare_ != nullptr && !spare_->empty()) {
      // A recycled mesh is emptied but its vectors keep their capacity.
      mesh = std::move(spare_->back());
      spare_->pop_back();
      mesh.vertices.clear();
      mesh.indices.clear();
    }
    mesh.texture = texture;
    out.push_back({clip, std::move(mesh)});
  }
  return out.back().mesh;
}

void Tessellator::tessellate_clipped_shape(const ClippedShape& s, std::vector<ClippedPrimitive>& out) {
  const Rect clip = s.clip_rect;
  // The negated comparisons reject NaN bounds along with empty clips.
  if (!(clip.min.x < clip.max.x) || !(clip.min.y < clip.max.y)) return;
  if (options_.coarse_tessellation_culling) {
    const Rect b = s.shape.visual_bounding_rect();
    // The fade reaches beyond the shape's own bounds, so a shape just outside the clip may still
    // touch it.
    const float margin = feather_ + 1.0F;
    if (b.max.x + margin < clip.min.x || b.min.x - margin > clip.max.x || b.max.y + margin < clip.min.y ||
        b.min.y - margin > clip.max.y) {
      return;
    }
  }
  shape(s.shape, clip, out);
}

void Tessellator::shape(const Shape& s, Rect clip, std::vector<ClippedPrimitive>& out) {
  if (const auto* list = std::get_if<shape::List>(&s.v)) {
    // Children share the list's clip and are not culled one by one.
    for (const auto& child : list->shapes) shape(child, clip, out);
  } else if (const auto* r = std::get_if<shape::Rect>(&s.v)) {
    rect(*r, clip, out);
  } else if (const auto* c = std::get_if<shape::Circle>(&s.v)) {
    if (!(c->radius > 0.0F)) return;
    // Four quarters' worth of segments, at least eight: a radius of 4 pixels gives 20 points.
    const std::size_t segs = std::max<std::size_t>(8, arc_segments(c->radius, pixels_per_point_) * 4);
    std::vector<Pos2>& pts = tessellator_scratch().path;
    pts.resize(segs);
    for (std::size_t i = 0; i < segs; ++i) {
      const float a = 2.0F * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segs);
      pts[i] = {c->center.x + c->radius * std::cos(a), c->center.y + c->radius * std::sin(a)};
    }
    auto& mesh = mesh_for(clip, DEFAULT_TEXTURE, out);
    // The fill goes first so that the stroke lies over it. Both read the outline from `path` and
    // leave it intact.
    tessellate::fill_convex(pts, c->fill, feather_, mesh);
    tessellate::stroke(pts, true, c->stroke.width, c->stroke.color, feather_, mesh);
  } else if (const auto* l = std::get_if<shape::LineSegment>(&s.v)) {
    tessellate::stroke(std::array<Pos2, 2>{l->from, l->to}, false, l->stroke.width, l->stroke.color, feather_,
                       mesh_for(clip, DEFAULT_TEXTURE, out));
  } else if (const auto* p = std::get_if<shape::Path>(&s.v)) {
    auto& mesh = mesh_for(clip, DEFAULT_TEXTURE, out);
    // An open path gets no fill, and a closed one is taken to be convex.
    if (p->closed) tessellate::fill_convex(p->points, p->fill, feather_, mesh);
    if (p->closed && p->stroke.kind != StrokeKind::Middle && p->points.size() >= 3) {
      const float half = p->stroke.width * 0.5F;
      // Half a width moves the centre line so that the stroke's edge falls on the path. Duplicates
      // go first because the offset needs a direction for each edge.
      const auto moved = offset_closed(dedup(p->points, true), p->stroke.kind == StrokeKind::Outside ? half : -half);
      tessellate::stroke(moved, true, p->stroke.width, p->stroke.color, feather_, mesh);
    } else {
      tessellate::stroke(p->points, p->closed, p->stroke.width, p->stroke.color, feather_, mesh);
    }
  } else if (const auto* t = std::get_if<shape::Text>(&s.v)) {
    text(*t, clip, out);
  } else if (const auto* m = std::get_if<Mesh>(&s.v)) {
    if (m->is_empty()) return;
    mesh_for(clip, m->texture, out).append(*m);
  } else if (const auto* g = std::get_if<shape::GradientRect>(&s.v)) {
    auto& mesh = mesh_for(clip, DEFAULT_TEXTURE, out);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const Rect r = g->rect;
    // The colours must follow this order: top left, top right, bottom left, bottom right. The two
    // triangles share the diagonal from top right to bottom left, and the edges get no fade.
    const std::array<Pos2, 4> corners{r.min, Pos2{r.max.x, r.min.y}, Pos2{r.min.x, r.max.y}, r.max};
    for (std::size_t i = 0; i < 4; ++i) mesh.colored_vertex(corners[i], g->colors[i]);
    add_triangle(mesh, base, base + 1, base + 2);
    add_triangle(mesh, base + 2, base + 1, base + 3);
  }
}

void Tessellator::rect(const shape::Rect& r, Rect clip, std::vector<ClippedPrimitive>& out) {
  Rect rc = r.rect;
  // A rectangle of no width or height passes, as its stroke may still show; inverted and NaN ones
  // do not.
  if (!(rc.min.x <= rc.max.x) || !(rc.min.y <= rc.max.y)) return;
  if (r.round_to_pixels.value_or(options_.round_rects_to_pixels)) {
    rc = {{round_to_pixel(rc.min.x, pixels_per_point_), round_to_pixel(rc.min.y, pixels_per_point_)},
          {round_to_pixel(rc.max.x, pixels_per_point_), round_to_pixel(rc.max.y, pixels_per_point_)}};
  }
  const std::array<float, 4> radii{static_cast<float>(r.corner_radius.nw), static_cast<float>(r.corner_radius.ne),
                                   static_cast<float>(r.corner_radius.sw), static_cast<float>(r.corner_radius.se)};
  // Blur widens the fade but does not make it narrower than the normal feather.
  const float fill_feather = r.blur_width > 0.0F ? std::max(r.blur_width, feather_) : feather_;

  // Checked after rounding, which can flatten a thin rectangle: 3.1 to 3.3 at one pixel per point
  // becomes 3 to 3. The texture mapping below also divides by these sizes.
  if (!is_transparent(r.fill) && rc.width() > 0.0F && rc.height() > 0.0F) {
    std::vector<Pos2>& path = tessellator_scratch().path;
    tessellate::rounded_rect_path_into(rc, radii, pixels_per_point_, path);
    if (r.brush) {
      Mesh& mesh = mesh_for(clip, r.brush->texture, out);
      // The mesh may hold earlier shapes with the same texture, whose coordinates must stay as
      // they are.
      const auto first = mesh.vertices.size();
      tessellate::fill_convex(path, r.fill, fill_feather, mesh);
      const Rect uv = r.brush->uv;
      for (auto i = first; i < mesh.vertices.size(); ++i) {
        auto& v = mesh.vertices[i];
        // Position maps linearly to the brush's area: for a rectangle from 10 to 20, a vertex at
        // 15 lands in the middle, and a fade vertex at 9.5 lands slightly outside, at -0.05.
        const float tx = (v.pos.x - rc.min.x) / rc.width();
        const float ty = (v.pos.y - rc.min.y) / rc.height();
        v.uv = {uv.min.x + tx * uv.width(), uv.min.y + ty * uv.height()};
      }
    } else if (r.blur_width > 0.0F) {
      tessellate::fill_rounded_rect_soft(rc, radii, r.fill, fill_feather, pixels_per_point_,
                                         mesh_for(clip, DEFAULT_TEXTURE, out));
    } else {
      tessellate::fill_convex(path, r.fill, fill_feather, mesh_for(clip, DEFAULT_TEXTURE, out));
    }
  }

  if (r.stroke.is_empty()) return;
  const float w = r.stroke.width;
  // The stroke's centre line: half a width inside, on, or outside the edge.
  float shift = 0.0F;
  if (r.stroke_kind == StrokeKind::Inside) shift = -w * 0.5F;
  if (r.stroke_kind == StrokeKind::Outside) shift = w * 0.5F;
  // An inside stroke of width 2 on a rectangle from 0 to 10 runs along 1 to 9 and so covers 0 to 2
  // and 8 to 10.
  const Rect line{{rc.min.x - shift, rc.min.y - shift}, {rc.max.x + shift, rc.max.y + shift}};
  if (!(line.min.x <= line.max.x) || !(line.min.y <= line.max.y)) return;
  std::array<float, 4> line_radii = radii;
  // Rounded corners stay concentric with the edge, so a radius of 4 shifted out by 1 becomes 5;
  // square corners stay square.
  for (auto& rad : line_radii) rad = rad > 0.0F ? std::max(0.0F, rad + shift) : 0.0F;
  if (line.width() <= 0.0F || line.height() <= 0.0F) {
    // An inside stroke wider than the rectangle fills it.
    std::vector<Pos2>& path = tessellator_scratch().path;
    tessellate::rounded_rect_path_into(rc, radii, pixels_per_point_, path);
    tessellate::fill_convex(path, r.stroke.color, feather_, mesh_for(clip, DEFAULT_TEXTURE, out));
    return;
  }
  std::vector<Pos2>& path = tessellator_scratch().path;
  tessellate::rounded_rect_path_into(line, line_radii, pixels_per_point_, path);
  tessellate::stroke(path, true, w, r.stroke.color, feather_, mesh_for(clip, DEFAULT_TEXTURE, out));
}

void Tessellator::text(const shape::Text& t, Rect clip, std::vector<ClippedPrimitive>& out) {
  if (!t.galley || t.opacity_factor <= 0.0F) return;
  const float c = std::cos(t.angle);
  const float s = std::sin(t.angle);
  // Turns a point of the galley about the text's origin and then moves it to `pos`. As y points
  // down, a positive angle turns clockwise on screen.
  auto place = [&](Pos2 p) {
    return t.angle == 0.0F ? Pos2{t.pos.x + p.x, t.pos.y + p.y}
                           : Pos2{t.pos.x + c * p.x - s * p.y, t.pos.y + s * p.x + c * p.y};
  };
  for (const auto& row : t.galley->rows) {
    // A row without glyphs is left out entirely, underline included.
    if (row.visuals.is_empty() && row.colored.is_empty()) continue;
    if (!row.visuals.is_empty()) {
      Mesh& mesh = mesh_for(clip, row.visuals.texture, out);
      const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
      // Vertices are taken by value, so the galley stays unchanged and can be drawn again with
      // another colour or place.
      for (auto v : row.visuals.vertices) {
        // The override beats every vertex colour; without it just placeholder vertices take the
        // fallback, and others keep their own colour. Opacity applies in all cases.
        if (t.override_text_color) {
          v.color = *t.override_text_color;
        } else if (v.color == PLACEHOLDER_COLOR) {
          v.color = t.fallback_color;
        }
        v.color = gamma_multiply(v.color, t.opacity_factor);
        v.pos = place(v.pos);
        mesh.vertices.push_back(v);
      }
      // A row's indices count from its own first vertex, so they are moved to where the row starts
      // in the mesh.
      for (auto i : row.visuals.indices) mesh.indices.push_back(base + i);
    }
    if (!row.colored.is_empty()) {
      // Colour glyphs keep their own colours: the text's colour gives them its opacity alone.
      Mesh& colored = mesh_for(clip, row.colored.texture, out);
      // Counted anew, because this may be the same mesh as above, now longer, or another one.
      const auto first = static_cast<std::uint32_t>(colored.vertices.size());
      for (auto v : row.colored.vertices) {
        const Color32 c = t.override_text_color ? *t.override_text_color
                          : v.color == PLACEHOLDER_COLOR ? t.fallback_color
                                                         : v.color;
        // Repeating alpha in all four channels gives a tint without hue: a text colour with alpha
        // 128 becomes 128 in each channel.
        v.color = gamma_multiply(Color32{c.a, c.a, c.a, c.a}, t.opacity_factor);
        v.pos = place(v.pos);
        colored.vertices.push_back(v);
      }
      for (auto i : row.colored.indices) colored.indices.push_back(first + i);
    }
    if (!t.underline.is_empty()) {
      // Both ends go through `place`, so the underline turns with the text along the bottom of the
      // row.
      const Pos2 a = place({row.rect.min.x, row.rect.max.y});
      const Pos2 b = place({row.rect.max.x, row.rect.max.y});
      tessellate::stroke(std::array<Pos2, 2>{a, b}, false, t.underline.width, gamma_multiply(t.underline.color, t.opacity_factor),
                         feather_, mesh_for(clip, DEFAULT_TEXTURE, out));
    }
  }
}

std::vector<ClippedPrimitive> tessellate_shapes(float pixels_per_point, const TessellationOptions& options,
                                                std::span<const ClippedShape> shapes) {
  Tessellator t(pixels_per_point, options);
  std::vector<ClippedPrimitive> out;
  for (const auto& s : shapes) t.tessellate_clipped_shape(s, out);
  // `mesh_for` adds a primitive before it is known whether the shape draws anything, so empty ones
  // are removed at the end.
  std::erase_if(out, [](const ClippedPrimitive& p) { return p.mesh.indices.empty(); });
  return out;
}

std::vector<ClippedPrimitive> tessellate_layers(float pixels_per_point, const TessellationOptions& options,
                                                std::span<const LayerShapes> layers) {
  std::vector<ClippedPrimitive> out;
  tessellate_layers_into(pixels_per_point, options, layers, out);
  return out;
}

// `out` is both input and output: the primitives it holds are stripped for their storage and then
// replaced by the new ones.
void tessellate_layers_into(float pixels_per_point, const TessellationOptions& options,
                            std::span<const LayerShapes> layers, std::vector<ClippedPrimitive>& out) {
  // The previous frame's meshes, kept for this thread's next call as well. Taken from the back in
  // the previous frame's order: a primitive gets the room its place had, which a frame much like
  // the last (a scrolled list) rarely outgrows.
  thread_local std::vector<Mesh> spare;
  // Filled backwards because meshes are taken from the end: A, B, C is stored as C, B, A, and A is
  // handed out first.
  for (auto p = out.rbegin(); p != out.rend(); ++p) spare.push_back(std::move(p->mesh));
  out.clear();
  for (const auto& layer : layers) {
    // For a layer scaled by 2 at density 1, the shapes are built at density 2 with a one-pixel
    // feather of 0.5 points, which the transform doubles back to one pixel.
    const auto scale = layer.transform ? layer.transform->scaling : 1.0F;
    // A scaled layer is tessellated at its own pixel density so its edges stay one pixel soft.
    Tessellator t(pixels_per_point * scale, options);
    t.reuse(&spare);
    // Layers never share a mesh: each may have its own transform.
    const std::size_t first = out.size();
    // If earlier layers left three primitives, this layer's first shape starts a fourth even when
    // clip and texture match the third.
    t.seal(first);
    for (const auto& s : layer.shapes) t.tessellate_clipped_shape(s, out);
    if (!layer.transform) continue;
    // Starts at this layer's first primitive so that earlier layers are not moved again. The clip
    // is transformed too, as it was given in the layer's own coordinates.
    for (auto i = first; i < out.size(); ++i) {
      out[i].clip_rect = layer.transform->apply(out[i].clip_rect);
      for (auto& v : out[i].mesh.vertices) v.pos = layer.transform->apply(v.pos);
    }
  }
  // Primitives that drew nothing keep their room for the next call.
  for (auto& p : out) {
    // Must run before the erase, which would free the storage. A moved-from empty index list is
    // still empty, so the erase finds the same primitives.
    if (p.mesh.indices.empty()) spare.push_back(std::move(p.mesh));
  }
  std::erase_if(out, [](const ClippedPrimitive& p) { return p.mesh.indices.empty(); });
}

KeptLayers::KeptLayers() = default;
KeptLayers::~KeptLayers() = default;
KeptLayers::KeptLayers(KeptLayers&&) noexcept = default;
KeptLayers& KeptLayers::operator=(KeptLayers&&) noexcept = default;

// Returns whether `out` was rebuilt. On false it is left untouched, so the caller must pass the
// same `out` with the same `kept` and leave its contents alone between calls.
bool tessellate_layers_kept(float pixels_per_point, const TessellationOptions& options,
                            std::span<const LayerShapes> layers, KeptLayers& kept, std::vector<ClippedPrimitive>& out) {
  const auto same_layer = [](const LayerShapes& a, const LayerShapes& b) {
    return a.layer == b.layer && a.transform == b.transform && a.shapes == b.shapes;
  };
  // The density is compared by its bits, so a NaN equals itself and does not force a rebuild on
  // each call.
  if (kept.valid && kept.options == options &&
      std::bit_cast<std::uint32_t>(kept.pixels_per_point) == std::bit_cast<std::uint32_t>(pixels_per_point) &&
      std::ranges::equal(kept.layers, layers, same_layer)) {
    return false;
  }
  tessellate_layers_into(pixels_per_point, options, layers, out);
  // Copied over the last copy, so that a frame much like the last reuses its storage.
  kept.layers.assign(layers.begin(), layers.end());
  kept.pixels_per_point = pixels_per_point;
  kept.options = options;
  kept.valid = true;
  return true;
}

}  // namespace gui
