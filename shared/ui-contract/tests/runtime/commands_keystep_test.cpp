// The board's key step on the harness clock: single chords, two-chord sequences, hold triggers with
// their taps, held commands and their releases, chrome toggles and disabled bindings.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_scene.hpp"
#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/keys/stage.hpp"

namespace tovrin_ui_contract::runtime::commands {
namespace commands_keystep_test {
namespace {

using namespace command_scene;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

// Given to the board as its hold delay and used for the time steps below, so a step of `DELAY`
// after a press lands on the deadline.
constexpr double DELAY = 0.5;
const CommandChain FOCUS_CHAIN = chain_of({{"shell", SHELL}, {"list", LIST}});

// The source number is the time in milliseconds, so a press at 1.25 s gets 1250 and keys stamped
// at the same moment share one.
keys::Shortcut key(Key k, keys::ShortcutPhase phase, double time, Mods mods = {}) {
  keys::Shortcut s;
  s.source = static_cast<std::uint64_t>(time * 1000);
  s.time = time;
  s.press = tovrin_keymap::layout::KeyPress{std::nullopt, mods, false, k, k};
  s.phase = phase;
  return s;
}
keys::Shortcut down(Key k, double time, Mods mods = {}) { return key(k, keys::ShortcutPhase::Press, time, mods); }
keys::Shortcut repeat(Key k, double time) { return key(k, keys::ShortcutPhase::Repeat, time); }
keys::Shortcut up(Key k, double time) { return key(k, keys::ShortcutPhase::Release, time); }

// A scene with a focused stop on the list's chain, holds switched on and the delay above.
class KeyStep {
 public:
  explicit KeyStep(std::uint8_t mask = 0, std::uint8_t closed = 0) : s(true) {
    s.field_mask = mask;
    s.field_closed = closed;
    s.focus_field = true;
    s.frame();
    s.frame(note);
    on_board(s.ctx(), [](Board& b) {
      b.hold_delay = DELAY;
      return 0;
    });
  }

  static void note(const gui::Context& c) { board::note_focus(c, FIELD, FOCUS_CHAIN); }

  // One frame `after` seconds later whose key step sees these keys.
  void step(double after, std::vector<keys::Shortcut> keys, std::vector<std::size_t> marks = {},
            bool release_all = false) {
    // The clock moves before the frame. Callers compute their stamps from `now()` before the call,
    // so a key at `now() + after` falls on the time of this frame.
    s.h.advance(after);
    s.frame([&](const gui::Context& c) {
      frame::PerViewport<keys::Stage>::with(c, gui::ViewportId::ROOT, [&](keys::Stage& st) noexcept {
        st.shortcuts.presses = keys;
        // Each mark is an index into the key list and stands for a change to no modifiers just
        // before that key.
        for (const auto m : marks) st.shortcuts.mods_changes.emplace_back(m, tovrin_keymap::chord::Mods{});
        st.shortcuts.window_unfocused = release_all;
      });
      // The modal and the keys have to be in place before `begin`, which runs the key step; the
      // focus is noted again in each frame after it.
      if (modal) board::set_modal_open(c, gui::ViewportId::ROOT, DIALOG, true);
      board::begin(c);
      note(c);
    });
  }

  // What the steps fired so far, for widgets and the host, in firing order per list.
  std::vector<std::string> fired() {
    std::vector<std::string> out;
    // Swapping in an empty list and taking the host's means each call returns what fired since the
    // last one. Widget commands come first, so the result does not show the order between a
    // widget's command and the host's.
    auto queued = on_board(s.ctx(), [](Board& b) { return std::exchange(b.queued, {}); });
    for (const auto& f : queued) out.push_back((f.released ? "release " : "") + f.command.id);
    for (const auto& f : board::take_fired(s.ctx())) out.push_back((f.released ? "release " : "") + f.command.id);
    return out;
  }

  double now() const { return s.h.time(); }

  Scene s;
  bool modal = false;
  static inline const gui::Id DIALOG = gui::Id::make("keystep.dialog");
};

using Names = std::vector<std::string>;

TEST(CommandsKeyStep, SingleChordsAndTwoChordSequences) {
  KeyStep k;
  k.step(0.1, {down(Key::F2, k.now() + 0.1), up(Key::F2, k.now() + 0.15)});
  EXPECT_EQ(k.fired(), Names{"test.rename"});
  k.step(0.1, {down(Key::F3, k.now() + 0.1)});
  EXPECT_EQ(k.fired(), Names{}) << "the first of two chords waits";
  // The wait for the second chord outlasts 0.3 s and is over at 0.6 s. The sequence that fires
  // here is used up, so the press a second later starts a new one.
  k.step(0.3, {down(Key::F3, k.now() + 0.3)});
  EXPECT_EQ(k.fired(), Names{"test.sort"});
  k.step(1.0, {down(Key::F3, k.now() + 1.0)});
  k.step(0.6, {down(Key::F3, k.now() + 0.6)});
  EXPECT_EQ(k.fired(), Names{}) << "0.6 s apart is two first chords";
}

TEST(CommandsKeyStep, AHoldTriggerWithItsTap) {
  KeyStep k;
  // Let go before the delay: the tap.
  k.step(0.1, {down(Key::Space, k.now() + 0.1)});
  EXPECT_EQ(k.fired(), Names{});
  EXPECT_TRUE(on_board(k.s.ctx(), [](Board& b) { return b.hold_wait.has_value(); }));
  // Pressed at 0.1 s and released at 0.3 s, the key was down for 0.2 s of the 0.5 s delay.
  k.step(0.2, {repeat(Key::Space, k.now() + 0.1), up(Key::Space, k.now() + 0.2)});
  EXPECT_EQ(k.fired(), Names{"test.tap"}) << "the repeat of the waiting key is ignored";
  EXPECT_FALSE(on_board(k.s.ctx(), [](Board& b) { return b.hold_wait.has_value(); }));

  // Kept down: a pass at the deadline with a time step fires the hold, which is held.
  k.step(1.0, {down(Key::Space, k.now() + 1.0)});
  // No key event is needed: the step itself finds that the wait has run out.
  k.step(DELAY, {});
  EXPECT_EQ(k.fired(), Names{"test.peek"});
  k.step(0.3, {up(Key::Space, k.now() + 0.3)});
  EXPECT_EQ(k.fired(), Names{"release test.peek"});

  // A rerun at the deadline has no time step and fires nothing; the next pass does.
  k.step(1.0, {down(Key::Space, k.now() + 1.0)});
  // The plain frame takes up the half second, so the `step(0.0)` after it stands at the deadline
  // with a time step of zero; 0.01 s more is enough to fire.
  k.s.h.advance(DELAY);
  k.s.frame();
  k.step(0.0, {});
  EXPECT_EQ(k.fired(), Names{});
  k.step(0.01, {});
  EXPECT_EQ(k.fired(), Names{"test.peek"});
}

TEST(CommandsKeyStep, AnotherKeySettlesTheWaitFirst) {
  KeyStep k;
  k.step(0.1, {down(Key::Space, k.now() + 0.1), down(Key::F2, k.now() + 0.2)});
  EXPECT_EQ(k.fired(), (Names{"test.tap", "test.rename"}));
  // The wait is judged by the keys' own stamps. The frame moves only 0.1 s, but F2 is stamped 0.5
  // s after Space, so the hold fires; in the pair before, 0.1 s apart, the tap did.
  k.step(0.1, {down(Key::Space, k.now() + 0.1), down(Key::F2, k.now() + 0.1 + DELAY)});
  EXPECT_EQ(k.fired(), (Names{"test.peek", "test.rename"}));
}

TEST(CommandsKeyStep, ReleaseAllLetsGoOfEveryHeldCommandInOrder) {
  KeyStep k;
  on_board(k.s.ctx(), [](Board& b) {
    b.held.push_back(board::Held{ref("test.peek"), LIST, Key::Space});
    b.held.push_back(board::Held{ref("test.zoom"), std::nullopt, Key::K});
    return 0;
  });
  k.step(0.1, {down(Key::Space, k.now() + 0.05)});
  EXPECT_TRUE(on_board(k.s.ctx(), [](Board& b) { return b.hold_wait.has_value(); }));
  k.step(0.1, {}, {}, true);
  EXPECT_EQ(k.fired(), (Names{"release test.peek", "release test.zoom"}));
  on_board(k.s.ctx(), [](Board& b) {
    EXPECT_TRUE(b.held.empty());
    EXPECT_FALSE(b.hold_wait.has_value()) << "a waiting hold is dropped unfired";
  });
}

TEST(CommandsKeyStep, AWaitOfAnotherViewportIsLeftAlone) {
  KeyStep k;
  const auto elsewhere = gui::ViewportId::from_hash(0x42);
  on_board(k.s.ctx(), [&](Board& b) {
    // By its own numbers this wait ran out long ago, so a key step that did not compare viewports
    // would settle it at the first key.
    b.hold_wait = board::HoldWait{.viewport = elsewhere, .started = 0.0, .delay = 0.0};
    return 0;
  });
  k.step(0.1, {down(Key::F2, k.now() + 0.1)});
  EXPECT_EQ(k.fired(), Names{"test.rename"});
  EXPECT_EQ(on_board(k.s.ctx(), [](Board& b) { return b.hold_wait->viewport; }), elsewhere);
}

TEST(CommandsKeyStep, ChromeTogglesLeaveTheKeysAndMarksMoveBack) {
  KeyStep k;
  // Tab toggles the panels; the mark between F2 and Space stays before Space, so Space still waits.
  k.step(0.1, {down(Key::Tab, k.now() + 0.1), down(Key::F2, k.now() + 0.1), down(Key::Space, k.now() + 0.1)}, {2});
  const auto toggles = pass_state::with<frame::FrameState>(
      k.s.ctx(), [](frame::FrameState& f) noexcept { return f.output.chrome_toggles; });
  // Taking Tab out turns the list into F2, Space, so the mark at 2 has to become 1; left at 2 it
  // would fall behind Space.
  ASSERT_EQ(toggles.size(), 1U);
  EXPECT_EQ(toggles[0].kind, frame::ChromeKind::Panels);
  EXPECT_EQ(k.fired(), Names{"test.rename"});
  EXPECT_TRUE(on_board(k.s.ctx(), [](Board& b) { return b.hold_wait.has_value(); }));
}

TEST(CommandsKeyStep, ADisabledBindingDeclinesAndDims) {
  KeyStep k;
  board::CommandInput input;
  input.os = tovrin_host::target::Os::Linux;
  input.holds = true;
  input.hold_delay = DELAY;
  CommandState off;
  off.flags.enabled = false;
  input.states = std::make_shared<const board::CommandInput::States>(board::CommandInput::States{{ref("test.zoom"), off}});
  (void)board::set_input(k.s.ctx(), input);
  k.step(0.1, {down(Key::K, k.now() + 0.1, Mods{.ctrl = true})});
  EXPECT_EQ(k.fired(), Names{});
  const auto declined = board::take_declined(k.s.ctx());
  const auto dimmed = board::take_dimmed(k.s.ctx());
  // Refusing leaves both records: the press is declined, and the command is listed as dimmed with
  // the modifiers it was pressed with, Ctrl alone being 2.
  ASSERT_EQ(declined.size(), 1U);
  ASSERT_EQ(dimmed.size(), 1U);
  EXPECT_EQ(dimmed[0].command.id, "test.zoom");
  EXPECT_EQ(dimmed[0].mods, 2U);
}

// A stand-in text editor that performs every edit: Ctrl+C becomes its edit intent, Ctrl+Z with
// nothing to undo falls to the host, and with nothing focused Ctrl+C is the host's.
TEST(CommandsKeyStep, EditChordsReachTheEditorOrFallToTheHost) {
  // Bit 4 is undo in the order cut, copy, paste, select all, undo, redo, delete, and 0x7F sets the
  // bits of all seven.
  constexpr std::uint8_t UNDO = 1U << 4;
  KeyStep k(0x7F, UNDO);
  const Mods ctrl{.ctrl = true};
  k.step(0.1, {down(Key::C, k.now() + 0.1, ctrl), down(Key::Z, k.now() + 0.1, ctrl)});
  EXPECT_EQ(k.fired(), Names{"edit.undo"});
  // The copy may still be queued or already be routed to the field, so either place counts.
  const bool intent = frame::PerViewport<keys::Stage>::with(k.s.ctx(), gui::ViewportId::ROOT, [](keys::Stage& st) noexcept {
    return !st.queued_edits.empty() || st.routed.contains(keys::NodeKey{FIELD});
  });
  EXPECT_TRUE(intent);

  KeyStep unfocused;
  // With the mask gone the scene has no field, and the two frames let the focus lapse before the
  // key arrives.
  unfocused.s.field_mask.reset();
  unfocused.s.frame();
  unfocused.s.frame();
  unfocused.step(0.1, {down(Key::C, unfocused.now() + 0.1, ctrl)});
  EXPECT_EQ(unfocused.fired(), Names{"edit.copy"});
}

TEST(CommandsKeyStep, UnderAModalPlainCommandsAreBlockedAndQuittingIsNot) {
  KeyStep k;
  k.modal = true;
  k.step(0.1, {down(Key::F2, k.now() + 0.1), down(Key::Q, k.now() + 0.1, Mods{.ctrl = true})});
  EXPECT_EQ(k.fired(), Names{"window.quit"});
  const auto dimmed = board::take_dimmed(k.s.ctx());
  ASSERT_EQ(dimmed.size(), 1U);
  EXPECT_EQ(dimmed[0].command.id, "test.rename");
  EXPECT_TRUE(board::take_declined(k.s.ctx()).empty()) << "a blocked command is not declined";
}

TEST(CommandsKeyStep, RunsNowAndBindsScoped) {
  KeyStep k;
  k.step(0.1, {});
  k.s.frame([](const gui::Context& c) {
    KeyStep::note(c);
    const tovrin_keymap::chord::Chord f2{{}, Key::F2};
    // The noted chain contains the list, where F2 is bound. Ctrl+Q needs no chain, so it runs even
    // in a viewport the board does not know.
    EXPECT_TRUE(board::runs_now(c, gui::ViewportId::ROOT, f2));
    EXPECT_FALSE(board::runs_now(c, gui::ViewportId::from_hash(0x42), f2)) << "an unknown viewport has an empty chain";
    EXPECT_TRUE(board::runs_now(c, gui::ViewportId::from_hash(0x42), {{.ctrl = true}, Key::Q}));
    EXPECT_TRUE(board::binds_scoped(c, tovrin_keymap::layout::KeyPress{std::nullopt, {}, false, Key::F2, Key::F2}));
    EXPECT_FALSE(board::binds_scoped(
        c, tovrin_keymap::layout::KeyPress{std::nullopt, {.ctrl = true}, false, Key::Q, Key::Q}))
        << "quitting is bound in the application scope only";
  });
}

// With nothing focused, a chord searches the scope of the widget that stands for the viewport, for
// as long as it is shown; a focused chain never falls back to it.
TEST(CommandsKeyStep, WithNothingFocusedTheViewportsStandInScopeTakesTheChords) {
  Scene s;
  s.frame();
  bool stands = false;
  const auto step = [&](std::vector<keys::Shortcut> keys) {
    s.h.advance(0.1);
    s.frame([&](const gui::Context& c) {
      frame::PerViewport<keys::Stage>::with(c, gui::ViewportId::ROOT,
                                            [&](keys::Stage& st) noexcept { st.shortcuts.presses = keys; });
      board::begin(c);
      if (stands) board::stand_for_viewport(c, LIST);
    });
    std::vector<std::pair<std::string, gui::Id>> out;
    for (const auto& f : on_board(s.ctx(), [](Board& b) { return std::exchange(b.queued, {}); }))
      out.emplace_back(f.command.id, f.target);
    return out;
  };
  using Fires = std::vector<std::pair<std::string, gui::Id>>;
  const double t = s.h.time();
  EXPECT_EQ(step({down(Key::F2, t + 0.1)}), Fires{}) << "no scope stands for the viewport";
  stands = true;
  (void)step({});
  EXPECT_EQ(step({down(Key::F2, s.h.time() + 0.1)}), (Fires{{"test.rename", LIST}}));
  // The list goes away: the stand-in lapses with it.
  s.lists.clear();
  (void)step({});
  (void)step({});
  s.lists = {LIST};
  stands = false;
  EXPECT_EQ(step({down(Key::F2, s.h.time() + 0.1)}), Fires{}) << "a stand-in no longer named is gone";
  // Focus on a chain without the list: the chain decides, not the stand-in.
  stands = true;
  (void)step({});
  s.field_mask = 0;
  s.focus_field = true;
  s.h.advance(0.1);
  s.frame([&](const gui::Context& c) { board::stand_for_viewport(c, LIST); });
  s.h.advance(0.1);
  s.frame([&](const gui::Context& c) {
    board::note_focus(c, FIELD, chain_of({{"shell", SHELL}}));
    board::stand_for_viewport(c, LIST);
  });
  ASSERT_EQ(s.h.ctx().focused(), std::optional<gui::Id>(FIELD));
  s.h.advance(0.1);
  s.frame([&](const gui::Context& c) {
    frame::PerViewport<keys::Stage>::with(c, gui::ViewportId::ROOT, [&](keys::Stage& st) noexcept {
      st.shortcuts.presses = {down(Key::F2, s.h.time())};
    });
    board::begin(c);
    board::note_focus(c, FIELD, chain_of({{"shell", SHELL}}));
    board::stand_for_viewport(c, LIST);
  });
  // The chain has only the shell, where F2 finds no binding, so the press fires nothing though the
  // list still stands for the viewport.
  EXPECT_TRUE(on_board(s.ctx(), [](Board& b) { return std::exchange(b.queued, {}); }).empty());
}

}  // namespace
}  // namespace commands_keystep_test
}  // namespace tovrin_ui_contract::runtime::commands
