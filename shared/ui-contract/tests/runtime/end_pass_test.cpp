// The end of a pass as a whole: the order of its registered functions around the built-in stages,
// the layout-memory rerun and motion wake-ups it asks of the toolkit, the cursor it leaves, the
// resize bands of a window that draws its own frame, and the close of the pass.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/options.hpp>
#include <gui/output.hpp>

#include <tovrin_host/host.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/frame/end_pass.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "runtime/toast.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"

namespace tovrin_ui_contract::runtime::frame {
namespace end_pass_test {
namespace {

using Seconds = std::chrono::duration<double>;

// Gives the root viewport's repaint delay in seconds. gui::NEVER is mapped to -1.0 before the
// conversion, so "nothing asked" and "at once" (0.0) are both plain numbers a test can compare.
double root_delay(const gui::FullOutput& out) {
  const auto d = out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay;
  return d == gui::NEVER ? -1.0 : Seconds(d).count();
}

// Counts the reruns asked for on account of layout, by the text of the log lines. The match
// depends on the log target and on the wording, so rewording that message brings the count to zero
// and the layout-memory test fails.
std::size_t rerun_asks(const tovrin_ui_testing::Harness& h) {
  std::size_t n = 0;
  for (const auto& line : h.logs("tovrin_ui::rerun")) {
    if (line.find("asks for a rerun: Layout") != std::string::npos) ++n;
  }
  return n;
}

// With nothing asked for, the end of a pass must leave only defaults behind.
TEST(EndPass, AnEmptyPassClearsTheCursorImageAsksNothingAndCloses) {
  tovrin_ui_testing::Harness h;
  std::optional<std::uint32_t> depth_in_pass;
  const auto out = h.frame([&](const gui::Context& ctx) {
    // Set during the pass so that the check on custom_cursor below proves a clearing. Without it
    // the field would be empty anyway.
    ctx.set_cursor_image(gui::CustomCursor{});
    // Read while the pass is open, because its close counts the depth down again. One open pass
    // reads as 1.
    depth_in_pass = pass_state::with<FrameState>(ctx, [](FrameState& f) noexcept { return f.pass_depth; });
  });
  EXPECT_EQ(depth_in_pass, 1U);
  EXPECT_FALSE(out.platform_output.custom_cursor.has_value());
  EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::Default);
  EXPECT_TRUE(out.platform_output.request_discard_reasons.empty());
  EXPECT_EQ(root_delay(out), -1.0);
  EXPECT_FALSE(in_pass(h.ctx()));
  EXPECT_FALSE(has_running(h.ctx()));
}

TEST(EndPass, TheCloseRemovesOnlyThisContextsEntryAndNeverTakesTheDepthBelowZero) {
  tovrin_ui_testing::Harness h;
  gui::Context other;
  // The foreign entry is pushed inside the pass, so it comes later than this context's own. A
  // close that took out the latest entry, whoever owned it, would remove the wrong one.
  h.frame([&](const gui::Context&) { push_running({other, gui::ViewportId::ROOT, 1, 1, 0.0, 0.0}); });
  // The entry begun after this context's stays; this context's own is gone.
  EXPECT_FALSE(has_running(h.ctx()));
  EXPECT_TRUE(has_running(other));
  // No pass of this context ends here, so the test takes out by hand the entry it pushed.
  pop_running(other);

  // Ended again outside any pass: the depth stays at zero.
  end_pass(h.ctx());
  // The depth is unsigned: counting down from zero would show as a huge number, and the context
  // would look as if it were still in a pass.
  EXPECT_EQ(pass_state::with<FrameState>(h.ctx(), [](FrameState& f) noexcept { return f.pass_depth; }), 0U);
  EXPECT_FALSE(in_pass(h.ctx()));
}

// What the registered functions see of the stages around them.
struct Seen {
  // Names of the registered functions in the order they were called, added up over the passes.
  std::vector<std::string> calls;
  bool toast_stepped = false;
  bool motion_still_wanted = false;
};
// The registered functions are plain function pointers and can capture nothing, so they reach the
// test's record through this pointer. It has to be set before the frame that runs them, and the
// record has to outlive the last such frame.
Seen* SEEN = nullptr;

void seen_layers(const gui::Context&) { SEEN->calls.push_back("layers"); }
// Besides noting its call, this sweep samples the state of the two stages it should run between:
// the toast queue has its clock once it was stepped, and the motion wish keeps its wake time until
// the motion stage takes it.
void seen_sweep_a(const gui::Context& ctx) {
  SEEN->calls.push_back("a");
  SEEN->toast_stepped = PerViewport<toast::Queue>::with(ctx, gui::ViewportId::ROOT, [](toast::Queue& q) noexcept {
    return q.last_clock.has_value();
  });
  SEEN->motion_still_wanted = PerViewport<motion::Wanted>::with(ctx, gui::ViewportId::ROOT, [](motion::Wanted& w) noexcept {
    return w.wake.has_value();
  });
}
void seen_sweep_b(const gui::Context&) { SEEN->calls.push_back("b"); }
// Empty types that serve only as registration keys.
struct SweepA {};
struct SweepB {};

TEST(EndPass, SweepsRunOncePerPassAfterTheToastsAndBeforeMotionInRegistrationOrder) {
  tovrin_ui_testing::Harness h;
  Seen seen;
  SEEN = &seen;
  h.frame([](const gui::Context& ctx) {
    set_frame_layers(ctx, &seen_layers);
    register_end_sweep(ctx, type_id::of<SweepA>(), &seen_sweep_a);
    register_end_sweep(ctx, type_id::of<SweepB>(), &seen_sweep_b);
    // A second registration under SweepA's key with another function must change nothing. Had it
    // replaced the first, the calls would read layers, b, b; had it been added, layers, a, b, b.
    register_end_sweep(ctx, type_id::of<SweepA>(), &seen_sweep_b);
    // Gives the motion stage a wish to take. Without one, motion_still_wanted would be false
    // whatever the order of the stages.
    motion::wake_at(ctx, clock(ctx) + 10.0);
  });
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"layers", "a", "b"}));
  EXPECT_TRUE(seen.toast_stepped);
  EXPECT_TRUE(seen.motion_still_wanted);
  // This frame registers nothing, yet the earlier registrations still run: three calls in each of
  // two passes make six.
  h.frame([](const gui::Context&) {});
  EXPECT_EQ(seen.calls.size(), 6U);
  // The record goes out of scope with the test, so the pointer must not keep its address.
  SEEN = nullptr;
}

// A change of layout memory is answered by a rerun within the frame where the pass limit leaves
// room for one, and by an immediate repaint where it does not.
TEST(EndPass, ChangedLayoutMemoryDiscardsOncePerFrameThenRepaints) {
  struct Case {
    const char* name;
    // The toolkit's limit of passes in one frame; 1 leaves no room for a rerun.
    std::uint32_t max_passes;
    bool changes_in_rerun;
    // How often the ui function runs in the one frame.
    std::uint32_t passes;
    // Expected number of discard reasons in the output, and of rerun lines in the log.
    std::size_t discards;
    bool repaints_now;
  };
  const Case cases[] = {
      {"two passes, settles in the rerun", 2, false, 2, 1, false},
      {"two passes, changes again in the rerun", 2, true, 2, 1, true},
      {"one pass", 1, false, 1, 1, true},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    h.ctx().options_mut([&](gui::Options& o) { o.max_passes = c.max_passes; });
    std::uint32_t passes = 0;
    const auto out = h.frame([&](const gui::Context& ctx) {
      ++passes;
      // In the second row pass 0 asks and gets its rerun; pass 1 asks again, but two passes are
      // the limit, so one discard stands and the root repaints at once. With a limit of one, the
      // only pass still records its discard, and the repaint takes the place of the rerun.
      if (ctx.current_pass_index() == 0 || c.changes_in_rerun) layout_memory::ask_discard(ctx);
    });
    EXPECT_EQ(passes, c.passes) << c.name;
    EXPECT_EQ(out.platform_output.request_discard_reasons,
              std::vector<std::string>(c.discards, "tovrin_ui: layout memory changed"))
        << c.name;
    EXPECT_EQ(rerun_asks(h), c.discards) << c.name;
    EXPECT_EQ(root_delay(out) == 0.0, c.repaints_now) << c.name;
  }
}

TEST(EndPass, MotionWishesWakeTheViewport) {
  struct Case {
    const char* name;
    bool unsettled;
    double delay;
  };
  // The second row makes both wishes: the unsettled one wants the next frame at once, so the delay
  // is 0.0 and not the 0.25 of the wake time.
  for (const Case c : {Case{"a wake time", false, 0.25}, Case{"unsettled too", true, 0.0}}) {
    tovrin_ui_testing::Harness h;
    const auto out = h.frame([&](const gui::Context& ctx) {
      motion::wake_at(ctx, clock(ctx) + 0.25);
      if (c.unsettled) motion::note_unsettled(ctx);
    });
    // The wake time is a point on the clock that is turned back into a delay, so the comparison
    // allows for rounding.
    EXPECT_NEAR(root_delay(out), c.delay, 1e-3) << c.name;
    // The wish is emptied: the pass that wakes asks for nothing more.
    h.advance(0.3);
    // The clock now stands past the 0.25 wake time. A wish left over from the first frame would
    // ask for another repaint here instead of giving -1.0.
    EXPECT_EQ(root_delay(h.frame([](const gui::Context&) {})), -1.0) << c.name;
  }
}

TEST(EndPass, ResizeBandsAreFourPointEdgesAndFifteenPointCorners) {
  const gui::Rect content = gui::Rect::from_min_size({0, 0}, {800, 600});
  struct Case {
    gui::Pos2 at;
    bool band;
  };
  // The point (10, 10) is too far in for a four-point edge but lies in the corner, 10 from both
  // sides. (790, 300) is just as far from the right side, but far from any corner, so it is no
  // band. (801, 300) and (-1, 300) lie outside the content and count as no band either.
  const Case cases[] = {
      {{2, 300}, true},   {{10, 10}, true},  {{400, 598}, true}, {{10, 300}, false}, {{400, 300}, false},
      {{796, 300}, true}, {{790, 590}, true}, {{790, 300}, false}, {{801, 300}, false}, {{-1, 300}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(on_resize_band(content, c.at), c.band) << c.at.x << "," << c.at.y;
  }
  // Without a pointer position there is no band.
  EXPECT_FALSE(on_resize_band(content, std::nullopt));
  // A content rectangle away from the origin: points are taken relative to it.
  EXPECT_TRUE(on_resize_band(gui::Rect::from_min_size({100, 100}, {800, 600}), gui::Pos2{102, 400}));
}

// A window that draws its own frame: on a resize band the platform's resize cursor shows, so the
// pass keeps the default instead of a component's wish.
TEST(EndPass, AnOwnFrameWindowLeavesItsResizeBandsToThePlatform) {
  tovrin_ui_testing::Harness h;
  windows::ShellInfo shell;
  shell.window.chrome = tovrin_host::target::WindowChrome::Drawn;
  windows::install(h.ctx(), windows::Installation{.shell = shell});
  struct Case {
    gui::Pos2 at;
    gui::CursorIcon shown;
  };
  // The first three points lie on the left edge, in a corner and on the bottom edge. The last is
  // 10 points from the left side and far from the corners, so the component's text cursor shows
  // and proves that the wish was made at all.
  const Case cases[] = {{{2, 300}, gui::CursorIcon::Default},
                        {{10, 10}, gui::CursorIcon::Default},
                        {{400, 598}, gui::CursorIcon::Default},
                        {{10, 300}, gui::CursorIcon::Text}};
  for (const auto& c : cases) {
    // The pointer moves in the same frame's input, so the end of this very pass judges the new
    // position.
    const auto out = h.frame(
        [](const gui::Context& ctx) {
          cursor::push(ctx, tovrin_behavior::cursor::Cursor{tovrin_behavior::cursor::CursorIcon::Text}, 1);
        },
        {gui::event::PointerMoved{c.at}});
    EXPECT_EQ(out.platform_output.cursor_icon, c.shown) << c.at.x << "," << c.at.y;
  }
}

// Under a window's blocking modal the bands are the modal's business: the pointer over them is
// refused like anywhere else in the blocked window, and no band asks the platform to resize.
TEST(EndPass, ABlockingModalLeavesTheOwnFrameWindowWithoutResizeBands) {
  tovrin_ui_testing::Harness h;
  windows::ShellInfo shell;
  shell.window.chrome = tovrin_host::target::WindowChrome::Drawn;
  windows::install(h.ctx(), windows::Installation{.shell = shell});
  const gui::ViewportId dialog = gui::ViewportId::from_hash(0xD1A);
  h.open_viewport(dialog);
  // Makes the dialog the modal of the application, which blocks the root window the pointer is
  // over.
  h.frame_input().app_modal = dialog;
  // The same points as for the unblocked window, three on bands and one off them; here all four
  // must give the same refusal.
  for (const gui::Pos2 at : {gui::Pos2{2, 300}, gui::Pos2{10, 10}, gui::Pos2{400, 598}, gui::Pos2{10, 300}}) {
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          // Checks the premise: the refused cursor below should come from this modal and from
          // nothing else.
          EXPECT_EQ(windows::blocking_modal(ctx), dialog);
          cursor::push(ctx, tovrin_behavior::cursor::Cursor{tovrin_behavior::cursor::CursorIcon::Text}, 1);
          ctx.show_viewport_immediate(dialog, {}, [](const gui::Context&, gui::ViewportClass) {});
        },
        {gui::event::PointerMoved{at}});
    EXPECT_EQ(out.platform_output.cursor_icon, gui::CursorIcon::NotAllowed) << at.x << "," << at.y;
  }
}

TEST(EndPass, TheChosenCursorReachesTheToolkitAndPaintedOnesHideOrDefault) {
  using tovrin_behavior::cursor::Cursor;
  using tovrin_behavior::cursor::CursorIcon;
  using tovrin_behavior::cursor::PaintedCursor;
  struct Case {
    const char* name;
    // Empty where no component pushes a cursor in the pass.
    std::optional<Cursor> pushed;
    gui::CursorIcon shown;
  };
  const Case cases[] = {
      {"a system icon", Cursor{CursorIcon::Copy}, gui::CursorIcon::Copy},
      {"a plain badged base", Cursor{PaintedCursor{PaintedCursor::Badged{std::nullopt, CursorIcon::Grab}}},
       gui::CursorIcon::Grab},
      // The default shell draws painted cursors itself (bit 5), so the system pointer hides.
      {"a painted crosshair", Cursor{PaintedCursor{PaintedCursor::Crosshair{}}}, gui::CursorIcon::None},
      {"nothing chosen keeps the toolkit's", std::nullopt, gui::CursorIcon::Text},
  };
  for (const auto& c : cases) {
    tovrin_ui_testing::Harness h;
    const auto out = h.frame([&](const gui::Context& ctx) {
      // A toolkit cursor other than the default lets the last row tell "left alone" from "reset".
      // In the other rows the pushed cursor has to replace it.
      ctx.set_cursor_icon(gui::CursorIcon::Text);
      if (c.pushed) cursor::push(ctx, *c.pushed, 1);
    });
    EXPECT_EQ(out.platform_output.cursor_icon, c.shown) << c.name;
  }
}

}  // namespace
}  // namespace end_pass_test
}  // namespace tovrin_ui_contract::runtime::frame
