// The drawing kit's outlines: concave fills with feathered rims, strokes, outlines, dashes and
// marching ants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace kit_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace kit = prim::kit;
using prim::draw::PaintShape;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

const gui::Color32 BLUE{0, 0, 200, 255};

// Signed area by the shoelace formula, taken in doubles so that float products lose nothing. The
// sign tells the winding: (0,0), (10,0), (10,10), (0,10) gives +100 and the same points reversed
// give -100. The modulo closes the outline, so callers pass it without repeating the first point.
double shoelace(const std::vector<gui::Pos2>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  }
  return s * 0.5;
}

// Uses the same sign convention as shoelace: (0,0), (10,0), (10,10) gives +50. That lets
// expect_covers add these up and compare the sum with the outline's area.
double signed_area(gui::Pos2 a, gui::Pos2 b, gui::Pos2 c) {
  return 0.5 * ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
}

// Even-odd test: each edge crossed by a ray running from p towards larger x flips the answer. For
// an empty outline the starting j wraps round, but the loop never runs and the result is false.
bool inside(const std::vector<gui::Pos2>& poly, gui::Pos2 p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // The strict comparison on both ends counts a vertex lying level with p for just one side, so
    // a shared corner is not crossed twice. It also means the two y values differ by the time the
    // division is reached, which keeps horizontal edges from dividing by zero.
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
      in = !in;
    }
  }
  return in;
}

// A star-shaped outline: random radii at increasing angles, usually concave, always simple.
std::vector<gui::Pos2> star(std::mt19937& rng, std::size_t n) {
  // Radii stay well above zero, so no point falls on the centre at (200, 200). With the angles
  // evenly spaced and increasing, edges cannot cross and shoelace comes out positive.
  std::uniform_real_distribution<float> radius(20.0F, 100.0F);
  std::vector<gui::Pos2> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const float r = radius(rng);
    out.push_back({static_cast<float>(200.0 + r * std::cos(a)), static_cast<float>(200.0 + r * std::sin(a))});
  }
  return out;
}

// Positive triangles only, lying inside the outline, adding up to its area.
void expect_covers(const std::vector<gui::Pos2>& poly, const gui::Mesh& mesh) {
  // A failed ASSERT here returns from this helper alone; the calling test carries on with its next
  // outline.
  ASSERT_EQ(mesh.indices.size() % 3, 0U);
  double sum = 0.0;
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const auto a = mesh.vertices[mesh.indices[i]].pos;
    const auto b = mesh.vertices[mesh.indices[i + 1]].pos;
    const auto c = mesh.vertices[mesh.indices[i + 2]].pos;
    const double area = signed_area(a, b, c);
    // The small negative allowance lets a triangle flattened by rounding pass, while a flipped one
    // of any real size fails.
    EXPECT_GT(area, -1e-6);
    sum += area;
    const gui::Pos2 centroid{(a.x + b.x + c.x) / 3.0F, (a.y + b.y + c.y) / 3.0F};
    // Slivers skip the centroid check, because rounding can push the centroid of a nearly flat
    // triangle across the outline's edge. Their area still counts in the sum.
    if (area > 1e-3) {
      EXPECT_TRUE(inside(poly, centroid)) << centroid.x << "," << centroid.y;
    }
  }
  // An overlap adds to the sum and a gap takes from it. The absolute value is needed because
  // triangles must be positive even when the outline is wound the other way. The tolerance grows
  // with the area, with a fixed part for tiny outlines.
  EXPECT_NEAR(sum, std::abs(shoelace(poly)), std::abs(shoelace(poly)) * 1e-5 + 1e-3);
}

TEST(FillPolygon, RandomSimpleOutlinesAreCoveredExactlyInBothWindings) {
  // The fixed seed repeats the same outlines on each run, so a failing round can be reproduced.
  std::mt19937 rng(88);
  for (int round = 0; round < 60; ++round) {
    // Sizes run from 5 to 44 points, then start again at 5 from round 40 with new radii.
    auto poly = star(rng, 5 + static_cast<std::size_t>(round) % 40);
    for (int winding = 0; winding < 2; ++winding) {
      if (winding == 1) std::reverse(poly.begin(), poly.end());
      const auto mesh = kit::fill_polygon(poly, BLUE, 0.0F);
      // With a feather of 0 there is one vertex per outline point and no rim; the feathered square
      // further down has two per point.
      ASSERT_EQ(mesh.vertices.size(), poly.size());
      expect_covers(poly, mesh);
    }
  }
}

TEST(FillPolygon, LShapeRepeatsAndBadInput) {
  const std::vector<gui::Pos2> l{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
  expect_covers(l, kit::fill_polygon(l, BLUE, 0.0F));
  // A closing point equal to the first, and a repeated point, change nothing.
  auto repeated = l;
  // Doubles (40, 10), so the outline has two equal neighbours and an edge of no length.
  repeated.insert(repeated.begin() + 2, repeated[2]);
  repeated.push_back(l.front());
  EXPECT_EQ(kit::fill_polygon(repeated, BLUE, 0.0F), kit::fill_polygon(l, BLUE, 0.0F));
  // NaN, a transparent colour and too few points give nothing.
  auto nan = l;
  // One bad coordinate out of twelve must empty the whole fill, not just drop its own point.
  nan[3].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(kit::fill_polygon(nan, BLUE, 1.0F).is_empty());
  EXPECT_TRUE(kit::fill_polygon(l, {}, 0.0F).is_empty());
  // Three points go in, but the last closes onto the first, leaving two distinct ones and no area.
  EXPECT_TRUE(kit::fill_polygon({{0, 0}, {5, 5}, {0, 0}}, BLUE, 0.0F).is_empty());
}

// Crossing outlines have no single correct cover, so expect_covers is not used. What is checked is
// that the fill returns, that positions are finite and that indices stay within the vertex list.
TEST(FillPolygon, SelfIntersectingOutlinesEndWithoutNaN) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-50.0F, 50.0F);
  for (int round = 0; round < 200; ++round) {
    std::vector<gui::Pos2> pts(3 + static_cast<std::size_t>(round) % 30);
    for (auto& p : pts) p = {coord(rng), coord(rng)};
    const auto mesh = kit::fill_polygon(pts, BLUE, 0.5F);
    for (const auto& v : mesh.vertices) {
      ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
    for (const auto i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
  }
  // A bow tie and a polygon doubling back on itself.
  EXPECT_FALSE(kit::fill_polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, BLUE, 0.0F).indices.empty());
  (void)kit::fill_polygon({{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0.5F}}, BLUE, 1.0F);
}

TEST(FillPolygon, FeatheredRimsFadeOutwardInEitherWinding) {
  const std::vector<gui::Pos2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto reversed = square;
  std::reverse(reversed.begin(), reversed.end());
  for (const auto& poly : {square, reversed}) {
    const auto mesh = kit::fill_polygon(poly, BLUE, 1.0F);
    ASSERT_EQ(mesh.vertices.size(), 8U);
    for (std::size_t i = 0; i < 4; ++i) {
      // Rim vertices come in pairs, one pair per corner: the even index is the inner, fully
      // coloured one and the odd index the outer, transparent one.
      const auto& in = mesh.vertices[2 * i];
      const auto& out = mesh.vertices[2 * i + 1];
      EXPECT_EQ(in.color, BLUE);
      EXPECT_EQ(out.color, gui::Color32{});
      // A corner's rim vertices sit half the feather from the edges, inside and outside.
      EXPECT_NEAR(std::abs(in.pos.x - 5.0F), 4.5F, 1e-4F);
      // Distances are measured from the centre at 5, so one check serves all corners: with a
      // feather of 1, outer coordinates are -0.5 or 10.5 and inner ones 0.5 or 9.5. A rim growing
      // inward for one winding would swap the two.
      EXPECT_NEAR(std::abs(out.pos.x - 5.0F), 5.5F, 1e-4F);
      EXPECT_NEAR(std::abs(out.pos.y - 5.0F), 5.5F, 1e-4F);
    }
    // Four rim quads and the two ear triangles.
    EXPECT_EQ(mesh.indices.size(), 4U * 6U + 2U * 3U);
  }
}

TEST(Outlines, StrokedOutlineWithAndDashes) {
  const gui::Stroke s{2.0F, {1, 2, 3, 255}};
  const PaintShape rect{PaintShape::Rect{gui::CornerRadius::same(3), {{0, 0}, {10, 10}}}};
  const PaintShape line{PaintShape::Polyline{{{0, 0}, {10, 0}}}};
  // std::get throws if the variant holds another shape, so these lines also check which kind of
  // shape each outline turns into.
  const auto r = std::get<gui::shape::Rect>(kit::stroked(rect, s).v);
  EXPECT_EQ(r.stroke_kind, gui::StrokeKind::Middle);
  EXPECT_EQ(r.fill, gui::Color32{});
  // A transparent stroke colour brings the width down to 0, although 2 was asked for.
  EXPECT_EQ(std::get<gui::shape::Path>(kit::stroked(line, {2.0F, {}}).v).stroke.width, 0.0F);
  EXPECT_TRUE(std::get<gui::shape::Path>(kit::stroked(PaintShape{PaintShape::Polygon{{{0, 0}, {1, 0}, {0, 1}}}}, s).v).closed);

  const gui::Stroke outer{4.0F, {9, 9, 9, 255}};
  const auto both = kit::outline_with(outer, s, {rect, line});
  // Both shapes get the outer stroke first, then both get the inner one: outer rect, outer line,
  // inner rect, inner line. Painted in list order, no outer stroke can then cover a neighbour's
  // inner stroke.
  ASSERT_EQ(both.size(), 4U);
  EXPECT_EQ(std::get<gui::shape::Rect>(both[0].v).stroke, outer);
  EXPECT_EQ(std::get<gui::shape::Path>(both[1].v).stroke.width, 4.0F);
  EXPECT_EQ(std::get<gui::shape::Rect>(both[2].v).stroke, s);

  const auto& t = *style_support::palevo().tokens;
  const auto o = kit::outline(t, rect);
  ASSERT_EQ(o.size(), 2U);
  EXPECT_EQ(std::get<gui::shape::Rect>(o[0].v).stroke.width, t.stroke.thick);
  EXPECT_EQ(std::get<gui::shape::Rect>(o[1].v).stroke.color,
            tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::OverlayLine));

  // 100 points in dashes of 10 with gaps of 10.
  EXPECT_EQ(kit::dashed({{0, 0}, {100, 0}}, s, {10.0F, 10.0F, 0.0F}).size(), 5U);
}

struct Ants {
  std::vector<gui::Shape> lines;
  // Stays empty when no mesh was produced, which is how the tests tell a diagonal from horizontal
  // and vertical segments.
  std::optional<gui::Mesh> mesh{};
};

// Everything that is not a mesh lands in lines, in its original order. If there were several
// meshes, the last would win.
Ants split(const std::vector<gui::Shape>& shapes) {
  Ants a;
  for (const auto& s : shapes) {
    if (const auto* m = std::get_if<gui::Mesh>(&s.v)) {
      a.mesh = *m;
    } else {
      a.lines.push_back(s);
    }
  }
  return a;
}

// The quads of the mesh in device pixels: (x0, y0, x1, y1, colour).
struct Quad {
  long x0, y0, x1, y1;
  gui::Color32 color;
};
std::vector<Quad> quads_of(const gui::Mesh& m, float s) {
  std::vector<Quad> out;
  // Each group of four vertices is one quad, with its first and fourth vertices as opposite
  // corners; the indices are not read. Writing the bound as v + 3 avoids unsigned wrap-around on
  // an empty mesh. Scaling and rounding give whole device pixels, so float error does not disturb
  // exact comparisons.
  for (std::size_t v = 0; v + 3 < m.vertices.size(); v += 4) {
    out.push_back({std::lround(m.vertices[v].pos.x * s), std::lround(m.vertices[v].pos.y * s),
                   std::lround(m.vertices[v + 3].pos.x * s), std::lround(m.vertices[v + 3].pos.y * s),
                   m.vertices[v].color});
  }
  return out;
}

TEST(MarchingAnts, ThicknessDashesAndStillness) {
  const auto& t = *style_support::palevo().tokens;
  const auto band = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::OverlayMarquee);
  const auto ant = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::OverlayHalo);
  // Rounded to a whole number and held at 1 or more, so the length limits below never become zero.
  const long dash = std::max(std::lround(t.stroke.dash), 1L);
  const std::vector<gui::Pos2> square{{10, 10}, {110, 10}, {110, 60}, {10, 60}};
  const gui::Rect clip{{0, 0}, {500, 500}};
  struct Case {
    float ppp;
    long w;
  };
  // Expected band thickness in device pixels for each scale: 1.5 gives 2, and 9 gives 8 rather
  // than 9.
  for (const Case& c : std::vector<Case>{{1.0F, 1}, {2.0F, 2}, {1.5F, 2}, {9.0F, 8}}) {
    const auto shapes = kit::marching_ants(t, square, true, clip, 0.0, c.ppp);
    const auto a = split(shapes);
    EXPECT_TRUE(a.lines.empty()) << c.ppp;
    ASSERT_TRUE(a.mesh.has_value());
    for (const auto& q : quads_of(*a.mesh, c.ppp)) {
      if (q.color == band) {
        // The shorter side is the thickness whichever way the edge runs, so horizontal and
        // vertical sides of the square share one check.
        EXPECT_EQ(std::min(q.x1 - q.x0, q.y1 - q.y0), c.w) << c.ppp;
      } else {
        EXPECT_EQ(q.color, ant);
        const long len = std::max(q.x1 - q.x0, q.y1 - q.y0);
        EXPECT_EQ(std::min(q.x1 - q.x0, q.y1 - q.y0), 1) << c.ppp;
        // An upper limit only, since a dash may be cut short. At 2 pixels per point the limit is 2
        // * dash.
        EXPECT_LE(len, c.w * dash) << c.ppp;
      }
    }
    // Time 0 every frame: the same ants.
    EXPECT_EQ(kit::marching_ants(t, square, true, clip, 0.0, c.ppp), shapes);
  }
  // Full dashes are w x dash long at 2 pixels per point.
  const auto a = split(kit::marching_ants(t, {{0, 0}, {400, 0}}, false, clip, 0.0, 2.0F));
  long longest = 0;
  for (const auto& q : quads_of(*a.mesh, 2.0F)) {
    if (q.color == ant) longest = std::max(longest, q.x1 - q.x0);
  }
  // The loop above would accept dashes that are all too short; this requires at least one of full
  // length. The line is horizontal, so x1 - x0 is the length.
  EXPECT_EQ(longest, 2 * dash);
}

TEST(MarchingAnts, DiagonalsClippingAndBadInput) {
  const auto& t = *style_support::palevo().tokens;
  const gui::Rect clip{{0, 0}, {100, 100}};
  // A diagonal becomes a band line and dash lines.
  const auto d = split(kit::marching_ants(t, {{0, 0}, {50, 40}}, false, clip, 0.0, 1.0F));
  EXPECT_FALSE(d.mesh.has_value());
  // The band comes first, followed by at least one dash.
  ASSERT_GE(d.lines.size(), 2U);
  EXPECT_FLOAT_EQ(std::get<gui::shape::LineSegment>(d.lines[0].v).stroke.width, 1.0F);

  // A line a million points long is cut to the clip window first: only a few dashes are made.
  const auto far = split(kit::marching_ants(t, {{-1e6F, 50}, {1e6F, 50}}, false, clip, 0.0, 2.0F));
  ASSERT_TRUE(far.mesh.has_value());
  // Four vertices make a quad, so this allows fewer than 200 quads for the 200 pixels of line left
  // inside the clip.
  EXPECT_LT(far.mesh->vertices.size(), 4U * 200U);
  // The extra 3 keeps the slope just off 45 degrees; the line still crosses the clip, passing x =
  // 0 at about y = 1.5.
  const auto far_diag = split(kit::marching_ants(t, {{-1e6F, -1e6F}, {1e6F, 1e6F + 3}}, false, clip, 0.0, 1.0F));
  EXPECT_LT(far_diag.lines.size(), 100U);
  // Guards the other side: clipping such a long line must not lose the visible part, so a band and
  // at least one dash remain.
  EXPECT_GT(far_diag.lines.size(), 1U);

  // Segments outside the clip and non-finite points make nothing; a bad scale counts as 1.
  EXPECT_TRUE(kit::marching_ants(t, {{500, 500}, {600, 500}}, false, clip, 0.0, 1.0F).empty());
  EXPECT_TRUE(kit::marching_ants(t, {{0, 0}, {std::numeric_limits<float>::infinity(), 0}}, false, clip, 0.0, 1.0F).empty());
  EXPECT_EQ(kit::marching_ants(t, {{0, 0}, {50, 0}}, false, clip, 0.0, std::numeric_limits<float>::quiet_NaN()),
            kit::marching_ants(t, {{0, 0}, {50, 0}}, false, clip, 0.0, 1.0F));
  // An unbounded clip rect keeps to finite coordinates.
  const auto open = split(kit::marching_ants(t, {{0, 0}, {0, 30}}, false, gui::Rect::everything(), 0.0, 1.0F));
  ASSERT_TRUE(open.mesh.has_value());
  for (const auto& v : open.mesh->vertices) EXPECT_TRUE(std::isfinite(v.pos.y));
}

}  // namespace
}  // namespace kit_test
