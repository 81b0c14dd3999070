/*
 * Draws each icon from a few shapes placed by fixed offsets, in points, around a centre. The paint
 * call takes the middle of the given rectangle, gets the shape list for the glyph and hands it to
 * the painter as a single shape. Negative y lies above the centre. Only the refresh arc is
 * computed; its offsets are worked out once and shared by later calls.
 */
#include "widgets/glyph.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include <gui/painter.hpp>

namespace palevo_launcher_ui::widgets {

namespace {

constexpr float GLYPH_STROKE = 1.5F;
constexpr float LOCK_STROKE = 1.4F;
constexpr float REFRESH_RADIUS = 6.0F;
// Thirteen points span twelve steps: 12 × 23.4 = 280.8°. Changing the count or the step alone
// changes how far the circle stays open.
constexpr std::size_t REFRESH_POINTS = 13;
constexpr double REFRESH_STEP_DEGREES = 23.4;

// Offsets from the centre of the arc's points: clockwise from the top, 280.8° in all.
const std::array<gui::Vec2, REFRESH_POINTS>& refresh_arc() {
  // Built on the first call and kept, so the sines and cosines are not worked out again for each
  // frame.
  static const std::array<gui::Vec2, REFRESH_POINTS> ARC = [] {
    std::array<gui::Vec2, REFRESH_POINTS> out{};
    for (std::size_t k = 0; k < REFRESH_POINTS; ++k) {
      // With y pointing down, a growing angle turns clockwise: k = 0 gives -90°, the point (0,
      // -6), and k = 12 gives 190.8°, about (-5.9, -1.1).
      const double angle = (-90.0 + static_cast<double>(k) * REFRESH_STEP_DEGREES) * std::numbers::pi / 180.0;
      out[k] = {static_cast<float>(REFRESH_RADIUS * std::cos(angle)), static_cast<float>(REFRESH_RADIUS * std::sin(angle))};
    }
    return out;
  }();
  return ARC;
}

// The glyph's shapes in painting order, around `c`.
gui::Shapes glyph_shapes(Glyph glyph, gui::Pos2 c, gui::Color32 color) {
  const auto at = [c](float x, float y) { return c + gui::Vec2{x, y}; };
  const auto box = [&](float x0, float y0, float x1, float y1) { return gui::Rect{at(x0, y0), at(x1, y1)}; };
  const auto filled_triangle = [&](gui::Pos2 a, gui::Pos2 b, gui::Pos2 d) {
    return gui::Shape::convex_polygon({a, b, d}, color, gui::PathStroke{});
  };
  const gui::Stroke line{GLYPH_STROKE, color};
  const gui::Stroke lock_line{LOCK_STROKE, color};
  // Each case returns its own list, so a new glyph needs a case here or it paints nothing.
  switch (glyph) {
    case Glyph::Pause:
      return {gui::Shape::rect_filled(box(-4.25F, -5.0F, -1.75F, 5.0F), {}, color),
              gui::Shape::rect_filled(box(1.75F, -5.0F, 4.25F, 5.0F), {}, color)};
    case Glyph::Close:
      return {gui::Shape::line_segment(at(-4.5F, -4.5F), at(4.5F, 4.5F), line),
              gui::Shape::line_segment(at(-4.5F, 4.5F), at(4.5F, -4.5F), line)};
    case Glyph::Refresh: {
      gui::Points arc;
      arc.reserve(REFRESH_POINTS);
      for (const auto& p : refresh_arc()) arc.push_back(c + p);
      // The arrow head sits over the arc's first point, (0, -6). Its corners are fixed numbers, so
      // another radius or start angle means moving them too.
      return {gui::Shape::line(std::move(arc), gui::PathStroke::from(line)),
              filled_triangle(at(-2.4F, -6.6F), at(1.6F, -9.0F), at(1.2F, -4.2F))};
    }
    case Glyph::Lock:
      // The shackle's legs end at y = -1, the top edge of the body. The body's stroke runs inside
      // its box, which keeps the body at 10 × 7 points.
      return {gui::Shape::line({at(-3, -1), at(-3, -5), at(0, -6), at(3, -5), at(3, -1)}, gui::PathStroke::from(lock_line)),
              gui::Shape::rect_stroke(box(-5, -1, 5, 6), {}, lock_line, gui::StrokeKind::Inside),
              gui::Shape::line_segment(at(0, 1), at(0, 3.5F), lock_line)};
    case Glyph::Grip: {
      constexpr float DOT = 1.35F;
      gui::Shapes dots;
      dots.reserve(6);
      for (float y : {-3.5F, 0.0F, 3.5F}) {
        dots.push_back(gui::Shape::circle_filled(at(-3, y), DOT, color));
        dots.push_back(gui::Shape::circle_filled(at(3, y), DOT, color));
      }
      return dots;
    }
    case Glyph::Pin:
      return {gui::Shape{gui::shape::Path{{at(-4.2F, -6.5F), at(4.2F, -6.5F), at(4.2F, 3), at(0, 6.5F), at(-4.2F, 3)},
                                          true, {}, gui::PathStroke::from(line)}}};
    case Glyph::Pinned:
      // The outline of Pin in two pieces, a box down to y = 3 and a triangle from there to the tip
      // at 6.5. Corner values changed here must change in Pin as well, or the bookmark shifts when
      // it is toggled.
      return {gui::Shape::rect_filled(box(-4.2F, -6.5F, 4.2F, 3), {}, color),
              filled_triangle(at(-4.2F, 3), at(4.2F, 3), at(0, 6.5F))};
  }
  return {};
}

}  // namespace

void paint_glyph(const gui::Painter& painter, gui::Rect rect, Glyph glyph, gui::Color32 color) {
  if (painter.is_invisible()) return;
  const gui::Pos2 centre{(rect.min.x + rect.max.x) * 0.5F, (rect.min.y + rect.max.y) * 0.5F};
  painter.add(gui::Shape{gui::shape::List{glyph_shapes(glyph, centre, color)}});
}

}  // namespace palevo_launcher_ui::widgets
