#pragma once
// Keys, modifiers, shortcuts and pointer buttons as the toolkit's input events carry them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace gui {

// Logical keys (what the key means in the active layout) and physical keys (where it sits, named
// by its US-layout meaning) share this one list.
enum class Key : std::uint8_t {
  // Commands
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
  Escape, Tab, Backspace, Enter, Space,
  Insert, Delete, Home, End, PageUp, PageDown,
  Copy, Cut, Paste,
  // Punctuation
  Colon, Comma, Backslash, Slash, Pipe, Questionmark, Exclamationmark,
  OpenBracket, CloseBracket, OpenCurlyBracket, CloseCurlyBracket, Backtick,
  Minus, Period, Plus, Equals, Semicolon, Quote,
  // Digits
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  // Letters
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  // Function keys
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
  // The Alt keys as keys of their own; the right one is the Alt Graph of many layouts.
  AltLeft, AltRight,
  // The context-menu key (Application on PC keyboards).
  Menu,
};

inline constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(Key::Menu) + 1;

// "ArrowDown", "A", "Num0", "F12", ...
std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);
// The digit 0..9 of a Num key.
std::optional<int> key_digit(Key key);

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;  // the Command key of a Mac keyboard
  bool command = false;  // the platform's command modifier: Command on macOS, Control elsewhere

  static constexpr Modifiers none() { return {}; }
  static constexpr Modifiers alt_only() { return {.alt = true}; }
  static constexpr Modifiers ctrl_only() { return {.ctrl = true}; }
  static constexpr Modifiers shift_only() { return {.shift = true}; }
  static constexpr Modifiers mac_cmd_only() { return {.mac_cmd = true, .command = true}; }
  // The platform command modifier alone, as a shortcut names it.
  static constexpr Modifiers command_only() { return {.command = true}; }

  constexpr bool is_none() const { return !alt && !ctrl && !shift && !mac_cmd && !command; }
  constexpr bool any() const { return !is_none(); }
  constexpr Modifiers operator|(Modifiers o) const {
    return {alt || o.alt, ctrl || o.ctrl, shift || o.shift, mac_cmd || o.mac_cmd, command || o.command};
  }
  friend constexpr bool operator==(Modifiers, Modifiers) = default;

  // Whether these held modifiers are exactly the shortcut's: Alt and Shift as given; a pattern with
  // `command` is met by the platform's command modifier whichever key gives it, otherwise Control
  // and Command as given.
  bool matches_logically(Modifiers pattern) const;
  // Every modifier of the pattern is held (others may be held too).
  bool contains(Modifiers pattern) const;
};

struct KeyboardShortcut {
  Modifiers modifiers;
  Key logical_key;
  friend constexpr bool operator==(KeyboardShortcut, KeyboardShortcut) = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr std::size_t POINTER_BUTTON_COUNT = 5;

}  // namespace gui
