/*
 * Converts shortcut text to chords and triggers, and chords back to display text. Trigger::parse
 * recognises the hold and double forms and hands each chord to Chord::parse, which strips
 * modifiers from the left until one key name remains for parse_key. The KEYS table is indexed by
 * the numeric value of Key, and the key class tests and key_from_char depend on the same
 * numbering. Failures travel back as ParseError values, which carry the offending word where there
 * is one. The words flag of the display functions picks the naming in which Cmd and Ctrl both read
 * as "Ctrl".
 */
#include "tovrin_keymap/chord.hpp"

#include <array>

#include "text.hpp"

namespace tovrin_keymap::chord {

namespace {

// Both columns are accepted on input, so "-" and "Minus" name the same key; display uses name.
struct KeyNames {
  std::string_view name;
  std::string_view variant;
};

// Entry i belongs to the Key of value i. A key added to the enum needs its row at the same
// position, or the names after it shift.
constexpr std::array<KeyNames, KEY_COUNT> KEYS = {{
    {"A", "A"}, {"B", "B"}, {"C", "C"}, {"D", "D"}, {"E", "E"}, {"F", "F"}, {"G", "G"},
    {"H", "H"}, {"I", "I"}, {"J", "J"}, {"K", "K"}, {"L", "L"}, {"M", "M"}, {"N", "N"},
    {"O", "O"}, {"P", "P"}, {"Q", "Q"}, {"R", "R"}, {"S", "S"}, {"T", "T"}, {"U", "U"},
    {"V", "V"}, {"W", "W"}, {"X", "X"}, {"Y", "Y"}, {"Z", "Z"},
    {"0", "Num0"}, {"1", "Num1"}, {"2", "Num2"}, {"3", "Num3"}, {"4", "Num4"},
    {"5", "Num5"}, {"6", "Num6"}, {"7", "Num7"}, {"8", "Num8"}, {"9", "Num9"},
    {"F1", "F1"}, {"F2", "F2"}, {"F3", "F3"}, {"F4", "F4"}, {"F5", "F5"}, {"F6", "F6"},
    {"F7", "F7"}, {"F8", "F8"}, {"F9", "F9"}, {"F10", "F10"}, {"F11", "F11"}, {"F12", "F12"},
    {"F13", "F13"}, {"F14", "F14"}, {"F15", "F15"}, {"F16", "F16"}, {"F17", "F17"}, {"F18", "F18"},
    {"F19", "F19"}, {"F20", "F20"}, {"F21", "F21"}, {"F22", "F22"}, {"F23", "F23"}, {"F24", "F24"},
    {"F25", "F25"}, {"F26", "F26"}, {"F27", "F27"}, {"F28", "F28"}, {"F29", "F29"}, {"F30", "F30"},
    {"F31", "F31"}, {"F32", "F32"}, {"F33", "F33"}, {"F34", "F34"}, {"F35", "F35"},
    {"Escape", "Escape"}, {"Tab", "Tab"}, {"Menu", "Menu"}, {"Backspace", "Backspace"},
    {"Enter", "Enter"}, {"Space", "Space"}, {"Insert", "Insert"}, {"Delete", "Delete"},
    {"Home", "Home"}, {"End", "End"}, {"PageUp", "PageUp"}, {"PageDown", "PageDown"},
    {"Up", "Up"}, {"Down", "Down"}, {"Left", "Left"}, {"Right", "Right"},
    {"-", "Minus"}, {"=", "Equals"}, {"+", "Plus"}, {"[", "OpenBracket"}, {"]", "CloseBracket"},
    {"\\", "Backslash"}, {";", "Semicolon"}, {"'", "Quote"}, {"`", "Backtick"}, {",", "Comma"},
    {".", "Period"}, {"/", "Slash"}, {"IntlBackslash", "IntlBackslash"}, {":", "Colon"},
    {"|", "Pipe"}, {"?", "Questionmark"}, {"!", "Exclamationmark"}, {"{", "OpenCurlyBracket"},
    {"}", "CloseCurlyBracket"},
}};

struct Alias {
  std::string_view text;
  Key key;
};

// Spellings accepted on input only. "page up" and "page down" let the text that key_text prints
// for those keys be parsed again.
constexpr Alias ALIASES[] = {
    {"esc", Key::Escape},       {"⎋", Key::Escape},         {"return", Key::Enter},
    {"⏎", Key::Enter},          {"↩", Key::Enter},          {"del", Key::Delete},
    {"⌦", Key::Delete},         {"⌫", Key::Backspace},      {"⇥", Key::Tab},
    {"pgup", Key::PageUp},      {"page up", Key::PageUp},   {"pgdn", Key::PageDown},
    {"page down", Key::PageDown}, {"grave", Key::Backtick}, {"backquote", Key::Backtick},
    {"−", Key::Minus},          {"arrowup", Key::Up},       {"↑", Key::Up},
    {"arrowdown", Key::Down},   {"↓", Key::Down},           {"arrowleft", Key::Left},
    {"←", Key::Left},           {"arrowright", Key::Right}, {"→", Key::Right},
    {"spacebar", Key::Space},   {"ins", Key::Insert},       {"equal", Key::Equals},
    {"apostrophe", Key::Quote},
};

enum class Flag { Cmd, Ctrl, Alt, Shift };

struct ModWord {
  std::string_view word;
  Flag flag;
};

// Several words share one flag, so a repeat is noticed even when it is spelled differently.
constexpr ModWord MOD_WORDS[] = {
    {"cmd", Flag::Cmd},    {"command", Flag::Cmd}, {"meta", Flag::Cmd},  {"super", Flag::Cmd},
    {"mod", Flag::Cmd},    {"⌘", Flag::Cmd},       {"ctrl", Flag::Ctrl}, {"control", Flag::Ctrl},
    {"ctl", Flag::Ctrl},   {"⌃", Flag::Ctrl},      {"alt", Flag::Alt},   {"opt", Flag::Alt},
    {"option", Flag::Alt}, {"⌥", Flag::Alt},       {"shift", Flag::Shift}, {"⇧", Flag::Shift},
};

// These may stand directly before the next part without a "+", as in "⌘⇧K".
constexpr ModWord MOD_GLYPHS[] = {
    {"⌘", Flag::Cmd}, {"⌃", Flag::Ctrl}, {"⌥", Flag::Alt}, {"⇧", Flag::Shift}};

// In bytes; the longest entry of MOD_WORDS has 7, so the cut-off drops no listed word.
constexpr std::size_t MOD_WORD_LIMIT = 15;

std::optional<Flag> mod_word(std::string_view word) {
  if (word.size() > MOD_WORD_LIMIT) return std::nullopt;
  for (const auto& m : MOD_WORDS) {
    if (text::iequal_ascii(word, m.word)) return m.flag;
  }
  return std::nullopt;
}

// Returns a reference into mods, so callers can test and set the flag through one variable.
bool& flag_of(Mods& mods, Flag flag) {
  switch (flag) {
    case Flag::Cmd: return mods.cmd;
    case Flag::Ctrl: return mods.ctrl;
    case Flag::Alt: return mods.alt;
    case Flag::Shift: break;
  }
  return mods.shift;
}

ParseError error(ParseError::Kind kind, std::string_view text = {}) { return ParseError{kind, std::string(text)}; }

bool blank(std::string_view s) { return text::trim(s).empty(); }

}  // namespace

// The index is not checked: key must be below KEY_COUNT. The view refers to the constant table and
// stays valid for the whole program.
std::string_view key_name(Key key) { return KEYS[static_cast<std::size_t>(key)].name; }

std::string_view key_variant_name(Key key) { return KEYS[static_cast<std::size_t>(key)].variant; }

// Table names are tried before aliases, and ASCII case is ignored: "num1" and "1" both give Num1,
// while "pgup" is found only in the second loop.
std::optional<Key> parse_key(std::string_view text) {
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    if (text::iequal_ascii(text, KEYS[i].name) || text::iequal_ascii(text, KEYS[i].variant)) {
      return static_cast<Key>(i);
    }
  }
  for (const auto& alias : ALIASES) {
    if (text::iequal_ascii(text, alias.text)) return alias.key;
  }
  return std::nullopt;
}

// These range tests need Key to keep its groups in unbroken runs: letters, digits, function keys,
// named keys, punctuation. is_punctuation has no upper bound, so a key added at the end counts as
// punctuation.
bool is_letter(Key key) { return key <= Key::Z; }
bool is_digit(Key key) { return key >= Key::Num0 && key <= Key::Num9; }
bool is_function(Key key) { return key >= Key::F1 && key <= Key::F35; }
bool is_named(Key key) { return key >= Key::Escape && key <= Key::Right; }
bool is_punctuation(Key key) { return key >= Key::Minus; }

std::optional<Key> key_from_char(char32_t ch) {
  // Beyond ASCII no key matches, and the bound keeps the cast to char below from losing bits.
  if (ch >= 0x80) return std::nullopt;
  const char c = text::ascii_lower(static_cast<char>(ch));
  // 'C' is lowered to 'c', and 'c' - 'a' is 2, the value of Key::C.
  if (c >= 'a' && c <= 'z') return static_cast<Key>(c - 'a');
  if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  // Starting at Minus means a space or tab character gives no key here, although Space and Tab are
  // keys.
  for (auto k = static_cast<std::size_t>(Key::Minus); k < KEY_COUNT; ++k) {
    const auto name = KEYS[k].name;
    // The length test passes over IntlBackslash, whose name is a word and not a character.
    if (name.size() == 1 && name[0] == c) return static_cast<Key>(k);
  }
  return std::nullopt;
}

std::vector<std::string_view> Mods::parts(bool words) const {
  std::vector<std::string_view> out;
  if (words) {
    // Cmd and Ctrl merge into one "Ctrl", so a chord with both still shows it once and the two
    // cannot be told apart in the result.
    if (ctrl || cmd) out.emplace_back("Ctrl");
    if (alt) out.emplace_back("Alt");
    if (shift) out.emplace_back("Shift");
  } else {
    // The glyphs follow the usual macOS order, with Cmd last, next to the key.
    if (ctrl) out.emplace_back("⌃");
    if (alt) out.emplace_back("⌥");
    if (shift) out.emplace_back("⇧");
    if (cmd) out.emplace_back("⌘");
  }
  return out;
}

std::string Mods::prefix(bool words) const {
  std::string out;
  for (const auto part : parts(words)) {
    out += part;
    // Words need the separator, glyphs do not: Ctrl with Shift gives "Ctrl+Shift+" or "⌃⇧".
    if (words) out += '+';
  }
  return out;
}

std::vector<std::string_view> Mods::spoken(bool words) const {
  std::vector<std::string_view> out;
  if (words) {
    if (ctrl || cmd) out.emplace_back("Ctrl");
    if (alt) out.emplace_back("Alt");
    if (shift) out.emplace_back("Shift");
  } else {
    if (ctrl) out.emplace_back("Ctrl");
    if (alt) out.emplace_back("Option");
    if (shift) out.emplace_back("Shift");
    if (cmd) out.emplace_back("Cmd");
  }
  return out;
}

std::string ParseError::to_string() const {
  switch (kind) {
    case Kind::Empty: return "empty shortcut";
    case Kind::TooLong: return fmt::format("shortcut longer than {} bytes", SHORTCUT_LIMIT);
    case Kind::NoKey: return "shortcut has no key";
    case Kind::UnknownKey: return fmt::format("unknown key `{}`", text);
    case Kind::UnknownModifier: return fmt::format("unknown modifier `{}`", text);
    case Kind::RepeatedModifier: return fmt::format("modifier `{}` given twice", text);
    case Kind::Sequence: break;
  }
  return "key sequences are not supported";
}

std::expected<Chord, ParseError> Chord::parse(std::string_view input) {
  using K = ParseError::Kind;
  // The limit applies before trimming, so surrounding spaces count towards it.
  if (input.size() > SHORTCUT_LIMIT) return std::unexpected(error(K::TooLong));
  std::string_view rest = text::trim(input);
  if (rest.empty()) return std::unexpected(error(K::Empty));
  Mods mods;
  // Each round either removes one modifier from the front of rest or ends the parse, so the loop
  // terminates. "Ctrl+⇧K" takes three rounds: Ctrl, ⇧, then the key K.
  for (;;) {
    bool glyph_found = false;
    for (const auto& g : MOD_GLYPHS) {
      if (!rest.starts_with(g.word)) continue;
      glyph_found = true;
      bool& flag = flag_of(mods, g.flag);
      if (flag) return std::unexpected(error(K::RepeatedModifier, g.word));
      flag = true;
      rest.remove_prefix(g.word.size());
      // A "+" after a glyph is optional and dropped, unless it is the last character: "⌘+K" is Cmd
      // with K, but "⌘+" is Cmd with the Plus key.
      if (rest.starts_with('+') && rest.size() > 1) rest.remove_prefix(1);
      if (blank(rest)) return std::unexpected(error(K::NoKey));
      break;
    }
    if (glyph_found) continue;

    // A leading "+" is the key itself, never a separator.
    const auto first = text::decode(rest, 0).size;
    // Searching after the first character lets "Ctrl++" work: the first round takes Ctrl, and the
    // remaining "+" has no later "+", so it is read as the key.
    const auto plus = rest.find('+', first);
    if (plus != std::string_view::npos) {
      const auto word = text::trim(rest.substr(0, plus));
      const auto after = rest.substr(plus + 1);
      // Checked before the word itself, so "Ctrl+" reports a missing key.
      if (blank(after)) return std::unexpected(error(K::NoKey));
      const auto flag = mod_word(word);
      if (!flag) return std::unexpected(error(K::UnknownModifier, word));
      bool& set = flag_of(mods, *flag);
      // "Cmd+Meta+K" stops here, as both words set the same flag.
      if (set) return std::unexpected(error(K::RepeatedModifier, word));
      set = true;
      rest = after;
      continue;
    }

    const auto token = text::trim(rest);
    // Without this test "Ctrl+Shift" would report Shift as an unknown key instead of saying that
    // the key is missing.
    if (mod_word(token)) return std::unexpected(error(K::NoKey));
    const auto key = parse_key(token);
    if (!key) return std::unexpected(error(K::UnknownKey, token));
    return Chord{mods, *key};
  }
}

std::string Chord::key_text(Key key, bool words, std::optional<std::string_view> label, bool return_glyph) {
  // A given label wins in both styles, even over the special cases below.
  if (label) return std::string(*label);
  if (key == Key::PageUp) return "Page Up";
  if (key == Key::PageDown) return "Page Down";
  if (!words) {
    switch (key) {
      case Key::Escape: return "⎋";
      case Key::Tab: return "⇥";
      case Key::Backspace: return "⌫";
      case Key::Delete: return "⌦";
      // return_glyph only has an effect in the glyph style.
      case Key::Enter: return return_glyph ? "⏎" : "↩";
      case Key::Up: return "↑";
      case Key::Down: return "↓";
      case Key::Left: return "←";
      case Key::Right: return "→";
      default: break;
    }
  }
  return std::string(key_name(key));
}

std::string Chord::display_key_with(bool words, std::optional<std::string_view> label, bool return_glyph) const {
  return mods.prefix(words) + key_text(key, words, label, return_glyph);
}

std::string Chord::spoken(bool words) const {
  std::string out;
  for (const auto word : mods.spoken(words)) {
    out += word;
    out += '+';
  }
  if (key == Key::PageUp) {
    out += "Page Up";
  } else if (key == Key::PageDown) {
    out += "Page Down";
  } else {
    out += key_name(key);
  }
  return out;
}

std::expected<Trigger, ParseError> Trigger::parse(std::string_view input) {
  if (input.size() > SHORTCUT_LIMIT) return std::unexpected(error(ParseError::Kind::TooLong));
  // Case and the single space matter here. The rest goes to Chord::parse, so a hold cannot also be
  // a double press.
  if (input.starts_with("Hold ")) {
    auto chord = Chord::parse(text::trim(input.substr(5)));
    if (!chord) return std::unexpected(std::move(chord.error()));
    return Trigger{TriggerKind::Hold, *chord};
  }
  // The whole text must be tried before splitting at white space, because a single chord may
  // contain spaces: "page up" or "Ctrl + K".
  auto whole = Chord::parse(input);
  if (whole) return Trigger{TriggerKind::Press, *whole};

  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    const auto d = text::decode(input, i);
    if (text::is_white_space(d.ch)) {
      // Runs of white space give no empty pieces, since start has already moved up to i.
      if (i > start) pieces.push_back(input.substr(start, i - start));
      start = i + d.size;
    }
    i += d.size;
  }
  if (input.size() > start) pieces.push_back(input.substr(start));
  // With any other number of pieces the text was not a pair, so the error from the whole attempt
  // is returned.
  if (pieces.size() != 2) return std::unexpected(std::move(whole.error()));

  auto a = Chord::parse(pieces[0]);
  if (!a) return std::unexpected(std::move(a.error()));
  auto b = Chord::parse(pieces[1]);
  if (!b) return std::unexpected(std::move(b.error()));
  // Chords are compared after parsing, so "Cmd+K ⌘K" is a double press, while "Ctrl+K Ctrl+S" is
  // refused as a sequence.
  if (*a != *b) return std::unexpected(error(ParseError::Kind::Sequence));
  return Trigger{TriggerKind::Double, *a};
}

}  // namespace tovrin_keymap::chord
