/*
 * Pins the exact shapes paint_glyph emits for the glyphs in ALL. painted() runs one frame on a
 * fresh context and returns its flat shape list, and batch() unwraps the single list expected in
 * it. The tests compare these with fixed offsets from the cell's centre, then show that the cell's
 * size has no effect and that a painter with zero or NaN opacity adds nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <variant>
#include <vector>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include "widgets/glyph.hpp"

namespace glyph_test {

namespace {

using palevo_launcher_ui::widgets::Glyph;
using palevo_launcher_ui::widgets::paint_glyph;

const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("cells")};
constexpr gui::Color32 INK{0x10, 0x10, 0x14, 0xff};
// Listed by hand: the loops below cover only the glyphs named here, so a new one has to be added.
constexpr std::array ALL = {Glyph::Pause, Glyph::Close, Glyph::Refresh, Glyph::Lock,
                            Glyph::Grip, Glyph::Pin, Glyph::Pinned};

// What one call painted: the shapes of its single batch, or none.
std::vector<gui::ClippedShape> painted(Glyph glyph, gui::Rect cell, float opacity = 1.0F) {
  // A new context for each call keeps shapes of earlier calls out of the result.
  gui::Context ctx;
  auto out = ctx.run({}, [&](const gui::Context& c) {
    // The unbounded clip keeps shapes that reach past a small or empty cell.
    gui::Painter p(c, LAYER, gui::Rect::everything());
    p.set_opacity(opacity);
    paint_glyph(p, cell, glyph, INK);
  });
  return out.flat_shapes();
}

std::vector<gui::Shape> batch(Glyph glyph, gui::Rect cell) {
  auto shapes = painted(glyph, cell);
  EXPECT_EQ(shapes.size(), 1U) << "one batch per glyph";
  // EXPECT_EQ records a failure but goes on, so this return keeps the index below from reading an
  // empty list.
  if (shapes.size() != 1) return {};
  return std::get<gui::shape::List>(shapes[0].shape.v).shapes.to_vector();
}

// A size of 34 around {40, 40} gives {23, 23} to {57, 57}.
gui::Rect cell_around(gui::Pos2 c, float size) { return {{c.x - size / 2, c.y - size / 2}, {c.x + size / 2, c.y + size / 2}}; }

TEST(LauncherGlyph, ShapesAreTheFixedCoordinatesAroundTheCentre) {
  const gui::Pos2 c{117, 60};
  // Offsets are from the centre with y growing downwards: at(-3, -5) is {114, 55}, above and to
  // the left.
  const auto at = [&](float x, float y) { return c + gui::Vec2{x, y}; };
  const auto box = [&](float x0, float y0, float x1, float y1) { return gui::Rect{at(x0, y0), at(x1, y1)}; };
  const gui::Stroke line{1.5F, INK};
  const gui::Stroke lock{1.4F, INK};
  // The empty stroke leaves the triangle filled with no outline.
  const auto triangle = [&](gui::Pos2 a, gui::Pos2 b, gui::Pos2 d) {
    return gui::Shape::convex_polygon({a, b, d}, INK, gui::PathStroke{});
  };
  struct Case {
    Glyph glyph;
    std::vector<gui::Shape> shapes;
  };
  // Lists are compared element by element, so the paint order is pinned too. Pin and Pinned share
  // one silhouette: Pin is a closed, unfilled path, while Pinned fills it as a rectangle down to y
  // = 3 and a triangle down to the tip at 6.5.
  const std::vector<Case> cases = {
      {Glyph::Pause,
       {gui::Shape::rect_filled(box(-4.25F, -5, -1.75F, 5), {}, INK), gui::Shape::rect_filled(box(1.75F, -5, 4.25F, 5), {}, INK)}},
      {Glyph::Close,
       {gui::Shape::line_segment(at(-4.5F, -4.5F), at(4.5F, 4.5F), line),
        gui::Shape::line_segment(at(-4.5F, 4.5F), at(4.5F, -4.5F), line)}},
      {Glyph::Lock,
       {gui::Shape::line({at(-3, -1), at(-3, -5), at(0, -6), at(3, -5), at(3, -1)}, gui::PathStroke::from(lock)),
        gui::Shape::rect_stroke(box(-5, -1, 5, 6), {}, lock, gui::StrokeKind::Inside),
        gui::Shape::line_segment(at(0, 1), at(0, 3.5F), lock)}},
      {Glyph::Grip,
       {gui::Shape::circle_filled(at(-3, -3.5F), 1.35F, INK), gui::Shape::circle_filled(at(3, -3.5F), 1.35F, INK),
        gui::Shape::circle_filled(at(-3, 0), 1.35F, INK), gui::Shape::circle_filled(at(3, 0), 1.35F, INK),
        gui::Shape::circle_filled(at(-3, 3.5F), 1.35F, INK), gui::Shape::circle_filled(at(3, 3.5F), 1.35F, INK)}},
      {Glyph::Pin,
       {gui::Shape{gui::shape::Path{{at(-4.2F, -6.5F), at(4.2F, -6.5F), at(4.2F, 3), at(0, 6.5F), at(-4.2F, 3)}, true, {},
                                    gui::PathStroke::from(line)}}}},
      {Glyph::Pinned, {gui::Shape::rect_filled(box(-4.2F, -6.5F, 4.2F, 3), {}, INK), triangle(at(-4.2F, 3), at(4.2F, 3), at(0, 6.5F))}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(batch(k.glyph, cell_around(c, 34)), k.shapes) << static_cast<int>(k.glyph);
  }

  // The refresh arc: 13 points clockwise from the top, the gap at the upper left, then the head.
  const auto refresh = batch(Glyph::Refresh, cell_around(c, 34));
  ASSERT_EQ(refresh.size(), 2U);
  const auto& arc = std::get<gui::shape::Path>(refresh[0].v);
  EXPECT_FALSE(arc.closed);
  EXPECT_EQ(arc.stroke, gui::PathStroke::from(line));
  EXPECT_EQ(arc.fill, gui::Color32{});
  // The points lie on a circle of radius 6, 23.4 degrees apart: the second is 6 sin 23.4 = 2.383
  // across and 6 cos 23.4 = 5.507 up. Twelve steps cover 280.8 degrees, which leaves the gap.
  const std::array<gui::Vec2, 13> expected = {{{0, -6}, {2.383F, -5.507F}, {4.374F, -4.107F}, {5.645F, -2.032F},
                                               {5.988F, 0.377F}, {5.346F, 2.724F}, {3.825F, 4.623F}, {1.674F, 5.762F},
                                               {-0.752F, 5.953F}, {-3.054F, 5.164F}, {-4.854F, 3.527F},
                                               {-5.856F, 1.309F}, {-5.894F, -1.124F}}};
  // Stops here on a wrong count, since the loop indexes both lists by the expected size.
  ASSERT_EQ(arc.points.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // Three decimals, and a float's last bits.
    EXPECT_NEAR(arc.points[k].x - c.x, expected[k].x, 6e-4) << k;
    EXPECT_NEAR(arc.points[k].y - c.y, expected[k].y, 6e-4) << k;
  }
  // The head sits over the arc's first point at {0, -6} with its tip to the left, pointing into
  // the gap.
  EXPECT_EQ(refresh[1], triangle(at(-2.4F, -6.6F), at(1.6F, -9.0F), at(1.2F, -4.2F)));
}

// Shapes are compared exactly. Halves of 34 and 16 are whole numbers, so each cell has precisely
// the same centre and no rounding can part the results.
TEST(LauncherGlyph, SizeIsTheSameInAnyCellAndOnlyTheCentreCounts) {
  const gui::Pos2 c{40, 40};
  for (Glyph g : ALL) {
    const auto big = batch(g, cell_around(c, 34));
    EXPECT_EQ(batch(g, cell_around(c, 16)), big) << static_cast<int>(g);
    // An empty rectangle draws the whole glyph around its point.
    EXPECT_EQ(batch(g, gui::Rect{c, c}), big) << static_cast<int>(g);
  }
}

TEST(LauncherGlyph, AnInvisiblePainterDrawsNothing) {
  for (Glyph g : ALL) {
    EXPECT_TRUE(painted(g, cell_around({20, 20}, 34), 0.0F).empty()) << static_cast<int>(g);
    // NaN compares false with everything, so a test such as opacity <= 0 would let it through; it
    // has to count as invisible too.
    EXPECT_TRUE(painted(g, cell_around({20, 20}, 34), std::numeric_limits<float>::quiet_NaN()).empty());
  }
}

}  // namespace

}  // namespace glyph_test
