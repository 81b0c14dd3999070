#include "tovrin_keymap/layout.hpp"

#include <algorithm>

#include "text.hpp"

namespace tovrin_keymap::layout {

namespace {

// Keys whose character needs Shift on a US layout, and the key that types them unshifted.
struct Twin {
  Key shifted;
  Key plain;
};
constexpr Twin TWINS[] = {
    {Key::Plus, Key::Equals},          {Key::Colon, Key::Semicolon},
    {Key::Pipe, Key::Backslash},       {Key::Questionmark, Key::Slash},
    {Key::Exclamationmark, Key::Num1}, {Key::OpenCurlyBracket, Key::OpenBracket},
    {Key::CloseCurlyBracket, Key::CloseBracket},
};

std::optional<Key> plain_twin(Key key) {
  for (const auto& t : TWINS) {
    if (t.shifted == key) return t.plain;
  }
  return std::nullopt;
}

bool is_shifted_symbol(Key key) { return plain_twin(key).has_value(); }

bool latin_letter(char32_t ch) {
  return (ch < 0x80) || (ch >= 0xC0 && ch <= 0x24F) || (ch >= 0x1E00 && ch <= 0x1EFF);
}

char32_t lower(char32_t ch) {
  if (ch < 0x80) return text::ascii_lower(static_cast<char>(ch));
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
  if (ch >= 0x100) return text::simple_lower(ch);
  return ch;
}

void add(std::vector<Chord>& list, const Chord& chord) {
  if (std::find(list.begin(), list.end(), chord) == list.end()) list.push_back(chord);
}

}  // namespace

void Layout::observe(Key physical, Mods mods, std::string_view typed) {
  char32_t ch = 0;
  if (mods.cmd || mods.ctrl || mods.alt || !text::single_char(typed, ch)) return;
  if (text::is_control(ch)) return;
  if (chord::is_punctuation(physical)) {
    if (!mods.shift) symbols[physical] = ch;
    return;
  }
  if (!chord::is_letter(physical)) return;
  if (text::is_alphabetic(ch) && ch != 0xAA && ch != 0xB5 && ch != 0xBA) {
    latin_letters = latin_letter(ch);
  }
  letters[physical] = lower(ch);
}

std::optional<Chord> Layout::resolve(const KeyPress& press) const {
  std::optional<Key> base;
  if (press.text) {
    base = chord::key_from_char(*press.text);
  } else if (!counts_latin()) {
    base = press.key && chord::is_letter(*press.key) ? press.key : press.physical;
  }
  if (base && chord::is_letter(*base)) return Chord{press.mods, *base};

  if (press.mods.shift && press.physical && chord::is_letter(*press.physical) &&
      (!press.key || press.key == press.physical)) {
    const auto it = letters.find(*press.physical);
    if (it != letters.end() && chord::key_from_char(it->second) != press.physical) return std::nullopt;
  }

  auto key = press.key ? press.key : press.physical;
  if (!key) return std::nullopt;
  if (chord::is_letter(*key) && press.text) {
    key = chord::key_from_char(*press.text);
    if (!key) return std::nullopt;
  }

  Mods mods = press.mods;
  if (chord::is_punctuation(*key) && mods.shift) {
    bool spent = false;
    if (press.shift_used) {
      spent = *press.shift_used;
    } else if (!press.physical || is_shifted_symbol(*press.physical)) {
      spent = is_shifted_symbol(*key);
    } else {
      spent = *press.physical != *key;
    }
    if (spent) mods.shift = false;
  }
  return Chord{mods, *key};
}

std::vector<Chord> Layout::candidates(const KeyPress& press) const {
  std::vector<Chord> out;
  candidates_into(press, out);
  return out;
}

void Layout::candidates_into(const KeyPress& press, std::vector<Chord>& out) const {
  out.clear();
  const auto resolved = resolve(press);
  if (!resolved) return;
  out.push_back(*resolved);
  const Key key = resolved->key;

  const bool spent = press.mods.shift && !resolved->mods.shift;
  if (spent) {
    if (const auto twin = plain_twin(key)) add(out, Chord{press.mods, *twin});
  }
  if (key == Key::Equals && resolved->mods.shift) {
    Mods mods = resolved->mods;
    mods.shift = false;
    add(out, Chord{mods, Key::Plus});
  } else if (key == Key::Plus) {
    add(out, Chord{resolved->mods, Key::Equals});
  }
  // The digit row of some layouts types punctuation without Shift.
  if (chord::is_punctuation(key) && press.physical && chord::is_digit(*press.physical)) {
    add(out, Chord{press.mods, *press.physical});
  }
  if (press.physical && (*press.physical == Key::OpenBracket || *press.physical == Key::CloseBracket) &&
      resolved->mods.shift == press.mods.shift && bracket_retry && !bracket_block_a && !bracket_block_b) {
    add(out, Chord{press.mods, *press.physical});
  }
}

bool Layout::matches(const Chord& chord, const KeyPress& press, bool fold) const {
  const auto folded = [fold](Chord c) {
    if (fold && c.mods.ctrl) {
      c.mods.ctrl = false;
      c.mods.cmd = true;
    }
    return c;
  };
  const auto want = folded(chord);
  const auto list = candidates(press);
  return std::any_of(list.begin(), list.end(), [&](const Chord& c) { return folded(c) == want; });
}

}  // namespace tovrin_keymap::layout

namespace tovrin_keymap::chord {

std::vector<std::string> Chord::parts_for(bool words, const layout::Layout& layout) const {
  std::vector<std::string> out;
  for (const auto part : mods.parts(words)) out.emplace_back(part);

  std::optional<std::string> label;
  if (const auto it = layout.symbols.find(key); it != layout.symbols.end()) {
    const char32_t produced = it->second;
    const auto name = key_name(key);
    char32_t own = 0;
    const bool own_single = text::single_char(name, own);
    const bool produced_elsewhere =
        own_single && std::any_of(layout.symbols.begin(), layout.symbols.end(), [&](const auto& e) { return e.second == own; });
    if (!key_from_char(produced) && !produced_elsewhere) label = text::utf8(text::simple_upper(produced));
  }
  out.push_back(key_text(key, words, label, true));
  return out;
}

}  // namespace tovrin_keymap::chord
