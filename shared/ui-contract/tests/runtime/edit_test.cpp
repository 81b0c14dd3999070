// Edit gestures: their ids, the running count that measuring leaves alone, and the removal watch
// that reports a widget gone mid-gesture only while armed.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <optional>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/edit.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::edit {
namespace edit_test {
namespace {

const gui::Id FIELD = gui::Id::make("field");

std::vector<gui::Id> removed(const gui::Context& ctx) {
  return pass_state::with<frame::FrameState>(ctx, [](frame::FrameState& f) noexcept { return f.output.removed_gestures; });
}

bool repaint_asked(const gui::Context& ctx) { return ctx.repaint_delay(gui::ViewportId::ROOT) != gui::NEVER; }

std::uint64_t running(const gui::Context& ctx) {
  return pass_state::with<Gestures>(ctx, [](Gestures& g) noexcept { return g.running; });
}

TEST(EditGestures, IdsCountFromOneAndNoCancelIsRaised) {
  gui::Context ctx;
  EXPECT_EQ(next_gesture_id(ctx), 1U);
  EXPECT_EQ(next_gesture_id(ctx), 2U);
  EXPECT_EQ(next_gesture_id(ctx), 3U);
  EXPECT_EQ(latest(ctx), std::pair(std::uint64_t{0}, std::optional<tovrin_behavior::value::CancelReason>{}));
}

TEST(EditGestures, RunningEditsAreCountedOnlyOutsideMeasuring) {
  gui::Context ctx;
  note_running(ctx);
  measure::measuring(ctx, [&] { note_running(ctx); });
  note_running(ctx);
  EXPECT_EQ(running(ctx), 2U);
}

TEST(RemovalWatch, OnlyAnArmedWatchReportsItsWidgetWhenDropped) {
  gui::Context ctx;
  {
    RemovalWatch watch(FIELD);
    watch.arm(ctx);
    watch.disarm();
  }
  { RemovalWatch never_armed(FIELD); }
  EXPECT_TRUE(removed(ctx).empty());
  EXPECT_FALSE(repaint_asked(ctx));

  { RemovalWatch(FIELD).arm(ctx); }
  EXPECT_EQ(removed(ctx), std::vector{FIELD});
  EXPECT_TRUE(repaint_asked(ctx));
}

TEST(RemovalWatch, MovingHandsTheArmingOnSoItFiresOnce) {
  gui::Context ctx;
  const gui::Id other = gui::Id::make("other");
  {
    RemovalWatch first(FIELD);
    first.arm(ctx);
    RemovalWatch second(std::move(first));
    EXPECT_FALSE(first.armed());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_TRUE(second.armed());
    // Assigning over an armed watch drops it, as dropping any armed watch does.
    RemovalWatch third(other);
    third.arm(ctx);
    third = std::move(second);
    EXPECT_EQ(removed(ctx), std::vector{other});
  }
  EXPECT_EQ(removed(ctx), (std::vector{other, FIELD}));
}

}  // namespace
}  // namespace edit_test
}  // namespace tovrin_ui_contract::runtime::edit
