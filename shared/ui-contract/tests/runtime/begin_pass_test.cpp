// The runtime's begin of a pass with the runtime installed on the harness: one running record per
// pass, pruning on a frame's first root pass only, the pass clock and `dt`, the input's expected
// root pass, a cancelled press stopping the toolkit's drag once, the environment without input,
// chrome toggles, and files from the operating system with the files inbox.

#include <gtest/gtest.h>

#include <gui/areas.hpp>
#include <gui/context.hpp>
#include <gui/response.hpp>
#include <gui/style.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"
#include "tovrin_ui_contract/runtime/pen_input.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/toolkit/files.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::frame {
namespace begin_pass_test {
namespace {

// Layer that the drag test gives an area state in each pass, so that its handle has a place to be
// hit.
const gui::LayerId BASE{gui::Order::Middle, gui::Id::make("begin_pass_test.base")};
const gui::Id HANDLE = gui::Id::make("begin_pass_test.handle");

// The runtime installed on the harness: its own plug-in begins every pass.
struct Installed {
  // Declared as a member so that it exists before the constructor body installs the runtime on its
  // context. A failed install is recorded with EXPECT because gtest's ASSERT macros cannot be used
  // in a constructor, so the test still goes on to run.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  Installed() { EXPECT_TRUE(tovrin_ui_contract::wiring::install::install(h.ctx(), {}).has_value()); }
};

// Empty type whose type id is the key the prune function is registered under.
struct PruneCount {};
// Kept at namespace scope because the registered prune is a plain function with no captured state.
// The test sets it to zero before its first frame, since the value outlives a single test run.
int PRUNES = 0;
// Ignores the context and the viewports it is given; the tests need only the number of calls.
void count_prune(const gui::Context&, std::span<const gui::ViewportId>) { ++PRUNES; }

TEST(BeginPass, EveryPassHasOneRunningRecordWithItsFacts) {
  Installed s;
  std::vector<PassFacts> seen;
  for (int i = 0; i < 2; ++i) {
    s.h.frame([&](const gui::Context& ctx) {
      const auto* r = running_of(ctx);
      // Checked before the reads below, as a missing record would be dereferenced there.
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->viewport, gui::ViewportId::ROOT);
      EXPECT_EQ(r->pass, ctx.cumulative_pass_nr_for(gui::ViewportId::ROOT));
      EXPECT_TRUE(in_pass(ctx));
      seen.push_back(facts(ctx));
    });
  }
  // Neither frame asks for a rerun, so each runs one pass and the two numbers are neighbours.
  EXPECT_EQ(seen[1].pass, seen[0].pass + 1);
  EXPECT_EQ(running_of(s.h.ctx()), nullptr) << "gone after the pass";
}

// Separates frames from passes: a discard makes the same frame run its callback again, and that
// second run must not prune.
TEST(BeginPass, TheFirstRootPassOfAFramePrunesAndItsRerunDoesNot) {
  Installed s;
  register_prune(s.h.ctx(), type_id::of<PruneCount>(), &count_prune);
  PRUNES = 0;
  int passes = 0;
  s.h.frame([&](const gui::Context& ctx) {
    // Only the first run asks for a discard. Without the counter the rerun would ask for yet
    // another one.
    if (++passes == 1) ctx.request_discard(gui::StaticText("begin_pass_test: once more"));
  });
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(PRUNES, 1);
  // A new frame has a first root pass of its own, so the count goes from 1 to 2.
  s.h.frame([](const gui::Context&) {});
  EXPECT_EQ(PRUNES, 2);
}

TEST(BeginPass, DtIsZeroOnTheFirstPassAndWhileTheClockStands) {
  Installed s;
  std::vector<double> dts;
  // Records the step of each pass as the pass itself sees it.
  const auto ui = [&](const gui::Context& ctx) { dts.push_back(facts(ctx).dt); };
  s.h.frame(ui);
  s.h.advance(0.25);
  s.h.frame(ui);
  s.h.frame(ui);
  // The first pass has no earlier one to measure from, the second follows an advance of 0.25, and
  // the third runs at an unchanged time. 0.25 has an exact binary form, so the values are compared
  // without a tolerance.
  EXPECT_EQ(dts, (std::vector<double>{0.0, 0.25, 0.0}));
  EXPECT_EQ(clock(s.h.ctx()), s.h.time()) << "the last pass's clock after it ended";
}

TEST(BeginPass, RootPassesSetThePassTheNextInputIsExpectedFor) {
  Installed s;
  s.h.frame([](const gui::Context&) {});
  // Read after the frame has ended. Input for exactly this number is accepted below, and input for
  // one number higher is refused.
  const std::uint64_t root = s.h.ctx().cumulative_pass_nr_for(gui::ViewportId::ROOT);
  EXPECT_TRUE(take_input(s.h.ctx(), FrameInput{}, root));
  EXPECT_FALSE(take_input(s.h.ctx(), FrameInput{}, root + 1));

  // A native window's pass inside the root's leaves the expectation alone.
  const gui::ViewportId tool = gui::ViewportId::from_hash(0x7001);
  // The harness is told of the viewport before the root's callback shows it.
  s.h.open_viewport(tool);
  bool ran = false;
  s.h.frame([&](const gui::Context& ctx) {
    // The immediate viewport runs its callback within the root's pass, so at this point two passes
    // are nested and the running record has to name the inner one.
    ctx.show_viewport_immediate(tool, gui::ViewportBuilder{}, [&](const gui::Context& c, gui::ViewportClass) {
      // Stays false both when the callback never runs and when the record belongs to another
      // viewport, so one check covers the two failures.
      ran = running_of(c) != nullptr && running_of(c)->viewport == tool;
    });
  });
  EXPECT_TRUE(ran);
  // The root's number is read again because the frame above moved it on. Had the nested pass
  // replaced the expectation, this input would be refused.
  EXPECT_TRUE(take_input(s.h.ctx(), FrameInput{}, s.h.ctx().cumulative_pass_nr_for(gui::ViewportId::ROOT)));
}

TEST(BeginPass, ACancelledPressStopsTheToolkitsDragInTheNextPassOnly) {
  Installed s;
  // Run in every pass, since the area and the widget have to be declared anew each time. The
  // rectangle from (10, 10) to (60, 60) contains all the pointer positions used in this test.
  const auto handle = [](const gui::Context& ctx) {
    ctx.set_area_state(BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
    const gui::Rect r{{10, 10}, {60, 60}};
    (void)ctx.create_widget(gui::WidgetRect{HANDLE, std::nullopt, BASE, r, r, gui::Sense::drag(), true, true});
  };
  s.h.frame(handle, {gui::event::PointerMoved{{20, 20}}});
  // Hover, press and move come in separate frames, so the drag starts from a press on a handle
  // that earlier passes have already declared.
  s.h.frame(handle, {gui::event::PointerButton{{20, 20}, gui::PointerButton::Primary, true, {}}});
  s.h.frame(handle, {gui::event::PointerMoved{{40, 40}}});
  std::optional<gui::Id> dragged;
  s.h.frame([&](const gui::Context& ctx) {
    handle(ctx);
    // Read before the cancel is noted, so it shows that the drag was still on in this pass.
    dragged = ctx.dragged_id();
    note_cancelled_press(ctx);
  }, {gui::event::PointerMoved{{45, 45}}});
  ASSERT_EQ(dragged, HANDLE) << "the toolkit drags the handle";
  // No release has been sent yet, so the button is still down. The drag can end here only because
  // of the cancel noted in the previous pass.
  s.h.frame([&](const gui::Context& ctx) {
    handle(ctx);
    dragged = ctx.dragged_id();
  }, {gui::event::PointerMoved{{50, 50}}});
  EXPECT_EQ(dragged, std::nullopt);
  // The flag was taken: a new press drags again.
  s.h.frame(handle, {gui::event::PointerButton{{50, 50}, gui::PointerButton::Primary, false, {}}});
  // The release before this line ends the old press, and this one starts a new press on the
  // handle. A cancel flag left in place would stop this drag too, and the last check would fail.
  s.h.frame(handle, {gui::event::PointerButton{{20, 20}, gui::PointerButton::Primary, true, {}}});
  s.h.frame([&](const gui::Context& ctx) {
    handle(ctx);
    dragged = ctx.dragged_id();
  }, {gui::event::PointerMoved{{40, 40}}});
  EXPECT_EQ(dragged, HANDLE);
}

TEST(BeginPass, APassWithoutInputStillHasARootEnvironment) {
  Installed s;
  bool stored = false;
  s.h.frame([&](const gui::Context& ctx) {
    ASSERT_FALSE(effective_mode(ctx)) << "the host gave no input";
    // Two lookups in one pass must give the same environment, which shows that the fallback is
    // kept for the pass and not built afresh for each caller.
    const auto a = env::Env::of_root(ctx);
    const auto b = env::Env::of_root(ctx);
    stored = a && a.same(b);
  });
  EXPECT_TRUE(stored) << "the fallback environment is the viewport's root for the pass";
}

TEST(BeginPass, TheEnvironmentsStyleFlagReachesBothToolkitStyles) {
  Installed s;
  // The input is handed over before any frame has run, hence pass number 0 below.
  FrameInput in;
  in.root.control_size = tovrin_ui_contract::runtime::theme::ControlSize::Medium;
  (void)take_input(s.h.ctx(), in, 0);
  s.h.frame([](const gui::Context&) {});
  // Both themes are read, so a flag written to just one of the two styles would be noticed.
  EXPECT_TRUE(gui::style_of(s.h.ctx(), gui::Theme::Dark)->host_flag);
  EXPECT_TRUE(gui::style_of(s.h.ctx(), gui::Theme::Light)->host_flag);
  const auto before = gui::style_of(s.h.ctx(), gui::Theme::Dark);
  // No new input is taken before this frame, so the flag it applies is the one already in the
  // styles.
  s.h.frame([](const gui::Context&) {});
  EXPECT_EQ(gui::style_of(s.h.ctx(), gui::Theme::Dark), before) << "an equal flag writes nothing";
}

TEST(BeginPass, AHiddenCursorComesBackOnAPointerMoveOnly) {
  Installed s;
  s.h.frame([](const gui::Context&) {});
  // Puts the window record directly into the ended state, so the test needs no real hand-off to
  // reach the hidden cursor.
  windows::with_record(s.h.ctx(), gui::ViewportId::ROOT, [](windows::Record& r) noexcept {
    r.hand_off = windows::HandOff{windows::HandOff::State::Ended, 0};
  });
  std::vector<std::uint8_t> pushed;  // the priorities of this pass's cursor requests
  const auto ui = [&](const gui::Context& ctx) {
    // Cleared in each pass, so every check below sees the requests of a single pass.
    pushed.clear();
    // The callback makes no cursor request itself. Whatever is in the list was put there before it
    // ran, at the begin of the pass.
    PerViewport<cursor::State>::visit(ctx, gui::ViewportId::ROOT, [&](cursor::State& st) noexcept {
      for (const auto& r : st.requests) pushed.push_back(r.second);
    });
  };
  s.h.frame(ui);
  EXPECT_TRUE(pushed.empty()) << "no move: the cursor stays hidden";
  s.h.frame(ui, {gui::event::PointerMoved{{30, 30}}});
  EXPECT_EQ(pushed, std::vector<std::uint8_t>{5}) << "the restoring cursor";
  // The first move used up the pending restore, so a second move finds nothing to bring back.
  s.h.frame(ui, {gui::event::PointerMoved{{40, 40}}});
  EXPECT_TRUE(pushed.empty()) << "once";
}

TEST(BeginPass, ThePenStandInsSamplesReachThePassesMotions) {
  // Builds its own harness because Installed passes no options, and the pen source has to be given
  // at install.
  tovrin_ui_testing::Harness h{tovrin_ui_testing::Harness::Runtime::Bare};
  pen::PenSource source;
  ASSERT_TRUE(tovrin_ui_contract::wiring::install::install(h.ctx(), {.pen = source}).has_value());
  // Three samples meet two pointer moves. The one with pressure 0 is left out, and the other two
  // pair with the moves in order: 0.5 with the first and 1.0 with the second.
  for (const float p : {0.0F, 0.5F, 1.0F}) {
    source.push(pen::PenSample{.mode = pen::PenSample::LEVEL, .level = p, .pressure = p});
  }
  std::vector<tovrin_behavior::press::PointerEvent> events;
  h.frame([&](const gui::Context& ctx) { events = pointer::pass_pointer(ctx)->events; },
          {gui::event::PointerMoved{{10, 10}}, gui::event::PointerMoved{{20, 20}}});
  // Has to hold before the two events are indexed below.
  ASSERT_EQ(events.size(), 2U);
  using Moved = tovrin_behavior::press::PointerEvent::Moved;
  EXPECT_EQ(std::get<Moved>(events[0].kind).pen->pressure, 0.5F) << "the sample without pressure was dropped";
  EXPECT_EQ(std::get<Moved>(events[1].kind).pen->pressure, 1.0F);
  EXPECT_TRUE(source.read().flags[1]);
}

// Files from the operating system reach the drag board as its payload.
struct FileDesk {
  Installed s;
  // Runs one frame with the given dropped entries and returns the payload the callback saw, or
  // null when no file drag was active. The shared pointer keeps the payload readable after the
  // frame has ended.
  std::shared_ptr<const drag::OsFiles> frame(std::vector<gui::DroppedFile> dropped) {
    std::shared_ptr<const drag::OsFiles> files;
    s.h.frame_with_files([&](const gui::Context& ctx) { files = drag::active<drag::OsFiles>(ctx); }, {}, {},
                         std::move(dropped));
    return files;
  }
};

TEST(BeginPassFiles, DroppedEntriesBecomeFilesOfThePayload) {
  FileDesk d;
  // Shared so that the checks below can compare pointers: the payload must carry this very buffer,
  // not a copy of its contents.
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  const auto files = d.frame({
      gui::DroppedFile{.path = std::filesystem::path("/home/u/notes.txt")},
      gui::DroppedFile{.bytes = bytes},
      gui::DroppedFile{.path = std::filesystem::path("docs/plan.md"), .bytes = bytes},
      gui::DroppedFile{.path = std::filesystem::path("docs/unread.md")},  // its bytes could not be read
  });
  ASSERT_TRUE(files);
  ASSERT_EQ(files->files.size(), 4U);
  const auto& f = files->files;
  // The name is the last component of the path. An absolute path is kept beside it.
  EXPECT_EQ(f[0].name, "notes.txt");
  EXPECT_EQ(f[0].path, std::filesystem::path("/home/u/notes.txt"));
  EXPECT_EQ(f[0].bytes, nullptr);
  // An entry with bytes but no path is kept with an empty name.
  EXPECT_EQ(f[1].name, "");
  EXPECT_EQ(f[1].path, std::nullopt);
  EXPECT_EQ(f[1].bytes, bytes);
  EXPECT_EQ(f[2].name, "plan.md");
  EXPECT_EQ(f[2].path, std::nullopt) << "a relative path never names a file";
  EXPECT_EQ(f[2].bytes, bytes);
  // Neither a usable path nor bytes, yet the entry keeps its place in the list, so the payload
  // still has four files.
  EXPECT_EQ(f[3].name, "unread.md");
  EXPECT_EQ(f[3].path, std::nullopt);
  EXPECT_EQ(f[3].bytes, nullptr);
}

TEST(BeginPassFiles, AnInboxEntryStillArrivingSurvivesThePass) {
  FileDesk d;
  const auto& ctx = d.s.h.ctx();
  // Announces files before they exist, which leaves an entry in the inbox with nothing to hand
  // out.
  toolkit::files::mark_arriving(ctx, gui::ViewportId::ROOT);
  EXPECT_FALSE(d.frame({})) << "nothing to carry yet";
  bool arriving = false;
  // Returns the files that are ready and reports through the last argument whether an entry is
  // still waiting.
  const auto none = toolkit::files::take_ready(ctx, gui::ViewportId::ROOT, arriving);
  EXPECT_TRUE(arriving) << "the entry is still there";
  EXPECT_TRUE(none.empty());

  toolkit::files::deliver(ctx, gui::ViewportId::ROOT,
                          {toolkit::files::OsFile{.name = "a.png", .path = std::filesystem::path("/tmp/a.png")}});
  // Nothing is dropped in this frame, so the file can only have come from the inbox.
  const auto files = d.frame({});
  ASSERT_TRUE(files);
  ASSERT_EQ(files->files.size(), 1U);
  EXPECT_EQ(files->files[0].name, "a.png");
  (void)toolkit::files::take_ready(ctx, gui::ViewportId::ROOT, arriving);
  // The flag was true from the earlier call, so the second call must have set it to false: the
  // pass emptied the inbox.
  EXPECT_FALSE(arriving);
}

}  // namespace
}  // namespace begin_pass_test
}  // namespace tovrin_ui_contract::runtime::frame
