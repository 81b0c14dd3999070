// The container's update hook in scripted frames: scroll input from bars and strips with its
// limits, reveals, the keyboard toggle, the keyboard Move/Size mode of a movable layer, and moves
// and resizes of its band and grips, each reported as placement changes.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/ui.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/runtime/memory/shown_placement.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/contract/cx/decls.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>
#include <tovrin_ui_contract/contract/steps/scroll_owner.hpp>
#include <tovrin_ui_contract/runtime/commands/board/board.hpp>
#include <tovrin_ui_contract/runtime/commands/board/queue.hpp>
#include <tovrin_ui_contract/runtime/commands/board/scopes.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/memory/stage.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "body_fixture.hpp"

namespace tovrin_ui_contract::contract::body {
namespace body_update_test {
namespace {

namespace shown_placement = runtime::memory::shown_placement;

using container::ContainerProps;
using mount::Mount;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using Change = window::PlacementChange;
using tovrin_ui_contract::runtime::sensing::PartKey;
using tovrin_ui_contract::runtime::sensing::PartRef;
using tovrin_ui_contract::runtime::sensing::PartResult;
using tovrin_ui_contract::runtime::sensing::PartResults;
namespace board = runtime::commands::board;

// One id serves as the hook's body, the entry in the focus chain, the key of the queued jump and
// the owner of the placement slot. What a test writes under it is therefore what the hook finds.
const gui::Id BODY = gui::Id::make("body-update-test");

// The event is a key press with no modifier other than Shift, which the keyboard mode reads as the
// larger step.
gui::Event key(gui::Key k, bool shift = false) {
  gui::Modifiers m;
  m.shift = shift;
  return gui::event::Key{k, std::nullopt, true, false, m};
}

// The update hook in a frame, the body holding the keyboard focus; what it handed over, the jump it
// queued and the placement it stored.
struct Scene : body_fixture::Scene {
  // Assigned anew on each pass, not collected: after a frame it holds what the last pass handed
  // over, so a size of one means one change for that step of the script.
  std::vector<Change> changes;
  // Empty when the hook queued no jump, which the tests take as "the offset stays".
  std::optional<tovrin_behavior::scroll::ScrollPos> jump;
  // A copy of the slot's placement taken after the hook ran, so a test can read it once the frame
  // and its memory stage are gone.
  std::optional<shown_placement::Placement> stored;

  explicit Scene(const ContainerProps& props) : body_fixture::Scene(props, BODY) {}

  // Runs one scripted frame: it sets the focus chain, calls `before`, runs the hook and then
  // copies out the results. The harness may run the pass again within a frame, and `before` then
  // runs again too, so a callback whose effect must happen once has to guard itself.
  void frame(const PartResults& parts, const UpdateInput& in = {}, std::vector<gui::Event> events = {},
             const std::function<void(const gui::Context&, runtime::memory::MemoryStage&)>& before = {}) {
    body_fixture::Scene::frame(
        parts,
        [&](const StepCx& cx, runtime::memory::MemoryStage& stage) {
          const gui::Context& ctx = *cx.ctx;
          // The body holds the keyboard focus: it is on the board's focus chain this pass.
          runtime::pass_state::with<board::Board>(ctx, [](board::Board& b) noexcept {
            // Cleared first, so a second pass does not add the body to the chain twice.
            b.vantage.chains.clear();
            b.vantage.chains.emplace_back(gui::ViewportId::ROOT, std::vector<gui::Id>{BODY});
          });
          // Runs ahead of the hook, so a command, reveal or placement it leaves behind is there
          // for the hook in the same pass.
          if (before) before(ctx, stage);
          hooks.updated(cx, in);
          changes = hooks.handed_over;
          jump = scroll::queued_jump(ctx, BODY);
          // Without an overlay, or with one at a fixed rectangle, no placement is read; the reset
          // keeps a value from an earlier frame from passing as a new one.
          if (!hooks.props->overlay() || hooks.props->overlay()->fixed_rect) {
            stored.reset();
          } else {
            stored = shown_placement::PlacementSlot{stage, BODY, nullptr}.stored();
          }
        },
        std::move(events));
  }
};

// ---- Scroll input ----

ContainerProps scrolling(container::Bars bars, container::Axes axes = container::Axes::Vertical) {
  // Both the kind of bars and the axes matter to the hook: strips scroll by time while the pointer
  // rests on them, and bars propose a value.
  container::Scroll s;
  s.bars = bars;
  s.axes = axes;
  return ContainerProps{}.with_scroll(s);
}

// A proposal as a dragged bar makes it. The start of the range is the wanted offset, so 800 gives
// the range 800 to 900, and the hook may still limit it.
cx::ScrollProposal drag_to(std::string_view bar, double offset) {
  cx::ScrollProposal p;
  p.name = cx::PartKey(bar);
  p.pointer = true;
  p.pointer_range = {offset, offset + 100.0};
  return p;
}

// The offset grows by 24 steps a second of 10 points each: 0.05 s gives 12 points and ends at 112,
// while 1 s counts as 0.1 s, gives 24 points and ends at 124. With no time passed there is nothing
// to add.
TEST(BodyUpdateScroll, StripsAdvanceAtMostTwoAndAHalfStepsPerPass) {
  struct Case {
    double dt;
    double y;
  };
  // Strip step 10: 24 steps a second, the time step capped at 0.1 s.
  for (const Case& c : {Case{0.05, 112.0}, Case{1.0, 124.0}, Case{0.0, 100.0}}) {
    Scene s(scrolling(container::Bars::Strips));
    // The scroll state is set by hand, since this scene runs no layout of the body. Content of
    // 1000 in a view of 300 leaves 700 points to scroll, so the limit at the end plays no part in
    // these cases.
    s.hooks.scroll.view = {{0, 0}, {200, 300}};
    s.hooks.scroll.view_known = true;
    s.hooks.scroll.content = {200.0F, 1000.0F};
    s.hooks.scroll.strip_step = 10.0F;
    s.hooks.scroll.strip_depth = 40.0F;
    s.hooks.scroll.y = 100.0;
    PartResults parts;
    PartResult lit;
    lit.lit = true;
    parts[PartRef{PartKey("body_scroll_strip_forward"), std::nullopt}] = lit;
    // A frame with no lit strip goes first, so the strip is lit only in the frame that follows the
    // advance of `c.dt`.
    s.frame({});
    s.h.advance(c.dt);
    s.frame(parts);
    // An expected offset equal to the starting one means that no jump may be queued at all, not
    // even one to the same place.
    if (c.y == 100.0) {
      EXPECT_FALSE(s.jump);
      continue;
    }
    ASSERT_TRUE(s.jump);
    EXPECT_NEAR(s.jump->y, c.y, 1e-3);
  }
}

// With content of 500 and a known view of 300 the furthest offset is 200, so a proposal of 800
// ends there. While the view is unknown its height cannot be subtracted, and the same proposal
// ends at 500.
TEST(BodyUpdateScroll, BarValuesAreLimitedToTheContentAndTheAxes) {
  struct Case {
    container::Axes axes;
    bool view_known;
    double y;                                        // proposed
    // Empty when the proposal must be dropped, as for a value that is not a number or an axis the
    // body does not scroll.
    std::optional<tovrin_behavior::scroll::ScrollPos> want;
  };
  using tovrin_behavior::scroll::ScrollPos;
  for (const Case& c : {
           // A first pass knows no view: only the content's extent limits the offset.
           Case{container::Axes::Vertical, false, 800.0, ScrollPos{0.0, 500.0}},
           Case{container::Axes::Vertical, true, 800.0, ScrollPos{0.0, 200.0}},
           Case{container::Axes::Vertical, true, std::nan(""), std::nullopt},
           // Horizontal only: a dragged vertical value changes nothing.
           Case{container::Axes::Horizontal, true, 50.0, std::nullopt},
       }) {
    Scene s(scrolling(container::Bars::Over, c.axes));
    s.hooks.scroll.view = {{0, 0}, {200, 300}};
    s.hooks.scroll.view_known = c.view_known;
    s.hooks.scroll.content = {200.0F, 500.0F};
    const std::vector<cx::ScrollProposal> proposals{drag_to("body_scroll_y", c.y)};
    UpdateInput in;
    in.proposals = proposals;
    s.frame({}, in);
    // Compares the whole optional: an empty one matches only a missing jump, and a filled one must
    // also have kept x at 0.
    EXPECT_EQ(s.jump, c.want);
  }
}

// The offset moves by just the part that sticks out: a rectangle ending at 360 in a view of 300
// adds 60 to the offset of 100, and one starting at -40 takes 40 away. When both edges stick out
// no move could show the whole, so the offset stays.
TEST(BodyUpdateScroll, ARevealMovesTheNearEdgeIntoViewOnlyWhenNeeded) {
  struct Case {
    gui::Rect rect;  // in the view's space, offset 100
    double y;
  };
  for (const Case& c : {Case{{{0, 320}, {50, 360}}, 160.0},    // below: its end meets the view's end
                        Case{{{0, -40}, {50, 20}}, 60.0},      // above: its start meets the view's start
                        Case{{{0, -40}, {50, 900}}, 100.0},    // covers the view: no move
                        Case{{{0, 40}, {50, 80}}, 100.0},      // inside: no move
                        Case{{{0, -100}, {50, 600}}, 100.0}}) {
    Scene s(scrolling(container::Bars::Over));
    s.hooks.scroll.view = {{0, 0}, {200, 300}};
    s.hooks.scroll.view_known = true;
    s.hooks.scroll.content = {200.0F, 2000.0F};
    s.hooks.scroll.y = 100.0;
    // The reveal is queued for `BODY`, so the body is marked as the scroll owner and given the
    // view against which the rectangle is measured.
    s.hooks.scroll_owner = true;
    s.hooks.owner_view = {{0, 0}, {200, 300}};
    bool queued = false;  // once: a rerun of the pass must not reveal twice
    s.frame({}, {}, {}, [&](const gui::Context& ctx, runtime::memory::MemoryStage&) {
      // The exchange hands back the old value: the first pass sees false and queues the reveal,
      // and a rerun sees true and leaves.
      if (std::exchange(queued, true)) return;
      steps::scroll_owner::queue_reveal(ctx, BODY, {{c.rect.min.x, c.rect.min.y}, {c.rect.max.x, c.rect.max.y}});
    });
    // 100 is the starting offset, so these are the cases where nothing may move.
    if (c.y == 100.0) {
      EXPECT_FALSE(s.jump);
      // No jump, no rerun: the last pass is the one that took the reveal.
      ASSERT_TRUE(s.hooks.revealed);
      // What is passed on as revealed is cut to the view: a rectangle from -40 to 900 has to come
      // back within 0 to 300.
      EXPECT_GE(s.hooks.revealed->min.y, 0.0F);
      EXPECT_LE(s.hooks.revealed->max.y, 300.0F);
    } else {
      ASSERT_TRUE(s.jump);
      EXPECT_DOUBLE_EQ(s.jump->y, c.y);
    }
  }
}

// The wanted state goes true, true, false, true over the three frames: the default input leaves it
// alone, and each keyboard activation flips it once. The last frame repeats the same input to show
// that it toggles and does not merely close.
TEST(BodyUpdateToggle, OnlyAKeyboardActivationFlipsTheOpenState) {
  Scene s(ContainerProps{}.with_open(container::Open{true, false}));
  s.hooks.open_wanted = true;
  UpdateInput pointer;
  s.frame({}, pointer);
  EXPECT_TRUE(s.hooks.open_wanted);
  UpdateInput keyboard;
  keyboard.keyboard_activated = true;
  s.frame({}, keyboard);
  EXPECT_FALSE(s.hooks.open_wanted);
  s.frame({}, keyboard);
  EXPECT_TRUE(s.hooks.open_wanted);
}

// ---- Keyboard Move/Size mode ----

overlay::props::Overlay movable_layer() {
  // A layer that can be moved and resized at every edge. The least size of 100 by 80 is what the
  // resize tests run into when they shrink it.
  overlay::props::Overlay o;
  o.movable = true;
  o.resizable = true;
  o.resize_edges = overlay::props::Edges::all();
  o.size_limits.min = {100.0F, 80.0F};
  return o;
}

// The slot that `KeyScene` fills and `Scene::frame` reads is opened with `BODY`, so the hook has
// to keep its placement under that same id.
ContainerProps window_scoped(const overlay::props::Overlay& o) {
  ContainerProps p = ContainerProps{}.with_mount(Mount::layer(o));
  p.instance_scope = "window";  // the placement id is the body's own
  return p;
}

// The resolved command is built by hand, aimed at the body and already enabled, so firing it
// depends on no key binding or menu.
runtime::commands::ResolvedCommand window_command(std::string_view name) {
  runtime::commands::ResolvedCommand r;
  r.command = runtime::commands::CommandRef{std::string(name), nullptr};
  r.target = BODY;
  r.enabled = true;
  return r;
}

// Starts from a known placement: position 100, 100 and size 200 by 150, so the rectangle runs from
// 100, 100 to 300, 250. The keyboard step is 5 points, and with Shift it becomes 20.
struct KeyScene : Scene {
  explicit KeyScene(const overlay::props::Overlay& o) : Scene(window_scoped(o)) {
    hooks.keyboard_step = 5.0F;
    // Written through `before`, so the hook's first pass already finds the placement. Writing the
    // same values again on a rerun changes nothing.
    frame({}, {}, {}, [](const gui::Context&, runtime::memory::MemoryStage& stage) {
      auto& p = shown_placement::PlacementSlot{stage, BODY, nullptr}.stored();
      p.pos = std::pair{100.0F, 100.0F};
      p.size = std::pair{200.0F, 150.0F};
    });
  }
  // Fired before the hook in the same pass, so the mode starts or ends within this one frame. A
  // failed assertion leaves only the lambda, and the hook still runs after it.
  void command(std::string_view name) {
    frame({}, {}, {}, [&](const gui::Context& ctx, runtime::memory::MemoryStage&) {
      ASSERT_TRUE(board::fire_resolved(ctx, window_command(name), runtime::commands::Via::Pointer, 0));
    });
  }
  // No part results go with the key, so any change in this frame comes from the keyboard alone.
  void press(gui::Key k, bool shift = false) { frame({}, {}, {key(k, shift)}); }
  // Reads the placement, its position and its size without a check, so it may be called only once
  // a frame has stored them all; the constructor's frame does that.
  gui::Rect rect() const {
    return gui::Rect::from_min_size({stored->pos->first, stored->pos->second}, {stored->size->first, stored->size->second});
  }
};

// Follows one move from start to commit. The x position goes 100, 105, then 125 with Shift, and
// the y position goes from 100 to 95; the size stays 200 by 150 throughout.
TEST(BodyUpdateKeyboard, MoveModeStepsByTheKeyboardStepAndShiftTakesFour) {
  KeyScene s(movable_layer());
  s.command("window.move");
  // The command's own frame already reports the start, with the rectangle still unmoved. The
  // handle is the keyboard's although the command was fired as from a pointer.
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Start);
  EXPECT_EQ(s.changes[0].handle, window::HANDLE_KEYBOARD);
  EXPECT_EQ(s.changes[0].rectangle(), (gui::Rect{{100, 100}, {300, 250}}));
  s.press(gui::Key::ArrowRight);
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Progress);
  EXPECT_EQ(s.rect(), (gui::Rect{{105, 100}, {305, 250}}));
  s.press(gui::Key::ArrowRight, true);
  EXPECT_EQ(s.rect(), (gui::Rect{{125, 100}, {325, 250}}));
  s.press(gui::Key::ArrowUp);
  EXPECT_EQ(s.rect(), (gui::Rect{{125, 95}, {325, 245}}));
  s.press(gui::Key::Enter);
  // Enter moves nothing itself: the commit carries the rectangle the arrows left, and the mode
  // ends in the same frame.
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Commit);
  EXPECT_EQ(s.changes[0].rectangle(), (gui::Rect{{125, 95}, {325, 245}}));
  EXPECT_EQ(s.hooks.window_mode.keyboard, window::WindowMode::Keyboard::None);
  // The mode is over: the arrows are no longer the body's.
  s.press(gui::Key::ArrowRight);
  EXPECT_TRUE(s.changes.empty());
  EXPECT_EQ(s.rect(), (gui::Rect{{125, 95}, {325, 245}}));
}

// The start rectangle is kept for the whole mode, so Escape undoes both steps at once, here 5 down
// and 20 to the left, and not just the last one.
TEST(BodyUpdateKeyboard, EscapeRestoresTheStartAndASecondMoveCommits) {
  {
    KeyScene s(movable_layer());
    s.command("window.move");
    s.press(gui::Key::ArrowDown);
    s.press(gui::Key::ArrowLeft, true);
    EXPECT_EQ(s.rect(), (gui::Rect{{80, 105}, {280, 255}}));
    s.press(gui::Key::Escape);
    // Only the last change is looked at, since that is the one that tells an observer where the
    // layer ended up.
    ASSERT_FALSE(s.changes.empty());
    EXPECT_EQ(s.changes.back().phase, Change::Phase::Cancel);
    EXPECT_EQ(s.changes.back().rectangle(), (gui::Rect{{100, 100}, {300, 250}}));
    EXPECT_EQ(s.rect(), (gui::Rect{{100, 100}, {300, 250}}));
    EXPECT_EQ(s.hooks.window_mode.keyboard, window::WindowMode::Keyboard::None);
  }
  {
    KeyScene s(movable_layer());
    s.command("window.move");
    s.press(gui::Key::ArrowRight);
    // The same command while the mode is on ends it and keeps the position. The single change is a
    // commit, so no new move starts in that frame.
    s.command("window.move");
    ASSERT_EQ(s.changes.size(), 1U);
    EXPECT_EQ(s.changes[0].phase, Change::Phase::Commit);
    EXPECT_EQ(s.hooks.window_mode.keyboard, window::WindowMode::Keyboard::None);
    EXPECT_EQ(s.rect(), (gui::Rect{{105, 100}, {305, 250}}));
  }
}

// In size mode the arrows move an edge while the opposite one stays: Right takes the right edge
// from 300 to 305, and Down with Shift the bottom edge from 250 to 270.
TEST(BodyUpdateKeyboard, SizeModeMovesTheFreeEdgesWithinTheLeastSize) {
  {
    KeyScene s(movable_layer());
    s.command("window.size");
    s.press(gui::Key::ArrowRight);
    s.press(gui::Key::ArrowDown, true);
    EXPECT_EQ(s.rect(), (gui::Rect{{100, 100}, {305, 270}}));
    // Eight steps of 20 would take 160 off a width of 205 and leave 45, so the limit of 100 is
    // reached on the way and further presses must not pass it.
    for (int i = 0; i < 8; ++i) s.press(gui::Key::ArrowLeft, true);
    EXPECT_FLOAT_EQ(s.rect().width(), 100.0F);  // the least width holds
  }
  {
    // Anchored below its opener, end-aligned: the right edge is pinned, so Right moves the left one.
    auto o = movable_layer();
    o.movable = false;
    overlay::place_request::Anchored a;
    a.side = overlay::place_request::Side::Below;
    a.cross_align = overlay::place_request::Align::End;
    o.place.kind = a;
    KeyScene s(o);
    s.command("window.size");
    s.press(gui::Key::ArrowRight);
    // The right edge stays at 300 and the left one goes from 100 to 105, so the Right key makes
    // this layer narrower.
    EXPECT_EQ(s.rect(), (gui::Rect{{105, 100}, {300, 250}}));
  }
}

// ---- Pointer moves and resizes ----

PartResults press_on(std::string_view part, std::optional<std::uint64_t> index, Phase phase, gui::Vec2 travel,
                     bool drag_ended = false) {
  // The pointer went down at 10, 10 and now stands `travel` away from there. Travel is thus
  // counted from the press and not from the frame before, and a script must give the sum so far.
  return body_fixture::one_part(part, index, body_fixture::pressed(phase, {10, 10}, gui::Pos2{10, 10} + travel, drag_ended));
}

// The start is reported once the drag begins, and each later frame places the layer from its start
// rectangle plus the whole travel. The travel of 4 and then 30 gives x 130, not 134.
TEST(BodyUpdatePointer, ABandDragMovesAndACancelReturnsToTheStart) {
  KeyScene s(movable_layer());
  s.frame(press_on("move_band", std::nullopt, Phase::Pressed, {}));
  s.frame(press_on("move_band", std::nullopt, Phase::DragStarted, {4, 0}));
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Start);
  EXPECT_EQ(s.changes[0].handle, window::HANDLE_MOVE);
  s.frame(press_on("move_band", std::nullopt, Phase::Dragging, {30, 20}));
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Progress);
  EXPECT_EQ(s.changes[0].rectangle(), (gui::Rect{{130, 120}, {330, 270}}));
  EXPECT_EQ(s.rect(), (gui::Rect{{130, 120}, {330, 270}}));
  // The cancel comes with the pointer still 30, 20 away, yet the stored placement has to go back
  // to the start rectangle.
  s.frame(press_on("move_band", std::nullopt, Phase::Cancelled, {30, 20}));
  ASSERT_EQ(s.changes.size(), 1U);
  EXPECT_EQ(s.changes[0].phase, Change::Phase::Cancel);
  EXPECT_EQ(s.changes[0].rectangle(), (gui::Rect{{100, 100}, {300, 250}}));
  EXPECT_EQ(s.rect(), (gui::Rect{{100, 100}, {300, 250}}));
  // With the drag's rectangle cleared, no state of the cancelled drag is left for the next one.
  EXPECT_FALSE(s.hooks.window_mode.drag_rect);
}

// The limit holds the moving edge back and leaves the other one where it is: the left edge pulled
// in by 500 stops at 200, because the right one stays at 300 and the least width is 100.
TEST(BodyUpdatePointer, AGripResizesItsEdgesButNeverBelowTheLeastSize) {
  struct Case {
    std::uint64_t grip;
    gui::Vec2 travel;
    gui::Rect want;
  };
  for (const Case& c : {Case{1, {40, 0}, {{100, 100}, {340, 250}}},       // right edge out
                        Case{0, {500, 0}, {{200, 100}, {300, 250}}},      // left edge in, stopped at 100 wide
                        Case{5, {-300, -300}, {{100, 100}, {200, 180}}},  // bottom right in: least both ways
                        Case{4, {-20, -10}, {{80, 90}, {300, 250}}}}) {
    KeyScene s(movable_layer());
    s.frame(press_on("resize_grip", c.grip, Phase::DragStarted, {}));
    // The travel shows up only in the frame of the release, so the hook has to apply it there
    // before it commits. One change is expected, with no progress report beside it.
    s.frame(press_on("resize_grip", c.grip, Phase::Released, c.travel, true));
    ASSERT_EQ(s.changes.size(), 1U);
    EXPECT_EQ(s.changes[0].phase, Change::Phase::Commit);
    // The part's index is also the position in the table of grips, which gives the handle that
    // observers are told.
    EXPECT_EQ(s.changes[0].handle, window::GRIPS[c.grip].handle);
    EXPECT_EQ(s.changes[0].rectangle(), c.want);
    EXPECT_EQ(s.rect(), c.want);
  }
}

// ---- Frames in the run driver's order ----

// The body's steps of one pass in the order the run driver calls them: the queued jump the read
// step takes, the parts, part results sensed from the frame's pointer, then the update hook.
struct StripMenu {
  // Keeps the hooks over several passes, so the offset and the strips of one pass feed the next.
  // Unlike `Scene`, the parts are declared by the body itself and lit by where the pointer is.
  tovrin_ui_testing::Harness h;
  BodyHooks hooks;
  tovrin_theme::tokens::Tokens tokens;

  StripMenu() {
    hooks.props = std::make_shared<const ContainerProps>(scrolling(container::Bars::Strips));
    hooks.height_given = true;
    hooks.scroll.content = {200.0F, 2000.0F};
    tokens.size.control.sm = 30.0F;
    tokens.size.control.md = 12.0F;
    // The hook reads the strip's depth and step from the scroll state, so both are filled from the
    // same tokens that `pass` hands to the parts: 30 points deep and 12 points a step.
    hooks.scroll.strip_depth = tokens.size.control.sm;
    hooks.scroll.strip_step = tokens.size.control.md;
  }

  void pass(gui::Pos2 pointer, double dt) {
    h.advance(dt);
    h.frame(
        [&](const gui::Context& ctx) {
          // Has to come first: the update hook only queues a jump, and the offset follows when the
          // next pass takes it. Without this line the strips would never move `hooks.scroll.y`.
          if (const auto jump = scroll::take_jump(ctx, BODY, false)) hooks.scroll.y = jump->y;
          gui::UiBuilder b;
          b.max_rect = gui::Rect{{0, 0}, {800, 800}};
          gui::Ui ui(ctx, gui::LayerId{gui::Order::Background, gui::Id::make("menu page")}, gui::Id::make("menu page"), b);
          cx::PartsStep step;
          cx::PartsCx::Facts facts;
          // The body fills 200 by 300 points from the origin, so with strips 30 points deep a
          // pointer at y 290 is over the lower one and one at y 5 over the upper one.
          facts.rect = {{0, 0}, {200, 300}};
          facts.id = BODY;
          cx::PartsCx p(step, ui, facts);
          hooks.parts(p, tokens);
          PartResults results;
          const auto raw = runtime::pointer::frame_raw(ctx);
          for (const auto& d : step.decls.decls) {
            // Parts are expected to have a plain rectangle as their shape; `std::get` throws for
            // any other.
            const auto& r = std::get<tovrin_behavior::hit::HitShape::Rect>(d.shape.kind).rect;
            PartResult res;
            // Without a pointer position nothing is lit, so the hook sees no hovered strip.
            res.lit = raw.pos && r.contains(*raw.pos);
            results[d.ref()] = res;
          }
          auto stage = runtime::memory::MemoryStage::open_after(ctx, BODY, BODY);
          StepCx cx;
          cx.ctx = &ctx;
          cx.id = BODY;
          cx.parts = &results;
          cx.stage = &stage;
          hooks.updated(cx, {});
          // Comes after the hook, because it gives up the stage and carries what the hook left
          // there over to later passes.
          std::move(stage).write_back();
        },
        {gui::event::PointerMoved{pointer}});
  }
};

// A step of 12 points at 24 steps a second and at most 0.1 s gives 2.4 steps, or 28.8 points, a
// pass. The times of 0.4 and 2 s lie past that cap, while 0.016 s moves only about 4.6 points.
TEST(BodyUpdateFrames, AHoveredStripScrollsAMenuAtMostTwoAndAHalfStepsAPass) {
  StripMenu m;
  m.pass({100, 150}, 0.016);  // the middle: no strip
  m.pass({100, 150}, 0.016);
  EXPECT_DOUBLE_EQ(m.hooks.scroll.y, 0.0);
  double last = m.hooks.scroll.y;
  for (const double dt : {0.016, 0.05, 0.4, 2.0}) {
    m.pass({100, 290}, dt);  // over the forward strip
    // No time passes here, so this pass takes the queued jump and adds no step of its own; `moved`
    // is then the step of a single timed pass.
    m.pass({100, 290}, 0.0);  // the read step of the next pass takes the jump
    const double moved = m.hooks.scroll.y - last;
    EXPECT_GT(moved, 0.0);
    EXPECT_LE(moved, 2.4 * 12.0 + 1e-6);
    last = m.hooks.scroll.y;
  }
  // Back up over the top strip.
  m.pass({100, 5}, 0.1);
  // The upward step is seen only after this second pass too, since it also travels as a queued
  // jump.
  m.pass({100, 5}, 0.0);
  EXPECT_LT(m.hooks.scroll.y, last);
}

}  // namespace
}  // namespace body_update_test
}  // namespace tovrin_ui_contract::contract::body
