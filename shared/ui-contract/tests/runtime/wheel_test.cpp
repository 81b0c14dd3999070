// Wheel routing on scripted facts: takers routed one pass late, shares taken once, the latch and
// its closing share, focus first, retargeting, notch conversion, closing overlays and modal families.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/overlay_books.hpp>
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::wheel {
namespace wheel_test {
namespace {

using R = tovrin_behavior::geom::Rect;

const gui::Id PAGE = gui::Id::make("page");
const gui::Id LIST = gui::Id::make("list");
const gui::Id FIELD = gui::Id::make("field");
const gui::Id SLIDER = gui::Id::make("slider");

// A plain vertical scroller that moves 40 points a line unless told otherwise. Its room is left
// unset, which routing treats as having room.
Taker scroller(gui::Id owner, R rect, WheelNotch notch = WheelNotch::points(40.0F)) {
  Taker t;
  t.owner = owner;
  t.rect = rect;
  t.vertical = true;
  t.scrolls = true;
  t.notch = notch;
  return t;
}

Facts lines(Point at, double now, float dy, std::optional<Phase> phase = {}) {
  Facts f;
  f.pointer = at;
  f.now = now;
  f.has_frame = true;
  f.raw = Raw{.delta = {0.0F, dy}, .unit = Unit::Lines, .phase = phase};
  return f;
}

// Has no raw wheel input, so routing it only lets time pass; the tests use it to see a latch run
// out.
Facts quiet(Point at, double now) {
  Facts f;
  f.pointer = at;
  f.now = now;
  f.has_frame = true;
  return f;
}

// Each step registers the takers of a pass, then routes the next pass and reads every share.
struct Router {
  // The latch lives with this context, so one Router carries it from step to step. Tests with
  // independent cases build a new Router for each, or a case would inherit the previous receiver.
  tovrin_ui_testing::Harness h;
  std::vector<Taker> takers;
  std::optional<double> delay;

  std::vector<std::pair<gui::Id, Share>> step(const Facts& f) {
    const gui::Context& ctx = h.ctx();
    // Registration lasts for one routing only, so the takers are registered anew before each route
    // call.
    for (const auto& t : takers) register_taker(ctx, t);
    delay = route(ctx, f);
    std::vector<std::pair<gui::Id, Share>> out;
    // Shares come out in this fixed order, not in the order of routing, and taking them here
    // leaves nothing behind for the next step. Add a new owner to this list, or its share goes
    // unseen.
    for (const gui::Id id : {PAGE, LIST, FIELD, SLIDER}) {
      if (auto s = take(ctx, id)) out.emplace_back(id, *s);
    }
    return out;
  }
  // Gives the first owner in the order of step(), so it cannot show that a second taker also got a
  // share. Use step() where a closing share may come along.
  std::optional<gui::Id> receiver(const Facts& f) {
    const auto shares = step(f);
    if (shares.empty()) return std::nullopt;
    return shares.front().first;
  }
};

TEST(RuntimeWheel, TakersAreRoutedOnePassLateAndEachShareIsTakenOnce) {
  Router r;
  const gui::Context& ctx = r.h.ctx();
  register_taker(ctx, scroller(LIST, {{0, 0}, {200, 200}}));
  EXPECT_FALSE(peek(ctx, LIST)) << "registered this pass: nothing routed yet";
  (void)route(ctx, lines({50, 50}, 1.0, 1.0F));
  const auto seen = peek(ctx, LIST);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->wheel.delta.y, 40.0F);
  // Peeking leaves the share in place, so the take still finds the same one; the take then removes
  // it for both calls.
  EXPECT_EQ(take(ctx, LIST), seen);
  EXPECT_FALSE(take(ctx, LIST));
  EXPECT_FALSE(peek(ctx, LIST));
  (void)route(ctx, lines({50, 50}, 1.1, 1.0F));
  EXPECT_FALSE(peek(ctx, LIST)) << "a taker not registered again leaves the candidates";
}

TEST(RuntimeWheel, TheLatchKeepsAFastScrollOnTheListUntilSilence) {
  Router r;
  r.takers = {scroller(PAGE, {{0, 0}, {400, 400}}), scroller(LIST, {{50, 50}, {250, 250}})};
  const Point over_list{100, 100};
  const Point page_only{300, 300};  // the page scrolled the list away from the pointer
  struct Notch {
    double at;
    Point pos;
    gui::Id expected;
  };
  // The latch lasts 0.3 s. The notches at 0.1 and 0.2 fall inside it and stay with the list
  // although the pointer is only over the page. The one at 0.6 comes 0.4 s after its predecessor,
  // so the pointer decides again.
  const std::vector<Notch> notches = {
      {0.0, over_list, LIST}, {0.1, page_only, LIST}, {0.2, page_only, LIST}, {0.6, page_only, PAGE}};
  for (const auto& n : notches) {
    EXPECT_EQ(r.receiver(lines(n.pos, 10.0 + n.at, 1.0F)), n.expected) << "notch at " << n.at;
  }
}

TEST(RuntimeWheel, ALatchedValueTakerGetsOneClosingShareOnTime) {
  Router r;
  Taker slider = scroller(SLIDER, {{0, 0}, {100, 20}});
  // A value taker is told when its gesture is over, which a scroller is not; the closing share
  // depends on this flag.
  slider.scrolls = false;
  slider.value = true;
  r.takers = {slider};
  const auto first = r.step(lines({10, 10}, 5.0, 1.0F));
  ASSERT_EQ(first.size(), 1U);
  ASSERT_TRUE(r.delay);
  // route() returns the seconds until the latch runs out: it ends at 5.0 + 0.3 = 5.3, so the step
  // at 5.1 reports 0.2 and the one at 5.31 is past the end.
  EXPECT_NEAR(*r.delay, 0.3, 1e-9);
  (void)r.step(quiet({10, 10}, 5.1));
  ASSERT_TRUE(r.delay);
  EXPECT_NEAR(*r.delay, 0.2, 1e-9) << "the repaint comes when the latch runs out";
  const auto closing = r.step(quiet({10, 10}, 5.31));
  ASSERT_EQ(closing.size(), 1U);
  EXPECT_EQ(closing[0].first, SLIDER);
  // A closing share changes nothing: the movement is zero and the zoom is the neutral factor 1.
  // With nothing left to wait for, no delay is returned either.
  EXPECT_EQ(closing[0].second.wheel.delta, Vec2{});
  EXPECT_EQ(closing[0].second.wheel.zoom, (Vec2{1.0F, 1.0F}));
  EXPECT_FALSE(r.delay);
  EXPECT_TRUE(r.step(quiet({10, 10}, 5.4)).empty()) << "the closing share comes once";
}

TEST(RuntimeWheel, AValueTakerLeftByThePointerMidGestureGetsItsClosingShare) {
  Router r;
  Taker slider = scroller(SLIDER, {{0, 0}, {100, 20}});
  slider.scrolls = false;
  slider.value = true;
  r.takers = {scroller(PAGE, {{0, 0}, {400, 400}}), slider};
  ASSERT_EQ(r.receiver(lines({10, 10}, 5.0, 1.0F)), SLIDER);
  // The next notch, inside the latch, comes with the pointer below the slider: the page takes it
  // and the slider gets a share of nothing, once, that closes its gesture.
  const auto moved = r.step(lines({10, 200}, 5.1, 1.0F));
  // Both shares come from one routing. The page is first only because step() reads it first.
  ASSERT_EQ(moved.size(), 2U);
  EXPECT_EQ(moved[0].first, PAGE);
  EXPECT_EQ(moved[1].first, SLIDER);
  EXPECT_EQ(moved[1].second.wheel.delta, Vec2{});
  EXPECT_FALSE(moved[1].second.phase);
  // At 5.5 the page's latch from 5.1 has run out as well, so a closing share for either taker
  // would show up here.
  const auto later = r.step(quiet({10, 200}, 5.5));
  EXPECT_TRUE(later.empty()) << "the page is no value taker and the slider was told once";
}

TEST(RuntimeWheel, NotchesBecomePointsByTheReceivingTaker) {
  struct Case {
    std::string name;
    WheelNotch notch;
    Unit unit;
    float expected;
  };
  // The view is 200 points high, so a quarter share gives 0.25 * 200 = 50 for one line, and one
  // page gives 200 whatever the notch says. Input already in points skips the notch.
  const std::vector<Case> cases = {
      {"a quarter of a 200-point view", WheelNotch::view_share(0.25F), Unit::Lines, 50.0F},
      {"40 points a line", WheelNotch::points(40.0F), Unit::Lines, 40.0F},
      {"a page is the view's height", WheelNotch::points(40.0F), Unit::Pages, 200.0F},
      {"points stay points", WheelNotch::view_share(0.25F), Unit::Points, 1.0F},
  };
  for (const auto& c : cases) {
    Router r;
    r.takers = {scroller(LIST, {{0, 0}, {100, 200}}, c.notch)};
    Facts f = lines({50, 50}, 1.0, 1.0F);
    f.raw->unit = c.unit;
    const auto shares = r.step(f);
    ASSERT_EQ(shares.size(), 1U) << c.name;
    EXPECT_FLOAT_EQ(shares[0].second.wheel.delta.y, c.expected) << c.name;
    // The raw amount stays as it arrived, whatever the conversion made of it.
    EXPECT_FLOAT_EQ(shares[0].second.raw.y, 1.0F) << c.name;
  }
}

TEST(RuntimeWheel, AFocusedFieldTakesAPlainScrollAndControlHandsItToTheSplit) {
  Taker field;
  field.owner = FIELD;
  field.rect = {{0, 0}, {100, 30}};
  field.vertical = true;
  field.field = true;
  for (const bool ctrl : {false, true}) {
    Router r;
    r.takers = {scroller(LIST, {{0, 100}, {300, 400}}), field};
    // The pointer is over the list and outside the field, so only the focus can bring the scroll
    // to the field.
    Facts f = lines({150, 200}, 1.0, 1.0F);
    f.focused = FIELD;
    f.raw->mods = tovrin_keymap::chord::Mods{.ctrl = ctrl};
    EXPECT_EQ(r.receiver(f), ctrl ? LIST : FIELD) << "ctrl " << ctrl;
  }
  // Held back (a popup above the focused field): the split decides.
  Router r;
  r.takers = {scroller(LIST, {{0, 100}, {300, 400}}), field};
  Facts f = lines({150, 200}, 1.0, 1.0F);
  f.focused = FIELD;
  // Otherwise the same facts as the case without control, which went to the field; this flag alone
  // turns the result to the list.
  f.held_back = true;
  EXPECT_EQ(r.receiver(f), LIST);
}

TEST(RuntimeWheel, AVerticalShareOfAFieldGoesToTheSmallestScrollerWithRoomInsideIt) {
  Taker field;
  field.owner = FIELD;
  field.rect = {{0, 0}, {300, 300}};
  field.vertical = true;
  field.field = true;
  struct Case {
    std::string name;
    std::optional<WheelRoom> room;
    gui::Id expected;
  };
  // For this notch of +1 the y value of the first pair counts: 10 there lets the list take it,
  // whereas 10 in the second pair is room the other way and leaves the scroll with the field.
  const std::vector<Case> cases = {
      {"room below", WheelRoom{{0, 10}, {0, 0}}, LIST},
      {"no room left that way", WheelRoom{{0, 0}, {0, 10}}, FIELD},
      {"unknown room counts as room", std::nullopt, LIST},
  };
  for (const auto& c : cases) {
    Router r;
    Taker inner = scroller(LIST, {{10, 10}, {100, 100}});
    inner.room = c.room;
    Taker outer = scroller(PAGE, {{5, 5}, {200, 200}});
    // The outer scroller contains the pointer too but has no room, so when the list is full the
    // scroll must skip it and fall back to the field.
    outer.room = WheelRoom{{0, 0}, {0, 0}};
    r.takers = {field, outer, inner};
    Facts f = lines({50, 50}, 1.0, 1.0F);
    f.focused = FIELD;
    EXPECT_EQ(r.receiver(f), c.expected) << c.name;
  }
}

TEST(RuntimeWheel, APhaseEndReleasesTheLatchAndMomentumResumesIt) {
  Router r;
  // The steps build on each other in time. After the first one the pointer is at (300, 300),
  // outside the list, so each later result of LIST comes from the latch or its resumption, never
  // from the position.
  r.takers = {scroller(PAGE, {{0, 0}, {400, 400}}), scroller(LIST, {{50, 50}, {250, 250}})};
  EXPECT_EQ(r.receiver(lines({100, 100}, 1.0, 1.0F, Phase{gui::TouchPhase::Move, 0})), LIST);
  EXPECT_EQ(r.receiver(lines({300, 300}, 1.05, 1.0F, Phase{gui::TouchPhase::End, 0})), LIST) << "the gesture's last notch";
  EXPECT_EQ(r.receiver(lines({300, 300}, 1.1, 1.0F, Phase{gui::TouchPhase::Move, 1})), LIST) << "momentum goes back to the list";
  EXPECT_EQ(r.receiver(lines({300, 300}, 1.2, 1.0F, Phase{gui::TouchPhase::Start, 0})), LIST) << "latched again by the momentum";
  // This comes 0.8 s after the previous notch, while the resumption that worked came only 0.05 s
  // after the end.
  EXPECT_EQ(r.receiver(lines({300, 300}, 2.0, 1.0F, Phase{gui::TouchPhase::Move, 1})), PAGE) << "too late to resume";
}

TEST(RuntimeWheel, NothingIsRoutedWithoutAPointerOrWhereTheSamplerForbids) {
  Router r;
  r.takers = {scroller(LIST, {{0, 0}, {200, 200}})};
  // Each of the three facts differs in one point from a notch the list would receive. None is
  // routed, so no latch carries over into the next.
  Facts no_pointer = lines({50, 50}, 1.0, 1.0F);
  no_pointer.pointer.reset();
  EXPECT_TRUE(r.step(no_pointer).empty());
  Facts forbidden = lines({50, 50}, 1.1, 1.0F);
  forbidden.sampler_forbids = true;
  EXPECT_TRUE(r.step(forbidden).empty());
  Facts no_frame = lines({50, 50}, 1.2, 1.0F);
  no_frame.has_frame = false;
  EXPECT_TRUE(r.step(no_frame).empty());
}

TEST(RuntimeWheel, ClosingOverlaysRegisterNothingAndAModalKeepsTheWheelInItsFamily) {
  tovrin_ui_testing::Harness h;
  const gui::Context& ctx = h.ctx();
  const gui::Id modal = gui::Id::make("modal");
  const gui::Id closing = gui::Id::make("closing");
  const Taker in_modal = scroller(LIST, {{0, 0}, {200, 200}});
  const Taker below = scroller(PAGE, {{0, 0}, {400, 400}});
  const Taker in_closing = scroller(FIELD, {{0, 0}, {100, 100}});
  h.frame([&](const gui::Context& c) {
    register_taker(c, below);
    // A taker belongs to the layer open while it registers, so each registration must sit between
    // its begin and end. The page registers outside any layer, and the fourth argument marks the
    // second layer as closing.
    overlay::begin_layer(c, modal, 3, false, std::nullopt);
    register_taker(c, in_modal);
    overlay::end_layer(c);
    overlay::begin_layer(c, closing, 4, true, std::nullopt);
    register_taker(c, in_closing);
    overlay::end_layer(c);
  });
  // The point lies in all three rectangles, so position rules out none of the takers; the layers
  // have to.
  Facts f = lines({50, 50}, 9.0, 1.0F);
  f.modal_family = std::vector<gui::Id>{modal};
  (void)route(ctx, f);
  EXPECT_TRUE(take(ctx, LIST)) << "the modal's own taker";
  EXPECT_FALSE(take(ctx, PAGE)) << "cut off by the modal";
  EXPECT_FALSE(take(ctx, FIELD)) << "registered while its overlay was closing";
}

}  // namespace
}  // namespace wheel_test
}  // namespace tovrin_ui_contract::runtime::wheel
