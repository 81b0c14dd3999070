/*
 * Translates keys to and from their names and compares sets of modifiers, with one table serving
 * both directions of the name lookup.
 */
#include "gui/keys.hpp"

#include <array>

namespace gui {

namespace {

// Indexed by the numeric value of Key, so the order must follow the enum exactly; a name out of
// place would mislabel keys in both directions.
constexpr std::array<std::string_view, KEY_COUNT> NAMES{
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "Escape", "Tab", "Backspace", "Enter", "Space", "Insert",
    "Delete", "Home", "End", "PageUp", "PageDown", "Copy", "Cut", "Paste", "Colon", "Comma", "Backslash", "Slash",
    "Pipe", "Questionmark", "Exclamationmark", "OpenBracket", "CloseBracket", "OpenCurlyBracket",
    "CloseCurlyBracket", "Backtick", "Minus", "Period", "Plus", "Equals", "Semicolon", "Quote", "Num0", "Num1",
    "Num2", "Num3", "Num4", "Num5", "Num6", "Num7", "Num8", "Num9", "A", "B", "C", "D", "E", "F", "G", "H", "I",
    "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "F1", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20",
    "F21", "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35",
    "AltLeft", "AltRight", "Menu",
};

}  // namespace

// There is no range check: the key must be one of the KEY_COUNT values.
std::string_view key_name(Key key) { return NAMES[static_cast<std::size_t>(key)]; }

// The match is exact, including case: "Tab" is found, "tab" is not.
std::optional<Key> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < NAMES.size(); ++i) {
    if (NAMES[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

std::optional<int> key_digit(Key key) {
  // Relies on Num0 to Num9 being consecutive; Num7 gives 7.
  if (key >= Key::Num0 && key <= Key::Num9) return static_cast<int>(key) - static_cast<int>(Key::Num0);
  return std::nullopt;
}

bool Modifiers::matches_logically(Modifiers pattern) const {
  if (alt != pattern.alt || shift != pattern.shift) return false;
  // Which physical key gives the command modifier is the platform's business.
  if (pattern.command) return command;
  // Command may be held only together with ctrl or mac_cmd: ctrl with command matches a ctrl
  // pattern, while command alone does not match an empty one.
  return ctrl == pattern.ctrl && mac_cmd == pattern.mac_cmd && (!command || ctrl || mac_cmd);
}

// Extra modifiers are allowed: ctrl with shift contains ctrl, and an empty pattern is always
// contained.
bool Modifiers::contains(Modifiers p) const {
  return (!p.alt || alt) && (!p.ctrl || ctrl) && (!p.shift || shift) && (!p.mac_cmd || mac_cmd) &&
         (!p.command || command);
}

}  // namespace gui
