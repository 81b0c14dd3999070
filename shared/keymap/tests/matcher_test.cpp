/*
 * Feeds hand-built key presses to a layout and a matcher and checks which chords, and then which
 * command, come out. The first tests use the layout alone: it learns characters from observed
 * typing, turns a press into an ordered list of candidate chords, and labels keycaps. The fixture
 * tests add a keymap, whose bindings are reached through such candidates. Double presses depend on
 * state kept in the matcher between calls, so the order and times of the presses within a test
 * matter.
 */
#include "tovrin_keymap/matcher.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "print.hpp"

namespace tovrin_keymap::testing {
namespace matcher_test {

using layout::KeyPress;
using layout::Layout;
using matcher::Chords;
using matcher::Hit;
using matcher::Matcher;
using matcher::PressInput;

// The flags are positional: Cmd, Ctrl, Alt, Shift. A swapped pair would still compile.
constexpr Mods NONE{};
constexpr Mods SHIFT{false, false, false, true};
constexpr Mods CMD{true, false, false, false};
constexpr Mods ALT{false, false, true, false};

std::vector<Chord> chords(std::initializer_list<std::string_view> texts) {
  std::vector<Chord> out;
  for (const auto t : texts) out.push_back(chord(t));
  return out;
}

// An absent result becomes an empty list. The list can be longer than the one from
// Layout::candidates, since it also holds looser spellings, such as a shifted symbol without
// Shift.
std::vector<Chord> tried(const Layout& layout, const KeyPress& press, bool exact_delete = false) {
  const auto c = Chords::of(layout, exact_delete, press);
  return c ? c->list : std::vector<Chord>{};
}

// What a US, French, German or Russian keyboard teaches the layout through ordinary typing.
Layout learned(std::initializer_list<std::pair<Key, std::string_view>> typed) {
  Layout layout;
  for (const auto& [key, text] : typed) layout.observe(key, NONE, text);
  return layout;
}

TEST(KeymapLayout, ShiftedPunctuationTriesTheSymbolAndItsKey) {
  const Layout us;
  // A press gives the typed character, the modifiers, whether Shift was needed (if known), the
  // logical key and the physical key. Here Shift on the ";" key types ":", so the two keys differ.
  const KeyPress colon{U':', SHIFT, std::nullopt, Key::Colon, Key::Semicolon};
  EXPECT_EQ(us.candidates(colon), chords({"Colon", "Shift+;"}));
  EXPECT_EQ(tried(us, colon), chords({"Shift+:", ":", "Shift+;"}));

  const KeyPress plus{U'+', SHIFT, std::nullopt, Key::Plus, Key::Equals};
  // Bare "=" is tried last, although the colon above does not fall back to bare ";". This is the
  // entry that lets a zoom binding on "=" answer to "+".
  EXPECT_EQ(tried(us, plus), chords({"Shift++", "+", "Shift+=", "="}));

  // Told that Shift was not needed, the chord keeps it.
  const KeyPress kept{U'+', SHIFT, false, Key::Plus, Key::Equals};
  EXPECT_EQ(us.candidates(kept), chords({"Shift++", "Shift+="}));
  // The pairing also works the other way: a shifted "=" offers "+" as its second candidate.
  const KeyPress equals_kept{U'=', SHIFT, false, Key::Equals, Key::Equals};
  EXPECT_EQ(us.candidates(equals_kept), chords({"Shift+=", "+"}));
}

TEST(KeymapLayout, DigitRowOfAzerty) {
  const Layout fr = learned({{Key::A, "q"}, {Key::Q, "a"}});
  const KeyPress minus{U'-', NONE, std::nullopt, Key::Minus, Key::Num6};
  EXPECT_EQ(fr.candidates(minus), chords({"-", "6"}));
  // "&" names no key, so only the position is left. "-" above names one and yields both, the
  // symbol before the digit.
  const KeyPress ampersand{U'&', NONE, std::nullopt, std::nullopt, Key::Num1};
  EXPECT_EQ(fr.candidates(ampersand), chords({"1"}));
  // With Cmd held nothing is typed: a Latin layout goes by the logical key.
  const KeyPress cmd_a{std::nullopt, CMD, std::nullopt, Key::A, Key::Q};
  EXPECT_EQ(fr.candidates(cmd_a), chords({"Cmd+A"}));
  // The last argument decides whether Cmd may stand for Ctrl: the same press meets Ctrl+A with
  // true and fails it with false.
  EXPECT_TRUE(fr.matches(chord("Ctrl+A"), cmd_a, true));
  EXPECT_FALSE(fr.matches(chord("Ctrl+A"), cmd_a, false));
}

TEST(KeymapLayout, CyrillicGoesByPosition) {
  // These letters are Cyrillic even though they look like Latin "c" and "a". Retyped in ASCII,
  // they would teach a Latin layout and the checks below would fail.
  Layout ru = learned({{Key::C, "с"}, {Key::F, "а"}});
  EXPECT_FALSE(ru.latin_letters);
  EXPECT_EQ(ru.letters.at(Key::C), U'с');
  const KeyPress cmd_c{std::nullopt, CMD, std::nullopt, std::nullopt, Key::C};
  EXPECT_EQ(ru.candidates(cmd_c), chords({"Cmd+C"}));
  // Typing a Cyrillic letter names no key; with Shift the learned letter refuses the Latin one.
  EXPECT_TRUE(ru.candidates(KeyPress{U'с', NONE, std::nullopt, std::nullopt, Key::C}).empty());
  EXPECT_TRUE(ru.candidates(KeyPress{U'С', SHIFT, std::nullopt, Key::C, Key::C}).empty());
  // Told the layout is Latin, a silent press goes by its key, unless the learned letter says otherwise.
  ru.latin = true;
  EXPECT_TRUE(ru.candidates(KeyPress{std::nullopt, CMD, std::nullopt, std::nullopt, Key::C}) == chords({"Cmd+C"}));
  EXPECT_TRUE(ru.candidates(KeyPress{std::nullopt, SHIFT, std::nullopt, std::nullopt, Key::C}).empty());
  // B was not observed, so no learned letter contradicts the key and Shift+B is offered, unlike
  // Shift+C just above.
  EXPECT_EQ(ru.candidates(KeyPress{std::nullopt, SHIFT, std::nullopt, std::nullopt, Key::B}), chords({"Shift+B"}));
}

TEST(KeymapLayout, ObserveLearnsOnlyPlainSingleCharacters) {
  Layout layout;
  // Ignored in turn: Cmd held, two characters, Shift on a symbol key, a control character, a
  // cut-off UTF-8 sequence, and a key that is neither letter nor symbol. All six go to one layout,
  // so a trace left by any of them fails the single comparison.
  layout.observe(Key::OpenBracket, CMD, "ü");
  layout.observe(Key::OpenBracket, NONE, "üü");
  layout.observe(Key::OpenBracket, SHIFT, "Ü");
  layout.observe(Key::OpenBracket, NONE, "\x1b");
  layout.observe(Key::OpenBracket, NONE, "\xc3");
  layout.observe(Key::Enter, NONE, "x");
  EXPECT_EQ(layout, Layout{});

  layout.observe(Key::OpenBracket, NONE, "ü");
  EXPECT_EQ(layout.symbols.at(Key::OpenBracket), U'ü');
  // A letter key does learn under Shift, unlike the bracket above, and the letter is stored in
  // lower case: "Ф" becomes "ф".
  layout.observe(Key::Q, SHIFT, "Ф");
  EXPECT_EQ(layout.letters.at(Key::Q), U'ф');
  EXPECT_FALSE(layout.latin_letters);
  layout.observe(Key::E, SHIFT, "É");
  EXPECT_EQ(layout.letters.at(Key::E), U'é');
  EXPECT_TRUE(layout.latin_letters);
  // Feminine ordinal: alphabetic, yet says nothing about the script.
  layout.observe(Key::E, NONE, "ª");
  EXPECT_TRUE(layout.latin_letters);
  // The flag follows the latest telling letter, not a majority: "É" switched it on, and one Greek
  // letter on another key switches it off again.
  layout.observe(Key::W, NONE, "ς");
  EXPECT_FALSE(layout.latin_letters);
}

TEST(KeymapLayout, BracketRetryFallsBackToThePosition) {
  Layout de = learned({{Key::OpenBracket, "ü"}});
  const KeyPress press{U'ü', CMD, std::nullopt, std::nullopt, Key::OpenBracket};
  EXPECT_EQ(de.candidates(press), chords({"Cmd+["}));
  const KeyPress typed_nothing{std::nullopt, CMD, std::nullopt, std::nullopt, Key::OpenBracket};
  EXPECT_EQ(de.candidates(typed_nothing), chords({"Cmd+["}));
  de.bracket_retry = true;
  // Logical key and position disagree here. The retry flag adds the position behind the logical
  // key, and bracket_block_b takes it away again even with the retry still on.
  const KeyPress logical{std::nullopt, CMD, std::nullopt, Key::Semicolon, Key::OpenBracket};
  EXPECT_EQ(de.candidates(logical), chords({"Cmd+;", "Cmd+["}));
  de.bracket_block_b = true;
  EXPECT_EQ(de.candidates(logical), chords({"Cmd+;"}));
}

TEST(KeymapLayout, KeycapLabelsFollowTheLayout) {
  const Layout de = learned({{Key::OpenBracket, "ü"}, {Key::Semicolon, "ö"}, {Key::Minus, "ß"}, {Key::Quote, "µ"},
                             {Key::Slash, "-"}, {Key::Backslash, "#"}});
  // With words false the modifiers are Mac signs; with true they are spelled out and Cmd reads
  // "Ctrl".
  const auto parts = [&](std::string_view text, bool words) { return chord(text).parts_for(words, de); };
  EXPECT_EQ(parts("Cmd+[", false), (std::vector<std::string>{"⌘", "Ü"}));
  EXPECT_EQ(parts("Ctrl+Shift+;", true), (std::vector<std::string>{"Ctrl", "Shift", "Ö"}));
  // Another key types "-", so the minus key is still called by its name.
  EXPECT_EQ(parts("Cmd+-", true), (std::vector<std::string>{"Ctrl", "-"}));
  // Here no other key types "-", so the minus key may take its learned label.
  EXPECT_EQ(chord("-").parts_for(true, learned({{Key::Minus, "ß"}})), (std::vector<std::string>{"ß"}));
  // The micro sign upper-cases to the Greek capital mu, which looks like a Latin M; the escape
  // keeps the two apart.
  EXPECT_EQ(parts("'", true), (std::vector<std::string>{"\u039c"}));
  // A key typing a key's character keeps its name.
  EXPECT_EQ(parts("/", true), (std::vector<std::string>{"/"}));
  EXPECT_EQ(parts("\\", true), (std::vector<std::string>{"#"}));
  EXPECT_EQ(parts("Cmd+Enter", false), (std::vector<std::string>{"⌘", "⏎"}));
  EXPECT_EQ(parts("K", false), (std::vector<std::string>{"K"}));
  const Layout swapped = learned({{Key::OpenBracket, "ü"}, {Key::CloseBracket, "["}});
  EXPECT_EQ(chord("[").parts_for(true, swapped), (std::vector<std::string>{"["}));
}

// Shares one set of bindings and a layout that has learned nothing, so results depend on the
// keymap and the press, not on a language.
class KeymapMatcher : public ::testing::Test {
 protected:
  static Keymap build(Platform platform) {
    std::vector<CommandDef> defs;
    // Both the single and the double chord belong to one command, so the first press already fires
    // it and only the kind of the hit tells the two apart.
    defs.push_back(def("palette", {"Ctrl+K", "Ctrl+K Ctrl+K"}));
    defs.push_back(def("delete", {"Delete"}));
    defs.push_back(def("zoom.in", {"Ctrl+="}));
    defs.push_back(def("word.left", {"Cmd+Left"}));
    auto with_alt = def("export", {"Cmd+E"});
    with_alt.with_alt = true;
    defs.push_back(std::move(with_alt));
    defs.push_back(def("import", {"Cmd+I"}));
    defs.push_back(def("tool.pan", {"Hold Space", "Hold Shift+Space"}, "canvas"));
    // Same double chord as the palette, limited to one panel, to show that the panel's binding
    // wins there.
    defs.push_back(def("panel.k", {"Ctrl+K Ctrl+K"}, "panel"));
    return Keymap(std::move(defs), Scopes{}.with_panel("canvas").with_panel("panel"), platform);
  }

  // The matcher remembers the previous press, so calls on one matcher form a sequence and a new
  // matcher starts afresh. An empty result means that no binding was reached.
  std::optional<Hit> at(Matcher& m, const Keymap& map, const KeyPress& press, double time,
                        std::optional<std::string_view> panel = std::nullopt, bool repeat = false) {
    return m.press_where(layout, map, PressInput{press, Site{{}, panel, false}, {}, time, repeat}, Matcher::single());
  }

  Layout layout;
  const KeyPress ctrl_k{std::nullopt, Mods{false, true, false, false}, std::nullopt, Key::K, Key::K};
};

TEST_F(KeymapMatcher, DoublePressWithinTheWindow) {
  const auto map = build(Platform::Linux);
  Matcher m;
  auto first = at(m, map, ctrl_k, 10.0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, TriggerKind::Press);
  EXPECT_TRUE(first->exact);
  // 0.59 after the first press, just inside the window.
  auto second = at(m, map, ctrl_k, 10.59);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, TriggerKind::Double);
  EXPECT_EQ(second->command, ref("palette"));
  // A third quick press starts a new pair.
  EXPECT_EQ(at(m, map, ctrl_k, 10.7)->kind, TriggerKind::Press);
  EXPECT_EQ(at(m, map, ctrl_k, 11.0)->kind, TriggerKind::Double);

  Matcher slow;
  at(slow, map, ctrl_k, 0.0);
  // Exactly 0.6 is already too late, so the limit is exclusive. Starting at 0.0 makes the
  // difference the literal itself, with no rounding.
  EXPECT_EQ(at(slow, map, ctrl_k, 0.6)->kind, TriggerKind::Press);

  Matcher moved;
  at(moved, map, ctrl_k, 0.0, "canvas");
  // Only 0.1 apart, but the panel changed, so no pair forms. This press still counts as the first
  // of the pair completed at 0.2.
  EXPECT_EQ(at(moved, map, ctrl_k, 0.1, "panel")->kind, TriggerKind::Press);
  EXPECT_EQ(at(moved, map, ctrl_k, 0.2, "panel")->command, ref("panel.k"));

  Matcher backwards;
  at(backwards, map, ctrl_k, 5.0);
  // A clock that runs backwards gives a negative gap, which must not pass as a short one.
  EXPECT_EQ(at(backwards, map, ctrl_k, 4.9)->kind, TriggerKind::Press);

  // Auto-repeat neither forms nor breaks a pair.
  Matcher repeated;
  at(repeated, map, ctrl_k, 0.0);
  EXPECT_EQ(at(repeated, map, ctrl_k, 0.1, std::nullopt, true)->kind, TriggerKind::Press);
  EXPECT_EQ(at(repeated, map, ctrl_k, 0.2)->kind, TriggerKind::Double);
}

TEST_F(KeymapMatcher, BackspaceStandsInForDelete) {
  auto map = build(Platform::Linux);
  Matcher m;
  const KeyPress backspace{std::nullopt, NONE, std::nullopt, Key::Backspace, Key::Backspace};
  const auto hit = at(m, map, backspace, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->command, ref("delete"));
  // The hit reports the bound chord, not the Backspace that was pressed; exact being false records
  // the substitution.
  EXPECT_EQ(hit->chord, chord("Delete"));
  EXPECT_FALSE(hit->exact);
  map.set_exact_delete(true);
  EXPECT_FALSE(at(m, map, backspace, 5));
}

TEST_F(KeymapMatcher, ShiftedSymbolsReachTheirBindings) {
  const auto map = build(Platform::Linux);
  Matcher m;
  // Ctrl+Shift with the "=" key types "+". The binding has no Shift, so it is reached only by
  // dropping Shift and going back to the key's own symbol.
  const KeyPress plus{U'+', Mods{false, true, false, true}, std::nullopt, Key::Plus, Key::Equals};
  const auto hit = at(m, map, plus, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->command, ref("zoom.in"));
  EXPECT_EQ(hit->chord, chord("Ctrl+="));
  EXPECT_FALSE(hit->exact);
}

TEST_F(KeymapMatcher, AltReachesOnlyCommandsThatAskForIt) {
  const auto map = build(Platform::MacOs);
  Matcher m;
  const KeyPress alt_e{std::nullopt, Mods{true, false, true, false}, std::nullopt, Key::E, Key::E};
  const auto hit = at(m, map, alt_e, 0);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->command, ref("export"));
  // Here the reported chord is the pressed one, Alt included, although the binding is Cmd+E;
  // without_alt tells that Alt was left out to find it.
  EXPECT_EQ(hit->chord, chord("Cmd+Alt+E"));
  EXPECT_TRUE(hit->without_alt);
  const KeyPress alt_i{std::nullopt, Mods{true, false, true, false}, std::nullopt, Key::I, Key::I};
  EXPECT_FALSE(at(m, map, alt_i, 1));

  // In a text entry Alt+Left moves by word and stays there.
  auto alt_def = [] {
    std::vector<CommandDef> defs;
    auto d = def("go.left", {"Left"});
    d.with_alt = true;
    defs.push_back(std::move(d));
    return Keymap(std::move(defs), {}, Platform::MacOs);
  }();
  const KeyPress alt_left{std::nullopt, ALT, std::nullopt, Key::Left, Key::Left};
  const auto chords_of = Chords::of(layout, false, alt_left);
  ASSERT_TRUE(chords_of);
  EXPECT_TRUE(chords_of->single(alt_def, Site{}, {}, Matcher::single()));
  // Only the last Site field differs from the check above: it marks a text entry, and there the
  // Alt fallback is withheld.
  EXPECT_FALSE(chords_of->single(alt_def, Site{{}, std::nullopt, true}, {}, Matcher::single()));
}

TEST_F(KeymapMatcher, HoldsGoThroughTheCandidates) {
  auto map = build(Platform::Linux);
  map.set_holds(true);
  const Site canvas{{}, "canvas", false};
  const KeyPress space{U' ', NONE, std::nullopt, Key::Space, Key::Space};
  // Holds are looked up without a matcher instance or a time, so they neither use nor disturb
  // double-press state.
  const auto hit = Matcher::hold(layout, map, space, canvas);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->command, ref("tool.pan"));
  EXPECT_EQ(hit->kind, TriggerKind::Hold);
  // The binding belongs to the canvas, so the same key finds nothing when no panel is given.
  EXPECT_FALSE(Matcher::hold(layout, map, space, Site{}));
  const KeyPress a{U'a', NONE, std::nullopt, Key::A, Key::A};
  EXPECT_FALSE(Matcher::hold(layout, map, a, canvas));
}

}  // namespace matcher_test
}  // namespace tovrin_keymap::testing
