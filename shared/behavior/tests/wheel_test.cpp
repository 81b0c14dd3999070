/*
 * Checks how one wheel event is split among the areas under the pointer, then how an anchored
 * middle scroll turns distance and time into movement, and where page jumps land. split_at gets
 * the areas in registration order, the wheel, two preferred owners, the pointer and the latch of a
 * gesture in progress, and returns pairs of owner and wheel. The wanted parts are built from the
 * input wheel, so fields that the split does not concern have to be carried over unchanged.
 */
#include "tovrin_behavior/wheel.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tovrin_behavior/middle_scroll.hpp"
#include "tovrin_behavior/scroll.hpp"

namespace tovrin_behavior::wheel {
namespace wheel_test {

using Owner = std::uint64_t;
using Taker = WheelTaker<Owner>;
using Parts = std::vector<std::pair<Owner, Wheel>>;

constexpr Owner PAGE = 1;
constexpr Owner LIST = 2;
constexpr Owner SLIDER = 3;
constexpr Owner CANVAS = 4;
constexpr Owner THUMBS = 5;
constexpr Owner FIELD = 6;
constexpr Owner NOBODY = 0;

// An area without a stated room is treated as having space left: rows that pass none still expect
// it to take the wheel.
Taker vertical(Owner owner, geom::Rect rect, std::optional<WheelRoom> room = std::nullopt) {
  Taker t;
  t.notch = WheelNotch::points(40);
  t.owner = owner;
  t.rect = rect;
  t.room = room;
  t.vertical = true;
  return t;
}

const geom::Rect PAGE_RECT{{0, 0}, {800, 600}};
const geom::Rect LIST_RECT{{100, 100}, {300, 400}};
const geom::Pos2 IN_LIST{150, 150};
// Room is given for the positive and then the negative direction, with x and y in each. A wheel of
// +30 needs the first and one of -30 the second, so an area at its bottom still accepts scrolling
// back up.
const WheelRoom ROOM_LEFT{{0, 50}, {0, 50}};
const WheelRoom AT_BOTTOM{{0, 0}, {0, 50}};

// The fields beside the delta get values of their own, so a part that fails to carry them over
// does not equal the wanted one.
Wheel scroll_by(float dx, float dy) {
  Wheel w;
  w.stamp = 77;
  w.source = 9;
  w.pos = {1, 2};
  w.device = 123;
  w.flags = {1, 2, 3};
  w.delta = {dx, dy};
  return w;
}

// Starts from a copy of the whole wheel and replaces the delta, which is what the owner of one
// axis should receive.
Wheel vertical_part(const Wheel& of, float dy, bool as_zoom = false) {
  Wheel w = of;
  w.delta = {0, dy};
  w.as_zoom = as_zoom;
  return w;
}
Wheel horizontal_part(const Wheel& of, float dx) {
  Wheel w = of;
  w.delta = {dx, 0};
  return w;
}

struct Case {
  const char* name;
  std::vector<Taker> takers;
  Wheel wheel;
  geom::Pos2 pointer;
  bool latched = false;
  std::optional<Owner> latched_owner;
  Owner second = NOBODY;
  Parts want;
  // Last in the struct so that rows can leave it out; a single row sets it.
  Owner first = NOBODY;
};

TEST(SplitAt, Table) {
  Taker slider;
  slider.owner = SLIDER;
  slider.rect = {{120, 120}, {200, 160}};
  slider.vertical = true;
  // A value area takes a fresh wheel, but not one of a gesture that is already latched; that one
  // goes to the page around it.
  slider.value = true;

  Taker canvas;
  canvas.owner = CANVAS;
  canvas.rect = {{0, 0}, {600, 600}};
  canvas.zoom = true;
  canvas.horizontal = true;
  canvas.vertical = true;
  Taker thumbs;
  thumbs.owner = THUMBS;
  thumbs.rect = LIST_RECT;
  // This area takes no axis itself. A vertical wheel over it goes to the canvas marked as_zoom,
  // unless the gesture is latched to another owner; then the canvas gets it as plain scrolling.
  thumbs.zooms_view = true;

  Taker sideways = vertical(LIST, LIST_RECT);
  sideways.horizontal = true;
  sideways.scrolls = true;
  Wheel shifted = scroll_by(0, -30);
  // With mods[3] set, the vertical -30 is handed out as a horizontal -30.
  shifted.mods[3] = 1;

  Taker gated = vertical(LIST, LIST_RECT);
  // A gated area gets the wheel when it is the second preferred owner. Without that the page takes
  // it, even if the gesture is latched to the gated area.
  gated.gated = true;

  Taker field = vertical(FIELD, LIST_RECT);
  // A latched field keeps the wheel while the pointer is elsewhere, but loses it to the page when
  // it is also the first preferred owner.
  field.field = true;

  const Wheel down = scroll_by(0, 30);
  Wheel pinch = scroll_by(5, 30);
  pinch.zoom = {1.5F, 1.5F};
  pinch.pan = {2, 3};
  // The canvas takes both axes and the zoom, so its shares come back as one part with zoom and pan
  // kept, not as a part per axis.
  Wheel merged = pinch;
  merged.delta = {5, 30};
  Wheel slider_kind = down;
  // The slider takes kind 2 only as the second preferred owner; a wheel of the default kind needs
  // no such preference.
  slider_kind.kind = 2;

  // The pointer (150, 150) lies in page, list and slider, while (700, 500) lies in the page alone.
  // For a plain list a latch outweighs both missing room and a pointer that has left. (300, 400)
  // is the far corner of the list and still counts as inside.
  const std::vector<Case> cases = {
      {"inner scroller with room takes it", {vertical(PAGE, PAGE_RECT), vertical(LIST, LIST_RECT, ROOM_LEFT)},
       down, IN_LIST, false, std::nullopt, NOBODY, {{LIST, vertical_part(down, 30)}}},
      {"inner scroller at its end: outer takes it", {vertical(PAGE, PAGE_RECT), vertical(LIST, LIST_RECT, AT_BOTTOM)},
       down, IN_LIST, false, std::nullopt, NOBODY, {{PAGE, vertical_part(down, 30)}}},
      {"inner scroller at its end, scrolling back up", {vertical(PAGE, PAGE_RECT), vertical(LIST, LIST_RECT, AT_BOTTOM)},
       scroll_by(0, -30), IN_LIST, false, std::nullopt, NOBODY, {{LIST, vertical_part(scroll_by(0, -30), -30)}}},
      {"latched owner keeps it with no room", {vertical(PAGE, PAGE_RECT), vertical(LIST, LIST_RECT, AT_BOTTOM)},
       down, IN_LIST, true, LIST, NOBODY, {{LIST, vertical_part(down, 30)}}},
      {"latched owner keeps it when the pointer left", {vertical(PAGE, PAGE_RECT), vertical(LIST, LIST_RECT)},
       down, {700, 500}, true, LIST, NOBODY, {{LIST, vertical_part(down, 30)}}},
      {"slider under a passing scroll gesture", {vertical(PAGE, PAGE_RECT), slider}, down, {150, 150}, true,
       std::nullopt, NOBODY, {{PAGE, vertical_part(down, 30)}}},
      {"slider takes a fresh wheel", {vertical(PAGE, PAGE_RECT), slider}, down, {150, 150}, false, std::nullopt,
       NOBODY, {{SLIDER, vertical_part(down, 30)}}},
      {"slider needs preference for kind 2", {vertical(PAGE, PAGE_RECT), slider}, slider_kind, {150, 150}, false,
       std::nullopt, NOBODY, {{PAGE, vertical_part(slider_kind, 30)}}},
      {"preferred slider takes kind 2", {vertical(PAGE, PAGE_RECT), slider}, slider_kind, {150, 150}, false,
       std::nullopt, SLIDER, {{SLIDER, vertical_part(slider_kind, 30)}}},
      {"shift turns a vertical wheel sideways", {vertical(PAGE, PAGE_RECT), sideways}, shifted, IN_LIST, false,
       std::nullopt, NOBODY, {{LIST, horizontal_part(shifted, -30)}}},
      {"zooms-view area zooms the canvas", {canvas, thumbs}, down, IN_LIST, false, std::nullopt, NOBODY,
       {{CANVAS, vertical_part(down, 30, true)}}},
      {"latched elsewhere: no zoom view", {canvas, thumbs}, down, IN_LIST, true, PAGE, NOBODY,
       {{CANVAS, vertical_part(down, 30)}}},
      {"one owner of every axis gets one merged part", {canvas}, pinch, IN_LIST, false, std::nullopt, NOBODY,
       {{CANVAS, merged}}},
      {"gated area without preference", {vertical(PAGE, PAGE_RECT), gated}, down, IN_LIST, false, std::nullopt,
       NOBODY, {{PAGE, vertical_part(down, 30)}}},
      {"gated area engaged", {vertical(PAGE, PAGE_RECT), gated}, down, IN_LIST, false, std::nullopt, LIST,
       {{LIST, vertical_part(down, 30)}}},
      {"latched gated area not preferred", {vertical(PAGE, PAGE_RECT), gated}, down, {700, 500}, true, LIST, NOBODY,
       {{PAGE, vertical_part(down, 30)}}},
      {"latched field that is the first preferred", {vertical(PAGE, PAGE_RECT), field}, down, {700, 500}, true,
       FIELD, NOBODY, {{PAGE, vertical_part(down, 30)}}, FIELD},
      {"latched field that is not preferred", {vertical(PAGE, PAGE_RECT), field}, down, {700, 500}, true,
       FIELD, NOBODY, {{FIELD, vertical_part(down, 30)}}},
      {"nothing under the pointer", {vertical(LIST, LIST_RECT)}, down, {700, 500}, false, std::nullopt, NOBODY, {}},
      {"edges are inside", {vertical(LIST, LIST_RECT)}, down, {300, 400}, false, std::nullopt, NOBODY,
       {{LIST, vertical_part(down, 30)}}},
      {"NaN pointer is nowhere", {vertical(PAGE, PAGE_RECT)}, down, {std::numeric_limits<float>::quiet_NaN(), 1},
       false, std::nullopt, NOBODY, {}},
  };
  for (const Case& c : cases) {
    // Both preferred owners go in before the pointer, an order that differs from the fields of
    // Case.
    const Parts got = split_at<Owner>(c.takers, c.wheel, c.first, c.second, c.pointer, c.latched, c.latched_owner);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(SplitAt, EqualAreasPreferTheLaterRegistered) {
  // Both areas are the same rectangle, so neither is the inner one and their order in the list has
  // to decide.
  const std::vector<Taker> takers{vertical(PAGE, LIST_RECT), vertical(LIST, LIST_RECT)};
  const Parts got = split_at<Owner>(takers, scroll_by(0, 1), NOBODY, NOBODY, IN_LIST, false, std::nullopt);
  ASSERT_EQ(got.size(), 1U);
  EXPECT_EQ(got[0].first, LIST);
}

TEST(SplitAt, SplitsAxesBetweenOwnersAndKeepsCopiedFields) {
  Taker row;  // a horizontal strip inside a vertical page
  row.owner = LIST;
  row.rect = LIST_RECT;
  row.horizontal = true;
  const Wheel diagonal = scroll_by(-4, 9);
  const Parts got = split_at<Owner>(std::vector<Taker>{vertical(PAGE, PAGE_RECT), row}, diagonal, NOBODY, NOBODY,
                                    IN_LIST, false, std::nullopt);
  // The wheel (-4, 9) becomes (0, 9) for the page and (-4, 0) for the strip. The order of the
  // parts is compared too, with the vertical one first.
  EXPECT_EQ(got, (Parts{{PAGE, vertical_part(diagonal, 9)}, {LIST, horizontal_part(diagonal, -4)}}));
}

TEST(WheelTaker, DebugForm) {
  Taker t = vertical(7, {{0, 0}, {10, 20}}, ROOM_LEFT);
  t.notch = WheelNotch::view_share(0.5F);
  // Fixes the order of the fields and the form of numbers: 0.5 keeps its fraction, while whole
  // floats such as 10 print without one.
  EXPECT_EQ(fmt::format("{}", t),
            "WheelTaker { owner: 7, rect: Rect { min: Pos2 { x: 0, y: 0 }, max: Pos2 { x: 10, y: 20 } }, "
            "horizontal: false, vertical: true, zoom: false, gated: false, scrolls: false, notch: ViewShare(0.5), "
            "room: Some(WheelRoom { positive: Vec2 { x: 0, y: 50 }, negative: Vec2 { x: 0, y: 50 } }), "
            "zooms_view: false, field: false, value: false }");
  t.room.reset();
  EXPECT_NE(fmt::format("{}", t).find("room: None,"), std::string::npos);
}

TEST(MiddleScrollStep, Table) {
  using middle_scroll::MiddleScroll;
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<geom::Pos2> anchor;
    bool invert;
    geom::Pos2 pointer;
    double dt;
    float want;
    std::uint32_t steps;
  };
  // Movement is time times 0.04 times distance to the power 2.2. For 16 px and 0.016 s that is
  // about 0.285, wanted as negative when the pointer is below the anchor and not inverted.
  const float at16 = 0.016F * 0.04F * std::pow(16.0F, 2.2F);
  // Only the vertical distance counts, and 15 is still in the dead zone. A frame time of 0.5 is
  // cut to 0.1 and a distance of 1e9 to 1e6, while a NaN or negative time moves nothing. In these
  // rows a step is counted only when there was movement.
  const Case cases[] = {
      {"inactive", std::nullopt, false, {0, 100}, 0.016, 0, 0},
      {"dead zone edge", geom::Pos2{0, 0}, false, {0, 15}, 0.016, 0, 0},
      {"sideways only", geom::Pos2{0, 0}, false, {500, 0}, 0.016, 0, 0},
      {"16 below scrolls down", geom::Pos2{0, 0}, false, {0, 16}, 0.016, -at16, 1},
      {"16 above scrolls up", geom::Pos2{0, 0}, false, {0, -16}, 0.016, at16, 1},
      {"inverted", geom::Pos2{0, 0}, true, {0, 16}, 0.016, at16, 1},
      {"long frame counts as 0.1", geom::Pos2{0, 0}, false, {0, 16}, 0.5, -0.1F * 0.04F * std::pow(16.0F, 2.2F), 1},
      {"NaN frame time", geom::Pos2{0, 0}, false, {0, 16}, NaN, 0, 0},
      {"negative frame time", geom::Pos2{0, 0}, false, {0, 16}, -1, 0, 0},
      {"far pointer is capped", geom::Pos2{0, 0}, false, {0, 1e9F}, 0.1, -0.1F * 0.04F * std::pow(1e6F, 2.2F), 1},
  };
  for (const Case& c : cases) {
    MiddleScroll m{c.anchor, 0};
    const geom::Vec2 got = m.step(true, c.invert, c.pointer, c.dt);
    EXPECT_EQ(got.x, 0.0F) << c.name;
    EXPECT_FLOAT_EQ(got.y, c.want) << c.name;
    EXPECT_EQ(m.steps, c.steps) << c.name;
  }
  // A written-out number guards the formula, as at16 itself is computed.
  EXPECT_NEAR(-at16, -0.285F, 1e-3);

  // The counter stays at its maximum instead of wrapping round to 0.
  MiddleScroll full{geom::Pos2{0, 0}, std::numeric_limits<std::uint32_t>::max()};
  full.step(true, false, {0, 100}, 0.016);
  EXPECT_EQ(full.steps, std::numeric_limits<std::uint32_t>::max());
  // With false as the first argument no step is counted, though the pointer is well outside the
  // dead zone.
  MiddleScroll quiet{geom::Pos2{0, 0}, 0};
  quiet.step(false, false, {0, 100}, 0.016);
  EXPECT_EQ(quiet.steps, 0U);
}

TEST(Jump, Table) {
  using intent::NavMove;
  using scroll::ScrollRange;
  using Range = std::optional<std::pair<double, double>>;
  struct Case {
    const char* name;
    // Content start and end, then view start and end. A page is the length of the view: 100 to 300
    // is 200 long, so page down gives 300 to 500.
    ScrollRange range;
    NavMove move;
    Range want;
  };
  // Results are held within the content, and the start wins when both ends cannot be met: with
  // content 0 to 100 and a view 300 long, aligning to the end would give -200 to 100, so 0 to 300
  // is wanted instead.
  const Case cases[] = {
      {"page down", {0, 1000, 100, 300}, NavMove::PageDown, Range{{300, 500}}},
      {"page down at the end stays on the last page", {0, 1000, 800, 1000}, NavMove::PageDown, Range{{800, 1000}}},
      {"page up clamps at the start", {0, 1000, 100, 300}, NavMove::PageUp, Range{{0, 200}}},
      {"content shorter than the view", {0, 100, 0, 300}, NavMove::PageDown, Range{{0, 300}}},
      {"home", {50, 1000, 400, 600}, NavMove::Home, Range{{50, 250}}},
      {"end", {0, 1000, 100, 300}, NavMove::End, Range{{800, 1000}}},
      {"end with a content start", {50, 1000, 400, 600}, NavMove::End, Range{{800, 1000}}},
      {"end with content shorter than the view", {0, 100, 0, 300}, NavMove::End, Range{{0, 300}}},
      {"arrows are not jumps", {0, 1000, 100, 300}, NavMove::Down, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll::jump(c.range, c.move), c.want) << c.name;
  EXPECT_EQ(fmt::format("{}", scroll::ScrollPos{1.5, -2}), "ScrollPos { x: 1.5, y: -2 }");
}

}  // namespace wheel_test
}  // namespace tovrin_behavior::wheel
