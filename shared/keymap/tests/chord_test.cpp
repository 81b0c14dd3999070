/*
 * Pins down how shortcut text becomes keys, chords and triggers, and how chords are written out
 * again as glyphs, words or speech. The tests climb in that order: key names, then chords of
 * modifiers and one key, then triggers that wrap a chord as a press, a double press or a hold.
 * Tables pair each text with the wanted result and print the text on failure. The last test closes
 * the circle by feeding displayed chords back to the parser.
 */
#include "tovrin_keymap/chord.hpp"

#include <gtest/gtest.h>

#include <string>

#include "print.hpp"

namespace tovrin_keymap::chord {
namespace chord_test {

using K = ParseError::Kind;

// A text that fails to parse marks the test as failed but returns a default Chord, so the
// remaining rows of a table still run.
Chord chord(std::string_view text) {
  auto c = Chord::parse(text);
  EXPECT_TRUE(c.has_value()) << text << ": " << (c ? "" : c.error().to_string());
  return c.value_or(Chord{});
}

// The order is cmd, ctrl, alt, shift. Swapping two of these bools still compiles, so take care
// when adding rows.
Mods mods(bool cmd, bool ctrl, bool alt, bool shift) { return Mods{cmd, ctrl, alt, shift}; }

TEST(KeymapKeys, NamesCoverEveryKeyAndParseBack) {
  // The cast needs the Key values to run from zero without gaps up to KEY_COUNT - 1.
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    const auto key = static_cast<Key>(i);
    EXPECT_EQ(parse_key(key_name(key)), key) << key_name(key);
    // Both spellings of a key go through the same parse_key, so neither may clash with a name or
    // alias of another key.
    EXPECT_EQ(parse_key(key_variant_name(key)), key) << key_variant_name(key);
  }
  EXPECT_EQ(key_name(Key::Num7), "7");
  EXPECT_EQ(key_name(Key::Backtick), "`");
  EXPECT_EQ(key_name(Key::IntlBackslash), "IntlBackslash");
  EXPECT_EQ(key_name(Key::CloseCurlyBracket), "}");
  EXPECT_EQ(key_variant_name(Key::F35), "F35");
}

TEST(KeymapKeys, ParseTakesAliasesAndIgnoresAsciiCase) {
  const std::pair<std::string_view, Key> cases[] = {
      {"esc", Key::Escape},      {"ESC", Key::Escape},        {"⎋", Key::Escape},      {"return", Key::Enter},
      {"↩", Key::Enter},         {"⏎", Key::Enter},           {"del", Key::Delete},    {"⌫", Key::Backspace},
      {"page up", Key::PageUp},  {"Page Down", Key::PageDown}, {"pgup", Key::PageUp},  {"grave", Key::Backtick},
      {"backquote", Key::Backtick}, {"−", Key::Minus},        {"arrowleft", Key::Left}, {"→", Key::Right},
      {"spacebar", Key::Space},  {"ins", Key::Insert},        {"equal", Key::Equals},  {"apostrophe", Key::Quote},
      {"pageup", Key::PageUp},   {"num1", Key::Num1},         {"f12", Key::F12},       {"k", Key::K},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(parse_key(text), key) << text;
  // parse_key does not trim: the space in "page up" belongs to the alias, while a space at either
  // end makes the name unknown. F36 and Num10 lie just past the numbered names.
  for (const auto text : {"", " K", "K ", "F36", "Hyper", "pgup ", "Num10"}) EXPECT_EQ(parse_key(text), std::nullopt) << text;
}

TEST(KeymapKeys, FromCharSeesOnlyLettersDigitsAndPunctuation) {
  EXPECT_EQ(key_from_char(U'a'), Key::A);
  EXPECT_EQ(key_from_char(U'A'), Key::A);
  EXPECT_EQ(key_from_char(U'1'), Key::Num1);
  EXPECT_EQ(key_from_char(U'+'), Key::Plus);
  EXPECT_EQ(key_from_char(U'`'), Key::Backtick);
  EXPECT_EQ(key_from_char(U'}'), Key::CloseCurlyBracket);
  // Space is a key that parse_key knows by name, yet its character gives none.
  EXPECT_EQ(key_from_char(U' '), std::nullopt);
  EXPECT_EQ(key_from_char(U'é'), std::nullopt);
  EXPECT_EQ(key_from_char(U'&'), std::nullopt);
  EXPECT_EQ(key_from_char(U'\u2212'), std::nullopt);  // an alias, not a canonical name
}

TEST(KeymapChords, ParsesTheWrittenForms) {
  // After a modifier word the first plus is the separator, so "Ctrl++" is Ctrl with the Plus key.
  // A glyph needs no separator, so "⌘+" is already a whole chord. Spaces around the parts are
  // dropped, but the one inside "page up" stays in the key name. Super and Meta both set cmd.
  const std::pair<std::string_view, Chord> cases[] = {
      {"  cmd + shift + k ", {mods(true, false, false, true), Key::K}},
      {"⌘⇧K", {mods(true, false, false, true), Key::K}},
      {"⌘+⇧+K", {mods(true, false, false, true), Key::K}},
      {"⌘+", {mods(true, false, false, false), Key::Plus}},
      {"Ctrl++", {mods(false, true, false, false), Key::Plus}},
      {"+", {Mods{}, Key::Plus}},
      {"⌘ K", {mods(true, false, false, false), Key::K}},
      {"ctrl+page up", {mods(false, true, false, false), Key::PageUp}},
      {"Ctrl+PgUp", {mods(false, true, false, false), Key::PageUp}},
      {"CTRL+pageup", {mods(false, true, false, false), Key::PageUp}},
      {"Cmd+Num1", {mods(true, false, false, false), Key::Num1}},
      {"Cmd+1", {mods(true, false, false, false), Key::Num1}},
      {"Option+Control+Super+Shift+F35", {mods(true, true, true, true), Key::F35}},
      {"Meta+−", {mods(true, false, false, false), Key::Minus}},
      {"⌃⌥Delete", {mods(false, true, true, false), Key::Delete}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(chord(text), want) << text;
}

TEST(KeymapChords, RefusesWithTheRightError) {
  // The error carries the offending part trimmed but in the case it was typed, so " hyper +K"
  // reports "hyper". A repeat is found by meaning, not spelling: in "Cmd+Meta+K" both words set
  // cmd and the second is named. "⌘ + K" with spaces is refused with an empty modifier, although
  // "⌘+⇧+K" without them parses.
  const std::pair<std::string_view, ParseError> cases[] = {
      {"", {K::Empty, ""}},
      {"  \t ", {K::Empty, ""}},
      {"++", {K::NoKey, ""}},
      {"Ctrl+Shift", {K::NoKey, ""}},
      {"Shift", {K::NoKey, ""}},
      {"Ctrl+", {K::NoKey, ""}},
      {"⌘", {K::NoKey, ""}},
      {"⌘ + K", {K::UnknownModifier, ""}},
      {"Cmd+Meta+K", {K::RepeatedModifier, "Meta"}},
      {"⌘⌘K", {K::RepeatedModifier, "⌘"}},
      {"Hyper+K", {K::UnknownModifier, "Hyper"}},
      {" hyper +K", {K::UnknownModifier, "hyper"}},
      {"Ctrl+Foo", {K::UnknownKey, "Foo"}},
      {"Ctrl+ Foo ", {K::UnknownKey, "Foo"}},
      {"averyveryverylongword+K", {K::UnknownModifier, "averyveryverylongword"}},
  };
  for (const auto& [text, want] : cases) {
    const auto got = Chord::parse(text);
    // Leaves the test if the text parsed, because error() may be read only when there is no value.
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error(), want) << text;
  }
}

TEST(KeymapChords, LengthLimitCountsTheTextAsGiven) {
  // Seventy-one spaces and a K make exactly the 72 bytes allowed, and the text below has 73.
  // Trimmed, both would be a single K, so the length has to be checked before trimming.
  const std::string ok = std::string(71, ' ') + "K";
  ASSERT_EQ(ok.size(), 72u);
  EXPECT_EQ(chord(ok), (Chord{Mods{}, Key::K}));
  const std::string long_one = std::string(72, ' ') + "K";
  EXPECT_EQ(Chord::parse(long_one).error().kind, K::TooLong);
  EXPECT_EQ(Trigger::parse(long_one).error().kind, K::TooLong);
}

TEST(KeymapChords, ErrorMessages) {
  // Kinds that have no offending part leave the text empty, and their messages do not mention it.
  EXPECT_EQ((ParseError{K::Empty, ""}).to_string(), "empty shortcut");
  EXPECT_EQ((ParseError{K::TooLong, ""}).to_string(), "shortcut longer than 72 bytes");
  EXPECT_EQ((ParseError{K::NoKey, ""}).to_string(), "shortcut has no key");
  EXPECT_EQ((ParseError{K::UnknownKey, "Foo"}).to_string(), "unknown key `Foo`");
  EXPECT_EQ((ParseError{K::UnknownModifier, "Hyper"}).to_string(), "unknown modifier `Hyper`");
  EXPECT_EQ((ParseError{K::RepeatedModifier, "Meta"}).to_string(), "modifier `Meta` given twice");
  EXPECT_EQ((ParseError{K::Sequence, ""}).to_string(), "key sequences are not supported");
}

TEST(KeymapChords, ArbitraryBytesNeverBreakTheParsers) {
  // Broken UTF-8, lone continuation bytes and truncated glyphs.
  const std::string inputs[] = {"\xE2\x8C", "\xE2\x8C+K", "\x80+K", "K\xFF", "\xF0\x9F\x98", "⌘\xE2", "\xC0\xAF"};
  // The results are ignored, as some of these inputs may parse. Only a crash, a thrown exception
  // or an endless loop can make this test fail.
  for (const auto& input : inputs) {
    (void)Chord::parse(input);
    (void)Trigger::parse(input);
  }
  SUCCEED();
}

TEST(KeymapTriggers, PressDoubleAndHold) {
  const Chord ctrl_k{mods(false, true, false, false), Key::K};
  EXPECT_EQ(Trigger::parse("Ctrl+K").value(), (Trigger{TriggerKind::Press, ctrl_k}));
  EXPECT_EQ(Trigger::parse("Ctrl+K Ctrl+K").value(), (Trigger{TriggerKind::Double, ctrl_k}));
  // The two chords are compared after parsing, so a difference in case or spacing still gives a
  // double press.
  EXPECT_EQ(Trigger::parse(" Ctrl+K \t ctrl+k ").value(), (Trigger{TriggerKind::Double, ctrl_k}));
  EXPECT_EQ(Trigger::parse("Hold Space").value(), (Trigger{TriggerKind::Hold, Chord{Mods{}, Key::Space}}));
  EXPECT_EQ(Trigger::parse("Hold  Shift+K ").value(), (Trigger{TriggerKind::Hold, Chord{mods(false, false, false, true), Key::K}}));

  // Two valid chords that differ are a sequence, while "Shift Shift" below is refused because its
  // parts have no key.
  EXPECT_EQ(Trigger::parse("Ctrl+K Ctrl+C").error().kind, K::Sequence);
  EXPECT_EQ(Trigger::parse("Shift Shift").error().kind, K::NoKey);
  // The word Hold must be written with a capital H, unlike modifier and key names, where case is
  // ignored.
  EXPECT_FALSE(Trigger::parse("hold Space").has_value());
  EXPECT_EQ(Trigger::parse("Hold Ctrl+").error().kind, K::NoKey);
  // Three chords: the error of the whole text read as one chord.
  EXPECT_EQ(Trigger::parse("K K K").error(), (ParseError{K::UnknownKey, "K K K"}));
  // Split at the plus signs this reads Ctrl, "K Ctrl", "K Ctrl" and K, so the first part that is
  // no modifier is "K Ctrl".
  EXPECT_EQ(Trigger::parse("Ctrl+K Ctrl+K Ctrl+K").error(), (ParseError{K::UnknownModifier, "K Ctrl"}));
}

TEST(KeymapDisplay, ModifierPartsInBothStyles) {
  const Mods all = mods(true, true, true, true);
  EXPECT_EQ(all.parts(false), (std::vector<std::string_view>{"⌃", "⌥", "⇧", "⌘"}));
  // In word style cmd and ctrl are both called Ctrl and listed once, so four set modifiers give
  // three parts.
  EXPECT_EQ(all.parts(true), (std::vector<std::string_view>{"Ctrl", "Alt", "Shift"}));
  EXPECT_EQ(all.spoken(false), (std::vector<std::string_view>{"Ctrl", "Option", "Shift", "Cmd"}));
  EXPECT_EQ(all.spoken(true), (std::vector<std::string_view>{"Ctrl", "Alt", "Shift"}));
  EXPECT_EQ(mods(true, false, false, true).prefix(false), "⇧⌘");
  // The word prefix ends in a plus so that the key can follow directly; the glyph prefix needs
  // none.
  EXPECT_EQ(mods(true, false, false, true).prefix(true), "Ctrl+Shift+");
  EXPECT_EQ(Mods{}.prefix(true), "");
  EXPECT_EQ(Mods{}.prefix(false), "");
}

TEST(KeymapDisplay, ChordsInGlyphsWordsAndSpeech) {
  struct Case {
    std::string_view text;
    std::string_view glyphs;
    std::string_view words;
    std::string_view spoken_glyphs;
    std::string_view spoken_words;
  };
  // Keys such as Enter and Backspace have a glyph on screen but are spoken as words, while Space
  // and F5 have no glyph in either style. Cmd+Ctrl+K shrinks to Ctrl+K in word style, where the
  // two modifiers share a name.
  const Case cases[] = {
      {"Cmd+Shift+K", "⇧⌘K", "Ctrl+Shift+K", "Shift+Cmd+K", "Ctrl+Shift+K"},
      {"Cmd+Ctrl+K", "⌃⌘K", "Ctrl+K", "Ctrl+Cmd+K", "Ctrl+K"},
      {"Ctrl+Alt+PageUp", "⌃⌥Page Up", "Ctrl+Alt+Page Up", "Ctrl+Option+Page Up", "Ctrl+Alt+Page Up"},
      {"Enter", "↩", "Enter", "Enter", "Enter"},
      {"Alt+Backspace", "⌥⌫", "Alt+Backspace", "Option+Backspace", "Alt+Backspace"},
      {"Escape", "⎋", "Escape", "Escape", "Escape"},
      {"Shift+Tab", "⇧⇥", "Shift+Tab", "Shift+Tab", "Shift+Tab"},
      {"Delete", "⌦", "Delete", "Delete", "Delete"},
      {"Cmd+Up", "⌘↑", "Ctrl+Up", "Cmd+Up", "Ctrl+Up"},
      {"Space", "Space", "Space", "Space", "Space"},
      {"F5", "F5", "F5", "F5", "F5"},
      {"Cmd+1", "⌘1", "Ctrl+1", "Cmd+1", "Ctrl+1"},
  };
  for (const auto& c : cases) {
    const auto ch = chord(c.text);
    EXPECT_EQ(ch.display_key_with(false, std::nullopt, false), c.glyphs) << c.text;
    EXPECT_EQ(ch.display_key_with(true, std::nullopt, false), c.words) << c.text;
    EXPECT_EQ(ch.spoken(false), c.spoken_glyphs) << c.text;
    EXPECT_EQ(ch.spoken(true), c.spoken_words) << c.text;
  }
  // The last argument swaps ↩ for ⏎ on Enter and changes nothing in word style.
  EXPECT_EQ(Chord::key_text(Key::Enter, false, std::nullopt, true), "⏎");
  EXPECT_EQ(Chord::key_text(Key::Enter, true, std::nullopt, true), "Enter");
  // A label passed in replaces the key's own name, here the letter that a German keyboard has on
  // that key.
  EXPECT_EQ(chord("Cmd+OpenBracket").display_key_with(false, "Ü", false), "⌘Ü");
}

}  // namespace chord_test
}  // namespace tovrin_keymap::chord

namespace tovrin_keymap::chord {
namespace chord_test {

// What is shown can be typed back: every chord in glyph style, and every chord without `cmd` in
// word style (where `cmd` and `ctrl` look alike).
TEST(KeymapDisplay, ShownChordsParseBack) {
  // The four bits stand for cmd, ctrl, alt and shift from the lowest up, so 5 is Cmd+Alt. All 16
  // sets are tried with every key.
  for (unsigned bits = 0; bits < 16; ++bits) {
    const Mods m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    for (std::size_t k = 0; k < KEY_COUNT; ++k) {
      const Chord c{m, static_cast<Key>(k)};
      for (const bool return_glyph : {false, true}) {
        const auto glyphs = c.display_key_with(false, std::nullopt, return_glyph);
        // Both glyphs for Enter have to lead back to the same key, hence the inner loop over the
        // two.
        EXPECT_EQ(Chord::parse(glyphs), c) << glyphs;
      }
      if (!m.cmd) {
        const auto words = c.display_key_with(true, std::nullopt, false);
        EXPECT_EQ(Chord::parse(words), c) << words;
      }
    }
  }
}

}  // namespace chord_test
}  // namespace tovrin_keymap::chord
