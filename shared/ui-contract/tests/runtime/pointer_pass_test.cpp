// The pass pointer on the harness's scripted clock: click runs, two-finger taps, press targets, the
// pen sample, and the snapshot's immutability.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/interact.hpp>
#include <gui/response.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <tovrin_ui_contract/runtime/pen_input.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::pointer {
namespace pointer_pass_test {
namespace {

using gui::TouchPhase;

// Scripts pointer, touch and pen input pass by pass and checks the snapshot that pass_pointer
// gives the ui. Timeline::frame advances the harness clock, runs one pass with the given events
// and copies the snapshot out, so click and tap timing follow the listed seconds instead of real
// time. A Timeline keeps its harness between calls, which makes the order of frames matter: a
// release, a second click or a lifted finger builds on what earlier frames left behind. The
// table-driven tests make a new Timeline for each case, so no click run or touch carries over.
gui::Event move(float x, float y) { return gui::event::PointerMoved{{x, y}}; }
gui::Event button(float x, float y, bool pressed, gui::Modifiers m = {}, gui::PointerButton b = gui::PointerButton::Primary) {
  return gui::event::PointerButton{{x, y}, b, pressed, m};
}
gui::Event touch(std::uint64_t id, TouchPhase phase, float x, float y) { return gui::event::Touch{0, id, phase, {x, y}}; }

// One frame after `seconds`, answering what the ui read of the pass pointer.
struct Timeline {
  // Keeps the clock and the toolkit context alive between frames; the pen test also reaches
  // through it to install a source.
  tovrin_ui_testing::Harness h;

  // `also` runs inside the same pass but after the snapshot has been copied, so the widgets it
  // creates cannot change what this call returns.
  PassPointer frame(double seconds, std::vector<gui::Event> events,
                    const std::function<void(const gui::Context&)>& also = {}) {
    h.advance(seconds);
    PassPointer out;
    h.frame(
        [&](const gui::Context& ctx) {
          // Copied by value, so the result stays readable after the pass has ended.
          out = *pass_pointer(ctx);
          if (also) also(ctx);
        },
        std::move(events));
    return out;
  }
  // Reads 0 both when the snapshot has no frame and when the frame has no press, so a pass that
  // only releases an earlier press counts as 0.
  std::uint32_t clicks(double seconds, std::vector<gui::Event> events) {
    const auto p = frame(seconds, std::move(events));
    return p.frame && p.frame->press ? p.frame->press->clicks : 0;
  }
};

TEST(RuntimePointerPass, BeforeItsFirstBuildAViewportReadsTheEmptyFrame) {
  tovrin_ui_testing::Harness h;
  const gui::Context& ctx = h.ctx();
  // Before any pass has run the readers answer with defaults, and pass_pointer still gives a
  // snapshot to dereference, with its frame empty.
  EXPECT_EQ(frame_raw(ctx), PointerFrame{});
  EXPECT_EQ(mods(ctx), Mods{});
  EXPECT_TRUE(buttons_of(ctx).empty());
  EXPECT_FALSE(primary_press_in(ctx));
  EXPECT_FALSE(pass_pointer(ctx)->frame);
  h.frame([](const gui::Context& c) {
    EXPECT_TRUE(buttons_of(c).empty());
    EXPECT_FALSE(primary_press_in(c));
    EXPECT_FALSE(pass_pointer(c)->hit_pos);  // no pointer yet: no hit test
  });
}

TEST(RuntimePointerPass, ClickRunsCountWithinTheGapTheSlopAndTheSameModifiers) {
  const gui::Modifiers shift{.shift = true};
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::vector<gui::Event>>> frames;  // (seconds before, events)
    std::vector<std::uint32_t> clicks;                               // per frame, 0 without a press
  };
  // Waits add up from press to press: 0.05 + 0.2 = 0.25 s still counts as 2, while 0.05 + 0.3 =
  // 0.35 s starts again at 1. Travel while the button is down ends the run: dragging from 50 to 70
  // does so although the next press is back at 50, but going out to 90 after the release does not.
  const std::vector<Case> cases = {
      {"0.25 s apart: 1 then 2",
       {{0, {move(50, 50), button(50, 50, true)}}, {0.05, {button(50, 50, false)}}, {0.2, {button(50, 50, true)}}},
       {1, 0, 2}},
      {"a third press after 0.35 s starts a new run",
       {{0, {move(50, 50), button(50, 50, true)}},
        {0.05, {button(50, 50, false)}},
        {0.2, {button(50, 50, true)}},
        {0.05, {button(50, 50, false)}},
        {0.3, {button(50, 50, true)}}},
       {1, 0, 2, 0, 1}},
      {"Shift added on the second press starts a new run",
       {{0, {move(50, 50), button(50, 50, true)}}, {0.05, {button(50, 50, false)}}, {0.1, {button(50, 50, true, shift)}}},
       {1, 0, 1}},
      {"a drag beyond the slop ends the run",
       {{0, {move(50, 50), button(50, 50, true)}},
        {0.05, {move(70, 50), button(70, 50, false)}},
        {0.1, {move(50, 50), button(50, 50, true)}}},
       {1, 0, 1}},
      {"moving after the release keeps the run",
       {{0, {move(50, 50), button(50, 50, true)}},
        {0.05, {button(50, 50, false), move(90, 50)}},
        {0.1, {move(50, 50), button(50, 50, true)}}},
       {1, 0, 2}},
      {"a press and release within one pass, twice",
       {{0, {move(50, 50), button(50, 50, true), button(50, 50, false)}}, {0.1, {button(52, 50, true), button(52, 50, false)}}},
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timeline t;
    std::vector<std::uint32_t> got;
    for (const auto& [seconds, events] : c.frames) got.push_back(t.clicks(seconds, events));
    // Whole lists are compared, so a count that turns up in a release frame fails the case too.
    EXPECT_EQ(got, c.clicks);
  }
}

TEST(RuntimePointerPass, TheFrameKeepsThePressModifiersAndPositions) {
  Timeline t;
  const auto p = t.frame(0, {move(10, 20), button(10, 20, true, {.ctrl = true, .command = true})});
  ASSERT_TRUE(p.frame);
  EXPECT_EQ(p.frame->pos, (Point{10, 20}));
  EXPECT_EQ(p.frame->held_pos, (Point{10, 20}));
  // The press carries both ctrl and command, and they come out as the single cmd modifier.
  EXPECT_EQ(p.frame->press_mods, (Mods{.cmd = true}));
  EXPECT_TRUE(p.frame->buttons.contains(PointerButton::Primary));
  EXPECT_TRUE(p.primary_down);
  EXPECT_EQ(p.hit_pos, (Point{10, 20}));
  // The held position follows the pointer while the press is held.
  const auto held = t.frame(0.05, {move(40, 60)});
  EXPECT_EQ(held.frame->held_pos, (Point{40, 60}));
  ASSERT_TRUE(held.frame->press);
  // The press keeps the point where it began, so the drag so far is (40, 60) - (10, 20) = (30,
  // 40).
  EXPECT_EQ(held.frame->press->pos, (Point{10, 20}));
  const auto q = t.frame(0.1, {move(40, 20), button(40, 20, false)});
  EXPECT_EQ(q.frame->release_button, PointerButton::Primary);
  EXPECT_FALSE(q.frame->press_mods);
  // A press begun in an earlier pass is already gone in the pass that releases it. One that begins
  // and ends within a single pass is still reported there, which the last click-run case relies
  // on.
  EXPECT_FALSE(q.frame->press);
  EXPECT_FALSE(q.primary_down);
}

TEST(RuntimePointerPass, TwoFingerTapsNeedTwoFingersStillAndQuick) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::vector<gui::Event>>> frames;
    std::optional<Tap> tap;  // in the last frame
  };
  // The tap position is the mean of the two fingers: ((100 + 120) / 2, (100 + 110) / 2) = (110,
  // 105). The next four cases each break one condition: the finger count, the time, the travel
  // (120 to 140) or an uncancelled lift.
  const std::vector<Case> cases = {
      {"two fingers down and up within 0.5 s",
       {{0, {touch(1, TouchPhase::Start, 100, 100), touch(2, TouchPhase::Start, 120, 110)}},
        {0.2, {touch(1, TouchPhase::End, 100, 100), touch(2, TouchPhase::End, 120, 110)}}},
       Tap{{110, 105}, 2}},
      {"one finger", {{0, {touch(1, TouchPhase::Start, 100, 100)}}, {0.2, {touch(1, TouchPhase::End, 100, 100)}}}, {}},
      {"after 0.6 s",
       {{0, {touch(1, TouchPhase::Start, 100, 100), touch(2, TouchPhase::Start, 120, 100)}},
        {0.6, {touch(1, TouchPhase::End, 100, 100), touch(2, TouchPhase::End, 120, 100)}}},
       {}},
      {"a finger moved 20 points",
       {{0, {touch(1, TouchPhase::Start, 100, 100), touch(2, TouchPhase::Start, 120, 100)}},
        {0.1, {touch(2, TouchPhase::Move, 140, 100)}},
        {0.1, {touch(1, TouchPhase::End, 100, 100), touch(2, TouchPhase::End, 140, 100)}}},
       {}},
      {"a cancelled finger",
       {{0, {touch(1, TouchPhase::Start, 100, 100), touch(2, TouchPhase::Start, 120, 100)}},
        {0.1, {touch(1, TouchPhase::Cancel, 100, 100), touch(2, TouchPhase::End, 120, 100)}}},
       {}},
      {"an end of a touch never down after a tap taps no more",
       {{0, {touch(1, TouchPhase::Start, 100, 100), touch(2, TouchPhase::Start, 120, 100)}},
        {0.1, {touch(1, TouchPhase::End, 100, 100), touch(2, TouchPhase::End, 120, 100)}},
        {0.1, {touch(7, TouchPhase::End, 100, 100)}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Timeline t;
    PassPointer last;
    // Overwritten by each frame, so only the final one is compared. That is how the last case can
    // complete a real tap in its second frame and still expect none.
    for (const auto& [seconds, events] : c.frames) last = t.frame(seconds, events);
    EXPECT_EQ(last.frame->tap, c.tap);
  }
}

TEST(RuntimePointerPass, FingerCountsClampAt255AndAJoinedFingerMarksOnePass) {
  Timeline t;
  std::vector<gui::Event> starts;
  // Distinct ids keep 300 fingers down at once. Cut to eight bits the count would read 300 - 256 =
  // 44, so the 255 expected below shows that it saturates instead of wrapping.
  for (std::uint64_t i = 0; i < 300; ++i) starts.push_back(touch(i, TouchPhase::Start, 10, 10));
  const auto joined = t.frame(0, std::move(starts));
  EXPECT_TRUE(joined.finger_joined);
  // The fingers are still down here; the flag marks the pass in which they arrived.
  EXPECT_FALSE(t.frame(0.01, {}).finger_joined);
  std::vector<gui::Event> ends;
  for (std::uint64_t i = 0; i < 300; ++i) ends.push_back(touch(i, TouchPhase::End, 10, 10));
  // The lift comes 0.01 + 0.1 = 0.11 s after the touches and at the same point, so the tap's time
  // and travel conditions hold.
  const auto up = t.frame(0.1, std::move(ends));
  ASSERT_TRUE(up.frame->tap);
  EXPECT_EQ(up.frame->tap->fingers, 255);
}

TEST(RuntimePointerPass, PressTargetsComeFromTheToolkitWhenAPressBeginsOrASideButtonPresses) {
  Timeline t;
  const gui::LayerId layer{gui::Order::Middle, gui::Id::make("base")};
  const gui::Id a = gui::Id::make("a");
  const gui::Id b = gui::Id::make("b");
  // Declares both widgets again in each frame: `a` spans x 0 to 100 and `b` 200 to 300, so the
  // presses at 50 and 250 fall into one each.
  const auto widgets = [&](const gui::Context& ctx) {
    ctx.set_area_state(layer, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
    for (auto [w, x] : {std::pair(a, 0.0F), std::pair(b, 200.0F)}) {
      const gui::Rect r = gui::Rect::from_min_size({x, 0}, {100, 100});
      (void)ctx.create_widget({.id = w, .layer_id = layer, .rect = r, .interact_rect = r, .sense = gui::Sense::click()});
    }
  };
  // The widgets have to exist a pass before the press. Timeline::frame reads the snapshot before
  // it runs `widgets`, so the target found in the next frame can only come from what was declared
  // here.
  t.frame(0, {}, widgets);
  EXPECT_EQ(t.frame(0.1, {move(50, 50), button(50, 50, true)}, widgets).press_targets.click_widget, a);
  EXPECT_EQ(t.frame(0.1, {button(50, 50, false)}, widgets).press_targets.click_widget, a);
  // Neither the release nor the move over `b` replaces the target; it stays that of the last
  // press.
  EXPECT_EQ(t.frame(0.1, {move(250, 50)}, widgets).press_targets.click_widget, a);
  const auto side = t.frame(0.1, {button(250, 50, true, {}, gui::PointerButton::Secondary)}, widgets);
  // The secondary press looks up its target anew, at x = 250, and so replaces `a`.
  EXPECT_EQ(side.press_targets.click_widget, b);
  ASSERT_TRUE(side.frame->press);
  EXPECT_EQ(side.frame->press->button, PointerButton::Secondary);
}

TEST(RuntimePointerPass, ThePenSampleComesFromTheInstalledSourceOnly) {
  Timeline t;
  const pen::PenSample light{.mode = pen::PenSample::NO_LEVEL, .pressure = 0.25F, .tilt = {0.1F, 0.2F}, .rotation = 0.5F};
  const pen::PenSample firm{.mode = pen::PenSample::NO_LEVEL, .pressure = 0.9F};
  EXPECT_FALSE(t.frame(0, {move(5, 5)}).frame->sample);
  pen::PenSource first;
  first.lock([&](pen::PenState& s) { s.current = light; });
  pen::install(t.h.ctx(), first);
  // One handle is `first` itself, the other is the one that install keeps with the context.
  EXPECT_EQ(first.handles(), 2);
  EXPECT_EQ(t.frame(0.1, {}).frame->sample, light.pointer_sample());
  pen::PenSource second;
  second.lock([&](pen::PenState& s) { s.current = firm; });
  pen::install(t.h.ctx(), second);
  EXPECT_EQ(first.handles(), 1);  // the first handle was released
  EXPECT_EQ(t.frame(0.1, {}).frame->sample, firm.pointer_sample());
  EXPECT_TRUE(pen::source(t.h.ctx()) == std::optional(second));
}

TEST(RuntimePointerPass, AHeldSnapshotNeverChangesWhenTheNextPassInstallsItsOwn) {
  Timeline t;
  std::shared_ptr<const PassPointer> kept;
  // Timeline::frame returns a copy, so the shared pointer has to be taken through `also`; with a
  // copy, a snapshot altered in place would go unnoticed.
  t.frame(0, {move(10, 10)}, [&](const gui::Context& ctx) { kept = pass_pointer(ctx); });
  t.frame(0.1, {move(80, 80), button(80, 80, true)});
  // The second pass saw (80, 80) and a press. Had it reused the first object, both would show up
  // here.
  EXPECT_EQ(kept->frame->pos, (Point{10, 10}));
  EXPECT_FALSE(kept->frame->press);
}

}  // namespace
}  // namespace pointer_pass_test
}  // namespace tovrin_ui_contract::runtime::pointer
