// The raw pointer frame's pen: samples taken from the pen source and spread over the pass's
// motions, injected pen values of this pass only, the clamps of bad readings, and the frame's
// zoom and modifiers as the toolkit's input and the host's system give them.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "runtime/frame/pointer_frame.hpp"
#include "tovrin_ui_contract/runtime/pen_input.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toolkit/injected.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::runtime::frame::pointer_frame {
namespace pointer_frame_test {
namespace {

using pen::PenSample;
using tovrin_behavior::press::PointerEvent;

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();
// Radians in one degree, so the angles in these tests can be written in degrees.
constexpr float DEG = 3.14159265F / 180.0F;

// Level and pressure are the same number and the mode is LEVEL, so this counts as a reading,
// unlike a default PenSample.
PenSample reading(float pressure, float rotation = 0.0F) {
  return PenSample{.mode = PenSample::LEVEL, .level = pressure, .pressure = pressure, .rotation = rotation};
}

// From 350° to 10° is 20° through zero and 340° the other way. A quarter of the short arc gives
// 355° and half of it gives zero.
TEST(PointerFramePen, RotationTakesTheShorterArcThroughZero) {
  const PenSample a = reading(1, 350 * DEG);
  const PenSample b = reading(1, 10 * DEG);
  const float mid = between(a, b, 0.5F).rotation;
  // The cosine is compared because half way may come out as 0 or as a full turn, and both are the
  // same direction.
  EXPECT_NEAR(std::cos(mid), 1.0F, 1e-5F) << "through 0, not 180°";
  EXPECT_NEAR(between(a, b, 0.25F).rotation, 355 * DEG, 1e-4F);
  EXPECT_NEAR(between(b, a, 0.5F).rotation, 0.0F, 1e-5F) << "the other way round too";
}

// Numbers blend while the mode switches: at 0.25 the pressure is 0.2 + 0.25 * 0.4 = 0.3 with the
// first sample's mode, and at exactly 0.5 the mode is already the second sample's.
TEST(PointerFramePen, BetweenTakesTheModeOfTheNearerSample) {
  const PenSample a = reading(0.2F);
  const PenSample b{.mode = PenSample::NO_LEVEL, .pressure = 0.6F, .tilt = {1.0F, -1.0F}};
  const auto early = between(a, b, 0.25F);
  EXPECT_EQ(early.mode, PenSample::LEVEL);
  EXPECT_NEAR(early.pressure, 0.3F, 1e-6F);
  EXPECT_NEAR(early.tilt.x, 0.25F, 1e-6F);
  const auto late = between(a, b, 0.5F);
  EXPECT_EQ(late.mode, PenSample::NO_LEVEL);
}

TEST(PointerFramePen, QueuedSamplesSpreadOverTheMotions) {
  // Motion i of n, counted from 1, lies at position i * samples / n in the queue, also counted
  // from 1.
  PassPen pen{.current = reading(0.4F), .kept = {reading(0.1F), reading(0.2F), reading(0.3F), reading(0.4F)}};
  // Two motions, four samples: the first lies at sample 2 exactly, the second at sample 4.
  EXPECT_NEAR(pen_for_motion(pen, 1, 2)->pressure, 0.2F, 1e-6F);
  EXPECT_NEAR(pen_for_motion(pen, 2, 2)->pressure, 0.4F, 1e-6F);
  // Four motions, two samples: the first lies halfway from the sample taken before the queue.
  pen.kept = {reading(0.4F), reading(0.8F)};
  // This sample stands at position 0. Motion 1 of 4 lies at 0.5, between 0.2 and 0.4, giving 0.3;
  // motion 2 lies at 1, giving 0.4; motion 3 lies at 1.5, between 0.4 and 0.8, giving 0.6.
  pen.before = reading(0.2F);
  EXPECT_NEAR(pen_for_motion(pen, 1, 4)->pressure, 0.3F, 1e-6F);
  EXPECT_NEAR(pen_for_motion(pen, 2, 4)->pressure, 0.4F, 1e-6F);
  EXPECT_NEAR(pen_for_motion(pen, 3, 4)->pressure, 0.6F, 1e-6F);
  pen.before = PenSample{};  // no reading before: the first kept sample stands in
  EXPECT_NEAR(pen_for_motion(pen, 1, 4)->pressure, 0.4F, 1e-6F);
}

TEST(PointerFramePen, OnlyMotionsGetPenData) {
  std::vector<PointerEvent> events = {
      {PointerEvent::Moved{{1, 1}, std::nullopt}},
      {PointerEvent::Pressed{{1, 1}}},
      {PointerEvent::Moved{{2, 2}, std::nullopt}},
      {PointerEvent::Released{{2, 2}}},
      {PointerEvent::Gone{}},
  };
  // The press and the release are not counted, so the two moves are motions 1 and 2 of 2 and take
  // the first and second kept samples.
  attach(events, PassPen{.current = reading(0.5F), .kept = {reading(0.25F), reading(0.5F)}});
  EXPECT_NEAR(std::get<PointerEvent::Moved>(events[0].kind).pen->pressure, 0.25F, 1e-6F);
  EXPECT_NEAR(std::get<PointerEvent::Moved>(events[2].kind).pen->pressure, 0.5F, 1e-6F);
  // The same events go through again: a move that already carries pen data must lose it when the
  // new pen has no reading.
  attach(events, PassPen{.current = PenSample{}});
  EXPECT_FALSE(std::get<PointerEvent::Moved>(events[0].kind).pen) << "a pen without a reading gives none";
  attach(events, std::nullopt);
  EXPECT_FALSE(std::get<PointerEvent::Moved>(events[2].kind).pen);
}

TEST(PointerFramePen, TheSourceKeepsQueuedSamplesWithPressure) {
  pen::PenState state;
  state.current = PenSample{};  // no reading now: the last kept one stands in
  // The sample left by the previous take becomes before, the point from which the first motion is
  // blended. The take then stores its own last kept sample here for the next one.
  state.last_taken = reading(0.9F);
  // Of the four, only 0.5 and 0.7 are kept. The last has an infinite rotation, which is set to 0
  // and does not cost it its place.
  state.queue = {reading(0.5F), reading(0.0F), PenSample{.mode = 1, .pressure = NAN_F, .tilt = {3.0F, -INF_F}},
                 reading(0.7F, INF_F)};
  const PassPen pen = take_from_source(state);
  ASSERT_EQ(pen.kept.size(), 2U) << "pressure 0 and not-a-number pressure are no pressure";
  EXPECT_EQ(pen.kept[1].rotation, 0.0F) << "a rotation that is not finite counts as 0";
  EXPECT_EQ(pen.before, reading(0.9F));
  EXPECT_EQ(pen.current, pen.kept.back());
  EXPECT_TRUE(state.queue.empty());
  EXPECT_EQ(state.last_taken, pen.kept.back());
}

TEST(PointerFramePen, BadReadingsAreClamped) {
  struct Case {
    PenSample in;
    float pressure;
    float tilt_x;
    float tilt_y;
    float rotation;
  };
  // Pressure that is not a number becomes full pressure, not none. Finite values past a bound go
  // to that bound, while tilt and rotation that are not finite become 0. Rotation has no upper
  // bound: 7.0 is more than a full turn and stays as it is.
  const Case cases[] = {
      {{.pressure = NAN_F}, 1.0F, 0, 0, 0},
      {{.pressure = 3.0F, .tilt = {3.0F, -3.0F}}, 1.0F, pen::HALF_PI, -pen::HALF_PI, 0},
      {{.pressure = -1.0F, .tilt = {NAN_F, INF_F}, .rotation = NAN_F}, 0.0F, 0, 0, 0},
      {{.pressure = 0.5F, .tilt = {0.25F, -0.25F}, .rotation = 7.0F}, 0.5F, 0.25F, -0.25F, 7.0F},
  };
  for (const auto& c : cases) {
    const auto out = c.in.clamped();
    EXPECT_EQ(out.pressure, c.pressure);
    EXPECT_EQ(out.tilt.x, c.tilt_x);
    EXPECT_EQ(out.tilt.y, c.tilt_y);
    EXPECT_EQ(out.rotation, c.rotation);
  }
  // Injected values pass through the same clamps, and the mode is worked out from the level: a
  // finite one gives LEVEL after clamping to 1.
  const auto injected = from_injected({.level = NAN_F, .pressure = NAN_F, .tilt = {3.0F, 0.0F}});
  EXPECT_EQ(injected.mode, PenSample::NO_LEVEL) << "a level that is not finite is no level";
  EXPECT_EQ(injected.pressure, 1.0F);
  EXPECT_EQ(injected.tilt.x, pen::HALF_PI);
  EXPECT_EQ(from_injected({.level = 2.0F}).level, 1.0F);
  EXPECT_EQ(from_injected({.level = 2.0F}).mode, PenSample::LEVEL);
}

TEST(PointerFramePen, InjectedValuesCountOnlyInTheirPassAndWinOverTheSource) {
  tovrin_ui_testing::Harness h;
  const auto& ctx = h.ctx();
  pen::PenSource source;
  pen::install(ctx, source);
  // Pushed after the install and still seen through the context, so the installed source and this
  // one share their state.
  source.push(reading(0.25F));
  // The values are tied to pass 7. Asking for pass 7 leaves the source's sample queued, which is
  // why pass 8 can still find it.
  toolkit::injected::inject_pen(ctx, gui::ViewportId::ROOT, 7, {.pressure = 0.75F});
  const auto now = pen_of_pass(ctx, gui::ViewportId::ROOT, 7);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->current.pressure, 0.75F);
  EXPECT_EQ(source.read().queue.size(), 1U) << "the source is not consulted";
  const auto later = pen_of_pass(ctx, gui::ViewportId::ROOT, 8);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->current.pressure, 0.25F) << "older injected values are ignored";
  pen::install(ctx, std::nullopt);
  EXPECT_EQ(pen_of_pass(ctx, gui::ViewportId::ROOT, 9), std::nullopt) << "no injected values and no source";
}

TEST(PointerFramePen, APassSpreadsTheSourcesSamplesAndWritesItsPenFlagBack) {
  tovrin_ui_testing::Harness h;
  pen::PenSource source;
  pen::install(h.ctx(), source);
  for (const float p : {0.1F, 0.2F, 0.3F, 0.4F}) source.push(reading(p));
  std::vector<PointerEvent> events;
  // The events are copied out because they are checked after the frame has ended. Four samples
  // over two moves put the moves at samples 2 and 4.
  h.frame([&](const gui::Context& ctx) { events = pointer::pass_pointer(ctx)->events; },
          {gui::event::PointerMoved{{10, 10}}, gui::event::PointerMoved{{20, 20}}});
  ASSERT_EQ(events.size(), 2U);
  EXPECT_NEAR(std::get<PointerEvent::Moved>(events[0].kind).pen->pressure, 0.2F, 1e-6F);
  EXPECT_NEAR(std::get<PointerEvent::Moved>(events[1].kind).pen->pressure, 0.4F, 1e-6F);
  EXPECT_TRUE(source.read().flags[1]);
  EXPECT_TRUE(source.read().queue.empty());
}

TEST(PointerFrameScan, ZoomEventsThatAreNotPositiveLeaveTheFactor) {
  tovrin_ui_testing::Harness h;
  // The start values differ from the expected 2.0, 0.5 and true, so a callback that never ran
  // would fail the checks.
  float zoom = 0.0F;
  float rotation = 1.0F;
  bool lost = false;
  h.frame(
      [&](const gui::Context& ctx) {
        const auto f = pointer::frame_raw(ctx);
        zoom = f.zoom_delta;
        rotation = f.rotation_delta;
        lost = f.focus_lost;
      },
      {gui::event::Zoom{0.0F}, gui::event::Zoom{-2.0F}, gui::event::Zoom{2.0F}, gui::event::Zoom{NAN_F},
       gui::event::Rotate{0.5F}, gui::event::Rotate{INF_F}, gui::event::WindowFocused{false}});
  // Only the factor 2.0 counts; 0, a negative factor and not-a-number are passed over, as is the
  // infinite rotation below.
  EXPECT_EQ(zoom, 2.0F);
  EXPECT_EQ(rotation, 0.5F);
  EXPECT_TRUE(lost);
}

TEST(PointerFrameScan, ModifiersFollowTheShellsSystem) {
  using tovrin_host::target::Os;
  struct Case {
    Os os;
    gui::Modifiers held;
    tovrin_keymap::chord::Mods mods;
  };
  // On macOS ctrl stays ctrl and the command key gives cmd. On Windows and Linux the toolkit sets
  // ctrl and command together, and the result is cmd alone, without ctrl.
  const Case cases[] = {
      {Os::MacOs, {.ctrl = true}, {.ctrl = true}},
      {Os::MacOs, {.mac_cmd = true, .command = true}, {.cmd = true}},
      {Os::Windows, {.ctrl = true, .command = true}, {.cmd = true}},
      {Os::Linux, {.ctrl = true, .command = true}, {.cmd = true}},
      {Os::Linux, {.alt = true, .shift = true}, {.alt = true, .shift = true}},
  };
  for (const auto& c : cases) {
    // A new harness for each case keeps the shell installed for one system from reaching the next.
    tovrin_ui_testing::Harness h;
    tovrin_host::target::ShellInfo shell;
    shell.os = c.os;
    windows::install(h.ctx(), {.shell = shell});
    std::optional<tovrin_keymap::chord::Mods> press;
    h.frame([&](const gui::Context& ctx) { press = pointer::frame_raw(ctx).press_mods; },
            {gui::event::PointerButton{{5, 5}, gui::PointerButton::Primary, true, c.held}});
    // press is optional, so a frame that saw no press fails here instead of comparing as empty
    // modifiers.
    EXPECT_EQ(press, c.mods) << static_cast<int>(c.os);
  }
}

}  // namespace
}  // namespace pointer_frame_test
}  // namespace tovrin_ui_contract::runtime::frame::pointer_frame
