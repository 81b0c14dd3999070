/*
 * Checks which points a shape reacts to for a given pointer size, and the bounds, shifting and
 * ordering that go with it; the last tests fix the text forms and equality of flags and keys.
 * Shapes are variants that may hold another shape, so one hit question can pass through an outer
 * shape to the inner one. The pointer size widens thin shapes but does not fill gaps in large
 * ones.
 */
#include "tovrin_behavior/hit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrin_behavior/cursor.hpp"
#include "tovrin_behavior/part.hpp"
#include "tovrin_behavior/sense.hpp"

namespace tovrin_behavior::hit {
namespace hit_test {

using geom::Pos2;
using geom::Rect;
using geom::Vec2;
using sense::Sense;

HitShape rect(float x0, float y0, float x1, float y1) { return {HitShape::Rect{Rect{{x0, y0}, {x1, y1}}}}; }

// A U open at the top: the notch is x in (4, 6), y in [0, 8).
std::vector<Pos2> u_shape(float scale = 1.0F) {
  // Scale touches x alone, so 0.1 gives a shape 1 wide and 10 high.
  return {{0, 0}, {4 * scale, 0}, {4 * scale, 8}, {6 * scale, 8}, {6 * scale, 0}, {10 * scale, 0}, {10 * scale, 10}, {0, 10}};
}

struct HitCase {
  const char* name;
  HitShape shape;
  Pos2 p;
  float size;
  bool hit;
};

// A rect grows to the pointer size per axis: 2 wide with size 10 reaches 5 from its centre, but a
// rect 100 wide gains nothing in x. A circle takes the larger of its radius and half the size. A
// segment reaches the larger of 4 and half the size, so size 2 hits at 4 and size 20 at 10. The
// full U is too large for size 4 to widen, so its notch stays a miss; at scale 0.1 it is thinner
// than a pointer of 2, and points near its edges hit too.
TEST(HitShapes, HitAcrossWidensThinShapesToThePointer) {
  const HitCase cases[] = {
      {"small rect, 4 from centre", rect(-1, -1, 1, 1), {4, 0}, 10, true},
      {"small rect, 6 from centre", rect(-1, -1, 1, 1), {6, 0}, 10, false},
      {"small rect, on widened edge", rect(-1, -1, 1, 1), {5, 5}, 10, true},
      {"wide rect not widened across x", rect(0, 0, 100, 1), {-1, 0}, 10, false},
      {"rect edge included", rect(0, 0, 20, 20), {20, 20}, 0, true},
      {"circle r1 size 12, at 6", {HitShape::Circle{{0, 0}, 1}}, {6, 0}, 12, true},
      {"circle r1 size 12, at 6.1", {HitShape::Circle{{0, 0}, 1}}, {6.1F, 0}, 12, false},
      {"circle radius wins", {HitShape::Circle{{0, 0}, 20}}, {0, 19}, 2, true},
      {"segment size 2 at 4", {HitShape::Segment{{0, 0}, {10, 0}}}, {5, 4}, 2, true},
      {"segment size 2 at 4.1", {HitShape::Segment{{0, 0}, {10, 0}}}, {5, 4.1F}, 2, false},
      {"segment size 20 at 10", {HitShape::Segment{{0, 0}, {10, 0}}}, {5, 10}, 20, true},
      {"segment size 20 at 10.5", {HitShape::Segment{{0, 0}, {10, 0}}}, {5, 10.5F}, 20, false},
      {"segment beyond end measures to the end", {HitShape::Segment{{0, 0}, {10, 0}}}, {13, 0}, 2, true},
      {"degenerate segment is a point", {HitShape::Segment{{3, 3}, {3, 3}}}, {3, 7}, 2, true},
      {"open polyline misses its closing edge", {HitShape::Polyline{{{0, 0}, {10, 0}, {10, 10}}, false, 1}}, {5, 5}, 0, false},
      {"closed polyline reacts on its closing edge", {HitShape::Polyline{{{0, 0}, {10, 0}, {10, 10}}, true, 1}}, {5, 5}, 0, true},
      {"closed one-point polyline", {HitShape::Polyline{{{2, 2}}, true, 3}}, {2, 5}, 0, true},
      {"open one-point polyline", {HitShape::Polyline{{{2, 2}}, false, 3}}, {2, 2}, 0, false},
      {"empty polyline", {HitShape::Polyline{{}, true, 100}}, {0, 0}, 100, false},
      {"polyline reach grows with pointer", {HitShape::Polyline{{{0, 0}, {10, 0}}, false, 1}}, {5, 4}, 8, true},
      {"concave polygon body", {HitShape::Polygon{u_shape()}}, {2, 5}, 0, true},
      {"concave polygon notch", {HitShape::Polygon{u_shape()}}, {5, 4}, 4, false},
      {"thin concave polygon notch near edge", {HitShape::Polygon{u_shape(0.1F)}}, {0.5F, 4}, 2, true},
      {"thin polygon but too far from edges", {HitShape::Polygon{u_shape(0.1F)}}, {3, 4}, 2, false},
      {"outside polygon, empty polygon", {HitShape::OutsidePolygon{Rect{{0, 0}, {10, 10}}, {}}}, {10, 10}, 0, true},
      {"outside polygon, inside hole", {HitShape::OutsidePolygon{Rect{{0, 0}, {10, 10}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}}}, {5, 5}, 0, false},
      {"outside polygon, between", {HitShape::OutsidePolygon{Rect{{0, 0}, {10, 10}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}}}}, {1, 5}, 0, true},
      {"outside polygon, outside within", {HitShape::OutsidePolygon{Rect{{0, 0}, {10, 10}}, {}}}, {11, 5}, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shape.hit_across(c.p, c.size), c.hit) << c.name;
  }
}

TEST(HitShapes, ExcludingHolesLeaveOutTheirCircleEdgeIncluded) {
  // The hole has radius 5, and a point at that very distance belongs to it, so the shape starts
  // again just past 55.
  const HitShape s{HitShape::Excluding{Box<HitShape>(rect(0, 0, 100, 100)), {{{50, 50}, 5}}}};
  EXPECT_FALSE(s.hit_across({55, 50}, 0));
  EXPECT_TRUE(s.hit_across({55.01F, 50}, 0));
  EXPECT_FALSE(s.hit_across({50, 50}, 0));
  EXPECT_FALSE(s.hit_across({150, 50}, 0));  // the inner shape is missed
}

TEST(HitShapes, BoundsIgnoreReachAndHoles) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ((HitShape{HitShape::Circle{{5, 5}, 2}}.bounds()), (Rect{{3, 3}, {7, 7}}));
  EXPECT_EQ((HitShape{HitShape::Segment{{5, 1}, {2, 7}}}.bounds()), (Rect{{2, 1}, {5, 7}}));
  EXPECT_EQ((HitShape{HitShape::Polyline{{{1, 9}, {4, 2}}, true, 50}}.bounds()), (Rect{{1, 2}, {4, 9}}));
  const Rect empty = HitShape{HitShape::Polygon{}}.bounds();
  // No points give an inside-out rect: joining it with a real one by min and max yields the real
  // one.
  EXPECT_EQ(empty, (Rect{{inf, inf}, {-inf, -inf}}));
  EXPECT_GT(empty.min.x, empty.max.x);
  // The polygon reaches out to -9 and 9, yet the outer rect alone decides.
  EXPECT_EQ((HitShape{HitShape::OutsidePolygon{Rect{{0, 0}, {3, 3}}, {{-9, -9}, {9, 9}, {0, 9}}}}.bounds()),
            (Rect{{0, 0}, {3, 3}}));
  const HitShape ex{HitShape::Excluding{Box<HitShape>(rect(0, 0, 4, 4)), {{{100, 100}, 50}}}};
  EXPECT_EQ(ex.bounds(), (Rect{{0, 0}, {4, 4}}));
}

// Points move by the offset, while lengths such as the reach of 2.5 and the hole's radius of 3
// stay the same.
TEST(HitShapes, TranslatedMovesEveryCoordinateAndCopiesDeeply) {
  const HitShape inner{HitShape::Polyline{{{0, 0}, {1, 1}}, true, 2.5F}};
  const HitShape s{HitShape::Excluding{Box<HitShape>(inner), {{{1, 1}, 3}}}};
  const HitShape moved = s.translated({10, -2});
  const HitShape expected{
      HitShape::Excluding{Box<HitShape>(HitShape{HitShape::Polyline{{{10, -2}, {11, -1}}, true, 2.5F}}), {{{11, -1}, 3}}}};
  EXPECT_EQ(moved, expected);
  EXPECT_NE(moved, s);

  // Copying must clone the boxed inner shape; with a shared one the write to the copy would show
  // up in s.
  HitShape copy = s;
  std::get<HitShape::Polyline>(std::get<HitShape::Excluding>(copy.kind).shape->kind).points[0] = {99, 99};
  EXPECT_EQ(std::get<HitShape::Polyline>(std::get<HitShape::Excluding>(s.kind).shape->kind).points[0], (Pos2{0, 0}));

  EXPECT_EQ((HitShape{HitShape::OutsidePolygon{Rect{{0, 0}, {1, 1}}, {{0, 0}}}}.translated({1, 2})),
            (HitShape{HitShape::OutsidePolygon{Rect{{1, 2}, {2, 3}}, {{1, 2}}}}));
}

// The level decides first, and sub only breaks ties: Body with 9 still ranks below Edge with 0.
TEST(HitShapes, PrioritiesRankLevelThenSub) {
  EXPECT_LT((HitPriority{HitLevel::Body, 9}), (HitPriority{HitLevel::Edge, 0}));
  EXPECT_LT((HitPriority{HitLevel::Handle, 1}), (HitPriority{HitLevel::Handle, 2}));
  EXPECT_EQ(fmt::format("{}", HitPriority{HitLevel::Edge, 3}), "HitPriority { level: Edge, sub: 3 }");
}

// Flag names come out in the table's order, not that of the OR, and bits without a name end up in
// one hex number. An empty set is an empty string here, while the formatter writes 0x0 for it.
TEST(Sense, TextFormNamesFlagsInTableOrderThenHexRemainder) {
  EXPECT_EQ((Sense::HOVER | Sense::CLICK | Sense{0x40000}).to_text(), "HOVER | CLICK | 0x40000");
  EXPECT_EQ((Sense::PASSES_DRAG | Sense::HOVER).to_text(), "HOVER | PASSES_DRAG");
  EXPECT_EQ(Sense{0xC0000}.to_text(), "0xc0000");
  EXPECT_EQ(Sense{}.to_text(), "");
  EXPECT_EQ(fmt::format("{}", Sense{}), "Sense(0x0)");
  EXPECT_EQ(fmt::format("{}", Sense::FOCUS | Sense::TAKE_FOCUS), "Sense(FOCUS | TAKE_FOCUS)");
  // The names alone would hide a renumbering, so the bits are pinned as numbers.
  EXPECT_EQ(Sense::SETS_ON_PRESS.bits, 0x4000U);
  EXPECT_EQ(Sense::WHEEL_Y.bits, 0x200U);
  EXPECT_TRUE((Sense::CLICK | Sense::DRAG).contains(Sense::DRAG));
}

TEST(Parts, EqualityAndDebugForms) {
  const part::PartKey a{"action"};
  const std::string owned = "action";
  EXPECT_EQ(a, part::PartKey{owned});
  EXPECT_EQ(fmt::format("{}", a), "PartKey(\"action\")");
  const part::PartRef r{a, 3};
  EXPECT_NE(r, (part::PartRef{a, std::nullopt}));
  // Equal values must hash alike, or a hash map would miss a key built from another string.
  EXPECT_EQ(std::hash<part::PartRef>{}(r), std::hash<part::PartRef>{}(part::PartRef{part::PartKey{owned}, 3}));
  EXPECT_EQ(fmt::format("{}", r), "PartRef { key: PartKey(\"action\"), index: Some(3) }");
  EXPECT_EQ(fmt::format("{}", cursor::IconId{"brush"}), "IconId(\"brush\")");
  // Pins the enumerator's number, so a reorder that shifts it fails here.
  EXPECT_EQ(static_cast<int>(cursor::CursorIcon::ZoomOut), 33);
}

}  // namespace hit_test
}  // namespace tovrin_behavior::hit
