/*
 * Turns a resolved surface into shapes the painter can draw, snapped to physical pixels, in the
 * order shadow, fill, edge. A `SurfaceSlot` solves the problem that a background must lie under
 * content whose size is known only later: `reserve` takes a place in the paint order before the
 * content, and `paint` fills it afterwards. Before filling it, `paint` rounds the corners that
 * touch the frame recorded for the layer, so that surfaces follow the frame's outline.
 */
#include "tovrin_ui_contract/style/surface_shapes.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace tovrin_ui_contract::style::surface_shapes {

namespace {

// Halves away from zero: the value's sign times a hair under one half, then truncation.
float round_away(float v) { return std::trunc(v + std::copysign(0.49999997F, v)); }

// A radius (or other byte) from a float: rounded, clamped to 0..255; NaN gives 0.
std::uint8_t radius_byte(float v) {
  const float r = round_away(v);
  if (!(r > 0.0F)) return 0;
  return r >= 255.0F ? std::uint8_t{255} : static_cast<std::uint8_t>(r);
}

// Zero, negative, infinite and NaN scales all become 1, so callers can divide by the result.
float usable_ppp(float pixels_per_point) {
  return pixels_per_point > 0.0F && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0F;
}

float half_min_side(gui::Rect r) { return std::min(r.width(), r.height()) * 0.5F; }

gui::Shape shadow_shape(const gui::Shadow& s, gui::Rect rect, gui::CornerRadius radius) {
  const gui::Vec2 off{static_cast<float>(s.offset[0]), static_cast<float>(s.offset[1])};
  const gui::Rect moved{rect.min + off, rect.max + off};
  // The corner is first limited by the rectangle before it spreads, then by the spread one. A
  // corner of 8 on a 100 by 40 rectangle with spread 4 becomes 12, below the limit of 24.
  const float h = half_min_side(moved);
  const auto spread = static_cast<float>(s.spread);
  const gui::Rect grown{moved.min - gui::Vec2{spread, spread}, moved.max + gui::Vec2{spread, spread}};
  const float limit = half_min_side(grown);
  auto corner = [&](std::uint8_t r) {
    float v = std::max(std::min(h, static_cast<float>(r)), 0.0F) + spread;
    v = std::max(v, 0.0F);
    return radius_byte(std::min(v, limit));
  };
  const gui::CornerRadius radii{corner(radius.nw), corner(radius.ne), corner(radius.sw), corner(radius.se)};
  return gui::Shape{gui::shape::Rect{
      .rect = grown, .corner_radius = radii, .fill = s.color, .blur_width = static_cast<float>(s.blur)}};
}

}  // namespace

gui::CornerRadius keep_corners(gui::CornerRadius r, Corners corners, bool mirrored) {
  switch (corners) {
    case Corners::All:
      return r;
    case Corners::Top:
      return {r.nw, r.ne, 0, 0};
    case Corners::Start:
    case Corners::End: {
      // Keeping the west side squares the east corners, and the other way round.
      const bool keep_west = (corners == Corners::Start) != mirrored;
      return keep_west ? gui::CornerRadius{r.nw, 0, r.sw, 0} : gui::CornerRadius{0, r.ne, 0, r.se};
    }
    case Corners::None:
      return {};
  }
  return r;
}

gui::Rect snap_rect(gui::Rect rect, float pixels_per_point) {
  const float ppp = usable_ppp(pixels_per_point);
  // Rounds in physical pixels and converts back. At a scale of 1.5 the value 10.4 is 15.6 pixels,
  // rounds to 16 and returns as about 10.67. Each edge is snapped by itself, so two rectangles
  // sharing an edge still meet.
  auto snap = [ppp](float v) { return round_away(v * ppp) / ppp; };
  return {{snap(rect.min.x), snap(rect.min.y)}, {snap(rect.max.x), snap(rect.max.y)}};
}

// Builds the bevel as two bands of triangles, a light one along the left and top and a dark one
// along the right and bottom, each running round the rounded corners.
gui::Mesh bevel_mesh(gui::Rect rect, gui::CornerRadius radius, const Surface::Bevel& bevel, float pixels_per_point) {
  const float ppp = usable_ppp(pixels_per_point);
  const float half = half_min_side(rect);
  // The band is a whole number of physical pixels and at least one: width 1 at a scale of 1.5
  // takes 2 pixels, about 1.33 units.
  float w = std::max(round_away(bevel.width * ppp), 1.0F) / ppp;
  // Never wider than half of either side, or the inner outline would cross itself.
  w = std::max(std::min({w, rect.width() * 0.5F, rect.height() * 0.5F}), 0.0F);
  // A rectangle with a negative or NaN side gives an empty mesh.
  if (!std::isfinite(w) || !(half >= 0.0F)) return {};

  auto limited = [half](std::uint8_t r) { return std::max(std::min(static_cast<float>(r), half), 0.0F); };
  struct Corner {
    float r;
    gui::Pos2 at;    // the rectangle's corner
    gui::Vec2 in;    // unit steps towards the inside on both axes
  };
  const Corner nw{limited(radius.nw), rect.min, {1.0F, 1.0F}};
  const Corner ne{limited(radius.ne), {rect.max.x, rect.min.y}, {-1.0F, 1.0F}};
  const Corner sw{limited(radius.sw), {rect.min.x, rect.max.y}, {1.0F, -1.0F}};
  const Corner se{limited(radius.se), rect.max, {-1.0F, -1.0F}};

  gui::Mesh mesh;
  // Six arcs of at most 16 segments, so at most 17 pairs of an outer and an inner vertex each.
  mesh.vertices.reserve(6 * 17 * 2);
  mesh.indices.reserve(6 * 16 * 6);
  // Adds vertex pairs along one corner, outer before inner, which `strip` relies on. Angles start
  // at east and, because y grows downwards, run clockwise on screen.
  auto arc = [&](const Corner& c, float from, float degrees, gui::Color32 color) {
    const float inner_r = std::max(c.r - w, 0.0F);
    const float out_off = c.r;
    // If the band is wider than the corner radius, the inner arc shrinks to a point that lies w in
    // from both sides. With radius 0 and width 1, the outer vertices sit on the corner and the
    // inner ones 1 inside it.
    const float in_off = std::max(c.r, w);
    const gui::Pos2 centre{c.at.x + c.in.x * out_off, c.at.y + c.in.y * out_off};
    const gui::Pos2 inner_centre{c.at.x + c.in.x * in_off, c.at.y + c.in.y * in_off};
    const float segments = std::ceil(c.r * degrees / 90.0F * 0.5F);
    // A radius of 8 gives 4 segments over 90 degrees and 2 over 45. A square corner computes 0 and
    // is raised to 1, which also keeps the division by n valid.
    const int n = std::clamp(static_cast<int>(segments), 1, 16);
    for (int k = 0; k <= n; ++k) {
      const float t = (from + static_cast<float>(k) * degrees / static_cast<float>(n)) * std::numbers::pi_v<float> / 180.0F;
      const float cs = std::cos(t);
      const float sn = std::sin(t);
      mesh.colored_vertex({centre.x + c.r * cs, centre.y + c.r * sn}, color);
      mesh.colored_vertex({inner_centre.x + inner_r * cs, inner_centre.y + inner_r * sn}, color);
    }
  };
  // Joins neighbouring pairs into two triangles each, from `first` to the end of the mesh. The
  // joins between one arc and the next form the straight sides, so a band's arcs must be added in
  // order round the outline.
  auto strip = [&](std::uint32_t first) {
    const auto pairs = static_cast<std::uint32_t>((mesh.vertices.size() - first) / 2);
    for (std::uint32_t i = 0; i + 1 < pairs; ++i) {
      const std::uint32_t a = first + 2 * i;
      mesh.add_triangle(a, a + 1, a + 2);
      mesh.add_triangle(a + 1, a + 3, a + 2);
    }
  };
  // The light band starts in the middle of the south-west corner and ends in the middle of the
  // north-east one, where the dark band takes over.
  arc(sw, 135.0F, 45.0F, bevel.light);
  arc(nw, 180.0F, 90.0F, bevel.light);
  arc(ne, 270.0F, 45.0F, bevel.light);
  strip(0);
  // The dark band starts with vertices of its own, so no triangle links the two bands and the
  // colours meet in a sharp line instead of blending.
  const auto second = static_cast<std::uint32_t>(mesh.vertices.size());
  arc(ne, 315.0F, 45.0F, bevel.dark);
  arc(se, 0.0F, 90.0F, bevel.dark);
  arc(sw, 90.0F, 45.0F, bevel.dark);
  strip(second);
  return mesh;
}

std::vector<gui::Shape> Surface::shapes(std::optional<gui::Color32> fill_override, gui::Rect rect, Corners corners,
                                        bool mirrored, float pixels_per_point) const {
  std::vector<gui::Shape> out;
  append_shapes(out, fill_override, rect, corners, mirrored, pixels_per_point);
  return out;
}

void Surface::append_shapes(std::vector<gui::Shape>& out, std::optional<gui::Color32> fill_override, gui::Rect rect,
                            Corners corners, bool mirrored, float pixels_per_point) const {
  // The shadow, fill and edge all use these trimmed radii, so squared corners match in every
  // layer.
  const gui::CornerRadius radii = keep_corners(radius, corners, mirrored);
  const gui::Rect snapped = snap_rect(rect, pixels_per_point);
  if (shadow) out.push_back(shadow_shape(*shadow, snapped, radii));
  const gui::Color32 paint = fill_override.value_or(fill);
  // A fully transparent fill adds no shape.
  if (paint != gui::Color32{}) out.push_back(gui::Shape::rect_filled(snapped, radii, paint));
  if (const auto* line = std::get_if<Line>(&edge)) {
    out.push_back(gui::Shape::rect_stroke(snapped, radii, gui::Stroke{line->width, line->color}, gui::StrokeKind::Inside));
  } else if (const auto* b = std::get_if<Bevel>(&edge)) {
    out.push_back(gui::Shape{bevel_mesh(snapped, radii, *b, pixels_per_point)});
  }
}

std::optional<Frames::Frame> Frames::lookup(gui::LayerId layer) const {
  for (const auto& f : frames) {
    if (f.layer == layer) return f;
  }
  return std::nullopt;
}

std::optional<Frames::Frame> frame_of(const gui::Context& ctx, gui::LayerId layer) {
  // Returns a copy of the frame, so the result does not depend on the stored state after the
  // access ends.
  return runtime::pass_state::with<Frames>(ctx, [layer](Frames& f) noexcept { return f.lookup(layer); });
}

void fit_shape(gui::Shape& shape, gui::Rect frame, gui::CornerRadius frame_radius) {
  if (auto* list = std::get_if<gui::shape::List>(&shape.v)) {
    // Lists can be nested, so their members are fitted one by one at any depth.
    for (auto& s : list->shapes) fit_shape(s, frame, frame_radius);
    return;
  }
  auto* r = std::get_if<gui::shape::Rect>(&shape.v);
  if (r == nullptr) return;
  // Tolerance for touching the frame, in units: a left edge at 10.5 counts as lying on a frame
  // edge at 10, one at 11 does not.
  constexpr float NEAR = 0.75F;
  auto near = [](float a, float b) { return std::abs(a - b) <= NEAR; };
  const bool left = near(r->rect.min.x, frame.min.x);
  const bool right = near(r->rect.max.x, frame.max.x);
  const bool top = near(r->rect.min.y, frame.min.y);
  const bool bottom = near(r->rect.max.y, frame.max.y);
  auto& c = r->corner_radius;
  // A corner changes only if both of its sides touch the frame, and it is only ever raised: 4 in a
  // frame corner of 8 becomes 8, while 12 stays 12.
  if (left && top) c.nw = std::max(c.nw, frame_radius.nw);
  if (right && top) c.ne = std::max(c.ne, frame_radius.ne);
  if (left && bottom) c.sw = std::max(c.sw, frame_radius.sw);
  if (right && bottom) c.se = std::max(c.se, frame_radius.se);
}

void fit_to_frame(const gui::Context& ctx, gui::LayerId layer, std::vector<gui::Shape>& shapes) {
  // Measuring runs leave the shapes as they are, as does a layer without a recorded frame.
  if (runtime::measure::depth(ctx) != 0) return;
  const auto frame = frame_of(ctx, layer);
  if (!frame) return;
  for (auto& s : shapes) fit_shape(s, frame->rect, frame->radius);
}

SurfaceSlot SurfaceSlot::reserve(const gui::Ui& ui, bool clip_to_content) {
  gui::Painter painter = ui.painter();
  if (clip_to_content) {
    // With the flag set, the screen rectangle replaces the painter's clip; otherwise the clip
    // stays as the ui gave it.
    painter.set_clip_rect(painter.ctx().input([](const gui::InputState& i) { return i.screen_rect; }));
  }
  // An empty shape holds the place. Content added after it is painted above whatever `paint` later
  // puts here, so the slot has to be reserved first.
  const gui::ShapeIdx index = painter.add(gui::Shape{gui::shape::Noop{}});
  return SurfaceSlot{std::move(painter), index};
}

void SurfaceSlot::paint(const tovrin_theme::tokens::Tokens& tokens, style::surface::SurfaceKind kind, gui::Rect rect,
                        bool mirrored) const {
  // Built in a list that keeps its room and moved into recycled storage: a body paints its surface
  // every pass.
  thread_local std::vector<gui::Shape> built;
  // Clearing drops the shapes but keeps the capacity for the next call on this thread.
  built.clear();
  style::surface::surface_style(tokens, kind)
      .append_shapes(built, std::nullopt, rect, Corners::All, mirrored, painter.pixels_per_point());
  // Has to run before the shapes are moved out, since it edits them in place.
  fit_to_frame(painter.ctx(), painter.layer_id(), built);
  gui::Shapes shapes;
  shapes.reserve(built.size());
  for (gui::Shape& s : built) shapes.push_back(std::move(s));
  built.clear();
  // Replaces what the slot holds, so painting twice leaves the later surface and not both.
  // Wrapping the shapes in one list lets them share the single reserved index.
  painter.set(index, gui::Shape{gui::shape::List{std::move(shapes)}});
}

}  // namespace tovrin_ui_contract::style::surface_shapes
