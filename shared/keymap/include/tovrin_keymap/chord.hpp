#pragma once
// The vocabulary of keyboard shortcuts: keys, modifiers, chords and triggers, their text syntax
// and the forms shown to people (glyphs on macOS, words joined by "+" elsewhere, spoken words).

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_keymap::layout {
struct Layout;
}

namespace tovrin_keymap::chord {

// The order is the sort order of keys wherever keys are ordered.
enum class Key : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18,
  F19, F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,
  Escape, Tab, Menu, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
  Up, Down, Left, Right,
  Minus, Equals, Plus, OpenBracket, CloseBracket, Backslash, Semicolon, Quote, Backtick,
  Comma, Period, Slash, IntlBackslash, Colon, Pipe, Questionmark, Exclamationmark,
  OpenCurlyBracket, CloseCurlyBracket,
};

inline constexpr std::size_t KEY_COUNT = 106;

// Text used in shortcut text and in word-style display.
std::string_view key_name(Key key);
std::string_view key_variant_name(Key key);
// Whole text, ASCII case-insensitive: canonical names, then variant names, then aliases.
std::optional<Key> parse_key(std::string_view text);
// Only letter, digit and punctuation keys whose canonical name is that one character.
std::optional<Key> key_from_char(char32_t ch);

bool is_letter(Key key);
bool is_digit(Key key);
bool is_function(Key key);
// Escape to Right.
bool is_named(Key key);
// Minus to CloseCurlyBracket.
bool is_punctuation(Key key);

struct Mods {
  bool cmd = false;  // Command on macOS, Ctrl elsewhere
  bool ctrl = false;
  bool alt = false;
  bool shift = false;

  bool operator==(const Mods&) const = default;

  // `words` false is the glyph style of macOS, true the word style of other platforms.
  std::vector<std::string_view> parts(bool words) const;
  std::string prefix(bool words) const;
  std::vector<std::string_view> spoken(bool words) const;
};

struct ParseError {
  enum class Kind : std::uint8_t { Empty, TooLong, NoKey, UnknownKey, UnknownModifier, RepeatedModifier, Sequence };
  Kind kind;
  std::string text;  // the offending part for UnknownKey, UnknownModifier and RepeatedModifier

  bool operator==(const ParseError&) const = default;
  std::string to_string() const;
};

inline constexpr std::size_t SHORTCUT_LIMIT = 72;

struct Chord {
  Mods mods;
  Key key = Key::A;

  bool operator==(const Chord&) const = default;

  static std::expected<Chord, ParseError> parse(std::string_view text);

  // A given label is returned as it is.
  static std::string key_text(Key key, bool words, std::optional<std::string_view> label, bool return_glyph);
  std::string display_key_with(bool words, std::optional<std::string_view> label, bool return_glyph) const;
  std::string spoken(bool words) const;
  // Keycap texts: the modifier parts, then the key labelled by what it types on the learned layout.
  std::vector<std::string> parts_for(bool words, const layout::Layout& layout) const;
};

enum class TriggerKind : std::uint8_t { Press = 0, Double = 1, Hold = 2 };

struct Trigger {
  TriggerKind kind = TriggerKind::Press;
  Chord chord;

  bool operator==(const Trigger&) const = default;

  static std::expected<Trigger, ParseError> parse(std::string_view text);
};

}  // namespace tovrin_keymap::chord

template <>
struct fmt::formatter<tovrin_keymap::chord::Key> : fmt::formatter<std::string_view> {
  auto format(tovrin_keymap::chord::Key key, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(tovrin_keymap::chord::key_variant_name(key), ctx);
  }
};

template <>
struct fmt::formatter<tovrin_keymap::chord::Mods> : fmt::formatter<std::string_view> {
  auto format(const tovrin_keymap::chord::Mods& m, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Mods {{ cmd: {}, ctrl: {}, alt: {}, shift: {} }}", m.cmd, m.ctrl, m.alt, m.shift);
  }
};

template <>
struct fmt::formatter<tovrin_keymap::chord::Chord> : fmt::formatter<std::string_view> {
  auto format(const tovrin_keymap::chord::Chord& c, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Chord {{ mods: {}, key: {} }}", c.mods, c.key);
  }
};

template <>
struct fmt::formatter<tovrin_keymap::chord::Trigger> : fmt::formatter<std::string_view> {
  auto format(const tovrin_keymap::chord::Trigger& t, format_context& ctx) const {
    constexpr std::string_view kinds[] = {"Press", "Double", "Hold"};
    return fmt::format_to(ctx.out(), "{}({})", kinds[static_cast<int>(t.kind)], t.chord);
  }
};

template <>
struct fmt::formatter<tovrin_keymap::chord::ParseError> : fmt::formatter<std::string_view> {
  auto format(const tovrin_keymap::chord::ParseError& e, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
