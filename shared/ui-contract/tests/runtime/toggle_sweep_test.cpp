// Toggle sweeps in the harness: four check-box stand-ins in a row answer one press dragged across
// them; plain clicks, covering popups, edges, cancelled presses and separate sweep keys.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/runtime/pointer.hpp>
#include "runtime/toggle_sweep.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::toggle_sweep {
namespace toggle_sweep_test {
namespace {

const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("toggle_sweep_test.base")};
const gui::LayerId POPUP{gui::Order::Foreground, gui::Id::make("toggle_sweep_test.popup")};
// The sweep key is the address, not the value: boxes given the same pointer sweep together.
const int KEY_A = 0;
const int KEY_B = 1;

gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool down) { return gui::event::PointerButton{{x, y}, gui::PointerButton::Primary, down, {}}; }

// Box i spans x from 10 + 40i to 30 + 40i and y from 10 to 30, so the centres lie at x = 20, 60,
// 100 and 140 with gaps of 20 between the boxes.
Rect box_rect(int i) { return {{10.0F + 40.0F * static_cast<float>(i), 10}, {30.0F + 40.0F * static_cast<float>(i), 30}}; }

struct Row {
  tovrin_ui_testing::Harness h;
  std::vector<bool> values;
  std::vector<const void*> keys;
  std::optional<Rect> popup;
  std::vector<std::vector<std::optional<bool>>> answers;  // per frame, per box
  std::function<void(const gui::Context&)> before;

  // keys takes its length from values, not from v, which has been moved from by then; values must
  // stay declared before keys for this to work.
  explicit Row(std::vector<bool> v) : values(std::move(v)), keys(values.size(), &KEY_A) {}

  void frame(std::vector<gui::Event> events) {
    h.advance(0.016);
    std::vector<std::optional<bool>> got;
    h.frame(
        [&](const gui::Context& ctx) {
          ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
          if (popup) {
            ctx.set_area_state(POPUP, gui::AreaState{.pivot_pos = gui::Pos2{popup->min.x, popup->min.y},
                                                     .size = gui::Vec2{popup->width(), popup->height()}});
          }
          if (before) before(ctx);
          // The pass's primary press, as part sensing reports it to the toggle it began on.
          std::optional<PointerEvent::Pressed> pressed;
          for (const auto& e : pointer::pass_pointer(ctx)->events) {
            if (const auto* p = std::get_if<PointerEvent::Pressed>(&e.kind)) pressed = *p;
          }
          for (std::size_t i = 0; i < values.size(); ++i) {
            SweepQuery q;
            q.layer = BASE;
            q.id = gui::Id::make(i + 1);
            q.rect = box_rect(static_cast<int>(i));
            // Just the box under the press is told of it; the others can answer from the pointer's
            // path alone.
            if (pressed && q.rect.contains(pressed->pos)) q.press = PartPress{PressKind::Began, pressed->pos, pressed->time, PointerButton::Primary};
            // An answer is stored at once, as a check box would do, and the next frame passes the
            // new value in; an empty answer leaves the box as it is.
            const auto a = value(ctx, q, keys[i], values[i]);
            if (a) values[i] = *a;
            got.push_back(a);
          }
        },
        std::move(events));
    answers.push_back(std::move(got));
  }
  bool any_answer() const {
    for (const auto& f : answers) {
      for (const auto& a : f) {
        if (a) return true;
      }
    }
    return false;
  }
};

TEST(RuntimeToggleSweep, APlainClickAnswersNoToggle) {
  Row r({false, false, false, false});
  r.frame({move(20, 20), button(20, 20, true)});
  r.frame({move(21, 20), button(21, 20, false)});
  r.frame({});
  EXPECT_FALSE(r.any_answer()) << "the box toggles by its own click";
}

TEST(RuntimeToggleSweep, ADragAcrossUncheckedAndCheckedBoxesSetsThemAll) {
  Row r({false, false, true, false});
  r.frame({move(20, 20), button(20, 20, true)});
  // The press on unchecked box 0 makes the sweep set true, so box 2, already true, stays true
  // instead of flipping. Two moves in one frame both count.
  r.frame({move(60, 20), move(100, 20)});
  // The release arrives in the same frame as the move onto box 3, and the path up to it still sets
  // that box.
  r.frame({move(140, 20), button(140, 20, false)});
  EXPECT_EQ(r.values, (std::vector<bool>{true, true, true, true}));
  r.frame({move(180, 20)});
  EXPECT_FALSE(r.answers.back()[3]) << "the sweep ended with the release";
}

TEST(RuntimeToggleSweep, APopupCoveringTheCrossingKeepsABoxUnlessThePathShowsThroughIt) {
  struct Case {
    std::string name;
    Rect popup;
    bool swept;
  };
  // Box 1 spans x 50 to 70 and y 10 to 30, and the path runs at y = 25. The second popup ends at y
  // = 15, so the path crosses the part left visible.
  const std::vector<Case> cases = {
      {"the popup covers the whole box", {{45, 0}, {75, 40}}, false},
      {"the popup covers the upper half; the path runs through the lower", {{45, 0}, {75, 15}}, true},
  };
  for (const auto& c : cases) {
    Row r({false, false, false});
    r.popup = c.popup;
    r.frame({move(20, 25), button(20, 25, true)});
    // One jump from x = 20 to 100 puts no pointer event on box 1, so it can be set through the
    // segment between the two points alone.
    r.frame({move(100, 25)});
    EXPECT_EQ(r.values[1], c.swept) << c.name;
    EXPECT_TRUE(r.values[2]) << c.name;
  }
}

TEST(RuntimeToggleSweep, ASegmentAlongABoxEdgeCountsAsInside) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
    const Rect r{{10, 10}, {30, 30}};
    struct Case {
      std::string name;
      Segment s;
      bool crosses;
    };
    const std::vector<Case> cases = {
        {"along the top edge", {{0, 10}, {40, 10}}, true},
        {"just above it", {{0, 9.5F}, {40, 9.5F}}, false},
        {"down the right edge", {{30, 0}, {30, 40}}, true},
        {"diagonally through", {{0, 0}, {40, 40}}, true},
        {"past a corner", {{0, 25}, {5, 40}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(crosses_visible(ctx, BASE, r, std::vector<Segment>{c.s}), c.crosses) << c.name;
    // The rectangle has no width, so it is not crossed although the segment passes x = 10 at y =
    // 20, within its height.
    EXPECT_FALSE(crosses_visible(ctx, BASE, {{10, 10}, {10, 30}}, std::vector<Segment>{{{0, 20}, {40, 20}}}))
        << "an empty rectangle crosses nothing";
  });
}

TEST(RuntimeToggleSweep, ACancelledPressDropsTheSweep) {
  Row r({false, false, false});
  r.frame({move(20, 20), button(20, 20, true)});
  r.before = [](const gui::Context& ctx) { pointer::cancel_press(ctx, pointer::PressCancel{}); };
  r.frame({move(60, 20)});
  EXPECT_FALSE(r.any_answer());
  r.before = nullptr;
  r.frame({move(100, 20)});
  EXPECT_FALSE(r.any_answer()) << "dropped, not paused";
}

TEST(RuntimeToggleSweep, SweepsWithDifferentKeysLeaveEachOthersToggles) {
  Row r({false, false, false, false});
  r.keys = {&KEY_A, &KEY_A, &KEY_B, &KEY_B};
  r.frame({move(20, 20), button(20, 20, true)});
  // The path runs over all four boxes, but the press began on a box with KEY_A, so boxes 2 and 3
  // do not answer it.
  r.frame({move(140, 20), button(140, 20, false)});
  EXPECT_EQ(r.values, (std::vector<bool>{true, true, false, false}));
}

TEST(RuntimeToggleSweep, TravelStartsAtTheOriginOnceThePointerLeavesTheSlop) {
  Travel t;
  t.origin = {0, 0};
  t.last = Point{0, 0};
  std::vector<Segment> segs;
  const std::vector<PointerEvent> events = {
      {PointerEvent::Moved{{2, 0}, std::nullopt}},
      {PointerEvent::Moved{{10, 0}, std::nullopt}},
      {PointerEvent::Moved{{10, 0}, std::nullopt}},
      {PointerEvent::Released{{20, 0}, PointerButton::Secondary}},
      {PointerEvent::Released{{30, 0}, PointerButton::Primary}},
      {PointerEvent::Moved{{40, 0}, std::nullopt}},
  };
  t.advance(events, 5.0F, segs);
  // With a slop of 5, the move to 2 adds nothing and the one to 10 starts a segment at the origin,
  // not at 2. The repeated 10 adds no empty segment. The secondary release at 20 is passed over,
  // so the next segment runs from 10 to the primary release at 30. That ends the travel, and the
  // move to 40 is ignored.
  EXPECT_EQ(segs, (std::vector<Segment>{{{0, 0}, {10, 0}}, {{10, 0}, {30, 0}}}));
  EXPECT_TRUE(t.traveling);
  EXPECT_TRUE(t.ended);
}

}  // namespace
}  // namespace toggle_sweep_test
}  // namespace tovrin_ui_contract::runtime::toggle_sweep
