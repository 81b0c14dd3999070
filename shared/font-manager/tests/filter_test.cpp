/*
 * Checks how an index is searched for families and languages. A small index is built once per test
 * and a Search is made from it; the same index is then passed again with each query, since results
 * are positions in its lists rather than copies. Text is matched loosely, ignoring case, accents
 * and outer spaces, while category, language and script filters must match exactly, and all the
 * filters set must hold at once.
 */
#include "tovrin_font_manager/filter.hpp"

#include <gtest/gtest.h>

namespace tovrin_font_manager::filter {
namespace filter_test {

using tovrin_font_store::index::Family;
using tovrin_font_store::index::Index;
using tovrin_font_store::index::Language;
using tovrin_font_store::index::Script;
using Positions = std::vector<std::size_t>;

// The language numbers are positions in the index's language list, so they mean something only
// together with that list.
Family family(std::string name, std::vector<std::string> categories, std::vector<std::uint64_t> languages,
              std::vector<std::string> scripts) {
  Family f;
  f.family = std::move(name);
  f.categories = std::move(categories);
  f.languages = std::move(languages);
  f.scripts = std::move(scripts);
  return f;
}

// Holds near misses on purpose: "Serif" beside "SERIF", and "latn" beside "Latn". German has no
// autonym, and the last family lists no language at all.
Index sample_index() {
  Index index;
  index.languages = {Language{"fr_Latn", "French", "français", "Latn"}, Language{"ar_Arab", "Arabic", "العربية", "Arab"},
                     Language{"de_Latn", "German", std::nullopt, "Latn"}};
  index.scripts = {Script{"Latn", "Latin"}, Script{"Arab", "Arabic"}};
  index.families = {family("Noto Sans", {"SANS_SERIF"}, {0, 2}, {"Latn"}),
                    family("Noto Serif Display", {"SERIF", "DISPLAY"}, {0}, {"Latn"}),
                    family("Amiri", {"Serif", "CALLIGRAPHY"}, {1}, {"Arab"}),
                    family("Café Mono", {"MONOSPACE"}, {}, {"latn"})};
  return index;
}

TEST(Search, FamiliesByTextAndFilters) {
  const Index index = sample_index();
  const Search search(index);
  struct Case {
    Query query;
    Positions expected;
  };
  // Each query is text, category, language position and script. The last case combines them:
  // "noto" leaves 0 and 1, and both sans serif and German keep just 0.
  const std::vector<Case> cases{
      {{"   ", {}, {}, {}}, {0, 1, 2, 3}},
      {{" noto ", {}, {}, {}}, {0, 1}},
      {{"SERIF", {}, {}, {}}, {1}},
      {{"cafe", {}, {}, {}}, {3}},  // accents fold away
      {{"", Category::Serif, {}, {}}, {1}},  // "Serif" is not an index string
      {{"", Category::Display, {}, {}}, {1}},
      {{"", Category::Handwriting, {}, {}}, {}},
      {{"", {}, 0, {}}, {0, 1}},
      {{"sans", {}, 2, {}}, {0}},
      {{"", {}, {}, "Latn"}, {0, 1}},  // "latn" of the last family does not match
      {{"", {}, {}, "latn"}, {3}},
      {{"noto", Category::SansSerif, 2, "Latn"}, {0}},
  };
  for (const auto& c : cases) {
    // Names the query text in a failure; cases that filter without text show an empty trace.
    SCOPED_TRACE(c.query.text);
    EXPECT_EQ(search.families(index, c.query), c.expected);
  }
}

TEST(Search, LanguagesByNameAutonymAndIdentifier) {
  const Index index = sample_index();
  const Search search(index);
  // Positions sorted by name: Arabic is 1, French 0 and German 2.
  EXPECT_EQ(search.language_order, (Positions{1, 0, 2}));
  EXPECT_EQ(search.script_order, (Positions{1, 0}));
  EXPECT_EQ(search.languages(index, ""), (Positions{1, 0, 2}));
  // Matches the autonym "français" after trimming and folding; the English name doesn't contain
  // this text.
  EXPECT_EQ(search.languages(index, " FRANCAIS "), (Positions{0}));
  EXPECT_EQ(search.languages(index, "العربية"), (Positions{1}));
  // Found in the identifiers "fr_Latn" and "de_Latn", and listed in name order.
  EXPECT_EQ(search.languages(index, "_latn"), (Positions{0, 2}));
  EXPECT_EQ(search.languages(index, "xyz"), Positions{});
}

// Unknown strings are dropped without leaving a gap, so seven strings give five categories in
// their input order.
TEST(Categories, OnlyTheExactUpperCaseStringsMap) {
  using index::Category;
  EXPECT_EQ(index::categories({"SANS_SERIF", "Serif", "SERIF", "DISPLAY", "HANDWRITING", "MONOSPACE", "X"}),
            (std::vector{Category::SansSerif, Category::Serif, Category::Display, Category::Handwriting,
                         Category::Monospace}));
}

}  // namespace filter_test
}  // namespace tovrin_font_manager::filter
