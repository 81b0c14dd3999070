// Input state derived from synthetic event sequences: clicks, double clicks, drags, wheel units,
// keys and modifiers.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui/context.hpp"
#include "gui/context_state.hpp"

namespace input_state_test {

namespace {

using gui::Context;
using gui::Event;
using gui::InputState;
using gui::PointerButton;
using gui::Pos2;
using gui::RawInput;

// Runs one pass at `time` with `events` and returns the pass's input state.
InputState pass(const Context& ctx, double time, std::vector<Event> events) {
  RawInput in;
  in.time = time;
  // The size matters to the wheel test: one page of scrolling is expected to be 600 points, the
  // height given here.
  in.screen_rect = gui::Rect{{0, 0}, {800, 600}};
  in.events = std::move(events);
  // The state is copied out while the pass runs, so a test can compare it after the context has
  // moved on to later passes. If the callback runs more than once, the last copy is the one
  // returned.
  InputState seen;
  ctx.run(std::move(in), [&](const Context& c) { seen = c.input([](const InputState& i) { return i; }); });
  return seen;
}

// These helpers leave the event's own time unset, so tests that use them control timing through
// the time of the pass alone.
Event press(Pos2 p, PointerButton b = PointerButton::Primary) { return gui::event::PointerButton{p, b, true, {}}; }
Event release(Pos2 p, PointerButton b = PointerButton::Primary) { return gui::event::PointerButton{p, b, false, {}}; }
Event move(Pos2 p) { return gui::event::PointerMoved{p}; }

TEST(GuiInputState, ClicksCountWithinTheDoubleClickDelay) {
  // Each step is one pass: its time and whether it holds a full click; the click count expected.
  struct Step {
    double time;
    // One count stands for two flags: 2 expects only the double click flag, 3 only the triple
    // click flag, and 1 neither of them.
    std::uint32_t count;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A gap of 0.2 s still joins two clicks and a gap of 0.5 s does not, so the delay must lie
  // between them. In the last case the count runs 1, 2, 3, 2: the fourth click, 0.1 s after the
  // third, is expected to report a double click and not a triple.
  const Case cases[] = {
      {"single", {{1.0, 1}}},
      {"double", {{1.0, 1}, {1.2, 2}}},
      {"triple", {{1.0, 1}, {1.2, 2}, {1.4, 3}}},
      {"too slow for a double", {{1.0, 1}, {1.5, 1}}},
      {"a fourth click starts over", {{1.0, 1}, {1.1, 2}, {1.2, 3}, {1.3, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Click history lives in the context across passes, so each case needs a fresh one, while the
    // steps of a case must share it.
    Context ctx;
    for (const auto& step : c.steps) {
      // The release lands one point away from the press, which must still count as a click. Press
      // and release share a pass, so the click has to be reported even though the button is
      // already up when the state is read.
      auto in = pass(ctx, step.time, {move({10, 10}), press({10, 10}), release({11, 10})});
      EXPECT_TRUE(in.pointer.primary_clicked());
      EXPECT_EQ(in.pointer.button_double_clicked(PointerButton::Primary), step.count == 2);
      EXPECT_EQ(in.pointer.button_triple_clicked(PointerButton::Primary), step.count == 3);
      EXPECT_FALSE(in.pointer.drag_started());
      EXPECT_FALSE(in.pointer.primary_down());
    }
  }
}

TEST(GuiInputState, ClicksOfAnotherButtonDoNotMakeADoubleClick) {
  Context ctx;
  // The result is dropped because this pass only puts a primary click into the history. The next
  // one follows after 0.1 s, close enough for a double click if the button were the same.
  pass(ctx, 1.0, {press({5, 5}), release({5, 5})});
  auto in = pass(ctx, 1.1, {press({5, 5}, PointerButton::Secondary), release({5, 5}, PointerButton::Secondary)});
  EXPECT_TRUE(in.pointer.button_clicked(PointerButton::Secondary));
  EXPECT_FALSE(in.pointer.button_double_clicked(PointerButton::Secondary));
  EXPECT_FALSE(in.pointer.primary_clicked());
}

TEST(GuiInputState, APressThatMovesBecomesADragThatStopsOnRelease) {
  Context ctx;
  auto in = pass(ctx, 1.0, {move({10, 10}), press({10, 10})});
  EXPECT_TRUE(in.pointer.primary_down());
  EXPECT_TRUE(in.pointer.button_pressed(PointerButton::Primary));
  EXPECT_EQ(in.pointer.press_origin(), (Pos2{10, 10}));
  EXPECT_TRUE(in.pointer.could_any_button_be_click());
  EXPECT_FALSE(in.pointer.is_decidedly_dragging());

  in = pass(ctx, 1.05, {move({13, 10})});  // within the click distance
  EXPECT_FALSE(in.pointer.drag_started());
  // The delta covers this pass only: from x 10 to x 13.
  EXPECT_EQ(in.pointer.delta(), (gui::Vec2{3, 0}));

  in = pass(ctx, 1.1, {move({30, 10})});
  // The pointer is now 20 points from the press, past the click distance, so the same press can no
  // longer end as a click.
  EXPECT_TRUE(in.pointer.drag_started());
  EXPECT_TRUE(in.pointer.is_decidedly_dragging());
  EXPECT_FALSE(in.pointer.could_any_button_be_click());
  // In the pass where the drag starts, the interaction position is still the press origin while
  // the hover position is already the current one. A widget under the press therefore gets the
  // drag even if the pointer has left it.
  EXPECT_EQ(in.pointer.interact_pos(), (Pos2{10, 10}));
  EXPECT_EQ(in.pointer.hover_pos(), (Pos2{30, 10}));

  in = pass(ctx, 1.2, {move({40, 10})});
  // The start is reported for one pass only, while the dragging state lasts until the release.
  EXPECT_FALSE(in.pointer.drag_started());
  EXPECT_TRUE(in.pointer.is_decidedly_dragging());

  in = pass(ctx, 1.3, {release({40, 10})});
  EXPECT_TRUE(in.pointer.drag_stopped());
  EXPECT_TRUE(in.pointer.button_released(PointerButton::Primary));
  EXPECT_FALSE(in.pointer.primary_clicked());
  EXPECT_FALSE(in.pointer.press_origin());
  EXPECT_FALSE(in.pointer.is_decidedly_dragging());
}

TEST(GuiInputState, ADragWithinOnePassStartsAndStopsThere) {
  Context ctx;
  auto in = pass(ctx, 1.0, {press({0, 0}), move({50, 0}), release({50, 0})});
  EXPECT_TRUE(in.pointer.drag_started());
  EXPECT_TRUE(in.pointer.drag_stopped());
  EXPECT_FALSE(in.pointer.any_click());
}

TEST(GuiInputState, APressHeldTooLongIsNoClick) {
  Context ctx;
  pass(ctx, 1.0, {press({0, 0})});
  // No event arrives here; the second that passes is enough to turn the press into a drag.
  auto in = pass(ctx, 2.0, {});
  EXPECT_TRUE(in.pointer.drag_started());  // held still, but past the click duration
  in = pass(ctx, 2.1, {release({0, 0})});
  EXPECT_FALSE(in.pointer.primary_clicked());
  EXPECT_TRUE(in.pointer.drag_stopped());
}

// A press and its release dated by the platform: the click lasts as long as their own times say,
// whatever time their passes ran at.
TEST(GuiInputState, AClickIsTimedByItsEventsNotByItsPasses) {
  // The last field is the event's own time in seconds, which the press and release helpers leave
  // out.
  const auto at = [](bool pressed, double time) {
    return Event{gui::event::PointerButton{{0, 0}, PointerButton::Primary, pressed, {}, time}};
  };
  Context ctx;
  pass(ctx, 1.0, {at(true, 1.0)});
  // The pass that ran between them took two seconds.
  auto in = pass(ctx, 3.0, {at(false, 1.05)});
  // By its events the click lasted 0.05 s, though its passes are two seconds apart.
  EXPECT_TRUE(in.pointer.primary_clicked());
  EXPECT_FALSE(in.pointer.drag_started());
  // The second click of a double click, both its events read after another slow pass.
  in = pass(ctx, 5.0, {at(true, 1.2), at(false, 1.25)});
  // The second press comes 0.15 s after the first release at 1.05, so the clicks pair up despite
  // the two seconds between their passes.
  EXPECT_TRUE(in.pointer.button_double_clicked(PointerButton::Primary));
  // Held past the click duration by the events' own times, though their passes were close.
  pass(ctx, 10.0, {at(true, 6.0)});
  in = pass(ctx, 10.01, {at(false, 7.0)});
  EXPECT_FALSE(in.pointer.primary_clicked());
}

TEST(GuiInputState, AReleaseWithoutPressAndAPointerThatLeaves) {
  Context ctx;
  auto in = pass(ctx, 1.0, {move({1, 1}), release({1, 1})});
  // The release itself is still reported; only the click needs a press before it.
  EXPECT_TRUE(in.pointer.any_released());
  EXPECT_FALSE(in.pointer.any_click());
  in = pass(ctx, 1.1, {gui::event::PointerGone{}});
  EXPECT_FALSE(in.pointer.hover_pos());
  EXPECT_FALSE(in.pointer.interact_pos());
}

TEST(GuiInputState, WheelUnitsBecomePointsOrZoom) {
  const gui::Modifiers none{};
  const gui::Modifiers shift{.shift = true};
  // Both flags are set, as on platforms where Ctrl is the command key.
  const gui::Modifiers ctrl{.ctrl = true, .command = true};
  struct Case {
    const char* name;
    gui::MouseWheelUnit unit;
    gui::Vec2 delta;
    gui::Modifiers mods;
    gui::Vec2 scroll;
    float zoom;
  };
  // A line counts as 40 points, so {1, -2} becomes {40, -80}. With command held the scroll stays
  // zero and the zoom is exp(points / 200): 100 points give exp(0.5), and one line back is -40
  // points, so exp(-0.2).
  const Case cases[] = {
      {"points", gui::MouseWheelUnit::Point, {0, 3}, none, {0, 3}, 1.0F},
      {"lines", gui::MouseWheelUnit::Line, {1, -2}, none, {40, -80}, 1.0F},
      {"pages", gui::MouseWheelUnit::Page, {0, 1}, none, {0, 600}, 1.0F},
      {"shift turns vertical into horizontal", gui::MouseWheelUnit::Line, {0, 1}, shift, {40, 0}, 1.0F},
      {"command zooms", gui::MouseWheelUnit::Point, {0, 100}, ctrl, {0, 0}, std::exp(0.5F)},
      {"command zooms by lines", gui::MouseWheelUnit::Line, {0, -1}, ctrl, {0, 0}, std::exp(-0.2F)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Context ctx;
    auto in = pass(ctx, 1.0, {gui::event::MouseWheel{c.unit, c.delta, gui::TouchPhase::Move, 0, c.mods}});
    EXPECT_FLOAT_EQ(in.raw_scroll_delta.x, c.scroll.x);
    EXPECT_FLOAT_EQ(in.raw_scroll_delta.y, c.scroll.y);
    EXPECT_FLOAT_EQ(in.zoom_factor_delta, c.zoom);
  }
}

TEST(GuiInputState, ZoomAndRotateGesturesAddUpAndBadValuesAreIgnored) {
  Context ctx;
  const float nan = std::nanf("");
  auto in = pass(ctx, 1.0, {gui::event::Zoom{2.0F}, gui::event::Zoom{0.0F}, gui::event::Zoom{-1.0F},
                            gui::event::Zoom{nan}, gui::event::Zoom{1.5F}, gui::event::Rotate{0.5F},
                            gui::event::Rotate{nan}, gui::event::Rotate{0.25F}});
  // Zoom factors multiply, 2.0 * 1.5 = 3.0, while rotations add, 0.5 + 0.25 = 0.75. A zero,
  // negative or NaN value let through would spoil the whole product or sum.
  EXPECT_FLOAT_EQ(in.zoom_factor_delta, 3.0F);
  EXPECT_FLOAT_EQ(in.rotation_radians, 0.75F);
  in = pass(ctx, 1.1, {});
  // The factor belongs to one pass and returns to the neutral 1, not 0.
  EXPECT_FLOAT_EQ(in.zoom_factor_delta, 1.0F);
}

TEST(GuiInputState, KeysStayDownAcrossPassesUntilReleasedOrFocusIsLost) {
  Context ctx;
  const gui::Modifiers shift{.shift = true};
  RawInput in;
  // Events and modifiers are replaced on every call, so a key that stays down does so because the
  // context remembers it, not because the input repeats it.
  auto run = [&](std::vector<Event> events, gui::Modifiers mods) {
    in.events = std::move(events);
    in.modifiers = mods;
    InputState seen;
    ctx.run(in, [&](const Context& c) { seen = c.input([](const InputState& i) { return i; }); });
    return seen;
  };
  auto s = run({gui::event::Key{.key = gui::Key::A, .pressed = true, .modifiers = shift}}, shift);
  EXPECT_TRUE(s.key_pressed(gui::Key::A));
  EXPECT_TRUE(s.key_down(gui::Key::A));
  EXPECT_TRUE(s.modifiers.shift);
  s = run({}, shift);
  // Pressed marks the pass in which the key went down; down describes the state and carries over.
  EXPECT_FALSE(s.key_pressed(gui::Key::A));
  EXPECT_TRUE(s.key_down(gui::Key::A));
  s = run({gui::event::Key{.key = gui::Key::A, .pressed = false}}, {});
  EXPECT_TRUE(s.key_released(gui::Key::A));
  EXPECT_FALSE(s.key_down(gui::Key::A));
  // The modifiers of the raw input are empty here, so the shift seen below can only come from the
  // event.
  s = run({gui::event::ModifiersChanged{shift}}, {});
  EXPECT_TRUE(s.modifiers.shift);
  run({gui::event::Key{.key = gui::Key::B, .pressed = true}}, {});
  // No release for B is ever sent; losing the focus has to lift it, or the key would stay stuck.
  s = run({gui::event::WindowFocused{false}}, {});
  EXPECT_FALSE(s.key_down(gui::Key::B));
}

TEST(GuiInputState, AKeyReleasedByTheRuntimeStaysUpAcrossPasses) {
  Context ctx;
  RawInput in;
  const auto run = [&](std::vector<Event> events, bool release_c) {
    in.events = std::move(events);
    InputState seen;
    ctx.run(in, [&](const Context& c) {
      // The release is written before the state is read, so the copy taken on the next line
      // already shows it.
      if (release_c) c.write([](gui::ContextState& s) { s.viewport(s.viewport_id()).input.release_key(gui::Key::C); });
      seen = c.input([](const InputState& i) { return i; });
    });
    return seen;
  };
  // The press was taken away in its own pass; its release has not come yet.
  InputState s = run({gui::event::Key{.key = gui::Key::C, .pressed = true}, gui::event::Key{.key = gui::Key::D, .pressed = true}}, true);
  EXPECT_FALSE(s.key_down(gui::Key::C));
  EXPECT_TRUE(s.key_down(gui::Key::D)) << "other held keys stay";
  s = run({}, false);
  EXPECT_FALSE(s.key_down(gui::Key::C)) << "the next pass starts from the released state";
  s = run({gui::event::Key{.key = gui::Key::C, .pressed = false}}, false);
  // The late release of a key that is already up changes nothing, and D is still held.
  EXPECT_FALSE(s.key_down(gui::Key::C));
  EXPECT_TRUE(s.key_down(gui::Key::D));
}

TEST(GuiInputState, TimeAdvancesByTheInputClockOrThePrediction) {
  Context ctx;
  auto in = pass(ctx, 10.0, {});
  in = pass(ctx, 10.25, {});
  EXPECT_DOUBLE_EQ(in.time, 10.25);
  // This is the plain difference between the two input times, 10.25 - 10.0.
  EXPECT_FLOAT_EQ(in.unstable_dt, 0.25F);
  RawInput no_time;
  // Without a time in the input the clock moves on by the prediction: 10.25 + 0.5 = 10.75.
  no_time.predicted_dt = 0.5F;
  InputState seen;
  ctx.run(no_time, [&](const Context& c) { seen = c.input([](const InputState& i) { return i; }); });
  EXPECT_DOUBLE_EQ(seen.time, 10.75);
}

TEST(GuiInputState, EventsKeepEveryUnicodeCharacter) {
  Context ctx;
  const std::string text = "e\xCC\x81 \xF0\x9F\x98\x80 \xE4\xB8\xAD";  // combining accent, U+1F600, U+4E2D
  // The range is in bytes: the accented letter takes three and the space one, so the emoji fills
  // bytes 4 to 7. Only the text of the events is compared below.
  auto in = pass(ctx, 1.0, {gui::event::Text{text}, gui::event::ImePreedit{text, std::pair<std::size_t, std::size_t>{4, 8}},
                            gui::event::ImeCommit{text}, gui::event::Paste{text}});
  // This must stop the test on failure, since the lines below index into the events. They also fix
  // the order, because std::get throws if an event is of another kind.
  ASSERT_EQ(in.events.size(), 4U);
  EXPECT_EQ(std::get<gui::event::Text>(in.events[0]).text, text);
  EXPECT_EQ(std::get<gui::event::ImePreedit>(in.events[1]).text, text);
  EXPECT_EQ(std::get<gui::event::ImeCommit>(in.events[2]).text, text);
  EXPECT_EQ(std::get<gui::event::Paste>(in.events[3]).text, text);
}

TEST(GuiInputState, ShortcutsMatchTheirModifiersExactly) {
  // The command flag is set next to the physical key that acts as command: Ctrl in the first set,
  // Cmd in the second. The third holds Ctrl without it, so the command pattern must reject it.
  const gui::Modifiers linux_ctrl{.ctrl = true, .command = true};
  const gui::Modifiers mac_cmd{.mac_cmd = true, .command = true};
  const gui::Modifiers mac_ctrl{.ctrl = true};
  const gui::Modifiers cmd_pattern = gui::Modifiers::command_only();
  EXPECT_TRUE(linux_ctrl.matches_logically(cmd_pattern));
  EXPECT_TRUE(mac_cmd.matches_logically(cmd_pattern));
  EXPECT_FALSE(mac_ctrl.matches_logically(cmd_pattern));
  // An extra held modifier breaks the match, and so does any modifier held against the empty
  // pattern on the next line.
  EXPECT_FALSE((linux_ctrl | gui::Modifiers::shift_only()).matches_logically(cmd_pattern));
  EXPECT_FALSE(linux_ctrl.matches_logically(gui::Modifiers::none()));
  EXPECT_TRUE(mac_ctrl.matches_logically(gui::Modifiers::ctrl_only()));
  EXPECT_TRUE(gui::Modifiers::none().matches_logically(gui::Modifiers::none()));

  // Key values must run from 0 to KEY_COUNT - 1 without gaps for this cast. The round trip fails
  // if a key has no name that can be read back or if two keys share one.
  for (std::size_t i = 0; i < gui::KEY_COUNT; ++i) {
    const auto key = static_cast<gui::Key>(i);
    EXPECT_EQ(gui::key_from_name(gui::key_name(key)), key);
  }
  EXPECT_FALSE(gui::key_from_name("NoSuchKey"));
  EXPECT_EQ(gui::key_digit(gui::Key::Num7), 7);
  EXPECT_FALSE(gui::key_digit(gui::Key::A));
}

}  // namespace

}  // namespace input_state_test
