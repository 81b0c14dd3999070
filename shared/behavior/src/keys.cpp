/*
 * Maps one key press, with its modifiers and the abilities the target declares, to at most one
 * Intent, without keeping state. The checks in intent run from most to least specific: captured
 * arrows, Alt moves, reordering, then a switch per key, so an earlier claim hides a later one. An
 * empty result means the press has no meaning here. Backspace and Delete go on to a helper with
 * platform rules of its own. split_digits is independent and sorts text into digit values and the
 * rest.
 */
#include "tovrin_behavior/keys.hpp"

namespace tovrin_behavior::keys {

using intent::Intent;
using intent::MoveMods;
using intent::NavMove;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

namespace {

using Result = std::optional<Intent>;

std::uint8_t flag(bool b) { return b ? 1 : 0; }

// The third modifier slot stays 0 here; the Alt-arrow branch in intent builds its own Move because
// it needs a 1 there.
Intent move(NavMove m, bool shift, bool cmd, std::uint8_t unit = 0) {
  return Intent{Intent::Move{m, MoveMods{flag(shift), flag(cmd), 0, unit}}};
}

bool is_arrow(Key k) { return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right; }

// Callers must check is_arrow first, since any key other than Left, Right or Up comes out as Down.
NavMove arrow_move(Key k) {
  switch (k) {
    case Key::Left: return NavMove::Left;
    case Key::Right: return NavMove::Right;
    case Key::Up: return NavMove::Up;
    default: return NavMove::Down;
  }
}

Result deletes(bool mac, Key key, const Mods& m, const KeyAccepts& t, bool word) {
  if (!t.deletes) return std::nullopt;
  const bool forward = key == Key::Delete;
  // With arrows captured and no text caret, only the bare key deletes, and just one character; a
  // modified press is left unclaimed.
  if (t.arrows_captured && !t.caret_text) {
    if (m.cmd || m.ctrl || m.alt || m.shift) return std::nullopt;
    return Intent{Intent::Delete{forward, false, Intent::Delete::CHARACTER}};
  }
  const std::uint8_t by_word = word ? Intent::Delete::WORD : Intent::Delete::CHARACTER;
  if (forward) {
    // On macOS Alt is the word modifier, so Alt+Delete arrives with word set and must pass.
    // Elsewhere Alt has no deleting role and the press is refused.
    if (mac || !m.alt) return Intent{Intent::Delete{true, m.shift, by_word}};
    return std::nullopt;
  }
  if (!mac) {
    if (m.alt) return std::nullopt;
    return Intent{Intent::Delete{false, m.shift, by_word}};
  }
  // Needs a text caret to delete a line. Without one, Cmd+Backspace falls through and deletes a
  // single character, and Cmd+Alt deletes a word.
  if (m.cmd && !m.alt && t.caret_text) return Intent{Intent::Delete{false, m.shift, Intent::Delete::LINE}};
  return Intent{Intent::Delete{false, m.shift, m.alt ? Intent::Delete::WORD : Intent::Delete::CHARACTER}};
}

}  // namespace

std::optional<Intent> intent(bool mac, Key key, Mods m, const KeyAccepts& t) {
  // Shift is left out of only_cmd and only_alt, so each branch using them has to test m.shift
  // itself where it matters.
  const bool only_cmd = m.cmd && !m.ctrl && !m.alt;
  const bool only_alt = m.alt && !m.cmd && !m.ctrl;
  const bool none = !m.cmd && !m.ctrl && !m.alt && !m.shift;
  const bool word = mac ? m.alt : m.cmd;
  // The platform's control key alone: Control on macOS, where it is separate; elsewhere it arrives as cmd.
  const bool control_alone = mac ? (m.ctrl && !m.cmd) : (m.cmd && !m.ctrl);
  const bool arrow = is_arrow(key);

  // Must come first: captured arrows yield nothing, not even a reorder or an Alt move.
  if (arrow && t.arrows_captured) return std::nullopt;

  // Left and Right are held back when there is a text caret, so that Alt with them can still reach
  // the word movement at the end of the switch on macOS.
  if (arrow && only_alt && t.alt_moves && !((key == Key::Left || key == Key::Right) && t.caret_text)) {
    return Intent{Intent::Move{arrow_move(key), MoveMods{flag(m.shift), 0, 1, 0}}};
  }

  const bool along = t.horizontal ? (key == Key::Left || key == Key::Right) : (key == Key::Up || key == Key::Down);
  if (t.reorder_style == KeyAccepts::REORDER_ALT_ARROWS) {
    if (arrow && !(along && t.along_taken) && m.alt && !m.cmd && !m.ctrl && !m.shift) {
      const bool toward_end = key == Key::Down || key == Key::Right;
      return Intent{Intent::Reorder{t.horizontal != toward_end, false}};
    }
  } else if (t.reorder_style == KeyAccepts::REORDER_BRACKETS && only_cmd) {
    // Shift can turn a bracket key into its curly form, so both spellings are accepted. The second
    // Reorder field is true for the shifted chord and false for the plain one.
    if (m.shift && (key == Key::OpenBracket || key == Key::CloseBracket || key == Key::OpenCurlyBracket ||
                    key == Key::CloseCurlyBracket)) {
      return Intent{Intent::Reorder{key == Key::CloseBracket || key == Key::CloseCurlyBracket, true}};
    }
    if (!m.shift && (key == Key::OpenBracket || key == Key::CloseBracket)) {
      return Intent{Intent::Reorder{key == Key::CloseBracket, false}};
    }
  }

  switch (key) {
    case Key::OpenBracket:
    case Key::OpenCurlyBracket:
      // Reached only when the bracket reorder style above has not already taken Cmd+Shift+bracket.
      if (mac && only_cmd && m.shift) return Intent{Intent::SwitchTab{false}};
      return std::nullopt;
    case Key::CloseBracket:
    case Key::CloseCurlyBracket:
      if (mac && only_cmd && m.shift) return Intent{Intent::SwitchTab{true}};
      return std::nullopt;
    case Key::Up:
    case Key::Down: {
      const bool up = key == Key::Up;
      // Tested before arrows_off, so plain Alt+Up and Alt+Down are still reported when ordinary
      // arrow movement is off.
      if (only_alt && !m.shift) return up ? Intent{Intent::AltUp{}} : Intent{Intent::AltDown{}};
      if (t.arrows_off) return std::nullopt;
      if (mac && m.cmd && !m.alt) {
        return move(up ? NavMove::Home : NavMove::End, m.shift, m.cmd, MoveMods::UNIT_DOCUMENT);
      }
      if (!m.alt) return move(up ? NavMove::Up : NavMove::Down, m.shift, m.cmd);
      return std::nullopt;
    }
    case Key::Tab:
      // Shift reverses the direction: Control+Tab gives true, Control+Shift+Tab gives false.
      if (t.tab_switch && control_alone && !m.alt) return Intent{Intent::SwitchTab{!m.shift}};
      return std::nullopt;
    case Key::Enter:
      if (only_cmd && !m.shift) return Intent{Intent::CommandEnter{}};
      return std::nullopt;
    case Key::F2:
      if (none && t.rename) return Intent{Intent::Rename{}};
      return std::nullopt;
    case Key::F10:
      if (m.shift && !m.cmd && !m.ctrl && !m.alt) return Intent{Intent::ContextMenu{}};
      return std::nullopt;
    case Key::Menu:
      if (!mac && none) return Intent{Intent::ContextMenu{}};
      return std::nullopt;
    case Key::Space:
      if (none && t.space_presses) return Intent{Intent::Space{}};
      if (t.control_space && !m.alt && !m.shift && control_alone) return Intent{Intent::ControlSpace{}};
      return std::nullopt;
    case Key::Backspace:
    case Key::Delete:
      // Reset wins over deletion for the bare key, even when the target also accepts deletes.
      if (none && t.delete_resets) return Intent{Intent::Reset{}};
      return deletes(mac, key, m, t, word);
    case Key::PageUp:
    case Key::PageDown: {
      const bool down = key == Key::PageDown;
      // Off macOS the command key with a page key switches tabs, unless the target wants that
      // chord for paging. Adding Shift skips this, and the check below then drops the chord for
      // the same targets.
      if (!mac && only_cmd && !m.shift && !t.command_paging) return Intent{Intent::SwitchTab{down}};
      if (m.ctrl || m.alt) return std::nullopt;
      if (m.cmd && !t.command_paging) return std::nullopt;
      return move(down ? NavMove::PageDown : NavMove::PageUp, m.shift, m.cmd);
    }
    case Key::Home:
    case Key::End: {
      const NavMove to = key == Key::Home ? NavMove::Home : NavMove::End;
      if (mac) {
        // Cmd+Home and Cmd+End mean nothing on macOS; document ends are reached there with Cmd+Up
        // and Cmd+Down.
        if (m.cmd) return std::nullopt;
        return move(to, m.shift, false, MoveMods::UNIT_LINE);
      }
      return move(to, m.shift, m.cmd, m.cmd ? MoveMods::UNIT_DOCUMENT : MoveMods::UNIT_LINE);
    }
    case Key::Left:
    case Key::Right: {
      const bool left = key == Key::Left;
      if (t.arrows_off || (t.along_taken && m.shift)) return std::nullopt;
      // Horizontal Cmd+arrow stops at the line ends, while the vertical pair above goes to the
      // document ends.
      if (mac && m.cmd && !m.alt) return move(left ? NavMove::Home : NavMove::End, m.shift, m.cmd, MoveMods::UNIT_LINE);
      if (mac ? m.ctrl : m.alt) return std::nullopt;
      return move(left ? NavMove::Left : NavMove::Right, m.shift, m.cmd, word ? MoveMods::UNIT_WORD : MoveMods::UNIT_STEP);
    }
    default:
      return std::nullopt;
  }
}

// Order is kept within each half but not between them: "1a2b" gives {1, 2} and "ab".
std::pair<std::vector<std::uint8_t>, std::string> split_digits(std::string_view text) {
  std::pair<std::vector<std::uint8_t>, std::string> out;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      out.first.push_back(static_cast<std::uint8_t>(c - '0'));
    } else {
      out.second.push_back(c);  // bytes of other characters are never ASCII digits, so UTF-8 stays whole
    }
  }
  return out;
}

}  // namespace tovrin_behavior::keys
