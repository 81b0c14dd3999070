// Surface shapes (corners, snapping, shadows, the bevel mesh), focus rings, the auto-scroll mark
// and scroll fades.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tovrin_ui_contract/primitives/auto_scroll_mark.hpp"
#include "tovrin_ui_contract/style/focus_ring.hpp"
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"
#include "tovrin_ui_contract/style/surface_shapes.hpp"

namespace primitives_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
using tovrin_ui_contract::style::surface_shapes::Corners;
using tovrin_ui_contract::style::surface_shapes::Surface;

const gui::Color32 FILL{200, 200, 200, 255};
// The fractional minimum shows whether snapping happened, while the maximum is whole at both 1 and
// 2 pixels per point and stays put.
const gui::Rect RECT{{10.2F, 10.5F}, {110.0F, 50.0F}};

// std::get throws when the shape is of another kind, so a wrong paint order fails the test instead
// of reading a wrong value. The copy keeps the result usable when the argument is an element of a
// temporary vector.
gui::shape::Rect rect_of(const gui::Shape& s) { return std::get<gui::shape::Rect>(s.v); }

TEST(SurfaceShapes, PaintOrderCornersAndSnapping) {
  // With no fill, shadow or edge there is nothing to paint. Parts that are unset take no slot, so
  // the indices below depend on which parts are set.
  EXPECT_TRUE(Surface{}.shapes(std::nullopt, RECT, Corners::All, false, 1.0F).empty());

  Surface s;
  s.fill = FILL;
  s.radius = gui::CornerRadius::same(6);
  s.shadow = gui::Shadow{{0, 2}, 8, 0, {0, 0, 0, 60}};
  s.edge = Surface::Line{1.0F, {0, 0, 0, 255}};
  // Back to front: shadow at 0, fill at 1, edge at 2. Swapping them would let the fill cover its
  // own border.
  const auto shapes = s.shapes(std::nullopt, RECT, Corners::All, false, 2.0F);
  ASSERT_EQ(shapes.size(), 3U);
  EXPECT_EQ(rect_of(shapes[1]).rect, (gui::Rect{{10.0F, 10.5F}, {110.0F, 50.0F}}));  // 20.4 -> 20, 21 stays
  EXPECT_EQ(rect_of(shapes[0]).blur_width, 8.0F);
  // The shadow follows the snapped rectangle, moved by its offset: 10.5 + 2 = 12.5, with a spread
  // of 0.
  EXPECT_EQ(rect_of(shapes[0]).rect.min.y, 12.5F);
  EXPECT_EQ(rect_of(shapes[2]).stroke.width, 1.0F);
  // The edge is a stroke with a transparent inside, as it is painted over the fill.
  EXPECT_EQ(rect_of(shapes[2]).fill, gui::Color32{});
  // A fill override replaces the fill; a transparent one drops it.
  EXPECT_EQ(rect_of(s.shapes(gui::Color32{1, 2, 3, 255}, RECT, Corners::All, false, 1)[1]).fill, (gui::Color32{1, 2, 3, 255}));
  // Shadow and edge remain, so the edge moves up to index 1 here.
  EXPECT_EQ(s.shapes(gui::Color32{}, RECT, Corners::All, false, 1).size(), 2U);

  struct Case {
    Corners corners;
    bool mirrored;
    // The order is top left, top right, bottom left, bottom right.
    gui::CornerRadius want;
  };
  // Start and End follow the reading direction: mirrored, Start rounds the right-hand corners and
  // End the left-hand ones. All, Top and None are tried unmirrored.
  for (const Case& c : std::vector<Case>{{Corners::All, false, {6, 6, 6, 6}},
                                         {Corners::Top, false, {6, 6, 0, 0}},
                                         {Corners::Start, false, {6, 0, 6, 0}},
                                         {Corners::Start, true, {0, 6, 0, 6}},
                                         {Corners::End, false, {0, 6, 0, 6}},
                                         {Corners::End, true, {6, 0, 6, 0}},
                                         {Corners::None, false, {0, 0, 0, 0}}}) {
    // Fill and edge must get the same radii, or the border would part from the fill at the
    // corners.
    const auto got = s.shapes(std::nullopt, RECT, c.corners, c.mirrored, 1.0F);
    EXPECT_EQ(rect_of(got[1]).corner_radius, c.want) << int(c.corners) << c.mirrored;
    EXPECT_EQ(rect_of(got[2]).corner_radius, c.want);
  }
  // Square corners: the shadow's radii are the spread alone.
  s.shadow->spread = 4;
  EXPECT_EQ(rect_of(s.shapes(std::nullopt, RECT, Corners::None, false, 1)[0]).corner_radius, gui::CornerRadius::same(4));
}

TEST(SurfaceShapes, ShadowRadiiGrowByTheSpreadWithinTheirLimits) {
  struct Case {
    // Radii are held in 8 bits, so radius plus spread has to stop at 255 instead of wrapping: 255
    // + 200 gives 255, not 199.
    std::uint8_t radius;
    std::uint8_t spread;
    gui::Rect rect;
    std::uint8_t want;
  };
  // The half-side limit applies to the surface's own radius before the spread is added. On 100 by
  // 40, 60 is cut to 20, while in the last row 0 + 255 stays 255 although half the side is 2.
  for (const Case& c : std::vector<Case>{{6, 0, {{0, 0}, {100, 40}}, 6},
                                         {60, 0, {{0, 0}, {100, 40}}, 20},  // half the smaller side
                                         {6, 10, {{0, 0}, {100, 40}}, 16},
                                         {255, 200, {{0, 0}, {1000, 1000}}, 255},
                                         {0, 255, {{0, 0}, {4, 4}}, 255}}) {
    Surface s;
    s.radius = gui::CornerRadius::same(c.radius);
    s.shadow = gui::Shadow{{0, 0}, 0, c.spread, {0, 0, 0, 40}};
    const auto shadow = rect_of(s.shapes(std::nullopt, c.rect, Corners::All, false, 1)[0]);
    EXPECT_EQ(shadow.corner_radius, gui::CornerRadius::same(c.want)) << int(c.radius) << " " << int(c.spread);
    // The spread is added on both sides: a width of 100 with a spread of 10 becomes 120.
    EXPECT_EQ(shadow.rect.width(), c.rect.width() + 2.0F * c.spread);
  }
}

TEST(SurfaceShapes, BevelMesh) {
  const Surface::Bevel bevel{{255, 255, 255, 255}, {60, 60, 60, 255}, 2.0F};
  // 255 is far more than half the smaller side, 40, so this also covers radii that have to be cut
  // down to fit.
  for (std::uint8_t r : {0, 1, 6, 40, 255}) {
    for (float ppp : {1.0F, 2.0F}) {
      const auto m = tovrin_ui_contract::style::surface_shapes::bevel_mesh({{0, 0}, {120, 80}}, gui::CornerRadius::same(r), bevel, ppp);
      // Six arcs, three for each of the two strips, with at most 17 samples each, and an outer and
      // an inner vertex per sample: 204 at most.
      EXPECT_LE(m.vertices.size(), 6U * 17U * 2U);
      EXPECT_EQ(m.vertices.size() % 2, 0U);
      // A strip of n samples has n - 1 quads of two triangles, so two strips have two quads fewer
      // than samples. With 24 vertices: 12 samples, 10 quads, 60 indices.
      EXPECT_EQ(m.indices.size(), (m.vertices.size() / 2 - 2) * 6);  // two strips
      for (const auto& v : m.vertices) {
        EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
        // The small slack allows for float rounding along the arcs.
        EXPECT_GE(v.pos.x, -0.001F);
        EXPECT_LE(v.pos.y, 80.001F);
      }
      for (auto i : m.indices) EXPECT_LT(i, m.vertices.size());
      // The light strip comes first in the vertex list and the dark strip last.
      EXPECT_EQ(m.vertices.front().color, bevel.light);
      EXPECT_EQ(m.vertices.back().color, bevel.dark);
    }
  }
  // Radius 0: one segment per arc, samples coincide at the corner.
  const auto square = tovrin_ui_contract::style::surface_shapes::bevel_mesh({{0, 0}, {10, 10}}, {}, bevel, 1.0F);
  // Two samples for each of three arcs, in two strips, with two vertices per sample: 24.
  EXPECT_EQ(square.vertices.size(), 2U * 3U * 2U * 2U);
  // Vertices alternate outer and inner, so 2 and 3 are the second sample. It lies at the bottom
  // left corner, and the inner vertex is moved in by the bevel width of 2 on both axes.
  EXPECT_EQ(square.vertices[2].pos, (gui::Pos2{0, 10}));
  EXPECT_EQ(square.vertices[3].pos, (gui::Pos2{2, 8}));
  // Width below a physical pixel is one pixel; wider than half the rectangle is half of it.
  const auto thin = tovrin_ui_contract::style::surface_shapes::bevel_mesh({{0, 0}, {10, 10}}, {}, Surface::Bevel{{}, {}, 0.1F}, 2.0F);
  // One pixel at 2 pixels per point is 0.5 points, which replaces the requested 0.1. The outer
  // vertex has x = 0, so the inner x is the width itself.
  EXPECT_FLOAT_EQ(thin.vertices[3].pos.x, 0.5F);
  const auto wide = tovrin_ui_contract::style::surface_shapes::bevel_mesh({{0, 0}, {10, 4}}, {}, Surface::Bevel{{}, {}, 9.0F}, 1.0F);
  // Half of the smaller side, 4, is 2, so the inner vertex is at y = 4 - 2 = 2. A larger width
  // would make the inner outline cross over itself.
  EXPECT_FLOAT_EQ(wide.vertices[3].pos.y, 2.0F);
  // A bevel surface paints the mesh as its border.
  Surface s;
  s.edge = bevel;
  const auto shapes = s.shapes(std::nullopt, {{0, 0}, {30, 20}}, Corners::All, false, 1.0F);
  ASSERT_EQ(shapes.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<gui::Mesh>(shapes[0].v));
}

TEST(FocusRing, OutlinesAndHalo) {
  const tovrin_ui_contract::style::focus_ring::FocusRing ring{2.0F, {30, 90, 240, 255}, 3.0F};
  using tovrin_ui_contract::style::focus_ring::Outline;
  // The left side snaps from 10.3 to 10 before the ring is moved out by 3, which gives the 7
  // below.
  const auto rect = ring.shapes(true, Outline{tovrin_ui_contract::style::focus_ring::RoundedRect{{{10.3F, 10}, {50, 30}}, {4, 4, 0, 254}}}, 1.0F);
  ASSERT_EQ(rect.size(), 2U);
  // The halo comes first so that the ring is painted over it. It is twice as wide as the ring, 4
  // for 2, with each colour channel divided by three, alpha included: 255 / 3 = 85.
  EXPECT_EQ(rect_of(rect[0]).stroke, (gui::Stroke{4.0F, {10, 30, 80, 85}}));
  EXPECT_EQ(rect_of(rect[1]).rect, (gui::Rect{{7, 7}, {53, 33}}));
  // Each radius grows by the offset of 3, so a square corner gets a radius of 3, and 254 + 3 stops
  // at 255.
  EXPECT_EQ(rect_of(rect[1]).corner_radius, (gui::CornerRadius{7, 7, 3, 255}));

  // Without the halo the ring itself is at index 0. Its radius is 4 + 3 = 7.
  const auto circle = ring.shapes(false, Outline{tovrin_ui_contract::style::focus_ring::CircleOutline{{5, 5}, 4}}, 1.0F);
  ASSERT_EQ(circle.size(), 1U);
  EXPECT_EQ(std::get<gui::shape::Circle>(circle[0].v).radius, 7.0F);

  using P = std::vector<gui::Pos2>;
  // A square grows by the outset on every side, whichever way it winds.
  for (const P& square : {P{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, P{{0, 10}, {10, 10}, {10, 0}, {0, 0}}}) {
    // The corners of the 10 by 10 square go to -1 and 11, which is 6 from the centre at 5 on both
    // axes.
    const auto out = tovrin_ui_contract::style::focus_ring::offset_polygon(square, 1.0F);
    for (const auto& p : out) {
      EXPECT_FLOAT_EQ(std::abs(p.x - 5.0F), 6.0F);
      EXPECT_FLOAT_EQ(std::abs(p.y - 5.0F), 6.0F);
    }
  }
  // Two points enclose no area and have no outside to grow towards, so they come back unchanged,
  // as does any polygon here with a zero offset.
  EXPECT_EQ(tovrin_ui_contract::style::focus_ring::offset_polygon(P{{0, 0}, {4, 0}}, 2.0F), (P{{0, 0}, {4, 0}}));
  EXPECT_EQ(tovrin_ui_contract::style::focus_ring::offset_polygon(P{{0, 0}, {4, 0}, {4, 4}}, 0.0F), (P{{0, 0}, {4, 0}, {4, 4}}));
  // A 180-degree turn moves that vertex along the incoming normal only.
  const auto spike = tovrin_ui_contract::style::focus_ring::offset_polygon(P{{0, 0}, {10, 0}, {5, 0}, {5, 5}}, 1.0F);
  // The edges before and after this vertex run in opposite directions, so their normals cancel and
  // give no usable corner direction. The sign of y is left open by the check.
  EXPECT_FLOAT_EQ(spike[1].x, 10.0F);
  EXPECT_FLOAT_EQ(std::abs(spike[1].y), 1.0F);
  // A concave polygon stays finite.
  for (const auto& p : tovrin_ui_contract::style::focus_ring::offset_polygon(P{{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}, 2.0F)) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }

  // A transparent colour yields the default, empty stroke despite the width of 2. The path shape
  // is still returned, and a polyline stays open.
  const tovrin_ui_contract::style::focus_ring::FocusRing clear{2.0F, {}, 1.0F};
  const auto path = clear.shapes(false, Outline{tovrin_ui_contract::style::focus_ring::Polyline{{{0, 0}, {5, 5}}}}, 1.0F);
  EXPECT_EQ(std::get<gui::shape::Path>(path[0].v).stroke, gui::PathStroke{});
  EXPECT_FALSE(std::get<gui::shape::Path>(path[0].v).closed);
}

TEST(Marks, AutoScrollMarkAndFades) {
  const prim::auto_scroll_mark::AutoScrollMark mark{{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, 1.5F, 26.0F};
  const auto shapes = mark.shapes({100, 100});
  // Half of the size 26 is 13, and the second circle is smaller by the line width: 13 - 1.5 =
  // 11.5. The larger one has to come first, or it would cover the other.
  EXPECT_EQ(std::get<gui::shape::Circle>(shapes[0].v).radius, 13.0F);
  EXPECT_EQ(std::get<gui::shape::Circle>(shapes[1].v).radius, 11.5F);
  EXPECT_FLOAT_EQ(std::get<gui::shape::Circle>(shapes[2].v).radius, 2.0F);
  // This refers into the shapes vector, which has to outlive it. Relative to the centre at 100,
  // the path starts 4 left and 6 up and reaches 10 up; the next path reaches 10 down.
  const auto& up = std::get<gui::shape::Path>(shapes[3].v).points;
  EXPECT_FLOAT_EQ(up[0].x, 96.0F);
  EXPECT_FLOAT_EQ(up[0].y, 94.0F);
  EXPECT_FLOAT_EQ(up[2].y, 90.0F);
  EXPECT_FLOAT_EQ(std::get<gui::shape::Path>(shapes[4].v).points[2].y, 110.0F);

  using prim::scroll_bar::Side;
  const gui::Color32 base{0, 0, 0, 200};
  // The colour depends on how much content is hidden. Nothing hidden gives no fade, 10 gives a
  // quarter of the base alpha of 200, and a large amount stops at half of it.
  EXPECT_EQ(prim::scroll_bar::fade_color(base, 0.0F), gui::Color32{});
  EXPECT_EQ(prim::scroll_bar::fade_color(base, 10.0F), (gui::Color32{0, 0, 0, 50}));
  EXPECT_EQ(prim::scroll_bar::fade_color(base, 400.0F), (gui::Color32{0, 0, 0, 100}));
  // NaN counts as nothing hidden, so it cannot reach the conversion to an 8-bit channel.
  EXPECT_EQ(prim::scroll_bar::fade_color(base, NAN), gui::Color32{});
  const gui::Rect band{{0, 0}, {10, 20}};
  struct Case {
    Side side;
    // The corners are top left, top right, bottom left, bottom right. The two on the named side
    // are coloured and the opposite two transparent.
    std::array<bool, 4> lit;
  };
  for (const Case& c : std::vector<Case>{{Side::Left, {true, false, true, false}},
                                         {Side::Right, {false, true, false, true}},
                                         {Side::Top, {true, true, false, false}},
                                         {Side::Bottom, {false, false, true, true}}}) {
    const auto g = prim::scroll_bar::fade(base, 20.0F, band, c.side);
    EXPECT_EQ(g.rect, band);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(g.colors[i].a != 0, c.lit[i]) << int(c.side) << i;
  }
  // A band is 20 deep, from 80 to 100 at the right side, but no deeper than the view: here the 8
  // points of height.
  EXPECT_EQ(prim::scroll_bar::fade_band({{0, 0}, {100, 8}}, Side::Top), (gui::Rect{{0, 0}, {100, 8}}));
  EXPECT_EQ(prim::scroll_bar::fade_band({{0, 0}, {100, 80}}, Side::Right), (gui::Rect{{80, 0}, {100, 80}}));
  // Sides with nothing hidden get no fade, so the amounts 5 and 1 give two.
  EXPECT_EQ(prim::scroll_bar::fades({{0, 0}, {100, 80}}, {0, 5, 0, 1}, base).size(), 2U);
}

}  // namespace
}  // namespace primitives_test
