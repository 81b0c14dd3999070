// US, French, German and Russian keyboards as xkbcommon compiles them from the system's XKB data,
// replayed through the layout learner and the matcher.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

#include "fixture.hpp"
#include "print.hpp"
#include "tovrin_keymap/layout.hpp"
#include "tovrin_keymap/matcher.hpp"

namespace tovrin_keymap::testing {
namespace xkb_layouts_test {

using layout::KeyPress;
using layout::Layout;
using matcher::Matcher;
using matcher::PressInput;

// Linux input codes of the keys, by the key at that place on a US keyboard.
constexpr std::pair<int, Key> POSITIONS[] = {
    {2, Key::Num1},         {3, Key::Num2},          {4, Key::Num3},       {5, Key::Num4},      {6, Key::Num5},
    {7, Key::Num6},         {8, Key::Num7},          {9, Key::Num8},       {10, Key::Num9},     {11, Key::Num0},
    {12, Key::Minus},       {13, Key::Equals},       {16, Key::Q},         {17, Key::W},        {18, Key::E},
    {19, Key::R},           {20, Key::T},            {21, Key::Y},         {22, Key::U},        {23, Key::I},
    {24, Key::O},           {25, Key::P},            {26, Key::OpenBracket}, {27, Key::CloseBracket}, {30, Key::A},
    {31, Key::S},           {32, Key::D},            {33, Key::F},         {34, Key::G},        {35, Key::H},
    {36, Key::J},           {37, Key::K},            {38, Key::L},         {39, Key::Semicolon}, {40, Key::Quote},
    {41, Key::Backtick},    {43, Key::Backslash},    {44, Key::Z},         {45, Key::X},        {46, Key::C},
    {47, Key::V},           {48, Key::B},            {49, Key::N},         {50, Key::M},        {51, Key::Comma},
    {52, Key::Period},      {53, Key::Slash},        {86, Key::IntlBackslash},
};

// One compiled XKB layout that stands in for a physical keyboard. Check ok() before calling
// anything else: types() uses the keymap without a null check, and learn() and press() both go
// through it.
class Keyboard {
 public:
  // The context ignores the XKB default names in the environment, so the settings of the machine
  // running the tests cannot replace the layout asked for.
  explicit Keyboard(const char* layout_name)
      : context_(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref), keymap_(nullptr, xkb_keymap_unref) {
    // Leaves the keymap null, so a failed context and a layout that does not compile both show up
    // as ok() being false.
    if (!context_) return;
    const xkb_rule_names names{"evdev", "pc105", layout_name, "", ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  }

  bool ok() const { return keymap_ != nullptr; }

  // The character the key types, if any (dead keys type none).
  std::optional<char32_t> types(int code, bool shift) const {
    // A new state for each query starts with no modifiers held, so one lookup cannot affect the
    // next.
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap_.get()), xkb_state_unref);
    if (shift) {
      const auto index = xkb_keymap_mod_get_index(keymap_.get(), XKB_MOD_NAME_SHIFT);
      // Only the depressed modifiers are set, as if Shift were physically held; the latched and
      // locked masks and the layout groups stay at zero.
      xkb_state_update_mask(state.get(), 1u << index, 0, 0, 0, 0, 0);
    }
    // XKB keycodes are the Linux input codes plus 8: the key at the US Q place has code 16 and is
    // looked up as 24.
    const auto ch = xkb_state_key_get_utf32(state.get(), static_cast<xkb_keycode_t>(code + 8));
    // Zero means the key gives no character, and values below 0x20 are control characters, which
    // are not typed text.
    if (ch == 0 || ch < 0x20) return std::nullopt;
    return static_cast<char32_t>(ch);
  }

  // Ordinary typing of every key, plain and shifted.
  Layout learn() const {
    Layout layout;
    for (const auto& [code, key] : POSITIONS) {
      for (const bool shift : {false, true}) {
        if (const auto ch = types(code, shift)) {
          // Shift is the fourth field of Mods and Ctrl the second; the modifier lists further down
          // rely on the same order.
          layout.observe(key, Mods{false, false, false, shift}, utf8(*ch));
        }
      }
    }
    return layout;
  }

  // A press as the toolkit reports it: no text while Cmd or Ctrl is held, the logical key named
  // by the character of the level pressed (the plain level when nothing is typed).
  KeyPress press(int code, Key physical, Mods mods) const {
    KeyPress p;
    p.mods = mods;
    p.physical = physical;
    const auto typed = types(code, mods.shift);
    if (!mods.cmd && !mods.ctrl) p.text = typed;
    // With Ctrl held there is no text, so the name comes from the plain level. On the German
    // layout, Ctrl with the key at code 44 gives logical key Y, while the physical key stays Z. If
    // the character names no key, as with a Cyrillic letter, the logical key is left unset.
    const auto named = p.text ? typed : types(code, false);
    if (named) p.key = chord::key_from_char(*named);
    return p;
  }

  // Encodes one character in one to three bytes, which covers code points up to U+FFFF. For
  // example ü, U+00FC, takes the middle branch: 0xFC >> 6 is 3, giving 0xC3, and 0xFC & 0x3F is
  // 0x3C, giving 0xBC.
  static std::string utf8(char32_t ch) {
    std::string out;
    const auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

 private:
  // Members are destroyed in reverse order, so the keymap is released before the context it was
  // compiled from.
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_;
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_;
};

// One command per key name: "ctrl.<name>" on Ctrl+key, "type.<name>" on the key alone.
Keymap key_commands() {
  std::vector<CommandDef> defs;
  for (std::size_t i = 0; i < chord::KEY_COUNT; ++i) {
    const auto key = static_cast<Key>(i);
    // Keys outside these three groups get no command, so a press that resolves to one of them
    // reaches nothing.
    if (!chord::is_letter(key) && !chord::is_digit(key) && !chord::is_punctuation(key)) continue;
    const auto name = std::string(chord::key_variant_name(key));
    CommandDef ctrl;
    ctrl.reference = {"ctrl." + name, nullptr};
    ctrl.defaults.push_back(Binding{std::nullopt, Trigger{TriggerKind::Press, Chord{Mods{false, true, false, false}, key}}});
    defs.push_back(std::move(ctrl));
    CommandDef plain;
    plain.reference = {"type." + name, nullptr};
    plain.defaults.push_back(Binding{std::nullopt, Trigger{TriggerKind::Press, Chord{Mods{}, key}}});
    defs.push_back(std::move(plain));
  }
  return Keymap(std::move(defs), {}, Platform::Linux);
}

// Gives the id of the command a press leads to, or nothing if no command answers. The matcher is
// new on each call, so an earlier press cannot leave state behind that changes the result.
std::optional<std::string> reached(const Layout& layout, const Keymap& map, const KeyPress& press) {
  Matcher m;
  const auto hit = m.press_where(layout, map, PressInput{press, Site{}, {}, 0.0, false}, Matcher::single());
  if (!hit) return std::nullopt;
  return hit->command.id;
}

// The parameter is the XKB layout name handed to Keyboard.
class KeymapXkb : public ::testing::TestWithParam<const char*> {};

TEST_P(KeymapXkb, CtrlWithTheKeyThatTypesALetterReachesThatLetter) {
  const Keyboard keyboard(GetParam());
  ASSERT_TRUE(keyboard.ok()) << GetParam();
  const auto layout = keyboard.learn();
  const auto map = key_commands();
  const bool cyrillic = std::string_view(GetParam()) == "ru";
  // The learner has to work this out from the observed typing alone; the layout's name is never
  // passed to it.
  EXPECT_EQ(layout.latin_letters, !cyrillic);

  int letters_seen = 0;
  for (const auto& [code, physical] : POSITIONS) {
    const auto plain = keyboard.types(code, false);
    const auto letter = plain ? chord::key_from_char(*plain) : std::nullopt;
    std::optional<Key> want;
    if (cyrillic) {
      // No key types a Latin letter: the US position decides.
      if (chord::is_letter(physical)) want = physical;
    } else if (letter && chord::is_letter(*letter)) {
      // The typed letter wins over the position. On the French layout the key at the US Q place
      // types "a", so Ctrl with that key must reach the command for A.
      want = letter;
    }
    if (!want) continue;
    ++letters_seen;
    const auto press = keyboard.press(code, physical, Mods{false, true, false, false});
    EXPECT_EQ(reached(layout, map, press), "ctrl." + std::string(chord::key_variant_name(*want)))
        << GetParam() << " key at " << chord::key_variant_name(physical);
  }
  // Keys without an expected letter are skipped above, so this count proves that the whole
  // alphabet was checked and that the loop did not pass by checking nothing.
  EXPECT_EQ(letters_seen, 26) << GetParam();
}

TEST_P(KeymapXkb, CtrlOnTheDigitRowReachesTheDigit) {
  const Keyboard keyboard(GetParam());
  ASSERT_TRUE(keyboard.ok());
  const auto layout = keyboard.learn();
  // Only digits are bound: on AZERTY the digit keys type punctuation, which would be tried first.
  std::vector<CommandDef> defs;
  // Relies on Num0 to Num9 being consecutive in the Key enum.
  for (auto key = static_cast<int>(Key::Num0); key <= static_cast<int>(Key::Num9); ++key) {
    CommandDef d;
    d.reference = {"ctrl." + std::string(chord::key_variant_name(static_cast<Key>(key))), nullptr};
    d.defaults.push_back(
        Binding{std::nullopt, Trigger{TriggerKind::Press, Chord{Mods{false, true, false, false}, static_cast<Key>(key)}}});
    defs.push_back(std::move(d));
  }
  const Keymap map(std::move(defs), {}, Platform::Linux);
  for (const auto& [code, physical] : POSITIONS) {
    if (!chord::is_digit(physical)) continue;
    // Shift is not held, so on the French layout the key at code 3 would type "é", which is no
    // digit. The position then has to supply the digit, here 2.
    const auto press = keyboard.press(code, physical, Mods{false, true, false, false});
    EXPECT_EQ(reached(layout, map, press), "ctrl." + std::string(chord::key_variant_name(physical)))
        << GetParam() << " key at " << chord::key_variant_name(physical);
  }
}

TEST_P(KeymapXkb, TypedSymbolsReachTheirKeys) {
  const Keyboard keyboard(GetParam());
  ASSERT_TRUE(keyboard.ok());
  const auto layout = keyboard.learn();
  const auto map = key_commands();
  int symbols_seen = 0;
  for (const auto& [code, physical] : POSITIONS) {
    for (const bool shift : {false, true}) {
      const auto ch = keyboard.types(code, shift);
      const auto key = ch ? chord::key_from_char(*ch) : std::nullopt;
      if (!key || !chord::is_punctuation(*key)) continue;
      ++symbols_seen;
      // The press carries Shift where the symbol needs it, but the command is bound without Shift.
      // It must still answer, because Shift was used up in typing the symbol: on the US layout,
      // Shift with the key at code 39 types a colon, and the colon itself is what has to match.
      const auto press = keyboard.press(code, physical, Mods{false, false, false, shift});
      EXPECT_EQ(reached(layout, map, press), "type." + std::string(chord::key_variant_name(*key)))
          << GetParam() << " typing " << Keyboard::utf8(*ch) << " at " << chord::key_variant_name(physical)
          << (shift ? " with Shift" : "");
    }
  }
  // The number of symbols differs between layouts, so this is only a floor that stops the test
  // from passing on an almost empty loop.
  EXPECT_GE(symbols_seen, 10) << GetParam();
}

TEST_P(KeymapXkb, LetterKeysReachWhatTheyTypeAndNothingElse) {
  const Keyboard keyboard(GetParam());
  ASSERT_TRUE(keyboard.ok());
  const auto layout = keyboard.learn();
  const auto map = key_commands();
  for (const auto& [code, physical] : POSITIONS) {
    if (!chord::is_letter(physical)) continue;
    for (const bool shift : {false, true}) {
      const auto ch = keyboard.types(code, shift);
      // The character is dereferenced below, so a letter position that types nothing must end the
      // test here.
      ASSERT_TRUE(ch);
      const auto press = keyboard.press(code, physical, Mods{false, false, false, shift});
      const auto got = reached(layout, map, press);
      const auto named = chord::key_from_char(*ch);
      // The outcome depends on the character typed, not on the position: a letter key, a
      // punctuation key, or no key at all.
      if (named && chord::is_letter(*named)) {
        // Shift+letter has no binding here; the plain letter reaches its own key.
        if (!shift) {
          EXPECT_EQ(got, "type." + std::string(chord::key_variant_name(*named)));
        }
      } else if (named) {
        // The AZERTY letter row types punctuation at the US M position.
        EXPECT_EQ(got, "type." + std::string(chord::key_variant_name(*named))) << GetParam();
      } else {
        // A Cyrillic letter names no key: no Latin letter's command answers.
        EXPECT_EQ(got, std::nullopt) << GetParam() << " typing " << Keyboard::utf8(*ch);
      }
    }
  }
}

// A layout that the system's XKB data lacks fails at the ok() check; it is not skipped.
INSTANTIATE_TEST_SUITE_P(Layouts, KeymapXkb, ::testing::Values("us", "fr", "de", "ru"));

TEST(KeymapXkbLabels, KeycapsShowWhatTheKeysType) {
  const Keyboard de("de");
  const Keyboard us("us");
  // Both keyboards must have compiled before learn() may use their keymaps.
  ASSERT_TRUE(de.ok() && us.ok());
  const auto de_layout = de.learn();
  const auto us_layout = us.learn();
  // The key comes after its modifiers in the list of parts, so the last part is the keycap.
  const auto label = [](const Layout& layout, std::string_view text) { return chord(text).parts_for(true, layout).back(); };
  // On the German layout the key at the US [ place types ü, and the label shows that letter in
  // upper case.
  EXPECT_EQ(label(de_layout, "Ctrl+["), "Ü");
  EXPECT_EQ(label(de_layout, "Ctrl+;"), "Ö");
  EXPECT_EQ(label(de_layout, "Ctrl+'"), "Ä");
  // Another German key types "-", so the minus key keeps its name.
  EXPECT_EQ(label(de_layout, "Ctrl+-"), "-");
  EXPECT_EQ(label(us_layout, "Ctrl+["), "[");
  EXPECT_EQ(label(us_layout, "Ctrl+;"), ";");
  // Passing false gives the modifiers as symbols, while the keycap still comes from the layout.
  EXPECT_EQ(chord("Ctrl+Shift+[").parts_for(false, de_layout), (std::vector<std::string>{"⌃", "⇧", "Ü"}));
}

}  // namespace xkb_layouts_test
}  // namespace tovrin_keymap::testing
