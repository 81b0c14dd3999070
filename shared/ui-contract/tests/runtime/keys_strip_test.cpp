// The key input strip's decision for one press, as one table, and what it records for each use.

#include <gtest/gtest.h>

#include <gui/id.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/layout.hpp>
#include <tovrin_ui_contract/runtime/focus/state.hpp>
#include "runtime/keys/input.hpp"
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::runtime::keys::input {
namespace keys_strip_test {
namespace {

using K = KeyUse::Kind;

gui::Id id(const char* name) { return gui::Id::make(name); }

// Case matters: C is Command and c is Control, while a is Alt and s is Shift. An empty string
// gives no modifiers, and any other letter is ignored without an error.
Mods mods(const char* spec) {
  Mods m;
  for (const char* p = spec; *p != 0; ++p) {
    if (*p == 'C') m.cmd = true;
    if (*p == 'c') m.ctrl = true;
    if (*p == 'a') m.alt = true;
    if (*p == 's') m.shift = true;
  }
  return m;
}

// Logical and physical key are the same, so no row depends on a layout that moves keys.
KeyPress press_of(Key key, const char* m) {
  KeyPress p;
  p.mods = mods(m);
  p.key = key;
  p.physical = key;
  return p;
}

// The strip's facts a row sets; everything else as in a plain window on Linux.
struct Facts {
  // Rows name these fields with designated initializers, which C++ accepts only in declaration
  // order; a moved field can stop rows from compiling. Chords in taken belong to the claimant
  // alone, those in shared are claimed together with the toolkit's editor.
  std::vector<Chord> taken{};
  std::vector<Chord> shared{};
  std::vector<std::pair<EditCommand, Chord>> edits{};
  std::vector<std::pair<WindowShortcut, Chord>> windows{};
  std::vector<Chord> bound{};  // commands that would run now
  // One answer for all edit commands; a row cannot accept Copy and refuse Paste.
  bool accepts_edits = true;
  EditCommands toolkit_mask{};
  // Decides whether a Control press can stand for a Command chord. With it on, Ctrl+C meets an
  // edit chord written as Cmd+C.
  bool non_mac = true;
  bool keeps_tab = false;
  bool ctrl_tab_leaves = false;
  // Set for a raw chord surface, which gets Shift+Escape routed to it where other stops see a
  // plain Escape.
  bool kind_two = false;
  bool busy = false;
  bool sampler = false;
  bool toolkit_keys = false;
  bool toolkit_tab = false;
  bool toolkit_editor = false;
};

// One press and the facts around it. The key and modifiers make the press, and want is the whole
// decision, including its chord, command or direction.
struct Row {
  const char* name;
  Facts facts;
  Key key;
  const char* mods;
  KeyUse want;
};

KeyUse use(K kind) { return KeyUse{.kind = kind}; }
KeyUse claimed(Chord c, bool shared) { return KeyUse{.kind = K::Claimed, .chord = c, .shared = shared}; }
KeyUse edit(EditCommand c) { return KeyUse{.kind = K::EditShortcut, .command = c}; }
Chord ch(Key k, const char* m = "") { return Chord{mods(m), k}; }

// Builds a strip from the row's facts and asks it for its decision on one press. The layout, the
// claims and both callbacks are named locals, so they stay alive until use_of has returned.
KeyUse decide(const Facts& f, Key key, const KeyPress& p) {
  const Layout layout;
  const Claims claims{f.taken, f.shared};
  const auto accepts = [&](EditCommand) { return f.accepts_edits; };
  // A chord counts as runnable when the row lists it in bound, with the same key and the same
  // modifiers.
  const auto runs = [&](const Chord& c) { return std::find(f.bound.begin(), f.bound.end(), c) != f.bound.end(); };
  const Strip strip{.edit_accepts = accepts, .edit_chords = f.edits, .window_shortcuts = f.windows, .runs_now = runs,
                    .layout = layout, .claims = claims, .toolkit_edit_mask = f.toolkit_mask, .non_mac = f.non_mac,
                    .editor_keeps_tab = f.keeps_tab, .ctrl_tab_leaves = f.ctrl_tab_leaves, .editor_kind_two = f.kind_two,
                    .pointer_busy = f.busy, .sampler_space = f.sampler, .toolkit_keys = f.toolkit_keys,
                    .toolkit_tab = f.toolkit_tab, .toolkit_editor = f.toolkit_editor};
  return strip.use_of(key, p);
}

TEST(KeyStrip, UseOfDecidesByTheFirstRuleThatApplies) {
  const auto copy = std::pair{EditCommand::Copy, ch(Key::C, "C")};
  EditCommands copy_mask;
  copy_mask.insert(EditCommand::Copy);
  const auto next_pane = std::pair{WindowShortcut::pane(true), ch(Key::F6)};
  // Shares F6 with the pane move on purpose: with both in the list, the earlier entry is the one
  // that counts, and the press is routed instead of moving the pane.
  const auto menu_bar = std::pair{WindowShortcut::focus_menu_bar(), ch(Key::F6)};
  // Neighbouring rows change one fact at a time to show which rule comes first. Cmd+C with an
  // accepted Copy is an edit; once the editor refuses it, the press is routed; if the toolkit's
  // mask also holds Copy, it goes to the toolkit. Escape in the toolkit's editor likewise goes to
  // the toolkit, until a pointer press is under way and it becomes the strip's own Escape.
  const std::vector<Row> rows = {
      {"a claim beats the edit chord", {.taken = {ch(Key::C, "C")}, .edits = {copy}}, Key::C, "C", claimed(ch(Key::C, "C"), false)},
      {"an editor's own claim is shared", {.shared = {ch(Key::B, "C")}, .toolkit_editor = true}, Key::B, "C", claimed(ch(Key::B, "C"), true)},
      {"Ctrl is the command key off macOS", {.edits = {copy}}, Key::C, "c", edit(EditCommand::Copy)},
      {"an edit the editor refuses", {.edits = {copy}, .accepts_edits = false}, Key::C, "C", use(K::Route)},
      {"an edit the toolkit editor handles", {.edits = {copy}, .accepts_edits = false, .toolkit_mask = copy_mask}, Key::C, "C", use(K::ToToolkit)},
      {"no key map yet: no edit", {}, Key::C, "C", use(K::Route)},
      {"Tab", {}, Key::Tab, "", use(K::TabPress)},
      {"Shift+Tab is a plain Tab", {}, Key::Tab, "s", use(K::TabPress)},
      {"a claimed Tab", {.taken = {ch(Key::Tab)}}, Key::Tab, "", claimed(ch(Key::Tab), false)},
      {"a stop that keeps Tab", {.keeps_tab = true}, Key::Tab, "", use(K::Route)},
      {"Tab with the toolkit's popup open", {.toolkit_tab = true}, Key::Tab, "", use(K::ToToolkit)},
      {"Ctrl+Tab leaves off macOS", {.ctrl_tab_leaves = true}, Key::Tab, "C", use(K::CtrlTab)},
      {"Cmd+Tab on macOS is no Ctrl+Tab", {.non_mac = false, .ctrl_tab_leaves = true}, Key::Tab, "C", use(K::Route)},
      {"Ctrl+Tab on macOS", {.non_mac = false, .ctrl_tab_leaves = true}, Key::Tab, "c", use(K::CtrlTab)},
      {"Ctrl+Tab kept by the stop", {.keeps_tab = true, .ctrl_tab_leaves = true}, Key::Tab, "C", use(K::Route)},
      {"Escape", {}, Key::Escape, "", use(K::Escape)},
      {"Shift+Escape bound to a command", {.bound = {ch(Key::Escape, "s")}}, Key::Escape, "s", use(K::Route)},
      {"Shift+Escape unbound", {}, Key::Escape, "s", use(K::Escape)},
      {"Shift+Escape on a raw chord surface", {.kind_two = true}, Key::Escape, "s", use(K::Route)},
      {"Ctrl+Escape during a press", {.busy = true}, Key::Escape, "C", use(K::Escape)},
      {"Escape in the toolkit's editor", {.toolkit_editor = true}, Key::Escape, "", use(K::ToToolkit)},
      {"Escape in the toolkit's editor during a press", {.busy = true, .toolkit_editor = true}, Key::Escape, "", use(K::Escape)},
      {"Enter while the toolkit keeps keys", {.toolkit_keys = true}, Key::Enter, "", use(K::ToToolkit)},
      {"Space with a sampler hole", {.sampler = true}, Key::Space, "", use(K::SamplerSpace)},
      {"a pane move", {.windows = {next_pane}}, Key::F6, "", KeyUse{.kind = K::PaneMove, .next = true}},
      {"the menu bar shortcut hides a later pane move", {.windows = {menu_bar, next_pane}}, Key::F6, "", use(K::Route)},
  };
  for (const auto& r : rows) EXPECT_EQ(decide(r.facts, r.key, press_of(r.key, r.mods)), r.want) << r.name;
}

TEST(KeyStrip, PressRecordsItsUseAndSaysWhetherTheToolkitKeepsIt) {
  const Layout layout;
  const std::vector<std::pair<EditCommand, Chord>> edits = {{EditCommand::Copy, ch(Key::C, "C")}};
  // Cmd+K is claimed outright, with nothing shared.
  const Claims claims{{ch(Key::K, "C")}, {}};
  bool queue_repeats = false;
  const auto accepts = [](EditCommand) { return true; };
  const auto runs = [](const Chord&) { return false; };
  // Builds a new strip on each call and reads queue_repeats by reference, so changing that
  // variable below affects the presses after it.
  const auto strip = [&] {
    return Strip{.edit_accepts = accepts, .edit_chords = edits, .window_shortcuts = {}, .runs_now = runs,
                 .layout = layout, .claims = claims, .non_mac = true, .queue_repeats = queue_repeats};
  };
  Batch b;
  // Set before any press, since each record copies the batch's current event index.
  b.event_index = 4;
  EXPECT_TRUE(strip().press(b, Key::A, press_of(Key::A, ""), false, 1, 0.5)) << "routed presses stay";
  // An edit chord and a claimed chord are both kept from the toolkit, and neither enters the list
  // of routed presses.
  EXPECT_FALSE(strip().press(b, Key::C, press_of(Key::C, "C"), false, 1, 0.5));
  EXPECT_FALSE(strip().press(b, Key::K, press_of(Key::K, "C"), false, 1, 0.5));
  // A repeat is still recorded as a press and left to the toolkit, but with queue_repeats off it
  // adds no editor key.
  EXPECT_TRUE(strip().press(b, Key::A, press_of(Key::A, ""), true, 1, 0.5)) << "a repeat";
  queue_repeats = true;
  EXPECT_TRUE(strip().press(b, Key::A, press_of(Key::A, ""), true, 1, 0.5));
  // The three presses are the first A and its two repeats.
  ASSERT_EQ(b.presses.size(), 3U);
  EXPECT_EQ(b.presses[0].event_index, 4U);
  EXPECT_EQ(b.presses[0].held_key, std::nullopt);
  ASSERT_EQ(b.editor_keys.size(), 2U) << "a repeat is queued for the editor only when asked";
  // The editor key points back at its press by index. The first repeat holds index 1 without an
  // editor key of its own, so the second entry points at 2, not 1.
  EXPECT_EQ(b.editor_keys[1].press_at, 2U);
  EXPECT_EQ(b.editor_keys[1].phase, ShortcutPhase::Repeat);
  // The edit is stored with the event index 4, which ties it to the event it came from.
  EXPECT_EQ(b.edit_uses, (std::vector<std::pair<EditCommand, std::size_t>>{{EditCommand::Copy, 4}}));
  EXPECT_EQ(b.claim_hits, std::vector{ch(Key::K, "C")});
}

TEST(KeyStrip, ClaimsOfTheFocusPath) {
  focus::FocusedRecord r;
  r.stop = id("field");
  r.fallback_stop = id("canvas");
  r.chords = std::make_shared<const focus::registration::Chords>(focus::registration::Chords{ch(Key::B, "C")});
  Stage stage;
  // Of these four claims, the one by field counts as the focused stop's, and the one by other is
  // dropped because it is not on the focus path. The two by canvas are judged by chord, since
  // canvas is only the fallback.
  stage.claims = {{id("field"), ch(Key::D, "C")}, {id("other"), ch(Key::E, "C")}, {id("canvas"), ch(Key::Tab, "s")},
                  {id("canvas"), ch(Key::Tab, "C")}};
  // The capture by menu counts although menu is not on the focus path.
  stage.captures = {{id("menu"), ch(Key::Up)}};
  Claims got = stage_claims(r, std::nullopt, stage);
  // The order is the stop's own chords, then claims, then captures.
  EXPECT_EQ(got.taken, (std::vector{ch(Key::B, "C"), ch(Key::D, "C"), ch(Key::Tab, "C"), ch(Key::Up)}))
      << "the fallback stop's Shift+Tab does not count, its Cmd+Tab does";
  EXPECT_TRUE(got.shared.empty());

  // With the toolkit's editor focused and keeping keys, the stop's own Cmd+B moves from taken to
  // shared, and the fallback's Cmd+Tab no longer counts. The claim by field and the capture stay
  // as they were.
  r.toolkit_editor = true;
  r.toolkit_keys = true;
  got = stage_claims(r, std::nullopt, stage);
  EXPECT_EQ(got.taken, (std::vector{ch(Key::D, "C"), ch(Key::Up)}));
  EXPECT_EQ(got.shared, std::vector{ch(Key::B, "C")});

  focus::FocusedRecord none;
  focus::registration::Stop canvas;
  canvas.editor = true;
  canvas.key_facts.claimed_chords = r.chords;
  // No stop is recorded and the stage is empty, so the shared chord can come only from the canvas
  // passed in.
  got = stage_claims(none, canvas, Stage{});
  EXPECT_EQ(got.shared, std::vector{ch(Key::B, "C")}) << "an editing canvas shares its claims";
}

TEST(KeyStageOps, NavigationTakenOnceWithHostPaneMovesAfterTheBatch) {
  tovrin_ui_testing::Harness h;
  const auto& c = h.ctx();
  // Starts with one pane move and two Tab presses, as if the strip had already recorded a batch.
  with_stage(c, [](Stage& s) noexcept {
    s.batch.pane_moves = {false};
    s.batch.tab_presses.resize(2);
  });
  // The three commands end differently: the first adds a forward pane move, the second raises the
  // menu bar request, and the third is no navigation and leaves no trace in the result.
  queue_nav(c, "window.next_pane");
  queue_nav(c, "window.focus_menu_bar");
  queue_nav(c, "window.quit");
  auto [nav, tabs] = take_nav(c);
  // The batch's own move comes first and the queued one follows, so false stands before true.
  EXPECT_EQ(nav.pane_moves, (std::vector<bool>{false, true}));
  EXPECT_EQ(tabs.size(), 2U);
  EXPECT_TRUE(with_stage(c, [](Stage& s) noexcept { return s.menu_bar_request; }));
  // The first take emptied both lists, so one move cannot be acted on twice.
  auto [again, no_tabs] = take_nav(c);
  EXPECT_TRUE(again.pane_moves.empty());
  EXPECT_TRUE(no_tabs.empty());
  // Each call adds one to the count on the stage.
  count_sent(c);
  count_sent(c);
  EXPECT_EQ(with_stage(c, [](Stage& s) noexcept { return s.sent_count; }), 2U);
}

}  // namespace
}  // namespace keys_strip_test
}  // namespace tovrin_ui_contract::runtime::keys::input
