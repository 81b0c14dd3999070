/*
 * Checks how a key press turns into an optional intent, by running tables of presses through
 * intent() and comparing each answer with the one written in the row. Small builders make the
 * modifiers, traits and expected intents, so a row reads as platform, key, modifiers, traits,
 * answer. Rows share no state, so their order does not matter, and a failing row does not stop the
 * ones after it. Separate tests pin the packed form of the move modifiers, the order of the Intent
 * alternatives, the printed form of CommandFlags and the splitting of digits out of a string.
 */
#include "tovrin_behavior/keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tovrin_behavior/command.hpp"

namespace tovrin_behavior::keys {
namespace keys_test {

using intent::Intent;
using intent::MoveMods;
using intent::NavMove;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

// Passed as the first argument of intent(), which selects the platform's rules. The same chord can
// differ: cmd() with Left is Home with unit 2 under MAC, but a Left move with unit 1 under OTHER.
constexpr bool MAC = true;
constexpr bool OTHER = false;

Mods none() { return {}; }
// The cmd bit is the main shortcut modifier on either platform: rows for OTHER pass cmd() for a
// press they call Ctrl.
Mods cmd() { return {.cmd = true}; }
// Used in MAC rows only, where Control is a key apart from Command: ctrl() with Tab switches tabs
// there, while cmd() with Tab gives nothing.
Mods ctrl() { return {.ctrl = true}; }
Mods alt() { return {.alt = true}; }
Mods shift() { return {.shift = true}; }
Mods cmd_shift() { return {.cmd = true, .shift = true}; }
Mods alt_shift() { return {.alt = true, .shift = true}; }

// Returns an optional although a value is always present, so the want column has the same type as
// the result of intent() and can also hold NOTHING.
std::optional<Intent> mv(NavMove m, MoveMods mods = {}) { return Intent{Intent::Move{m, mods}}; }
// Takes ints so that rows can use plain literals; the casts are needed because brace
// initialization rejects narrowing from int. In the rows, unit 1 goes with word moves and unit 2
// with line start and line end, so mm(1, 1, 0, 2) is an extending command move to a line edge.
MoveMods mm(int extend, int command, int alt, int unit) {
  return {static_cast<std::uint8_t>(extend), static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(alt),
          static_cast<std::uint8_t>(unit)};
}
// Does for the other intents what mv does for moves: lifts the value into the optional that the
// want column needs.
std::optional<Intent> is(Intent i) { return i; }
const std::optional<Intent> NOTHING = std::nullopt;

// Filled by position in both tables, so a change in the order of these fields has to be carried
// into every row. The name is printed when a row fails and has no part in the lookup.
struct Case {
  const char* name;
  bool mac;
  Key key;
  Mods mods;
  KeyAccepts traits;
  std::optional<Intent> want;
};

// The result is not the same as a default KeyAccepts, even for style 0: Cmd+Shift+] on mac gives
// SwitchTab with the plain traits but Reorder with reorder(0). In the rows, style 0 answers to the
// bracket keys and style 1 to Alt with an arrow.
KeyAccepts reorder(std::uint8_t style, bool horizontal = false) {
  KeyAccepts t;
  t.reorder_style = style;
  t.horizontal = horizontal;
  return t;
}

TEST(KeyIntents, Table) {
  // Default traits still answer arrows, Home, End and paging; what has to be asked for includes
  // Space, F2 and Ctrl+Tab.
  KeyAccepts plain;
  // Turns Alt with an arrow into a move that carries the alt byte, where the plain traits give
  // AltUp for Alt+Up.
  KeyAccepts alt_moves;
  alt_moves.alt_moves = true;
  // Takes Ctrl+Page Down away from tab switching: the answer becomes a PageDown move with the
  // command byte set.
  KeyAccepts paging;
  paging.command_paging = true;
  // Needed for Ctrl+Tab only. Ctrl+Page Down and Cmd+Shift+] switch tabs under the plain traits as
  // well.
  KeyAccepts tabs;
  tabs.tab_switch = true;
  KeyAccepts captured;
  captured.arrows_captured = true;
  captured.deletes = true;
  // Silences the plain arrows but not the Alt chords: Right gives nothing, while Alt+Up still
  // gives AltUp.
  KeyAccepts off;
  off.arrows_off = true;
  // The owner uses the horizontal axis itself, so Alt+Right and Shift+Left give nothing, while
  // Alt+Down on the other axis still yields a reorder.
  KeyAccepts along;
  along.along_taken = true;
  along.horizontal = true;
  along.reorder_style = KeyAccepts::REORDER_ALT_ARROWS;
  // Collects the opt-in keys in one set of traits. The F3 row uses it too, to show that asking for
  // rename brings in F2 and not its neighbour.
  KeyAccepts presses;
  presses.space_presses = true;
  presses.control_space = true;
  presses.rename = true;
  // Copied after alt_moves has its flag, so both traits are on. Caret text wins on mac: Alt+Left
  // becomes a word move, unit 1 with the alt byte clear, instead of a move with the alt byte set.
  KeyAccepts caret_alt = alt_moves;
  caret_alt.caret_text = true;

  // Modifiers have to match exactly, so many rows add one modifier to a chord that works and
  // expect NOTHING: Alt+Up gives AltUp, Alt+Shift+Up gives no intent.
  const Case cases[] = {
      // Keys that ask for nothing.
      {"letter", OTHER, Key::A, none(), plain, NOTHING},
      {"digit", MAC, Key::Num5, cmd(), plain, NOTHING},
      {"escape", OTHER, Key::Escape, none(), plain, NOTHING},
      {"insert", OTHER, Key::Insert, none(), plain, NOTHING},
      {"F3", OTHER, Key::F3, none(), presses, NOTHING},
      {"plain Enter", OTHER, Key::Enter, none(), plain, NOTHING},
      {"plain Tab", OTHER, Key::Tab, none(), tabs, NOTHING},
      // Arrows.
      {"Down", OTHER, Key::Down, none(), plain, mv(NavMove::Down)},
      {"Shift+Up", OTHER, Key::Up, shift(), plain, mv(NavMove::Up, mm(1, 0, 0, 0))},
      {"Ctrl+Down elsewhere", OTHER, Key::Down, cmd(), plain, mv(NavMove::Down, mm(0, 1, 0, 0))},
      {"Cmd+Up on mac", MAC, Key::Up, cmd(), plain, mv(NavMove::Home, mm(0, 1, 0, 4))},
      {"Cmd+Shift+Down on mac", MAC, Key::Down, cmd_shift(), plain, mv(NavMove::End, mm(1, 1, 0, 4))},
      {"Alt+Up", OTHER, Key::Up, alt(), plain, is(Intent{Intent::AltUp{}})},
      {"Alt+Down", MAC, Key::Down, alt(), plain, is(Intent{Intent::AltDown{}})},
      {"Alt+Shift+Up", OTHER, Key::Up, alt_shift(), plain, NOTHING},
      {"Alt+Up with alt moves", OTHER, Key::Up, alt(), alt_moves, mv(NavMove::Up, mm(0, 0, 1, 0))},
      {"Alt+Shift+Left with alt moves", OTHER, Key::Left, alt_shift(), alt_moves, mv(NavMove::Left, mm(1, 0, 1, 0))},
      {"Alt+Left, caret text: a word move on mac", MAC, Key::Left, alt(), caret_alt, mv(NavMove::Left, mm(0, 0, 0, 1))},
      {"Alt+Up with vertical reorder", OTHER, Key::Up, alt(), reorder(1), is(Intent{Intent::Reorder{false, false}})},
      {"Alt+Down with vertical reorder", OTHER, Key::Down, alt(), reorder(1), is(Intent{Intent::Reorder{true, false}})},
      {"Alt+Right with horizontal reorder", OTHER, Key::Right, alt(), reorder(1, true), is(Intent{Intent::Reorder{false, false}})},
      {"Alt+Left with horizontal reorder", OTHER, Key::Left, alt(), reorder(1, true), is(Intent{Intent::Reorder{true, false}})},
      {"Alt+Shift+Down never reorders", OTHER, Key::Down, alt_shift(), reorder(1), NOTHING},
      {"along taken: no reorder on the along axis", OTHER, Key::Right, alt(), along, NOTHING},
      {"along taken: cross axis still reorders", OTHER, Key::Down, alt(), along, is(Intent{Intent::Reorder{false, false}})},
      {"along taken: Shift+Left gives nothing", OTHER, Key::Left, shift(), along, NOTHING},
      {"captured arrows", OTHER, Key::Left, none(), captured, NOTHING},
      {"arrows off", OTHER, Key::Right, none(), off, NOTHING},
      {"arrows off still gives AltUp", OTHER, Key::Up, alt(), off, is(Intent{Intent::AltUp{}})},
      {"Ctrl+Left is a word move elsewhere", OTHER, Key::Left, cmd(), plain, mv(NavMove::Left, mm(0, 1, 0, 1))},
      {"Alt+Left elsewhere gives nothing", OTHER, Key::Left, alt(), plain, NOTHING},
      {"Alt+Right is a word move on mac", MAC, Key::Right, alt(), plain, mv(NavMove::Right, mm(0, 0, 0, 1))},
      {"Ctrl+Left on mac gives nothing", MAC, Key::Left, ctrl(), plain, NOTHING},
      {"Cmd+Left on mac is line start", MAC, Key::Left, cmd(), plain, mv(NavMove::Home, mm(0, 1, 0, 2))},
      {"Cmd+Shift+Right on mac is line end", MAC, Key::Right, cmd_shift(), plain, mv(NavMove::End, mm(1, 1, 0, 2))},
      // Home and End.
      {"Shift+Home elsewhere", OTHER, Key::Home, shift(), plain, mv(NavMove::Home, mm(1, 0, 0, 2))},
      {"Ctrl+Shift+Home elsewhere", OTHER, Key::Home, cmd_shift(), plain, mv(NavMove::Home, mm(1, 1, 0, 4))},
      {"End on mac", MAC, Key::End, none(), plain, mv(NavMove::End, mm(0, 0, 0, 2))},
      {"Cmd+Home on mac", MAC, Key::Home, cmd(), plain, NOTHING},
      // Pages and tabs.
      {"Page Down", OTHER, Key::PageDown, shift(), plain, mv(NavMove::PageDown, mm(1, 0, 0, 0))},
      {"Ctrl+Page Down switches tabs", OTHER, Key::PageDown, cmd(), plain, is(Intent{Intent::SwitchTab{true}})},
      {"Ctrl+Page Up switches back", OTHER, Key::PageUp, cmd(), plain, is(Intent{Intent::SwitchTab{false}})},
      {"Ctrl+Page Down with command paging", OTHER, Key::PageDown, cmd(), paging, mv(NavMove::PageDown, mm(0, 1, 0, 0))},
      {"Ctrl+Shift+Page Down", OTHER, Key::PageDown, cmd_shift(), plain, NOTHING},
      {"Cmd+Page Down on mac without paging", MAC, Key::PageDown, cmd(), plain, NOTHING},
      {"Alt+Page Up", OTHER, Key::PageUp, alt(), paging, NOTHING},
      {"Ctrl+Tab elsewhere", OTHER, Key::Tab, cmd(), tabs, is(Intent{Intent::SwitchTab{true}})},
      {"Ctrl+Shift+Tab elsewhere", OTHER, Key::Tab, cmd_shift(), tabs, is(Intent{Intent::SwitchTab{false}})},
      {"Control+Tab on mac", MAC, Key::Tab, ctrl(), tabs, is(Intent{Intent::SwitchTab{true}})},
      {"Cmd+Tab on mac is the system's", MAC, Key::Tab, cmd(), tabs, NOTHING},
      {"Ctrl+Tab without tab switching", OTHER, Key::Tab, cmd(), plain, NOTHING},
      {"Cmd+Shift+] on mac", MAC, Key::CloseBracket, cmd_shift(), plain, is(Intent{Intent::SwitchTab{true}})},
      {"Cmd+Shift+{ on mac", MAC, Key::OpenCurlyBracket, cmd_shift(), plain, is(Intent{Intent::SwitchTab{false}})},
      {"Ctrl+Shift+] elsewhere", OTHER, Key::CloseBracket, cmd_shift(), plain, NOTHING},
      {"Cmd+Shift+] reorders to the end", MAC, Key::CloseBracket, cmd_shift(), reorder(0), is(Intent{Intent::Reorder{true, true}})},
      {"Cmd+Shift+{ reorders to the start", MAC, Key::OpenCurlyBracket, cmd_shift(), reorder(0), is(Intent{Intent::Reorder{false, true}})},
      {"Cmd+[ reorders one step", MAC, Key::OpenBracket, cmd(), reorder(0), is(Intent{Intent::Reorder{false, false}})},
      {"Ctrl+] reorders one step elsewhere", OTHER, Key::CloseBracket, cmd(), reorder(0), is(Intent{Intent::Reorder{true, false}})},
      {"Cmd+} without Shift", MAC, Key::CloseCurlyBracket, cmd(), reorder(0), NOTHING},
      // Enter, F2, menus, Space.
      {"Cmd+Enter", MAC, Key::Enter, cmd(), plain, is(Intent{Intent::CommandEnter{}})},
      {"Ctrl+Shift+Enter", OTHER, Key::Enter, cmd_shift(), plain, NOTHING},
      {"F2 renames", OTHER, Key::F2, none(), presses, is(Intent{Intent::Rename{}})},
      {"F2 without rename", OTHER, Key::F2, none(), plain, NOTHING},
      {"Shift+F2", OTHER, Key::F2, shift(), presses, NOTHING},
      {"Shift+F10", MAC, Key::F10, shift(), plain, is(Intent{Intent::ContextMenu{}})},
      {"F10", OTHER, Key::F10, none(), plain, NOTHING},
      {"Menu key elsewhere", OTHER, Key::Menu, none(), plain, is(Intent{Intent::ContextMenu{}})},
      {"Menu key on mac", MAC, Key::Menu, none(), plain, NOTHING},
      {"Space", OTHER, Key::Space, none(), presses, is(Intent{Intent::Space{}})},
      {"Space unasked", OTHER, Key::Space, none(), plain, NOTHING},
      {"Ctrl+Space elsewhere", OTHER, Key::Space, cmd(), presses, is(Intent{Intent::ControlSpace{}})},
      {"Control+Space on mac", MAC, Key::Space, ctrl(), presses, is(Intent{Intent::ControlSpace{}})},
      {"Cmd+Space on mac", MAC, Key::Space, cmd(), presses, NOTHING},
      {"Ctrl+Shift+Space", OTHER, Key::Space, cmd_shift(), presses, NOTHING},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // wrong row by name.
    EXPECT_EQ(intent(c.mac, c.key, c.mods, c.traits), c.want) << c.name;
  }
}

TEST(KeyIntents, DeleteRules) {
  // The traits below are built by copying, so each copy has to come after the flags it should
  // inherit are set; captured_caret, for example, gets deletes and caret_text through caret.
  KeyAccepts edit;
  edit.deletes = true;
  KeyAccepts caret = edit;
  caret.caret_text = true;
  // With delete_resets a plain Backspace becomes Reset, but a shifted Delete stays a deletion.
  KeyAccepts resets = edit;
  resets.delete_resets = true;
  KeyAccepts captured = edit;
  captured.arrows_captured = true;
  // Captured arrows normally limit deletion to unmodified presses. Caret text lifts that limit, so
  // Ctrl+Delete still removes a word.
  KeyAccepts captured_caret = caret;
  captured_caret.arrows_captured = true;
  // Builds the expected deletion. In the rows, unit 0 is the plain step, 1 a word, and 2 is what
  // Cmd+Backspace on mac gives when there is caret text; without a caret the same press falls back
  // to unit 0.
  auto del = [](bool forward, bool shifted, int unit) {
    return std::optional<Intent>(Intent{Intent::Delete{forward, shifted, static_cast<std::uint8_t>(unit)}});
  };
  const Case cases[] = {
      {"no deletes asked", OTHER, Key::Delete, none(), KeyAccepts{}, NOTHING},
      {"Delete", OTHER, Key::Delete, none(), edit, del(true, false, 0)},
      {"Shift+Delete", OTHER, Key::Delete, shift(), edit, del(true, true, 0)},
      {"Ctrl+Delete is a word elsewhere", OTHER, Key::Delete, cmd(), edit, del(true, false, 1)},
      {"Alt+Delete elsewhere", OTHER, Key::Delete, alt(), edit, NOTHING},
      {"Alt+Delete is a word on mac", MAC, Key::Delete, alt(), edit, del(true, false, 1)},
      {"Backspace", OTHER, Key::Backspace, none(), edit, del(false, false, 0)},
      {"Ctrl+Backspace elsewhere", OTHER, Key::Backspace, cmd(), edit, del(false, false, 1)},
      {"Alt+Backspace elsewhere", OTHER, Key::Backspace, alt(), edit, NOTHING},
      {"Alt+Backspace on mac", MAC, Key::Backspace, alt(), edit, del(false, false, 1)},
      {"Cmd+Backspace on mac with a caret", MAC, Key::Backspace, cmd(), caret, del(false, false, 2)},
      {"Cmd+Backspace on mac without a caret", MAC, Key::Backspace, cmd(), edit, del(false, false, 0)},
      {"plain delete resets", OTHER, Key::Backspace, none(), resets, is(Intent{Intent::Reset{}})},
      {"reset owner still deletes with Shift", OTHER, Key::Delete, shift(), resets, del(true, true, 0)},
      {"captured: plain press", OTHER, Key::Backspace, none(), captured, del(false, false, 0)},
      {"captured: a modifier gives nothing", OTHER, Key::Delete, shift(), captured, NOTHING},
      {"captured caret text keeps modified deletes", OTHER, Key::Delete, cmd(), captured_caret, del(true, false, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intent(c.mac, c.key, c.mods, c.traits), c.want) << c.name;
  }
}

TEST(KeyIntents, MoveModsPackBytesLowestFirst) {
  // The fields go into the bytes from the lowest up: extend 1 gives 0x01, command 1 gives 0x0100,
  // alt 0 adds nothing and unit 4 gives 0x04000000, in total 0x04000101. from_bits has to undo
  // this exactly.
  const MoveMods m{1, 1, 0, 4};
  EXPECT_EQ(m.bits(), 0x04000101U);
  EXPECT_EQ(MoveMods::from_bits(0x04000101U), m);
}

TEST(KeyIntents, IntentsCompareTextsByContentAndKeepTheirOrder) {
  // The two texts are built separately, so equality here cannot come from both sides sharing one
  // object.
  EXPECT_EQ((Intent{Intent::Text{intent::SharedText("a")}}), (Intent{Intent::Text{intent::SharedText("a")}}));
  EXPECT_NE((Intent{Intent::Text{intent::SharedText("a")}}), (Intent{Intent::Text{intent::SharedText("b")}}));
  // These numbers pin positions in the variant. An alternative added or moved ahead of Reset, Edit
  // or Access shifts them, which would break code that relies on index().
  EXPECT_EQ((Intent{Intent::Reset{}}).index(), 11U);
  EXPECT_EQ((Intent{Intent::Edit{intent::EditCommand::Delete}}).index(), 15U);
  EXPECT_EQ((Intent{Intent::Access{}}).index(), 20U);
  intent::EditCommands set;
  set.insert(intent::EditCommand::Paste);
  // Paste alone sets bit 2, so the position of each edit command in the set is fixed too.
  EXPECT_EQ(set.bits, 0b100);
  EXPECT_TRUE(set.contains(intent::EditCommand::Paste));
}

TEST(CommandFlags, DebugFormPrintsBothFieldsInOrder) {
  // The optional prints in its own form, None when empty and Some(...) when it holds a value, so
  // an unset check mark stays distinct from Some(false).
  EXPECT_EQ(fmt::format("{}", command::CommandFlags{true, std::nullopt}), "CommandFlags { enabled: true, checked: None }");
  EXPECT_EQ(fmt::format("{}", command::CommandFlags{false, true}), "CommandFlags { enabled: false, checked: Some(true) }");
}

TEST(KeyIntents, SplitDigitsKeepsOtherCharactersWhole) {
  // Each digit becomes one number of its own, so "22" yields 2 and 2, not 22. The remaining
  // characters close up in their old order.
  EXPECT_EQ(split_digits("a1b22"), (std::pair<std::vector<std::uint8_t>, std::string>{{1, 2, 2}, "ab"}));
  // Arabic-Indic digits are not ASCII digits.
  EXPECT_EQ(split_digits("\u0661x0"), (std::pair<std::vector<std::uint8_t>, std::string>{{0}, "\u0661x"}));
  // Empty input gives an empty list and an empty string.
  EXPECT_EQ(split_digits(""), (std::pair<std::vector<std::uint8_t>, std::string>{}));
}

}  // namespace keys_test
}  // namespace tovrin_behavior::keys
