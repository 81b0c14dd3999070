#pragma once
// The user's keyboard layout as learned from ordinary typing, and how one key press becomes the
// ordered candidate chords it may mean. Shortcuts name keys by the character they type, so the
// key that types "z" answers "Cmd+Z" whatever its position.

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "tovrin_keymap/chord.hpp"

namespace tovrin_keymap::layout {

using chord::Chord;
using chord::Key;
using chord::Mods;

// One key event as the toolkit reports it.
struct KeyPress {
  std::optional<char32_t> text;     // absent when the press typed nothing
  Mods mods;
  std::optional<bool> shift_used;   // whether Shift was needed for the character, when known
  std::optional<Key> key;           // the logical key
  std::optional<Key> physical;      // the key at this position on a US layout
};

struct Layout {
  std::map<Key, char32_t> symbols;  // punctuation keys by physical key: the character typed without Shift
  std::map<Key, char32_t> letters;  // letter keys by physical key: the character typed, lower-cased
  std::optional<bool> latin;        // set by the owner; absent means `latin_letters`
  bool latin_letters = false;       // the last letter key typed a Latin letter
  bool bracket_retry = false;
  bool bracket_block_a = false;
  bool bracket_block_b = false;

  bool operator==(const Layout&) const = default;

  // Learns only from exactly one character (UTF-8) typed without Cmd, Ctrl or Alt.
  void observe(Key physical, Mods mods, std::string_view text);
  std::optional<Chord> resolve(const KeyPress& press) const;
  std::vector<Chord> candidates(const KeyPress& press) const;
  // The same into `out` (emptied first), whose storage is kept: a caller matching every press of a
  // pass against many chords allocates nothing once warm.
  void candidates_into(const KeyPress& press, std::vector<Chord>& out) const;
  // `fold` (every platform but macOS) compares with Ctrl folded into Cmd.
  bool matches(const Chord& chord, const KeyPress& press, bool fold) const;

 private:
  bool counts_latin() const { return latin.value_or(latin_letters); }
};

}  // namespace tovrin_keymap::layout
