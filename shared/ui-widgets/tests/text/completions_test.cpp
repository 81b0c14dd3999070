// The completions' values: the revision of the candidate texts, the widest detail by characters
// (the later on a tie), the candidates as list items, and the values made from candidates.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_i18n/words.hpp>

#include "text/completions.hpp"

namespace completions_test {
namespace {

namespace cp = tovrin_ui_widgets::text::completions;
using L = tovrin_ui_contract::runtime::env::label::Label;

TEST(Completions, TheRevisionHashesEachTextWithItsEndMark) {
  const std::vector<std::string> texts{"Bold", "Black", "Book"};
  // A fixed number pins the hash itself: any change to the hashing, the order of the texts or the
  // end marks fails here.
  EXPECT_EQ(cp::revision(texts), 0x9f696aa297393e84ULL);
  // Both lists run together to "BoldBlackBook", so only the end marks can tell them apart.
  const std::vector<std::string> joined{"BoldBlack", "Book"};
  EXPECT_NE(cp::revision(joined), cp::revision(texts)) << "the end marks keep the texts apart";
}

TEST(Completions, TheWidestDetailCountsCharactersAndTakesTheLaterOnATie) {
  using D = std::vector<std::optional<std::string>>;
  // `widest` is an index into `details`, and stays empty when no candidate has a detail.
  struct Case {
    const char* name;
    D details;
    std::optional<std::size_t> widest;
  };
  // The last two cases tell characters from bytes. In UTF-8 the three umlauts take 6 bytes and the
  // three ideographs 9, yet "abcd" wins with four characters, whichever comes first.
  const std::vector<Case> cases{
      {"none", {std::nullopt, std::nullopt}, std::nullopt},
      {"one and two characters, one absent", {"a", "bb", std::nullopt}, 1},
      {"a tie", {"ab", "cd"}, 1},
      {"three multibyte against four ASCII", {"\u00e4\u00f6\u00fc", "abcd"}, 1},
      {"four ASCII against three multibyte", {"abcd", "\u65e5\u672c\u8a9e"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cp::widest(c.details), c.widest);
  }
}

TEST(Completions, CandidatesAreTheListsItemsByIndex) {
  const std::vector<std::string> texts{"one", "", "three"};
  // An item's key is its index, so index 3 of three texts finds nothing.
  const cp::Candidates items(texts);
  EXPECT_EQ(items.len(), 3U);
  EXPECT_FALSE(items.is_empty());
  EXPECT_EQ(items.key(2), 2U);
  EXPECT_EQ(items.index_of(1), std::optional<std::size_t>(1));
  EXPECT_EQ(items.index_of(3), std::nullopt);
  EXPECT_EQ(items.text(2)->view(), "three");
  // An empty text is still an item with its own index; dropping it would shift those after it.
  EXPECT_EQ(items.text(1)->view(), "");
  // The list is flat: nothing toggles, every depth is 0.
  EXPECT_EQ(items.toggled(0, 0), std::nullopt);
  EXPECT_EQ(items.depth(0), 0U);
  EXPECT_TRUE(items.enabled(0));
  EXPECT_TRUE(cp::Candidates({}).is_empty());
}

TEST(Completions, ValuesAreMadeFromTheCandidatesEachPass) {
  const tovrin_i18n::words::Words english;
  // The labels are made in three ways, as text, shared string and word, and must all end up as
  // plain strings.
  std::vector<cp::Completion> candidates(3);
  candidates[0].label = L::text("Bold");
  candidates[0].detail = L::text("B");
  candidates[1].label = L::shared(std::string("Black"));
  // No catalogue is loaded into these words, so the word gives its built-in text "Bk".
  candidates[1].detail = L::word({"detail.black", "Bk", {}});
  candidates[1].description = L::text("The heaviest weight");
  candidates[2].label = L::text("Book");
  const gui::Id field = gui::Id::make("completions_test.field");
  const cp::Shown s = cp::Shown::of(candidates, english, field);
  // The three lists run parallel to the candidates. A missing detail or description keeps an empty
  // place, so one index fits them all.
  EXPECT_EQ(s.texts, (std::vector<std::string>{"Bold", "Black", "Book"}));
  EXPECT_EQ(s.details, (std::vector<std::optional<std::string>>{"B", "Bk", std::nullopt}));
  EXPECT_EQ(s.descriptions, (std::vector<std::optional<std::string>>{std::nullopt, "The heaviest weight", std::nullopt}));
  EXPECT_EQ(s.widest_detail, std::optional<std::string>("Bk"));
  // The same number as for the bare texts above: details and descriptions do not enter the
  // revision.
  EXPECT_EQ(s.revision, 0x9f696aa297393e84ULL);
  // The ids are derived from the field's, so two fields on a page don't share a popup or list.
  EXPECT_EQ(s.popup, field.with(std::string_view("popup")).with(std::string_view("completions")));
  EXPECT_EQ(s.list, cp::list_id(field));
}

}  // namespace
}  // namespace completions_test
