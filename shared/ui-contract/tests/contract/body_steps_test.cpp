// The container engine's pass steps in scripted headless frames: a pane's grip drag with what it
// records, the keys that move a reorderable section, a window body's own moves and resizes on
// faked window facts, platform changes, window parts, pinned edges and queued scroll jumps.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/output.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/runtime/memory/open_state.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/overlay/placement.hpp>
#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/layout_memory.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_contract/runtime/windows.hpp>
#include <tovrin_ui_contract/runtime/windows/hit.hpp>
#include "runtime/windows/viewport.hpp"
#include <tovrin_ui_testing/harness.hpp>

#include "body_fixture.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_steps_test {
namespace {

namespace open_state = runtime::memory::open_state;

using container::ContainerProps;
using mount::Mount;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using Change = window::PlacementChange;
using tovrin_ui_contract::runtime::sensing::PartKey;
using tovrin_ui_contract::runtime::sensing::PartRef;
using tovrin_ui_contract::runtime::sensing::PartResult;
using tovrin_ui_contract::runtime::sensing::PartResults;

// One id shared by the scene, the layout memory, the popup record, the scroll jumps and the focus
// chain. A helper that used another id would read an empty slot, and the checks that expect
// nothing recorded would pass without proving anything.
const gui::Id BODY = gui::Id::make("body-steps-test");
// Window facts are written to this viewport's record and platform commands are read back from its
// output, so both sides of a pass have to name the same viewport.
constexpr gui::ViewportId VP = gui::ViewportId::ROOT;

using body_fixture::pressed;

// The scripted input of one pass. Parts reach the engine through the frame, while the pointer
// sample is read only by a caller that hands it to a hook itself, as WindowScene::pass does; the
// pane tests leave it at its default.
struct Step {
  PartResults parts{};
  PointerSample pointer{};
};

// Runs one engine step in a frame, with the body's memory stage open around it.
struct Scene : body_fixture::Scene {
  explicit Scene(const ContainerProps& props) : body_fixture::Scene(props, BODY) {}

  // Forwards only the parts and events to the fixture's frame and drops the memory stage argument,
  // since steps can reach the stage through the StepCx they get.
  gui::FullOutput frame(const Step& step, const std::function<void(const StepCx&)>& run,
                        std::vector<gui::Event> events = {}) {
    return body_fixture::Scene::frame(step.parts, [&](const StepCx& cx, body_fixture::MemoryStage&) { run(cx); },
                                      std::move(events));
  }
};

// ---- Pane grip ----

ContainerProps pane_props() {
  mount::Pane p;
  p.side = mount::Pane::Side::Top;
  ContainerProps props;
  props.with_mount(Mount::pane(p));
  return props;
}

// A 400 by 100 pane at the origin, with its grip on the bottom edge. The geometry is set on the
// hooks by hand, so pane_drag can run with no layout before it; downward travel adds height and 24
// is the floor.
struct PaneScene : Scene {
  PaneScene() : Scene(pane_props()) {
    hooks.grip_edge = regions::Edge::Bottom;
    hooks.pane_least = 24.0F;
    hooks.pane_rect = gui::Rect{{0, 0}, {400, 100}};
  }
  // Runs one frame of a grip drag and returns only that frame's changes. The press always starts
  // at (50, 100), on the pane's bottom edge, so dy is the whole travel since the press and not a
  // step from the call before: 5 and then 40 means 40 in total.
  std::vector<Change> drag(Phase phase, float dy) {
    Step s;
    s.parts[PartRef{PartKey("pane_grip"), std::nullopt}] = pressed(phase, {50, 100}, {50, 100 + dy});
    hooks.placement_changes.clear();
    frame(s, [&](const StepCx& cx) { hooks.pane_drag(cx); });
    return hooks.placement_changes;
  }
  // Reads the stored pane size in a frame of its own, because the layout memory is reached through
  // a context. It gives nullopt when no drag has stored a size under this body's key.
  std::optional<gui::Vec2> recorded() {
    std::optional<gui::Vec2> out;
    h.frame([&](const gui::Context& ctx) { out = runtime::layout_memory::read(ctx, mount::pane_size_key(BODY)); });
    return out;
  }
};

TEST(BodyPaneDrag, BottomGripDraggedDownGrowsThePaneAndRecordsIt) {
  PaneScene s;
  // The first frame of a drag reports twice: Start with the untouched rectangle, then Progress
  // with the 5 points already travelled.
  auto c = s.drag(Phase::DragStarted, 5);
  ASSERT_EQ(c.size(), 2U);
  EXPECT_EQ(c[0].phase, Change::Phase::Start);
  EXPECT_EQ(c[0].rectangle(), (gui::Rect{{0, 0}, {400, 100}}));
  EXPECT_EQ(c[1].phase, Change::Phase::Progress);
  EXPECT_EQ(c[1].handle, window::Handle::Bottom);
  // Each rectangle is worked out from the one at the start of the drag: 100 + 40 gives 140, not
  // 145 after the earlier 5.
  c = s.drag(Phase::Dragging, 40);
  ASSERT_EQ(c.size(), 1U);
  EXPECT_EQ(c[0].rectangle(), (gui::Rect{{0, 0}, {400, 140}}));
  c = s.drag(Phase::Released, 40);
  ASSERT_EQ(c.size(), 1U);
  EXPECT_EQ(c[0].phase, Change::Phase::Commit);
  EXPECT_EQ(c[0].pointer, 1U);
  EXPECT_EQ(c[0].rectangle().height(), 140.0F);
  // The stored value is the full size, so the width of 400 is kept along with the dragged height.
  EXPECT_EQ(s.recorded(), (gui::Vec2{400, 140}));
}

TEST(BodyPaneDrag, LeastExtentCancelAndFixedPanes) {
  PaneScene s;
  s.drag(Phase::DragStarted, 0);
  // Travel of -300 would leave a height of 100 - 300 = -200, so the least extent of 24 takes over.
  auto c = s.drag(Phase::Dragging, -300);
  EXPECT_EQ(c.back().rectangle().height(), 24.0F) << "stops at the least extent";
  // Moves away from the least extent to a height of 140 first, so the cancel that follows can only
  // report 100 by going back to the start rectangle.
  s.drag(Phase::Dragging, 40);
  c = s.drag(Phase::Cancelled, 40);
  ASSERT_EQ(c.size(), 1U);
  EXPECT_EQ(c[0].phase, Change::Phase::Cancel);
  EXPECT_EQ(c[0].pointer, 0U);
  EXPECT_EQ(c[0].rectangle(), (gui::Rect{{0, 0}, {400, 100}})) << "a cancel reports the start rectangle";
  EXPECT_EQ(s.recorded(), std::nullopt);
  // Dragging without a new DragStarted must not revive the cancelled drag.
  c = s.drag(Phase::Dragging, 10);
  EXPECT_TRUE(c.empty()) << "no drag runs after the cancel";

  // A second scene, so neither the drag state nor the layout memory of the first can affect the
  // check that nothing is recorded.
  PaneScene fixed;
  fixed.hooks.pane_fixed = true;
  fixed.drag(Phase::DragStarted, 0);
  // The release comes straight after the start with no Dragging frame between, so the commit has
  // to take in the release frame's own travel: 100 + 30 = 130.
  c = fixed.drag(Phase::Released, 30);
  ASSERT_EQ(c.size(), 1U);
  EXPECT_EQ(c[0].rectangle().height(), 130.0F) << "a fixed pane reports";
  EXPECT_EQ(fixed.recorded(), std::nullopt) << "and records nothing";
}

// ---- Reorder keys ----

TEST(BodyReorderKeys, CommandShiftBracketMovesTheSectionToTheEnd) {
  ContainerProps props;
  // The section is made reorderable through its header role, before the scene takes the props.
  props.with_header(container::HeaderRegion{.role = container::HeaderRole::Reorder});
  Scene s(props);
  // Runs one frame and returns the Reorder intents it raised. The intents are cleared first, so a
  // result never includes those of an earlier call.
  auto run = [&](bool focus_inside, std::vector<gui::Event> events) {
    s.intents = {};
    s.frame({}, [&](const StepCx& cx) {
      // Fixes the platform as Linux before the keys are read, so the result doesn't depend on the
      // machine running the test. The modifiers below set ctrl and command together to match.
      runtime::windows::with_shared(*cx.ctx, [](runtime::windows::Shared& sh) noexcept {
        sh.shell = tovrin_host::target::ShellInfo{};
        sh.shell->os = tovrin_host::target::Os::Linux;
      });
      if (focus_inside) {
        // Puts the body in the root viewport's focus chain, which is how this test says that focus
        // is inside it. It has to happen before reorder_keys runs in the same frame.
        runtime::pass_state::with<runtime::commands::board::Board>(*cx.ctx, [](runtime::commands::board::Board& b) noexcept {
          b.vantage.chains = {{gui::ViewportId::ROOT, {BODY}}};
        });
      }
      s.hooks.reorder_keys(cx);
    }, std::move(events));
    std::vector<tovrin_behavior::intent::Intent::Reorder> out;
    // The list can hold intents of other kinds, so only the Reorder ones are picked out.
    for (const auto& [intent, taken] : s.intents.items) {
      if (const auto* r = std::get_if<tovrin_behavior::intent::Intent::Reorder>(&intent.kind)) out.push_back(*r);
    }
    return out;
  };
  using Reorder = tovrin_behavior::intent::Intent::Reorder;
  const gui::Modifiers cmd_shift{.ctrl = true, .shift = true, .command = true};
  const gui::Modifiers cmd{.ctrl = true, .command = true};
  // A full key stroke, press and then release with the same modifiers, so no key is left held for
  // the next frame.
  auto key = [](gui::Key k, gui::Modifiers m) {
    return std::vector<gui::Event>{gui::event::Key{k, k, true, false, m}, gui::event::Key{k, k, false, false, m}};
  };
  // A frame with focus but no keys goes first, so the body has been seen with focus inside before
  // the first shortcut arrives.
  run(true, {});
  EXPECT_EQ(run(true, key(gui::Key::CloseBracket, cmd_shift)), (std::vector<Reorder>{{true, true}}));
  // With shift held, a keyboard layout may report the closing bracket as a curly one, so both keys
  // must give the same intent.
  EXPECT_EQ(run(true, key(gui::Key::CloseCurlyBracket, cmd_shift)), (std::vector<Reorder>{{true, true}}));
  // The first flag follows the bracket, closing or opening, and the second follows shift: an
  // opening bracket without shift gives false for both.
  EXPECT_EQ(run(true, key(gui::Key::OpenBracket, cmd)), (std::vector<Reorder>{{false, false}}));

  Scene outside(props);
  // Drops what the hooks kept from the frames with focus. This clears the props too, so they are
  // set again before the next run.
  s.hooks = {};
  s.hooks.props = std::make_shared<const ContainerProps>(props);
  run(false, {});
  run(false, {});
  EXPECT_TRUE(run(false, key(gui::Key::CloseBracket, cmd)).empty()) << "not captured without focus inside";
}

// ---- Windows ----

struct WindowScene : Scene {
  // Outer and inner start equal, a window with no frame around its content, and pass keeps them
  // equal. That lets an inner size be applied directly to the outer rectangle.
  gui::Rect outer{{100, 100}, {500, 400}};
  gui::Rect inner{{100, 100}, {500, 400}};
  // When true the body moves the window itself with position commands; when false it hands the
  // move to the platform.
  bool app_moves = true;
  // When set, the window record holds a hit sink and the platform does the resizing, so the body
  // reports no size changes.
  bool sink = false;
  // The shell abilities that the window tests start from. A test may add more before its first
  // pass, as the platform drag test does.
  std::uint16_t flags = tovrin_host::target::SHELL_NATIVE_WINDOWS | tovrin_host::target::SHELL_WINDOW_ACTIONS;

  explicit WindowScene(const ContainerProps& props) : Scene(props) {}

  // One pass; the window then goes where the body asked, as a window manager would put it.
  gui::FullOutput pass(const Step& step, bool own_resize_too = true) {
    // Leaves only this pass's changes for the test to count.
    hooks.placement_changes.clear();
    gui::FullOutput out = frame(step, [&](const StepCx& cx) {
      // The shell and window facts are written inside the frame and ahead of window_os, so the
      // step works on this pass's values.
      runtime::windows::with_shared(*cx.ctx, [&](runtime::windows::Shared& sh) noexcept {
        sh.shell = tovrin_host::target::ShellInfo{};
        sh.shell->os = tovrin_host::target::Os::Linux;
        sh.shell->flags = flags;
        sh.shell->window.chrome = tovrin_host::target::WindowChrome::Drawn;
      });
      runtime::windows::with_record(*cx.ctx, VP, [&](runtime::windows::Record& r) noexcept {
        runtime::toolkit::viewports::Facts f;
        f.inner = inner;
        f.outer = outer;
        r.facts = f;
        r.app_moves = app_moves;
        r.os_resizes = false;
        // The sink is made once and then kept from frame to frame while it is wanted, and dropped
        // as soon as the test turns it off.
        if (!sink) r.hit_sink.reset();
        else if (!r.hit_sink) r.hit_sink = std::make_shared<runtime::windows::hit::HitSink>(*cx.ctx, VP);
      });
      (void)own_resize_too;
      hooks.window_os(cx, VP, window::WindowParts{true, true}, step.pointer);
    });
    // The commands are applied after the frame has ended, so the body sees its own move or resize
    // only in the next pass's facts. For example, a position of (110, 105) turns the 400 by 300
    // window into (110, 105) to (510, 405).
    if (const auto it = out.viewport_output.find(VP); it != out.viewport_output.end()) {
      for (const auto& c : it->second.commands) {
        if (const auto* p = std::get_if<gui::viewport_command::OuterPosition>(&c)) {
          outer = gui::Rect::from_min_size(p->pos, outer.size());
        } else if (const auto* z = std::get_if<gui::viewport_command::InnerSize>(&c)) {
          // A resize keeps the top left corner and a move keeps the size, so a pass that sends
          // both ends at the same rectangle in either order.
          outer = gui::Rect::from_min_size(outer.min, z->size);
        }
      }
      inner = outer;
    }
    return out;
  }
};

ContainerProps window_props(bool resizable) {
  overlay::props::Overlay o;
  o.resizable = resizable;
  // The least width decides a later result: a window whose left edge is at 100 can't bring its
  // right edge below 200.
  o.size_limits.min = {100, 80};
  ContainerProps p;
  p.with_mount(Mount::window(o));
  return p;
}

// Input on the move band, in the window's own points. With no pointer the part result falls back
// to the press origin, while the sample stays empty, as when a release arrives with no known
// position.
Step band(Phase phase, gui::Pos2 origin, std::optional<gui::Pos2> pointer) {
  Step s;
  s.parts[PartRef{PartKey("move_band"), std::nullopt}] = pressed(phase, origin, pointer.value_or(origin));
  s.pointer.pos = pointer;
  return s;
}

// Gives the positions asked for in one pass, in the order they were sent, and an empty list when
// the viewport has no output.
std::vector<gui::Pos2> moves_of(const gui::FullOutput& out) {
  std::vector<gui::Pos2> moves;
  const auto it = out.viewport_output.find(VP);
  if (it == out.viewport_output.end()) return moves;
  for (const auto& c : it->second.commands) {
    if (const auto* p = std::get_if<gui::viewport_command::OuterPosition>(&c)) moves.push_back(p->pos);
  }
  return moves;
}

// Tells a move handed to the platform from one the body carries out with position commands.
bool has_start_drag(const gui::FullOutput& out) {
  const auto it = out.viewport_output.find(VP);
  if (it == out.viewport_output.end()) return false;
  for (const auto& c : it->second.commands) {
    if (std::holds_alternative<gui::viewport_command::StartDrag>(c)) return true;
  }
  return false;
}

TEST(BodyWindowMove, OwnMoveFollowsThePointerAndCommitsOnRelease) {
  WindowScene w(window_props(false));
  // The pointer is already (10, 5) from the press when the drag starts, so this single pass gives
  // both Start and a Progress at (110, 105).
  auto out = w.pass(band(Phase::DragStarted, {20, 10}, gui::Pos2{30, 15}));
  ASSERT_EQ(w.hooks.placement_changes.size(), 2U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Start);
  EXPECT_EQ(w.hooks.placement_changes[0].handle, window::HANDLE_MOVE);
  EXPECT_EQ(w.hooks.placement_changes[1].rectangle(), (gui::Rect{{110, 105}, {510, 405}}));
  EXPECT_EQ(moves_of(out), (std::vector<gui::Pos2>{{110, 105}}));

  // The window's own points moved with it: a pointer that stayed on the desktop leaves the
  // window where it is.
  out = w.pass(band(Phase::Dragging, {20, 10}, gui::Pos2{20, 10}));
  EXPECT_TRUE(w.hooks.placement_changes.empty());
  // The window now stands at x = 110 and the pointer is again 10 points past the press, so the new
  // position is 120. Measuring from the first rectangle would wrongly give 110.
  out = w.pass(band(Phase::Dragging, {20, 10}, gui::Pos2{30, 10}));
  ASSERT_EQ(w.hooks.placement_changes.size(), 1U);
  EXPECT_EQ(w.hooks.placement_changes[0].rectangle().min, (gui::Pos2{120, 105}));

  // With no pointer position on release, the commit has to repeat the last rectangle reported.
  out = w.pass(band(Phase::Released, {20, 10}, std::nullopt));
  ASSERT_EQ(w.hooks.placement_changes.size(), 1U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Commit);
  EXPECT_EQ(w.hooks.placement_changes[0].rectangle().min, (gui::Pos2{120, 105}));
  EXPECT_FALSE(w.hooks.window_mode.move) << "idle again";
}

TEST(BodyWindowMove, PlatformDragStartsOnPressAndReportsOnlyBeyondTheSlop) {
  WindowScene w(window_props(false));
  // With this flag the platform drags the window, yet the body still follows the pointer to report
  // the changes.
  w.flags |= tovrin_host::target::SHELL_FOLLOW_DRAG;
  auto out = w.pass(band(Phase::Pressed, {20, 10}, gui::Pos2{20, 10}));
  EXPECT_TRUE(has_start_drag(out));
  EXPECT_TRUE(w.hooks.placement_changes.empty());
  // Half a point of travel stays under the drag start distance, so even Start is held back.
  out = w.pass(band(Phase::Held, {20, 10}, gui::Pos2{20.5F, 10}));
  EXPECT_TRUE(w.hooks.placement_changes.empty()) << "within the drag start distance";
  out = w.pass(band(Phase::Released, {20, 10}, gui::Pos2{20.5F, 10}));
  EXPECT_TRUE(w.hooks.placement_changes.empty()) << "a press that never travelled appends nothing";

  // The second press begins from (100, 100) again, since no position command was sent during the
  // first one.
  w.pass(band(Phase::Pressed, {20, 10}, gui::Pos2{20, 10}));
  // The travel of 40 points passes the distance in one step, so the delayed Start and the first
  // Progress, at 100 + 40 = 140, come together.
  out = w.pass(band(Phase::Held, {20, 10}, gui::Pos2{60, 10}));
  ASSERT_EQ(w.hooks.placement_changes.size(), 2U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Start);
  EXPECT_EQ(w.hooks.placement_changes[1].rectangle().min, (gui::Pos2{140, 100}));
  EXPECT_TRUE(moves_of(out).empty()) << "the platform moves the window";
  w.pass(band(Phase::Released, {20, 10}, std::nullopt));
  ASSERT_EQ(w.hooks.placement_changes.size(), 1U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Commit);
}

TEST(BodyWindowMove, NativeDragWhenTheAppDoesNotMoveItsWindow) {
  WindowScene w(window_props(false));
  // With neither app moves nor the follow flag, the body only starts the platform's drag and
  // reports nothing.
  w.app_moves = false;
  auto out = w.pass(band(Phase::DragStarted, {20, 10}, gui::Pos2{30, 10}));
  EXPECT_TRUE(has_start_drag(out));
  EXPECT_TRUE(w.hooks.placement_changes.empty());
}

TEST(BodyWindowResize, OwnResizeStartsWithTravelAndCommitsTheLatest) {
  WindowScene w(window_props(true));
  // Grip index 1 is the right edge. The window is 400 wide, so a press at x = 400 is on that edge,
  // and 20 points of travel take it from 500 to 520 on the desktop.
  Step s;
  // The right grip, pressed at the edge, already 20 points out when the drag starts.
  s.parts[PartRef{PartKey("resize_grip"), 1}] = pressed(Phase::DragStarted, {400, 150}, {420, 150});
  s.pointer.pos = gui::Pos2{420, 150};
  auto out = w.pass(s);
  ASSERT_EQ(w.hooks.placement_changes.size(), 2U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Start);
  EXPECT_EQ(w.hooks.placement_changes[0].handle, window::Handle::Right);
  EXPECT_EQ(w.hooks.placement_changes[1].rectangle(), (gui::Rect{{100, 100}, {520, 400}}));

  // Only the phase and the pointer sample change; the press result still holds the old position at
  // 420. The rectangle expected below therefore comes from the sample. Its x of 0 is the window's
  // left edge, which asks for no width at all and stops at 100.
  s.parts[PartRef{PartKey("resize_grip"), 1}].press.phase = Phase::Dragging;
  s.pointer.pos = gui::Pos2{0, 150};  // far to the left: stops at the least width
  out = w.pass(s);
  ASSERT_EQ(w.hooks.placement_changes.size(), 1U);
  EXPECT_EQ(w.hooks.placement_changes[0].rectangle(), (gui::Rect{{100, 100}, {200, 400}}));

  s.parts[PartRef{PartKey("resize_grip"), 1}].press.phase = Phase::Released;
  // By now pass has shrunk the window to 100 wide, so the commit must give the same rectangle and
  // not apply the travel a second time.
  out = w.pass(s);
  ASSERT_EQ(w.hooks.placement_changes.size(), 1U);
  EXPECT_EQ(w.hooks.placement_changes[0].phase, Change::Phase::Commit);
  EXPECT_EQ(w.hooks.placement_changes[0].rectangle(), (gui::Rect{{100, 100}, {200, 400}}));
  EXPECT_FALSE(w.hooks.window_mode.size);
}

TEST(BodyWindowSteps, PlatformAnswersAndBadFactsSkip) {
  WindowScene w(window_props(true));
  Step s;
  // The press is on the bottom right corner of the 400 by 300 window, so both axes would change if
  // the body did the resizing.
  s.parts[PartRef{PartKey("resize_grip"), 5}] = pressed(Phase::DragStarted, {400, 300}, {420, 320});
  s.pointer.pos = gui::Pos2{420, 320};
  w.sink = true;
  w.pass(s);
  EXPECT_TRUE(w.hooks.placement_changes.empty()) << "the platform sizes the window";
  w.sink = false;
  // Clears any resize mode left by the sink pass, so each check below depends on the facts alone.
  w.hooks.window_mode = {};
  const auto bad = std::numeric_limits<float>::quiet_NaN();
  // An empty, a negative and a NaN rectangle: none of them can serve as the start of a resize, so
  // no change may be reported.
  for (const gui::Rect r : {gui::Rect{{0, 0}, {0, 0}}, gui::Rect{{0, 0}, {-10, 50}}, gui::Rect{{bad, 0}, {10, 10}}}) {
    w.outer = w.inner = r;
    w.pass(s);
    EXPECT_TRUE(w.hooks.placement_changes.empty());
  }
  // Now the facts are good and only the pointer is NaN. Reporting a change is allowed here, but a
  // NaN edge must not get into it. NaN is not equal even to itself, so the check uses isnan.
  w.outer = w.inner = gui::Rect{{100, 100}, {500, 400}};
  s.pointer.pos = gui::Pos2{bad, bad};
  w.pass(s);
  for (const auto& c : w.hooks.placement_changes) {
    EXPECT_FALSE(std::isnan(c.rect[0]) || std::isnan(c.rect[3])) << "no NaN rectangle";
  }
}

TEST(BodyWindowSteps, WindowPartsAndPinnedEdges) {
  tovrin_ui_testing::Harness h;
  struct Case {
    tovrin_host::target::WindowChrome chrome;
    std::uint8_t state;
    bool os_resizes;
    window::WindowParts want;
  };
  using C = tovrin_host::target::WindowChrome;
  // Expected results by case: system chrome and fullscreen leave no parts, drawn chrome gives
  // both, and a maximized window or one the platform resizes keeps only the first.
  const Case cases[] = {
      {C::System, 0, false, {false, false}},
      {C::Drawn, 0, false, {true, true}},
      {C::Drawn, 0, true, {true, false}},
      {C::Drawn, tovrin_host::target::STATE_MAXIMIZED, false, {true, false}},
      {C::Drawn, tovrin_host::target::STATE_FULLSCREEN, false, {false, false}},
  };
  for (const Case& c : cases) {
    window::WindowParts got;
    h.frame([&](const gui::Context& ctx) {
      runtime::windows::with_shared(ctx, [&](runtime::windows::Shared& sh) noexcept {
        sh.shell = tovrin_host::target::ShellInfo{};
        sh.shell->window.chrome = c.chrome;
        sh.shell->window.state = c.state;
      });
      runtime::windows::with_record(ctx, VP, [&](runtime::windows::Record& r) noexcept {
        // Chrome and state are written to both the shared shell and the window record, so the two
        // sources agree whichever one WindowParts::of reads.
        r.os_resizes = c.os_resizes;
        r.chrome = c.chrome;
        runtime::toolkit::viewports::Facts f;
        f.inner = gui::Rect{{0, 0}, {300, 200}};
        f.maximized = c.state == tovrin_host::target::STATE_MAXIMIZED;
        f.fullscreen = c.state == tovrin_host::target::STATE_FULLSCREEN;
        r.facts = f;
      });
      got = window::WindowParts::of(ctx, VP);
    });
    EXPECT_EQ(got, c.want) << int(c.chrome) << "/" << int(c.state);
  }

  using overlay::place_request::Align;
  using overlay::place_request::Side;
  // The flags in want run left, right, top, bottom. An overlay below its anchor pins its top and
  // one above pins its bottom; the alignment then pins the matching edge of the other axis, and
  // centring pins both.
  struct Pin {
    Side side;
    Align align;
    bool rtl;
    window::Pinned want;
  };
  // Right to left swaps start and end: Above with Align::End pins the left edge, and Side::End
  // puts the overlay to the left of the anchor, so its right edge is pinned.
  const Pin pins[] = {
      {Side::Below, Align::Start, false, {true, false, true, false}},
      {Side::Below, Align::Centre, false, {true, true, true, false}},
      {Side::Above, Align::End, true, {true, false, false, true}},
      {Side::Start, Align::Start, false, {false, true, true, false}},
      {Side::End, Align::End, false, {true, false, false, true}},
      {Side::End, Align::Centre, true, {false, true, true, true}},
  };
  for (const Pin& p : pins) {
    overlay::props::Overlay o;
    overlay::place_request::Anchored a;
    a.side = p.side;
    a.cross_align = p.align;
    o.place.kind = a;
    window::Pinned got;
    h.frame([&](const gui::Context& ctx) { got = window::Pinned::of(o, ctx, BODY, p.rtl); });
    EXPECT_EQ(got, p.want) << int(p.side) << "/" << int(p.align) << "/" << p.rtl;
    // The same anchored overlay is asked again with only movable changed, so the empty result
    // can't come from its placement.
    o.movable = true;
    h.frame([&](const gui::Context& ctx) { got = window::Pinned::of(o, ctx, BODY, p.rtl); });
    EXPECT_EQ(got, window::Pinned{}) << "a movable overlay pins nothing";
  }
}

TEST(BodyWindowSteps, AHoveredBandMakesTheWindowMovableUnlessTheAppMovesIt) {
  for (const bool app_moves : {false, true}) {
    for (const bool under : {false, true}) {
      // A new scene for each combination keeps a movable record from one from showing up in the
      // next.
      WindowScene w(window_props(false));
      // There is no press here, only a lit band, so hovering alone has to make the window movable.
      // The band is the only part in the map, which is why begin() finds it.
      Step s = band(Phase::None, {10, 10}, gui::Pos2{10, 10});
      s.parts.begin()->second.lit = true;
      std::optional<std::pair<std::uint64_t, bool>> record;
      // Uses frame and not pass, so window_movable runs alone without the move and resize step.
      w.frame(s, [&](const StepCx& cx) {
        runtime::windows::with_record(*cx.ctx, VP, [&](runtime::windows::Record& r) noexcept { r.app_moves = app_moves; });
        w.hooks.window_movable(cx, VP, under);
        record = runtime::toolkit::viewports::movable_record(*cx.ctx);
      });
      // No record counts as not movable, so true needs a record that says so. Of the four
      // combinations, only a band under the pointer with app moves off expects it.
      const bool movable = record && record->second;
      EXPECT_EQ(movable, under && !app_moves) << app_moves << under;
    }
  }
}

TEST(BodyScrollJumps, QueuedInThePassStateAndTakenOnce) {
  tovrin_ui_testing::Harness h;
  std::optional<scroll::ScrollPos> peeked;
  std::optional<scroll::ScrollPos> taken;
  std::optional<scroll::ScrollPos> again;
  h.frame([&](const gui::Context& ctx) {
    scroll::queue_jump(ctx, BODY, {0, 40});
    // A second jump for the same body replaces the first, so 80 is left: not 40, and not the sum
    // of 120.
    scroll::queue_jump(ctx, BODY, {0, 80});
    // Looking at the jump must leave it queued, since the take on the next line still expects it.
    // The second take then finds nothing.
    peeked = scroll::queued_jump(ctx, BODY);
    taken = scroll::take_jump(ctx, BODY, false);
    again = scroll::take_jump(ctx, BODY, false);
  });
  EXPECT_EQ(peeked, (scroll::ScrollPos{0, 80}));
  EXPECT_EQ(taken, (scroll::ScrollPos{0, 80}));
  EXPECT_EQ(again, std::nullopt);
}

TEST(BodyOpenState, WrittenOnlyWhenChangedAndNotWhereThePopupRecordOwnsIt) {
  ContainerProps props;
  props.with_open(container::Open{true, false});
  Scene s(props);
  // Reads the slot in a frame after the write, because the memory stage is open only during a
  // frame. This also shows that the written value lasts beyond its own frame.
  auto slot = [&] {
    std::optional<open_state::OpenState> out;
    s.frame({}, [&](const StepCx& cx) { out = open_state::open_slot(*cx.stage, cx.id, nullptr); });
    return out;
  };
  s.frame({}, [&](const StepCx& cx) { s.hooks.write_open(cx); });
  EXPECT_EQ(slot(), open_state::OpenState::undecided()) << "an unchanged state writes nothing";
  // The props say open, so a wanted state of closed is a real change and must reach the slot.
  s.hooks.open_wanted = false;
  s.frame({}, [&](const StepCx& cx) { s.hooks.write_open(cx); });
  EXPECT_TRUE(s.hooks.open_written == false);
  EXPECT_EQ(slot(), open_state::OpenState::closed());

  Scene popup(props);
  popup.hooks.open_wanted = false;
  std::optional<open_state::OpenState> kept;
  popup.frame({}, [&](const StepCx& cx) {
    // The layer is added to the popup record before write_open runs, so that record already owns
    // the open state when the hook decides where to write. The body's own slot then stays
    // undecided.
    overlay::popups::with(*cx.ctx, [&](overlay::popups::Popups& p) noexcept { p.add_layer(BODY, true); });
    popup.hooks.write_open(cx);
    kept = open_state::open_slot(*cx.stage, cx.id, nullptr);
  });
  EXPECT_FALSE(popup.hooks.open_written) << "only marked written";
  EXPECT_EQ(kept, open_state::OpenState::undecided());
}

TEST(BodyGivenRoom, MoreThanHalfAPixelOverTheRoom) {
  tovrin_ui_testing::Harness h;
  ContainerProps props;
  props.with_fill(props::Fill::Both);
  BodyHooks hooks;
  hooks.props = std::make_shared<const ContainerProps>(props);
  // The room is 200 by 100 and the measured width is always 200, so only the height decides the
  // outcome.
  hooks.given_room = {200, 100};
  // Despite its name, the result is true when the measured height goes beyond the room by more
  // than the tolerance.
  auto fits = [&](float measured) {
    bool out = false;
    // Each height gets an id of its own, such as 100125 for 100.125, so the size stored for one
    // check isn't read by another.
    const gui::Id body = BODY.with(static_cast<std::uint64_t>(measured * 1000.0F));
    h.frame([&](const gui::Context& ctx) { runtime::layout_memory::record(ctx, measured_key(body), {200, measured}); });
    // The size is read in a later frame than the one that recorded it. At a scale of 2, 0.125
    // points over is a quarter of a pixel and is let pass, while 0.3 points over is 0.6 of a pixel
    // and counts.
    h.frame([&](const gui::Context& ctx) { out = hooks.given_room_fits(ctx, body, false, true, std::nullopt, 2.0F); });
    return out;
  };
  EXPECT_FALSE(fits(100.125F)) << "a quarter pixel over";
  EXPECT_TRUE(fits(100.3F)) << "more than half a pixel over";
  runtime::env::values::RowLine line;
  line.settled = true;
  line.first = 24.0F;
  bool with_line = false;
  // This id has no recorded size, so the true result has to come from the settled row line and its
  // height of 24.
  h.frame([&](const gui::Context& ctx) { with_line = hooks.given_room_fits(ctx, gui::Id::make("other"), false, true, line, 2.0F); });
  EXPECT_TRUE(with_line) << "a row line with a height";
  bool natural = true;
  // New props without a fill: the same row line no longer counts, because a body of its natural
  // size isn't held to the given room.
  hooks.props = std::make_shared<const ContainerProps>(ContainerProps{});
  h.frame([&](const gui::Context& ctx) { natural = hooks.given_room_fits(ctx, BODY, false, true, line, 2.0F); });
  EXPECT_FALSE(natural) << "a body of its natural size";
}

TEST(BodyWindowPlaced, PlatformChangesOfANativeWindowBody) {
  for (const bool resizable : {false, true}) {
    WindowScene w(window_props(resizable));
    // Feeds a rectangle in as a fact and runs only window_placed, as though the platform had moved
    // the window with no drag by the body. The scene is kept between calls, so each rectangle is
    // compared with the one before.
    auto placed = [&](gui::Rect r) {
      w.outer = w.inner = r;
      w.hooks.placement_changes.clear();
      w.frame({}, [&](const StepCx& cx) {
        runtime::windows::with_record(*cx.ctx, VP, [&](runtime::windows::Record& rec) noexcept {
          runtime::toolkit::viewports::Facts f;
          f.inner = f.outer = r;
          rec.facts = f;
        });
        w.hooks.window_placed(cx, VP);
      });
      return w.hooks.placement_changes;
    };
    // The first rectangle has nothing to be compared with, so it only becomes the base for later
    // calls.
    EXPECT_TRUE(placed({{100, 100}, {500, 400}}).empty()) << "the first rectangle seen";
    // The size stays 400 by 300 and the corner shifts by (50, 20), so this is one move. It comes
    // as a lone Commit with no Start, and with a pointer value of 0.
    auto moved = placed({{150, 120}, {550, 420}});
    ASSERT_EQ(moved.size(), 1U);
    EXPECT_EQ(moved[0].phase, Change::Phase::Commit);
    EXPECT_EQ(moved[0].handle, window::HANDLE_MOVE);
    EXPECT_EQ(moved[0].pointer, 0U);
    // Only the right edge moves, from 550 to 600, so a change that is reported names the right
    // handle.
    const auto sized = placed({{150, 120}, {600, 420}});
    if (resizable) {
      EXPECT_TRUE(sized.empty()) << "a resizable body records moves only";
    } else {
      ASSERT_EQ(sized.size(), 1U);
      EXPECT_EQ(sized[0].handle, window::Handle::Right);
    }
  }
}

TEST(BodyWindowSteps, WhichNativeWindowABodyLivesIn) {
  tovrin_ui_testing::Harness h;
  struct Case {
    const char* name;
    Mount mount;
    bool shell;
    bool host_rect;
    // Whether the body is expected to live in the viewport being drawn, the root here; false
    // expects no viewport at all.
    bool current;
  };
  const Case cases[] = {
      {"inline, no shell", Mount::inline_(), false, false, true},
      {"inline, shell without a host rectangle", Mount::inline_(), true, false, true},
      {"pane in a shell's host rectangle", Mount::pane({}), true, true, false},
      {"window content in a host rectangle", Mount::window_content({}), true, true, false},
      {"layer", Mount::layer({}), false, false, false},
      {"full window", Mount::full_window(), false, false, false},
  };
  for (const Case& c : cases) {
    ContainerProps props;
    props.with_mount(c.mount);
    std::optional<gui::ViewportId> got;
    h.frame([&](const gui::Context& ctx) {
      runtime::env::Env env = runtime::env::Env::of_root(ctx);
      if (c.shell) {
        // The inherited values are held through a shared pointer, so they are copied, changed and
        // put back into the local part of the environment. An entry may exist without a host
        // rectangle, and the inline case shows that this alone doesn't take the body out of the
        // window.
        auto inherited = std::make_shared<runtime::env::Inherited>(env.inherited());
        inherited->values.set(overlay::placement::ShellEntry{
            c.host_rect ? std::optional<gui::Rect>(gui::Rect{{0, 0}, {100, 100}}) : std::nullopt, nullptr});
        env.local_mut().inherited = std::move(inherited);
      }
      got = window::os_window(props, ctx, BODY, env);
    });
    EXPECT_EQ(got.has_value(), c.current) << c.name;
    if (c.current && got) {
      EXPECT_EQ(*got, VP) << c.name;
    }
  }
  // A window body lives in a viewport of its own when the runtime mounts it as one, else in none.
  ContainerProps window_body;
  window_body.with_mount(Mount::window({}));
  h.frame([&](const gui::Context& ctx) {
    const auto got = window::os_window(window_body, ctx, BODY, runtime::env::Env::of_root(ctx));
    // Whether the runtime gives the body a window of its own depends on the context, so the test
    // asks the same question and checks that os_window agrees with either answer.
    if (runtime::windows::mount_window(ctx, BODY)) {
      EXPECT_EQ(got, runtime::windows::viewport::viewport_of(BODY));
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
  });
}

}  // namespace
}  // namespace body_steps_test
}  // namespace tovrin_ui_contract::contract::body
