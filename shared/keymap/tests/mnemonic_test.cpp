/*
 * Checks how menu labels get their access letters, and which chords each platform reserves. Marks
 * in a label are parsed first on their own; the assignment tests then pass whole lists, because
 * the result for one item depends on the letters taken by the others. Expected values pair a
 * letter with its place in the displayed text, or set it apart when the label lacks it.
 */
#include "tovrin_keymap/mnemonic.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "print.hpp"
#include "tovrin_keymap/reserved.hpp"

namespace tovrin_keymap {
namespace mnemonic_test {

using mnemonic::Mnemonic;
using P = Mnemonic::Placement;

std::vector<Mnemonic> assign(std::vector<std::string> labels, std::vector<std::optional<char32_t>> preferred = {},
                             bool dotted_i = false) {
  return mnemonic::assign_with(labels, preferred, dotted_i);
}

// Positions count characters of the displayed label, not bytes, and start at 0.
Mnemonic at(char letter, std::size_t position) { return {letter, P::At, position}; }

TEST(KeymapMnemonic, Marks) {
  struct Case {
    std::string_view label;
    std::string_view display;
    std::optional<char> letter;
    std::size_t position;
  };
  const Case cases[] = {
      {"&File", "File", 'F', 0},
      {"Save &As…", "Save As…", 'A', 5},
      {"Fish && Chips", "Fish & Chips", std::nullopt, 0},
      {"&&Fish &Chips", "&Fish Chips", 'C', 6},
      {"Über &ä &b &c", "Über ä b c", 'B', 7},
      {"&1 Recent", "1 Recent", '1', 0},
      {"Trailing &", "Trailing ", std::nullopt, 0},
      {"&A &B", "A B", 'A', 0},
  };
  for (const auto& c : cases) {
    const auto m = mnemonic::marked_at(c.label, false);
    EXPECT_EQ(m.display, c.display) << c.label;
    EXPECT_EQ(m.letter, c.letter) << c.label;
    // Without a letter the position in the table is only a filler, so it is not compared.
    if (c.letter) {
      EXPECT_EQ(m.position, c.position) << c.label;
    }
  }
  // With the dotted flag "i" no longer yields I, while the dotless "ı" does.
  EXPECT_EQ(mnemonic::marked_at("&info", true).letter, std::nullopt);
  EXPECT_EQ(mnemonic::marked_at("&ınfo", true).letter, 'I');
  EXPECT_EQ(mnemonic::marked_at("&ınfo", false).letter, std::nullopt);
}

TEST(KeymapMnemonic, Assignment) {
  EXPECT_EQ(assign({"&File", "&Edit", "&View"}), (std::vector<Mnemonic>{at('F', 0), at('E', 0), at('V', 0)}));
  // Word initials come before inner letters: S is taken, so "Save As" uses the A at 5 and not the
  // one at 1.
  EXPECT_EQ(assign({"Save", "Save As"}), (std::vector<Mnemonic>{at('S', 0), at('A', 5)}));
  EXPECT_EQ(assign({"Fish && Chips"}), (std::vector<Mnemonic>{at('F', 0)}));
  EXPECT_EQ(assign({"Exit"}, {U'q'}), (std::vector<Mnemonic>{{'Q', P::Apart, 0}}));
  // The second mark loses O to the first item and the label has no other initial, so the next free
  // letter, P at 1, is used.
  EXPECT_EQ(assign({"&Open", "&Options"}), (std::vector<Mnemonic>{at('O', 0), at('P', 1)}));
  EXPECT_EQ(assign({"—", "Привет"}), (std::vector<Mnemonic>{Mnemonic{}, Mnemonic{}}));
  EXPECT_EQ(assign({"&info"}, {}, true), (std::vector<Mnemonic>{at('N', 1)}));
  EXPECT_EQ(assign({"&info"}, {}, false), (std::vector<Mnemonic>{at('I', 0)}));
  // Earlier items win collisions, and a marked letter beats a later preference.
  EXPECT_EQ(assign({"Paste", "&Print", "Preview"}, {std::nullopt, std::nullopt, U'p'}),
            (std::vector<Mnemonic>{at('A', 1), at('P', 0), at('R', 1)}));
  // A preference that is no access letter leaves the item to the initials.
  EXPECT_EQ(assign({"Zoom in", "Zoom out"}, {U'-', U'é'}), (std::vector<Mnemonic>{at('Z', 0), at('O', 5)}));
  // Shorter preferences than labels are fine; a label out of letters stays unassigned.
  EXPECT_EQ(assign({"A", "a", "B"}, {U'b'}), (std::vector<Mnemonic>{{'B', P::Apart, 0}, at('A', 0), Mnemonic{}}));
}

TEST(KeymapMnemonic, PreferredLetterAppearsInTheLabelOrApart) {
  EXPECT_EQ(assign({"Quit"}, {U'q'}), (std::vector<Mnemonic>{at('Q', 0)}));
  // Preferences ignore case on both sides: "x" is found as X at 1, and "T" matches the small "t"
  // at 3.
  EXPECT_EQ(assign({"Exit", "Quit"}, {U'x', U'T'}), (std::vector<Mnemonic>{at('X', 1), at('T', 3)}));
}

TEST(KeymapReserved, PerPlatform) {
  using keymap::Platform;
  EXPECT_TRUE(reserved::system(Platform::Other).empty());
  const auto linux_chords = reserved::system(Platform::Linux);
  // Stops the test before the indexing below could run past the end. The indices also pin the
  // order of the list, so inserting or moving a chord breaks these checks.
  ASSERT_EQ(linux_chords.size(), 16u);
  EXPECT_EQ(linux_chords[3], testing::chord("Cmd+Alt+Delete"));
  EXPECT_EQ(linux_chords[15], testing::chord("Cmd+Alt+F12"));
  EXPECT_EQ(reserved::system(Platform::Windows).size(), 6u);
  const auto mac = reserved::system(Platform::MacOs);
  ASSERT_EQ(mac.size(), 4u);
  EXPECT_EQ(mac[3], (chord::Chord{chord::Mods{true, false, false, false}, chord::Key::Backtick}));
}

}  // namespace mnemonic_test
}  // namespace tovrin_keymap
