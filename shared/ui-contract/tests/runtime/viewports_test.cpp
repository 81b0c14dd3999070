// Viewport facts, the current viewport and pass number, repaint delays, viewport commands and the
// movable title-bar record.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"

namespace tovrin_ui_contract::runtime::toolkit {
namespace viewports_test {
namespace {

const gui::ViewportId A = gui::ViewportId::from_hash(0xA);
const gui::ViewportId B = gui::ViewportId::from_hash(0xB);

// Lists the viewport in its own input, which viewports::current() insists on; without `info` the
// entry reports nothing.
gui::RawInput input_of(gui::ViewportId id, gui::ViewportInfo info = {}) {
  gui::RawInput in;
  in.viewport_id = id;
  in.viewports[id] = info;
  return in;
}

TEST(RuntimeViewports, TheCurrentViewportIsTheNewestRunningPassesElseTheToolkitsStack) {
  gui::Context ctx;
  gui::Context other;
  EXPECT_EQ(pass::current_viewport(ctx), gui::ViewportId::ROOT);

  // The third value is the pass number that pass_nr returns for this context and viewport. The
  // entry of `other` is pushed later, yet must not hide A from `ctx`, since entries count only for
  // their own context.
  frame::push_running({ctx, A, 4, 1, 0.0, 0.0});
  frame::push_running({other, B, 1, 1, 0.0, 0.0});
  EXPECT_EQ(pass::current_viewport(ctx), A);
  EXPECT_EQ(pass::pass_nr(ctx, A), 4U);
  EXPECT_EQ(pass::pass_nr(ctx, B), 0U);  // the toolkit's count: B never ran here

  // A newer entry of the context without a viewport sends the question to the toolkit at once.
  frame::push_running({ctx, std::nullopt, 7, 1, 0.0, 0.0});
  // The older entry for A is still pushed but no longer consulted, so the pass number of A drops
  // from 4 to the toolkit's own count, 0.
  EXPECT_EQ(pass::current_viewport(ctx), gui::ViewportId::ROOT);
  EXPECT_EQ(pass::pass_nr(ctx, A), 0U);
  // With the toolkit now answering, a begun pass makes B current, and finishing it raises B's
  // count from 0 to 1.
  ctx.begin_pass(input_of(B));
  EXPECT_EQ(pass::current_viewport(ctx), B);
  (void)ctx.end_pass();
  EXPECT_EQ(pass::pass_nr(ctx, B), 1U);

  // Three pushes need three pops. The first removes the entry without a viewport and uncovers A
  // again; the second takes A away while the newer entry of `other` is still there.
  frame::pop_running(ctx);
  EXPECT_EQ(pass::current_viewport(ctx), A);
  frame::pop_running(ctx);
  frame::pop_running(other);
  EXPECT_EQ(pass::current_viewport(ctx), gui::ViewportId::ROOT);
}

TEST(RuntimeViewports, FactsFollowThePlatformsReportsWithTheirDefaults) {
  const gui::Rect inner = gui::Rect::from_min_size({10, 20}, {300, 200});
  struct Case {
    gui::ViewportInfo info;
    viewports::Facts facts;
  };
  // An empty report gives the default facts. A focus report of either value sets `focused`, but
  // only true confirms it. Minimized or occluded alone is enough to make a viewport not visible,
  // and reporting both as false equals reporting neither.
  const Case cases[] = {
      {{}, {}},
      {{.focused = false}, {.focused = false, .focus_confirmed = false}},
      {{.focused = true}, {.focused = true, .focus_confirmed = true}},
      {{.minimized = true}, {.minimized = true, .visible = false}},
      {{.minimized = false, .occluded = false}, {}},
      {{.occluded = true}, {.visible = false}},
      {{.maximized = true, .fullscreen = true}, {.maximized = true, .fullscreen = true}},
      {{.close_requested = true, .native_pixels_per_point = 2.0F, .inner_rect = inner},
       {.inner = inner, .native_scale = 2.0F, .close_requested = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(viewports::facts_of(c.info), c.facts);

  gui::Context ctx;
  // The root is the current viewport, so current() sees its minimized flag, while reported()
  // returns the root and A alike.
  auto in = input_of(gui::ViewportId::ROOT, {.minimized = true});
  in.viewports[A] = {.focused = false};
  ctx.begin_pass(std::move(in));
  EXPECT_FALSE(viewports::current(ctx).visible);
  auto all = viewports::reported(ctx);
  ASSERT_EQ(all.size(), 2U);
  (void)ctx.end_pass();
}

TEST(RuntimeViewportsDeathTest, AnInputThatDoesNotListItsOwnViewportStops) {
  gui::Context ctx;
  gui::RawInput in;
  in.viewport_id = A;
  ctx.begin_pass(std::move(in));
  // The death check runs its statement in a child process, so this process carries on and can end
  // the pass it began. The message shows A's hash in hexadecimal.
  EXPECT_DEATH((void)viewports::current(ctx), "the toolkit input lists no viewport 0xa");
  (void)ctx.end_pass();
}

TEST(RuntimeViewports, RepaintDelaysCountNegativeAndNaNAsNowAndInfinityAsNever) {
  using gui::Duration;
  struct Case {
    double seconds;
    bool wakes_now;
    bool wakes_at_all;
  };
  // Covers the three outcomes: a zero delay, a finite one (30 s is neither zero nor NEVER) and
  // NEVER. NaN and negative values must end up as zero.
  const Case cases[] = {{-0.5, true, true},
                        {std::nan(""), true, true},
                        {0.0, true, true},
                        {30.0, false, true},
                        {std::numeric_limits<double>::infinity(), false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // A new context for each case keeps an earlier request from influencing the delay that is read
    // back.
    gui::Context ctx;
    repaint::request_after(ctx, A, c.seconds);
    const auto delay = ctx.repaint_delay(A);
    EXPECT_EQ(delay == Duration::zero(), c.wakes_now);
    EXPECT_EQ(delay != gui::NEVER, c.wakes_at_all);
  }
}

TEST(RuntimeViewports, RaisingSendsTopThenTheLevelAndCommandsWaitForNoMeasure) {
  gui::Context ctx;
  auto out = ctx.run(input_of(gui::ViewportId::ROOT), [](const gui::Context& c) {
    viewports::raise_above(c, gui::ViewportId::ROOT, gui::WindowLevel::Normal);
  });
  const auto& root = out.viewport_output.at(gui::ViewportId::ROOT);
  // The order matters: the window is first put on top of the others, then given the level asked
  // for. Reversed, it would stay always on top.
  const std::vector<gui::ViewportCommand> raised{gui::viewport_command::Level{gui::WindowLevel::AlwaysOnTop},
                                                 gui::viewport_command::Level{gui::WindowLevel::Normal}};
  EXPECT_EQ(root.commands, raised);
  EXPECT_EQ(root.repaint_delay, gui::Duration::zero());

  // While measuring, commands are dropped, not kept for later.
  out = ctx.run(input_of(gui::ViewportId::ROOT), [](const gui::Context& c) {
    // Sets the measuring depth by hand to stand for a measuring run. It has to return to 0 within
    // the same run, or the context would still count as measuring afterwards.
    pass_state::with<measure::Measuring>(c, [](measure::Measuring& m) noexcept { m.depth = 1; });
    viewports::command(c, gui::ViewportId::ROOT, gui::viewport_command::Focus{});
    pass_state::with<measure::Measuring>(c, [](measure::Measuring& m) noexcept { m.depth = 0; });
  });
  EXPECT_TRUE(out.viewport_output.at(gui::ViewportId::ROOT).commands.empty());
  // A further run that sends nothing would reveal a command that had been queued during the
  // measuring.
  out = ctx.run(input_of(gui::ViewportId::ROOT), [](const gui::Context&) {});
  EXPECT_TRUE(out.viewport_output.at(gui::ViewportId::ROOT).commands.empty());
}

TEST(RuntimeViewports, TheMovableRecordAddsUpWithinAPassAndStartsAfreshInTheNext) {
  gui::Context ctx;
  EXPECT_EQ(viewports::movable_record(ctx), std::nullopt);
  (void)ctx.run(input_of(gui::ViewportId::ROOT), [](const gui::Context& c) {
    // Within one pass a true outlasts a later false, so the record reads true after both writes.
    viewports::write_movable(c, true);
    viewports::write_movable(c, false);
  });
  EXPECT_EQ(viewports::movable_record(ctx), std::make_pair(std::uint64_t{0}, true));
  (void)ctx.run(input_of(gui::ViewportId::ROOT), [](const gui::Context& c) { viewports::write_movable(c, false); });
  // The first half of the pair is the pass number, 0 for the first run and 1 for this one. Because
  // the pass differs, the earlier true is not carried over.
  EXPECT_EQ(viewports::movable_record(ctx), std::make_pair(std::uint64_t{1}, false));
}

}  // namespace
}  // namespace viewports_test
}  // namespace tovrin_ui_contract::runtime::toolkit
