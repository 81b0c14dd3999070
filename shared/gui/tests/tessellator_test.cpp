// The tessellator on the CPU: geometry of fills, strokes and fringes, without a GPU.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "gui/output.hpp"
#include "gui/kept_tessellation.hpp"
#include "gui/tessellator.hpp"

namespace tessellator_test {

namespace {

using gui::Color32;
using gui::CornerRadius;
using gui::Mesh;
using gui::Pos2;
using gui::Rect;
using gui::StrokeKind;

constexpr Color32 RED{255, 0, 0, 255};
// Feathering is off, so vertices lie on the exact edges and areas and bounds can be compared with
// plain arithmetic.
const gui::TessellationOptions HARD{.feathering = false};

// Clips to everything so that no shape is culled, then joins the primitives into a single mesh.
// The text test reads the texture from the joined mesh, so append has to carry it over into the
// empty one.
Mesh one_mesh(const gui::Shape& s, const gui::TessellationOptions& options = HARD, float ppp = 1.0F) {
  auto prims = gui::tessellate_shapes(ppp, options, {{Rect::everything(), s}});
  Mesh all;
  for (const auto& p : prims) all.append(p.mesh);
  return all;
}

// Adds up the triangles' areas with the sign dropped, so winding does not matter and an overlap
// counts twice. A fold in the geometry therefore raises the sum instead of cancelling out.
float covered_area(const Mesh& m) {
  float sum = 0.0F;
  // Written as i + 2 < size because size is unsigned: size - 2 would wrap round on an empty mesh.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto a = m.vertices[m.indices[i]].pos;
    const auto b = m.vertices[m.indices[i + 1]].pos;
    const auto c = m.vertices[m.indices[i + 2]].pos;
    // The cross product of two edges is twice the triangle's signed area.
    sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5F;
  }
  return sum;
}

void expect_rect_near(Rect a, Rect b, float tol = 1e-3F) {
  EXPECT_NEAR(a.min.x, b.min.x, tol);
  EXPECT_NEAR(a.min.y, b.min.y, tol);
  EXPECT_NEAR(a.max.x, b.max.x, tol);
  EXPECT_NEAR(a.max.y, b.max.y, tol);
}

// A stroke of width 2 covers the outer rectangle less the inner one: 800 - 576 = 224 inside, 924 -
// 684 = 240 in the middle and 1056 - 800 = 256 outside. Bounds alone would miss a wrong inner
// edge, so the area is checked too.
TEST(GuiTessellator, EachStrokeKindLiesOnItsSideOfTheRectangle) {
  const Rect r{{10, 10}, {50, 30}};
  struct Case {
    StrokeKind kind;
    Rect outer;
    float area;
  };
  for (auto c : {Case{StrokeKind::Inside, r, 40 * 20 - 36 * 16}, Case{StrokeKind::Middle, {{9, 9}, {51, 31}}, 42 * 22 - 38 * 18},
                 Case{StrokeKind::Outside, {{8, 8}, {52, 32}}, 44 * 24 - 40 * 20}}) {
    auto m = one_mesh(gui::Shape::rect_stroke(r, {}, {2, RED}, c.kind));
    expect_rect_near(m.bounds(), c.outer);
    EXPECT_NEAR(covered_area(m), c.area, 0.01F) << static_cast<int>(c.kind);
  }
}

TEST(GuiTessellator, FourCornerRadiiRoundOnlyTheirOwnCorners) {
  const Rect r{{0, 0}, {100, 60}};
  // The second and fourth radii belong to the two right-hand corners, so the left corners stay
  // square and must appear as points of the path.
  auto path = gui::tessellate::rounded_rect_path(r, CornerRadius{0, 10, 0, 30}, 1.0F);
  auto has = [&](Pos2 p) {
    for (auto q : path) if (q.distance(p) < 1e-3F) return true;
    return false;
  };
  EXPECT_TRUE(has({0, 0}));
  EXPECT_TRUE(has({0, 60}));
  EXPECT_FALSE(has({100, 0}));
  EXPECT_FALSE(has({100, 60}));
  for (auto p : path) EXPECT_TRUE(r.contains(p));
  // The area lost at a corner of radius r is r² (1 - π/4).
  auto m = one_mesh(gui::Shape::rect_filled(r, {0, 10, 0, 30}, RED));
  // With radii 10 and 30 this is 1000 * 0.2146, about 214.6, leaving about 5785.4 of the 6000.
  // Arcs are made of straight segments, hence the wide tolerance below.
  const float lost = (100.0F + 900.0F) * (1.0F - std::numbers::pi_v<float> / 4.0F);
  EXPECT_NEAR(covered_area(m), 6000.0F - lost, 6.0F);
  // Radii larger than half the shorter side are cut down to it.
  auto pill = gui::tessellate::rounded_rect_path({{0, 0}, {100, 20}}, CornerRadius::same(255), 1.0F);
  // Half the shorter side is 10, so 255 becomes 10 and the arcs stay within the rectangle.
  for (auto p : pill) EXPECT_TRUE((Rect{{0, 0}, {100, 20}}).contains(p));
}

TEST(GuiTessellator, FeatheringAddsATransparentFringeAcrossTheEdge) {
  const Rect r{{10, 10}, {20, 20}};
  auto hard = one_mesh(gui::Shape::rect_filled(r, {}, RED));
  EXPECT_EQ(hard.vertices.size(), 4U);
  auto soft = one_mesh(gui::Shape::rect_filled(r, {}, RED), {.feathering = true, .feathering_size_in_pixels = 1.0F}, 2.0F);
  // Four opaque corners pulled in to 10.25 and 19.75, and four transparent ones pushed out to 9.75
  // and 20.25.
  ASSERT_EQ(soft.vertices.size(), 8U);
  // The fringe is one pixel (half a point at two pixels per point) centred on the edge.
  expect_rect_near(soft.bounds(), {{9.75F, 9.75F}, {20.25F, 20.25F}});
  for (const auto& v : soft.vertices) {
    const bool outer = !(Rect{{10, 10}, {20, 20}}).contains(v.pos);
    EXPECT_EQ(v.color, outer ? Color32{} : RED);
  }
  // The ends of an open line fade across them as its sides do.
  Mesh line;
  gui::tessellate::stroke({{0, 0}, {10, 0}}, false, 2.0F, RED, 1.0F, line);
  // Across the line that is half the width plus half the fringe, 1 + 0.5; past the ends it is only
  // half the fringe, 0.5.
  expect_rect_near(line.bounds(), {{-0.5F, -1.5F}, {10.5F, 1.5F}});
  for (const auto& v : line.vertices) {
    if (v.pos.x < 0.0F || v.pos.x > 10.0F) {
      EXPECT_EQ(v.color, Color32{});
    }
  }
  // Both windings fade outwards.
  for (bool clockwise : {true, false}) {
    // Clockwise on screen, with y pointing down. Reversing the list gives the same square with the
    // other winding.
    std::vector<Pos2> pts{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    if (!clockwise) std::reverse(pts.begin(), pts.end());
    Mesh m;
    gui::tessellate::fill_convex(pts, RED, 1.0F, m);
    expect_rect_near(m.bounds(), {{-0.5F, -0.5F}, {10.5F, 10.5F}});
  }
}

TEST(GuiTessellator, LinesThinnerThanTheFringeFadeInsteadOfVanishing) {
  Mesh m;
  // The width is half the fringe, so full red is scaled by 0.5 / 1: 255 becomes 127.5, rounded to
  // 128. The colour channel shrinks along with alpha because colours are premultiplied.
  gui::tessellate::stroke({{0, 0}, {10, 0}}, false, 0.5F, RED, 1.0F, m);
  Color32 brightest{};
  for (const auto& v : m.vertices) if (v.color.a > brightest.a) brightest = v.color;
  EXPECT_EQ(brightest, (Color32{128, 0, 0, 128}));
  // Degenerate input gives nothing rather than NaN triangles.
  Mesh none;
  // Coincident points give no direction for the stroke, the next call has a NaN coordinate and the
  // last a fully transparent colour. All three write to the same mesh, so a single emptiness check
  // covers them.
  gui::tessellate::stroke({{0, 0}, {0, 0}}, false, 2, RED, 1, none);
  gui::tessellate::fill_convex({{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}, {1, 1}}, RED, 1, none);
  gui::tessellate::fill_convex({{0, 0}, {1, 0}, {1, 1}}, Color32{}, 1, none);
  EXPECT_TRUE(none.is_empty());
}

TEST(GuiTessellator, ClosedPathStrokesGoInsideOrOutside) {
  const std::vector<Pos2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    StrokeKind kind;
    Rect bounds;
  };
  for (auto c : {Case{StrokeKind::Inside, {{0, 0}, {10, 10}}}, Case{StrokeKind::Middle, {{-1, -1}, {11, 11}}},
                 Case{StrokeKind::Outside, {{-2, -2}, {12, 12}}}}) {
    // Inside and outside must not depend on the order in which the points run round the path, so
    // each kind is tried with both windings.
    for (bool reversed : {false, true}) {
      auto pts = square;
      if (reversed) std::reverse(pts.begin(), pts.end());
      // The fill is transparent and adds no triangles, so the bounds come from the stroke alone.
      auto m = one_mesh(gui::Shape::convex_polygon(pts, {}, {2, RED, c.kind}));
      expect_rect_near(m.bounds(), c.bounds);
    }
  }
}

TEST(GuiTessellator, IndicesAre32BitSoLargeMeshesStayWhole) {
  std::vector<Pos2> pts;
  // A zigzag, so that no point lies on a straight run between its neighbours. Even two vertices
  // for each of the 40000 points make 80000, beyond the 65536 that a 16-bit index can address.
  for (int i = 0; i < 40000; ++i) pts.push_back({static_cast<float>(i), static_cast<float>(i % 2)});
  auto m = one_mesh(gui::Shape::line(pts, {1, RED}), {.feathering = true});
  ASSERT_GT(m.vertices.size(), 65536U);
  std::uint32_t highest = 0;
  for (auto i : m.indices) highest = std::max(highest, i);
  // An index cut to 16 bits could not exceed 65535. Equality also shows that the last vertex is
  // used and that no index runs past the end.
  EXPECT_EQ(highest, m.vertices.size() - 1);
}

TEST(GuiTessellator, PrimitivesSplitOnTextureAndClipAndShapesOutsideTheClipAreCulled) {
  const gui::TextureId tex{gui::TextureId::Kind::Managed, 7};
  const Rect clip{{0, 0}, {100, 100}};
  std::vector<gui::ClippedShape> shapes{
      {clip, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, RED)},
      {clip, gui::Shape::circle_filled({50, 50}, 5, RED)},
      {clip, gui::Shape::image(tex, {{10, 10}, {30, 30}}, {{0, 0}, {1, 1}}, gui::WHITE)},
      {clip, gui::Shape::rect_filled({{200, 200}, {210, 210}}, {}, RED)},  // outside: culled
      {{{0, 0}, {50, 50}}, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, RED)},
      {{{5, 5}, {5, 50}}, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, RED)},  // empty clip
  };
  auto prims = gui::tessellate_shapes(1.0F, {}, shapes);
  // The first rectangle and the circle share texture and clip, so they form one primitive; the
  // image's texture starts the second and the smaller clip the third. Had the culled rectangle or
  // the one with the zero-width clip been kept, there would be more.
  ASSERT_EQ(prims.size(), 3U);
  EXPECT_EQ(prims[0].mesh.texture, gui::DEFAULT_TEXTURE);
  EXPECT_EQ(prims[1].mesh.texture, tex);
  EXPECT_EQ(prims[2].clip_rect, (Rect{{0, 0}, {50, 50}}));
  // The brush maps the rectangle's corners onto the texture's.
  for (const auto& v : prims[1].mesh.vertices) {
    if (v.pos == Pos2{30, 30}) {
      EXPECT_EQ(v.uv, (Pos2{1, 1}));
    }
  }
}

TEST(GuiTessellator, TextTakesTheFallbackColourOpacityAndAngle) {
  auto galley = std::make_shared<gui::Galley>();
  galley->text = "x";
  gui::GalleyRow row;
  row.rect = {{0, 0}, {10, 12}};
  row.visuals.texture = {gui::TextureId::Kind::Managed, 3};
  // The first vertex carries the placeholder, which the fallback colour replaces; the red ones
  // keep their own colour.
  row.visuals.vertices = {{{10, 0}, {}, gui::PLACEHOLDER_COLOR}, {{10, 10}, {}, RED}, {{0, 10}, {}, RED}};
  row.visuals.indices = {0, 1, 2};
  galley->rows.push_back(row);
  gui::shape::Text text{.pos = {100, 100}, .galley = galley, .fallback_color = {0, 0, 200, 255},
                        .opacity_factor = 0.5F, .angle = std::numbers::pi_v<float> / 2.0F};
  auto m = one_mesh({text});
  ASSERT_EQ(m.vertices.size(), 3U);
  EXPECT_EQ(m.texture, row.visuals.texture);
  // Opacity 0.5 scales all four channels: 200 becomes 100 and 255 becomes 128.
  EXPECT_EQ(m.vertices[0].color, (Color32{0, 0, 100, 128}));
  EXPECT_EQ(m.vertices[1].color, (Color32{128, 0, 0, 128}));
  // A quarter turn clockwise (y down) about the text's position.
  EXPECT_NEAR(m.vertices[0].pos.x, 100.0F, 1e-4F);
  // The vertex at (10, 0) turns to (0, 10), and adding the position (100, 100) gives (100, 110).
  EXPECT_NEAR(m.vertices[0].pos.y, 110.0F, 1e-4F);
}

TEST(GuiTessellator, AnOverrideColourPaintsEveryGlyph) {
  auto galley = std::make_shared<gui::Galley>();
  gui::GalleyRow row;
  row.visuals.vertices = {{{0, 0}, {}, gui::PLACEHOLDER_COLOR}, {{10, 0}, {}, RED}, {{0, 10}, {}, RED}};
  row.visuals.indices = {0, 1, 2};
  galley->rows.push_back(row);
  const Color32 blue{0, 0, 200, 255};
  // The fallback is red, as are two of the vertices, so any red left in the result means the
  // override was not applied. Opacity still applies on top of the override.
  gui::shape::Text text{.galley = galley, .fallback_color = RED, .override_text_color = blue, .opacity_factor = 0.5F};
  auto m = one_mesh({text});
  ASSERT_EQ(m.vertices.size(), 3U);
  for (const auto& v : m.vertices) EXPECT_EQ(v.color, (Color32{0, 0, 100, 128}));
}

// A gradient rectangle draws as the mesh of its corners, shares the running mesh with plain
// shapes, and moves and recolours as that mesh would.
TEST(GuiTessellator, AGradientRectDrawsAsTheMeshOfItsCorners) {
  const Rect band{{10, 20}, {30, 25}};
  const std::array<Color32, 4> colors{RED, Color32{}, Color32{0, 0, 100, 100}, Color32{}};
  Mesh want;
  want.colored_vertex(band.min, colors[0]);
  want.colored_vertex({band.max.x, band.min.y}, colors[1]);
  want.colored_vertex({band.min.x, band.max.y}, colors[2]);
  want.colored_vertex(band.max, colors[3]);
  // Both triangles share the diagonal from top right to bottom left. The split matters: cutting
  // along the other diagonal would blend the four colours differently inside the rectangle.
  want.indices = {0, 1, 2, 2, 1, 3};
  gui::Shape gradient{gui::shape::GradientRect{band, colors}};
  gui::Shape mesh{want};
  EXPECT_EQ(gradient.visual_bounding_rect(), mesh.visual_bounding_rect());
  for (const auto& edit : std::vector<std::function<void(gui::Shape&)>>{
           [](gui::Shape&) {},
           [](gui::Shape& s) { s.translate({-4, 7.5F}); },
           [](gui::Shape& s) { s.map_colors([](Color32 c) { return gui::gamma_multiply(c, 0.5F); }); },
       }) {
    // Fresh copies, so each edit starts from the unedited shapes rather than adding to the one
    // before.
    gui::Shape g = gradient;
    gui::Shape m = mesh;
    edit(g);
    edit(m);
    const gui::Shape before = gui::Shape::rect_filled({{0, 0}, {4, 4}}, {}, RED);
    const auto got = gui::tessellate_shapes(1.0F, {}, {{Rect::everything(), before}, {Rect::everything(), g}});
    const auto expected = gui::tessellate_shapes(1.0F, {}, {{Rect::everything(), before}, {Rect::everything(), m}});
    // One primitive for two shapes shows that the gradient joined the plain rectangle's mesh
    // instead of starting its own.
    ASSERT_EQ(got.size(), 1U);
    ASSERT_EQ(expected.size(), 1U);
    EXPECT_EQ(got[0].mesh, expected[0].mesh);
  }
}

TEST(GuiTessellator, LayerTransformsMoveMeshesAndClipRects) {
  gui::LayerShapes layer{{gui::Order::Middle, gui::Id::make("zoomed")},
                         {{{{0, 0}, {20, 20}}, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, RED)}},
                         gui::TSTransform{2.0F, {100, 0}}};
  auto prims = gui::tessellate_layers(1.0F, HARD, std::vector<gui::LayerShapes>{layer});
  ASSERT_EQ(prims.size(), 1U);
  // Points are scaled by 2 and then moved by (100, 0), so the clip's corner (20, 20) lands on
  // (140, 40) and the rectangle's (10, 10) on (120, 20).
  EXPECT_EQ(prims[0].clip_rect, (Rect{{100, 0}, {140, 40}}));
  expect_rect_near(prims[0].mesh.bounds(), {{100, 0}, {120, 20}});
}

// Kept layers: the primitives stay as they are while the layers, the density and the options do,
// and any change among them makes them again.
TEST(GuiTessellator, KeptLayersAreMadeAgainOnlyWhenSomethingChanged) {
  // Builds the shapes anew at each call with the same id, so two layers differ only in the fill
  // and transform passed in.
  const auto layer = [](Color32 fill, std::optional<gui::TSTransform> transform = std::nullopt) {
    const gui::Shape rect = gui::Shape::rect_filled({{0, 0}, {10, 10}}, CornerRadius::same(3), fill);
    const gui::Shape line = gui::Shape::line({{0, 20}, {30, 25}}, gui::PathStroke{2, RED});
    return gui::LayerShapes{{gui::Order::Middle, gui::Id::make("kept")},
                            {{Rect::everything(), rect}, {Rect::everything(), line}},
                            transform};
  };
  const std::vector<gui::LayerShapes> red{layer(RED)};
  gui::KeptLayers kept;
  std::vector<gui::ClippedPrimitive> out;
  // True means that the primitives were made. Nothing has been kept yet, so the first call has to
  // make them.
  ASSERT_TRUE(gui::tessellate_layers_kept(1.0F, {}, red, kept, out));
  const auto made = out;
  EXPECT_EQ(made.size(), gui::tessellate_layers(1.0F, {}, red).size());
  // The same layers, though another list holds them: nothing is made and the primitives stay.
  const std::vector<gui::LayerShapes> red_again{layer(RED)};
  EXPECT_FALSE(gui::tessellate_layers_kept(1.0F, {}, red_again, kept, out));
  ASSERT_EQ(out.size(), made.size());
  EXPECT_EQ(out[0].mesh, made[0].mesh);

  // Each entry departs from the red frame in one respect. The empty list matters as well: the old
  // primitives must go, and having no layers must then count as a kept state of its own.
  const struct {
    const char* what;
    float ppp;
    gui::TessellationOptions options;
    std::vector<gui::LayerShapes> layers;
  } changes[] = {
      {"a shape", 1.0F, {}, {layer({0, 0, 255, 255})}},
      {"the density", 2.0F, {}, red},
      {"the options", 1.0F, HARD, red},
      {"a layer's transform", 1.0F, {}, {layer(RED, gui::TSTransform{2.0F, {0, 0}})}},
      {"a layer more", 1.0F, {}, {layer(RED), layer(RED)}},
      {"no layer", 1.0F, {}, {}},
  };
  for (const auto& c : changes) {
    // From the red frame each time, so that each change alone is what differs.
    (void)gui::tessellate_layers_kept(1.0F, {}, red, kept, out);
    // Confirms that the red frame is the kept one, so a true result on the next call can come only
    // from the change.
    ASSERT_FALSE(gui::tessellate_layers_kept(1.0F, {}, red, kept, out));
    EXPECT_TRUE(gui::tessellate_layers_kept(c.ppp, c.options, c.layers, kept, out)) << c.what;
    const auto expected = gui::tessellate_layers(c.ppp, c.options, c.layers);
    ASSERT_EQ(out.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].mesh, expected[i].mesh) << c.what;
    // The changed input has replaced the red frame as the kept state, so repeating it makes
    // nothing.
    EXPECT_FALSE(gui::tessellate_layers_kept(c.ppp, c.options, c.layers, kept, out)) << c.what;
  }
}

TEST(GuiShapes, DashesFollowThePatternAroundCorners) {
  const gui::Stroke s{1, RED};
  auto dashes = gui::dashed_line({{0, 0}, {10, 0}, {10, 10}}, s, 4, 2, 0);
  // 20 points of line: dashes at 0-4, 6-10, 12-16 and 18-20.
  ASSERT_EQ(dashes.size(), 4U);
  // The second dash ends exactly at the corner, so it holds two points and does not turn. The
  // third covers 12 to 16 along the line, which is 2 to 6 down the second side.
  const auto& corner = std::get<gui::shape::Path>(dashes[1].v).points;
  EXPECT_EQ(corner, (std::vector<Pos2>{{6, 0}, {10, 0}}));
  EXPECT_EQ(std::get<gui::shape::Path>(dashes[2].v).points, (std::vector<Pos2>{{10, 2}, {10, 6}}));
  // An offset moves the pattern along: the line starts inside a gap.
  auto shifted = gui::dashed_line({{0, 0}, {12, 0}}, s, 4, 2, 5);
  ASSERT_FALSE(shifted.empty());
  // The pattern repeats every 6 points, with the gap from 4 to 6. Starting at 5 leaves 1 point of
  // gap before the first dash.
  EXPECT_EQ(std::get<gui::shape::Path>(shifted[0].v).points.front(), (Pos2{1, 0}));
  // A dash of zero length or a negative gap gives no shapes at all.
  EXPECT_TRUE(gui::dashed_line({{0, 0}, {10, 0}}, s, 0, 2, 0).empty());
  EXPECT_TRUE(gui::dashed_line({{0, 0}, {10, 0}}, s, 4, -1, 0).empty());
}

TEST(GuiShapes, AShadowIsTheRectangleOffsetSpreadAndBlurred) {
  gui::Shadow shadow{{3, -4}, 12, 2, {0, 0, 0, 80}};
  auto s = std::get<gui::shape::Rect>(shadow.as_shape({{10, 10}, {30, 20}}, {4, 0, 254, 8}).v);
  // Spread 2 grows the rectangle to (8, 8)-(32, 22), and the offset (3, -4) then moves it. The
  // blur does not enlarge it but is passed on as a width of its own.
  EXPECT_EQ(s.rect, (Rect{{11, 4}, {35, 18}}));
  // Spread is added to each radius, square corners included, and 254 + 2 stops at 255, the most
  // that 8 bits hold.
  EXPECT_EQ(s.corner_radius, (CornerRadius{6, 2, 255, 10}));
  EXPECT_EQ(s.blur_width, 12.0F);
  EXPECT_EQ(s.fill, (Color32{0, 0, 0, 80}));
}

}  // namespace

namespace {

// A fade wider than the corner radius (a soft shadow) must not fold the ring: the triangles then
// cover exactly the grown rounded rectangle, once.
TEST(GuiTessellator, ASoftShadowWiderThanItsCornersCoversItsAreaOnce) {
  const Rect r{{10, 10}, {110, 70}};
  const float blur = 20.0F;
  // Half of the blur lies outside the rectangle. At 10 it exceeds the corner radius of 4, which is
  // the case that could fold the ring.
  const float h = blur * 0.5F;
  const float corner = 4.0F;
  const auto m = one_mesh({gui::shape::Rect{.rect = r, .corner_radius = CornerRadius::same(4), .fill = RED,
                                            .blur_width = blur}},
                          gui::TessellationOptions{});
  const float grown = corner + h;
  // Each corner loses r² (1 - π/4), so four lose (4 - π) r². With a grown radius of 14 that is 120
  // * 80 - 168.2, about 9431.8. A folded ring would overlap itself and come out larger.
  const float expected = (r.width() + 2 * h) * (r.height() + 2 * h) - (4.0F - std::numbers::pi_v<float>) * grown * grown;
  EXPECT_NEAR(covered_area(m), expected, expected * 0.01F);
  for (const auto& v : m.vertices) {
    // Full colour stays within the original rectangle; what lies beyond it belongs to the fade.
    if (v.color == RED) {
      EXPECT_TRUE(r.contains(v.pos)) << v.pos.x << "," << v.pos.y;
    }
  }
}

}  // namespace

}  // namespace tessellator_test
