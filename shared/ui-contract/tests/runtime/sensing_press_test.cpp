// Part sensing end to end on the harness: scripted pointer events over a list-like root give the
// phases a component reads pass by pass, its part results and member states, hand-overs, cancels
// and a root that stops being drawn.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_ui_contract/runtime/sensing.hpp>
#include <tovrin_ui_contract/runtime/frame/per_viewport.hpp>
#include <tovrin_ui_contract/runtime/frame/records.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>

#include "sensing_scene.hpp"

namespace tovrin_ui_contract::runtime::sensing {
namespace sensing_press_test {
namespace {

namespace scene = ::sensing_scene;
using scene::id;
using scene::move;
using scene::press;
using scene::release;
using Button = gui::PointerButton;

// Reads the flag straight from the root viewport's record, so a test can tell a press that was
// cancelled from one that merely ended.
bool cancelled_noted(const gui::Context& ctx) {
  return runtime::frame::PerViewport<runtime::frame::ViewportRecord>::with(
      ctx, gui::ViewportId::ROOT, [](runtime::frame::ViewportRecord& r) noexcept { return r.cancelled_press; });
}

// Each row declares its one part under this same key and no index, so the ref alone does not say
// which row is meant. The tests tell rows apart by the owner id or by the position in
// `Seen::rows`.
const PartRef ROW_REF{scene::ROW_PART, {}};

TEST(SensingPress, ScriptedSequencesGiveOnePhasePerPass) {
  const Sense click = Sense::CLICK;
  const Sense drag = Sense::DRAG;
  // Neither a plain drag nor a plain click: the row takes the press itself, but a drag goes to
  // whatever beneath it senses drags.
  const Sense passes = Sense::CLICK | Sense::PASSES_DRAG;
  struct Case {
    const char* name;
    scene::Scene scene;
    std::vector<std::vector<gui::Event>> frames;
    std::vector<std::string> list;   // the list's outcome per frame
    // Stays empty for scenes without the other root, because the loop below adds to it only when
    // that root is drawn.
    std::vector<std::string> other;  // the other root's, when it is drawn
  };
  // Each inner list of events is one pass, and `{}` is a pass without input. Rows are 40 high, so
  // y 50 falls in row 1, whose id is 200 + 1: hence "201/row". A pass reports one phase at most,
  // so a press and release that arrive together take two passes: "pressed" first, then "released
  // ... click" in the following pass, though nothing new came in. The point (350, 350) is inside
  // the 400 by 400 layer but outside the list's 300 by 120 area.
  const std::vector<Case> cases = {
      {"a click within the drag threshold",
       {.surface = {}, .row = click},
       {{move(10, 50)}, {press(10, 50)}, {move(11, 51)}, {release(11, 51)}, {}},
       {"-", "pressed 201/row", "held 201/row", "released 201/row click", "-"},
       {}},
      {"a drag",
       {.surface = {}, .row = click | drag},
       {{move(10, 50)}, {press(10, 50)}, {move(10, 90)}, {move(10, 110)}, {release(10, 110)}},
       {"-", "pressed 201/row", "drag started 201/row", "dragging 201/row", "released 201/row drag-ended"},
       {}},
      {"moving past the threshold on a part that only clicks gives no click",
       {.surface = {}, .row = click},
       {{press(10, 50)}, {move(10, 100)}, {release(10, 100)}},
       {"pressed 201/row", "held 201/row", "released 201/row"},
       {}},
      {"the pointer leaving while the button is held spoils the click",
       {.surface = {}, .row = click},
       {{press(10, 50)}, {gui::event::PointerGone{}}, {release(10, 50)}},
       {"pressed 201/row", "held 201/row", "released 201/row"},
       {}},
      {"a press and its release in one pass over two passes",
       {.surface = {}, .row = click},
       {{move(10, 50), press(10, 50), release(10, 50)}, {}, {}},
       {"pressed 201/row", "released 201/row click", "-"},
       {}},
      {"a drag started and ended in one pass over two passes",
       {.surface = {}, .row = click | drag},
       {{press(10, 50)}, {move(10, 100), release(10, 100)}, {}, {}},
       {"pressed 201/row", "drag started 201/row", "released 201/row drag-ended", "-"},
       {}},
      {"a row that passes drags hands its press to the list's own surface",
       {.surface = drag, .row = passes},
       {{press(10, 50)}, {move(10, 100)}, {move(10, 110)}, {release(10, 110)}},
       {"pressed 201/row", "drag started 100/surface", "dragging 100/surface", "released 100/surface drag-ended"},
       {}},
      {"a row that passes drags to another root: that root drags, no click here",
       {.surface = {}, .row = passes, .other = true},
       {{press(10, 50)}, {move(10, 100)}, {move(10, 110)}, {release(10, 110)}, {}},
       {"pressed 201/row", "held 201/row", "held 201/row", "released 201/row", "-"},
       {"-", "drag started 300/surface", "dragging 300/surface", "released 300/surface drag-ended", "-"}},
      {"the middle button on a part that drags but does not middle-click never clicks",
       {.surface = {}, .row = click | drag},
       {{press(10, 50, Button::Middle)},
        {release(10, 50, Button::Middle)},
        {press(10, 50, Button::Middle)},
        {move(10, 100)},
        {release(10, 100, Button::Middle)}},
       {"pressed 201/row", "released 201/row", "pressed 201/row", "drag started 201/row", "released 201/row drag-ended"},
       {}},
      {"the fourth and fifth buttons never start a press",
       {.surface = drag, .row = click | drag},
       {{press(10, 50, Button::Extra1)},
        {release(10, 50, Button::Extra1), press(10, 50, Button::Extra2)},
        {release(10, 50, Button::Extra2)}},
       {"-", "-", "-"},
       {}},
      {"the secondary button presses only a part that senses context clicks",
       {.surface = {}, .row = click},
       {{press(10, 50, Button::Secondary)}, {release(10, 50, Button::Secondary)}},
       {"-", "-"},
       {}},
      {"a press on nothing of the root",
       {.surface = {}, .row = click},
       {{press(350, 350)}, {release(350, 350)}},
       {"-", "-"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness per case, so no button or open press leaks into the next one. The
    // constructor already ran one pass without events, which declared the parts that the first
    // event is tested against.
    scene::Run run(c.scene);
    std::vector<std::string> list, other;
    for (const auto& events : c.frames) {
      const scene::Seen seen = run.frame(events);
      list.push_back(scene::summary(seen.list));
      if (c.scene.other) other.push_back(scene::summary(seen.other));
    }
    // Whole lists are compared, so a phase that comes a pass early or late fails even when the
    // right phases all occur.
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(other, c.other);
  }
}

// Two buttons are followed at once: the context click belongs to the row under the secondary
// button, while the primary press stays with the row it began on.
TEST(SensingPress, ASecondaryPressDuringAPrimaryPressClicksTheContextTarget) {
  scene::Run run({.surface = {}, .row = Sense::CLICK | Sense::CONTEXT_CLICK});
  (void)run.frame({press(10, 50)});
  // y 90 lies in row 2 (80 to 120), while the primary button is still held on row 1.
  const auto down = run.frame({press(10, 90, Button::Secondary)});
  // The press alone gives nothing; the context click is answered on the secondary button's
  // release.
  EXPECT_FALSE(down.list.context_click);
  const auto up = run.frame({release(10, 90, Button::Secondary)});
  ASSERT_TRUE(up.list.context_click);
  EXPECT_EQ(up.list.context_click->owner, id(scene::ROW + 2));
  // The member results must agree with the root's outcome: only row 2 has the context click,
  // although row 1 holds the open press.
  EXPECT_TRUE(up.rows[2].parts.at(ROW_REF).context_clicked);
  EXPECT_FALSE(up.rows[1].parts.at(ROW_REF).context_clicked);
  EXPECT_EQ(scene::summary(up.list), "held 201/row");  // the primary press goes on
  // The secondary button's events at y 90 do not spoil the primary click, unlike the pointer moves
  // past the threshold in the scripted sequences.
  EXPECT_EQ(scene::summary(run.frame({release(10, 50)}).list), "released 201/row click");
}

// Follows one press on row 1 through hover, drag and release, checking at each step the state word
// and position of all three rows, so that a change leaking to a neighbour shows up.
TEST(SensingPress, MemberStatesAndPositions) {
  scene::Run run({.surface = Sense::DRAG, .row = Sense::CLICK | Sense::DRAG, .row_whole = Sense::HOVER});
  const auto words = [](const scene::Seen& s) {
    std::vector<std::uint16_t> out;
    for (const auto& r : s.rows) out.push_back(r.state);
    return out;
  };
  // `pos` is optional, so this records which rows were given a pointer position at all.
  const auto placed = [](const scene::Seen& s) {
    std::vector<bool> out;
    for (const auto& r : s.rows) out.push_back(r.pos.has_value());
    return out;
  };
  const auto hover = run.frame({move(10, 45)});
  EXPECT_EQ(words(hover), (std::vector<std::uint16_t>{0x1, 0x7, 0x1}));
  EXPECT_EQ(placed(hover), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(*hover.rows[1].pos, (Point{10, 45}));
  EXPECT_EQ(hover.rows[1].parts.at(ROW_REF).lit, true);
  EXPECT_EQ(hover.rows[0].parts.at(ROW_REF).lit, false);

  EXPECT_EQ(words(run.frame({press(10, 45)})), (std::vector<std::uint16_t>{0x1, 0x407, 0x1}));
  // From 45 to 75 is 30 points, enough to start a drag, yet still inside row 1 (40 to 80). The
  // drag therefore starts while the row is hovered.
  EXPECT_EQ(words(run.frame({move(10, 75)})), (std::vector<std::uint16_t>{0x1, 0x587, 0x1}));
  // A second move inside the row separates the pass that starts the drag from those that continue
  // it: the word differs although the pointer is over the same row.
  const auto within = run.frame({move(10, 78)});
  EXPECT_EQ(words(within), (std::vector<std::uint16_t>{0x1, 0x507, 0x1}));
  EXPECT_EQ(within.rows[1].parts.at(ROW_REF).press.phase, Phase::Dragging);
  // The origin stays where the button went down and does not follow the pointer.
  EXPECT_EQ(within.rows[1].parts.at(ROW_REF).press.origin, (Point{10, 45}));
  // Dragged onto the next row: the pressed row is no longer hovered, the row under the pointer is.
  const auto over_next = run.frame({move(10, 110)});
  EXPECT_EQ(words(over_next), (std::vector<std::uint16_t>{0x1, 0x501, 0x7}));
  // Row 1 keeps a position because the drag is its own, row 2 gets one because the pointer is over
  // it.
  EXPECT_EQ(placed(over_next), (std::vector<bool>{false, true, true}));
  // Being under a foreign drag does not give row 2 any part in the press.
  EXPECT_EQ(over_next.rows[2].parts.at(ROW_REF).press.phase, Phase::None);
  const auto up = run.frame({release(10, 110)});
  // The word is already back to its resting value in the very pass that reports the release, so a
  // component learns of the drag's end from the phase and `drag_ended`, not from the state.
  EXPECT_EQ(up.rows[1].state, 0x1);
  EXPECT_EQ(up.rows[1].parts.at(ROW_REF).press.phase, Phase::Released);
  EXPECT_TRUE(up.rows[1].parts.at(ROW_REF).press.drag_ended);
}

TEST(SensingPress, AMemberClickedAsAWholeAndADisabledMember) {
  // The row's part senses only hover, so a press on it falls through to the row as a whole, which
  // senses clicks.
  scene::Run run({.surface = {}, .row = Sense::HOVER, .row_whole = Sense::CLICK, .row1_enabled = false});
  (void)run.frame({press(10, 10)});
  const auto up = run.frame({release(10, 10)});
  // No "/row" here: the press names an owner but no part.
  EXPECT_EQ(scene::summary(up.list), "released 200 click");
  EXPECT_EQ(up.rows[0].state, 0x1 | 0x6 | 0x14);
  EXPECT_TRUE(up.rows[0].pos);
  const auto disabled = run.frame({move(10, 50)});
  EXPECT_EQ(disabled.rows[1].state, 0);
  EXPECT_FALSE(disabled.rows[1].pos);
  // A disabled member still has its entry, with a zero word and no position, so results can be
  // indexed in the order of the specs.
  EXPECT_EQ(disabled.rows.size(), 3U);
}

TEST(SensingPress, OnlyACallerThatAllowsCancellingSeesTheRuntimesCancel) {
  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    scene::Run run({.surface = {}, .row = Sense::CLICK, .allow_cancel = allow});
    (void)run.frame({press(10, 50)});
    bool escape = false;
    scene::Seen seen;
    // Driven by hand instead of through `Run::frame`, because the cancel has to be made inside the
    // pass, ahead of the scene that asks for the outcome, and the escape answer read after it.
    run.h.advance(0.05);
    run.h.frame([&](const gui::Context& ctx) {
      runtime::pointer::cancel_press(ctx, {runtime::pointer::PressCancel::KEY_ROUTING});
      scene::show(ctx, run.scene, seen);
      escape = escape_cancelled_in_layer(ctx, scene::BASE);
    });
    // `summary` prints 0 both for a cancel whose reason is 0 and for an outcome that carries no
    // cancel.
    EXPECT_EQ(scene::summary(seen.list), allow ? "cancelled 201/row reason 0" : "held 201/row");
    EXPECT_EQ(escape, allow);
    // A cancelled press is over, so the later release means nothing; a caller that does not allow
    // cancelling keeps its press and still gets the click.
    EXPECT_EQ(scene::summary(run.frame({release(10, 50)}).list), allow ? "-" : "released 201/row click");
  }
}

TEST(SensingPress, APressWhoseRootIsNotDrawnIsCancelledAndTheRuntimeLearnsOfIt) {
  scene::Run run({.surface = {}, .row = Sense::CLICK});
  (void)run.frame({press(10, 50)});
  EXPECT_TRUE(any_press_open(run.h.ctx(), gui::ViewportId::ROOT));
  EXPECT_FALSE(cancelled_noted(run.h.ctx()));
  // The pointer runtime learns of the pressed part at the end of each pass.
  using Pressed = std::vector<std::pair<gui::Id, PartRef>>;
  EXPECT_EQ(runtime::pointer::pressed_parts(run.h.ctx()), (Pressed{{id(scene::ROW + 1), ROW_REF}}));
  // `show` now returns before it registers the list, so nothing in the pass asks about the open
  // press.
  run.scene.draw_list = false;
  (void)run.frame({});
  EXPECT_FALSE(any_press_open(run.h.ctx(), gui::ViewportId::ROOT));
  EXPECT_EQ(runtime::pointer::pressed_parts(run.h.ctx()), Pressed{});
  EXPECT_TRUE(cancelled_noted(run.h.ctx()));
  run.scene.draw_list = true;
  // Drawing the list again does not revive the press: the button was down all along, but its
  // release gives neither a phase nor a click.
  EXPECT_EQ(scene::summary(run.frame({release(10, 50)}).list), "-");
}

TEST(SensingPress, APressWhoseMemberDisappearsIsCancelled) {
  scene::Run run({.surface = {}, .row = Sense::CLICK});
  (void)run.frame({press(10, 50)});
  scene::Seen seen;
  run.h.advance(0.05);
  run.h.frame([&](const gui::Context& ctx) {
    // The list is drawn, but without its rows.
    ctx.set_area_state(scene::BASE, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 400}});
    (void)sense_root(ctx, {id(scene::LIST), scene::LIST_AREA}, {}, {}, scene::BASE, false);
    seen.list = outcome_in(ctx, PassRead::of(ctx), id(scene::LIST), true);
  });
  // Within the pass the press still reads as held; that its row is missing shows only once the
  // pass has ended, in the two checks below.
  EXPECT_EQ(scene::summary(seen.list), "held 201/row");
  EXPECT_FALSE(any_press_open(run.h.ctx(), gui::ViewportId::ROOT));
  EXPECT_TRUE(cancelled_noted(run.h.ctx()));
}

TEST(SensingPress, AHandOverContinuesAPressAsADragOfThePopup) {
  scene::Run run({.surface = {}, .row = Sense::CLICK});
  (void)run.frame({press(10, 50)});
  const gui::Id popup = gui::Id::from_hash(900);
  // A part with an index as well as a key. The popup never declares it, so it is known there only
  // through the press handed over.
  const PartRef menu{PartKey{"menu"}, 3};
  scene::Seen seen;
  Outcome popup_outcome;
  PartResult menu_result;
  KnownParts known;
  const auto pass = [&](bool hand_over, std::vector<gui::Event> events) {
    run.h.advance(0.05);
    run.h.frame(
        [&](const gui::Context& ctx) {
          // The order matters: the list runs first as the press's owner, then the press is handed
          // over, and only then is the popup sensed and asked, so it sees the drag in the same
          // pass.
          scene::show(ctx, run.scene, seen);
          if (hand_over) hand_over_press(ctx, popup, menu, {10, 60});
          known = sense_root(ctx, {popup, {{0, 200}, {100, 300}}}, {}, {}, scene::BASE, false);
          popup_outcome = outcome_in(ctx, PassRead::of(ctx), popup, true);
          menu_result = part_press(ctx, popup, popup, menu);
        },
        std::move(events));
  };
  pass(true, {move(10, 60)});
  // The drag starts at once, with the pointer at y 60, well above the popup's own rect, which
  // begins at 200.
  EXPECT_EQ(scene::summary(popup_outcome), "drag started 900/menu");
  // The origin is the point given to the hand-over, not the (10, 50) where the button went down.
  EXPECT_EQ(popup_outcome.state.origin, (Point{10, 60}));
  EXPECT_EQ(menu_result.press.phase, Phase::DragStarted);
  EXPECT_NE(std::find(known.begin(), known.end(), menu), known.end());  // the carried part
  // No second hand-over is needed: the popup now carries the press from pass to pass by itself.
  pass(false, {move(10, 250)});
  EXPECT_EQ(scene::summary(popup_outcome), "dragging 900/menu");
  EXPECT_EQ(scene::summary(seen.list), "-");  // the opener gave its press away
  pass(false, {release(10, 250)});
  EXPECT_EQ(scene::summary(popup_outcome), "released 900/menu drag-ended");
}

// A hand-over needs something to hand over: without it, the popup gets no phase and no press is
// left open.
TEST(SensingPress, AHandOverWithNoPressAndNoButtonDownChangesNothing) {
  scene::Run run;
  const gui::Id popup = gui::Id::from_hash(900);
  Outcome out;
  run.h.frame([&](const gui::Context& ctx) {
    hand_over_press(ctx, popup, {PartKey{"menu"}, {}}, {10, 10});
    out = outcome_in(ctx, PassRead::of(ctx), popup, true);
  });
  EXPECT_EQ(out.state.phase, Phase::None);
  EXPECT_FALSE(any_press_open(run.h.ctx(), gui::ViewportId::ROOT));
}

TEST(SensingPress, PositionsThatAreNotNumbersNeverPressOrHover) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One bad coordinate is enough: the pairs put it in x, in y and in both.
  for (const auto& [x, y] : {std::pair(nan, 50.0F), std::pair(10.0F, inf), std::pair(-inf, nan)}) {
    scene::Run run({.surface = Sense::DRAG, .row = Sense::CLICK});
    const auto seen = run.frame({move(x, y), press(x, y)});
    EXPECT_EQ(scene::summary(seen.list), "-");
    EXPECT_FALSE(seen.list.hover);
    // The same word as the rows the pointer is not over in the member states test.
    for (const auto& r : seen.rows) EXPECT_EQ(r.state, 0x1);
    EXPECT_EQ(scene::summary(run.frame({release(x, y)}).list), "-");
  }
}

TEST(SensingPress, AskingTwiceInAPassAnswersTheRecordedOutcome) {
  scene::Run run({.surface = {}, .row = Sense::CLICK});
  Outcome first, second, read;
  run.h.advance(0.05);
  run.h.frame(
      [&](const gui::Context& ctx) {
        scene::Seen seen;
        scene::show(ctx, run.scene, seen);
        first = seen.list;
        // Asking must not move the press on: a second step in the same pass would turn Pressed
        // into Held.
        second = outcome_in(ctx, PassRead::of(ctx), id(scene::LIST), true);
        read = read_outcome(ctx, id(scene::LIST));
      },
      {press(10, 50)});
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, read);
  // Guards the comparisons above, which three empty outcomes would pass as well.
  EXPECT_EQ(first.state.phase, Phase::Pressed);
  Outcome none{};
  // Nothing asks for the outcome in this pass, so reading finds the default: a record answers for
  // its own pass only.
  run.h.frame([&](const gui::Context& ctx) { none = read_outcome(ctx, id(scene::LIST)); });
  EXPECT_EQ(none, Outcome{});
}

// A cursor needs both halves: a declaration that names one and a result that says the part is
// hovered.
TEST(SensingPress, TheHoveredPartsCursor) {
  const Cursor hand{tovrin_behavior::cursor::CursorIcon::PointingHand};
  scene::Run run({.surface = {}, .row = Sense::CLICK, .row_cursor = hand});
  const auto seen = run.frame({move(10, 50)});
  // The same key as the scene's rows, so this declaration matches the results sensed for row 1.
  const auto parts = std::vector{scene::part(scene::ROW_PART, scene::row_rect(1), Sense::CLICK)};
  EXPECT_FALSE(hovered_cursor(parts, seen.rows[1].parts));  // declared without a cursor
  auto with_cursor = parts;
  with_cursor[0].cursor = hand;
  EXPECT_EQ(hovered_cursor(with_cursor, seen.rows[1].parts), hand);
  EXPECT_FALSE(hovered_cursor(with_cursor, seen.rows[0].parts));  // not hovered
}

}  // namespace
}  // namespace sensing_press_test
}  // namespace tovrin_ui_contract::runtime::sensing
