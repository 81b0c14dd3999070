// The list word set: the English record, a catalog's translations with their placeholder guard,
// and one shared set per handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_i18n/words.hpp>
#include <tovrin_test_support/log_capture.hpp>

#include "list/words.hpp"

namespace words_test {
namespace {

using tovrin_ui_widgets::list::words::ListWords;
using Label = tovrin_ui_widgets::list::words::Label;

// Each row is "@id", a word key and its German text, parted by tabs. The three rows differ on
// purpose: `expand` keeps {row}, `more` drops it, and `clipped` has no placeholder in English
// either. A key absent here, such as listRow.collapse, tests the fallback to English.
const std::string DE_COMMON =
    "@id\tlistRow.more\tMehr\n"
    "@id\tlistRow.expand\t{row} aufklappen\n"
    "@id\tlistRow.clipped\tAn die Ebene darunter geheftet\n";

// Builds a new service per call. The empty language list and the fixed en-US region are set here,
// so the tests do not read them from the machine. SOURCES is static and therefore outlives the
// services made from it.
std::shared_ptr<tovrin_i18n::I18n> service() {
  tovrin_i18n::I18n::Options options;
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = tovrin_i18n::region::Region::from_tag("en-US");
  static const std::vector<tovrin_i18n::LocaleSource> SOURCES{{"de", DE_COMMON, ""}};
  return tovrin_i18n::I18n::create(SOURCES, std::vector<std::string_view>{}, options).service;
}

// Reads the text of a static label. For another kind of label it returns a marker that matches no
// expected word, so the comparison fails with a readable message instead of following a null
// pointer.
std::string_view static_text(const Label& l) {
  const auto* s = std::get_if<Label::Static>(&l.variant());
  return s != nullptr ? s->text : std::string_view{"(not static)"};
}

// The same index i goes to key_at, to at and into the table, so a new word must be put into the
// table at the position it has in the word set.
TEST(ListWords, EnglishRecordHoldsEveryWordInTableOrder) {
  const std::vector<std::pair<std::string_view, std::string_view>> want{
      {"findingsList.noFindings", "No findings"},
      {"listRow.clipped", "Clipped to the layer below"},
      {"thumbSize.none", "None"},
      {"thumbSize.small", "Small"},
      {"thumbSize.medium", "Medium"},
      {"thumbSize.large", "Large"},
      {"toggleCell.visibility", "Visibility {row}"},
      {"toggleCell.lock", "Lock {row}"},
      {"list.labelNone", "None"},
      {"list.labelRed", "Red"},
      {"list.labelOrange", "Orange"},
      {"list.labelYellow", "Yellow"},
      {"list.labelGreen", "Green"},
      {"list.labelSeafoam", "Seafoam"},
      {"list.labelBlue", "Blue"},
      {"list.labelIndigo", "Indigo"},
      {"list.labelMagenta", "Magenta"},
      {"list.labelFuchsia", "Fuchsia"},
      {"list.labelViolet", "Violet"},
      {"list.labelGray", "Gray"},
      {"listRow.expand", "Expand {row}"},
      {"listRow.collapse", "Collapse {row}"},
      {"listRow.expandTip", "Expand (Alt-click: all groups)"},
      {"listRow.collapseTip", "Collapse (Alt-click: all groups)"},
      {"listRow.more", "More ({row})"},
  };
  // This has to stop the test: with a longer table the loop below would ask for words past COUNT.
  ASSERT_EQ(want.size(), ListWords::COUNT);
  const ListWords english = ListWords::english();
  // A handle built without a service has no translations, and its word set must equal the English
  // record.
  const tovrin_i18n::words::Words plain;
  const auto localized = plain.set<ListWords>();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(ListWords::key_at(i), want[i].first);
    EXPECT_EQ(static_text(english.at(i)), want[i].second);
    // An English handle keeps the program's static texts.
    EXPECT_EQ(static_text(localized->at(i)), want[i].second);
  }
  EXPECT_EQ(english.generation, 0U);
}

// Covers the three outcomes of a lookup: a translation that is taken, one that is refused for its
// lost placeholder, and a key the catalog does not hold.
TEST(ListWords, TranslationsAreSharedTextsAndOneDroppingRowIsIgnored) {
  std::optional<tovrin_test_support::LogCapture> log{std::in_place};
  const auto de = tovrin_i18n::words::Words::from_i18n(service(), 2);
  const auto set = de.set<ListWords>();
  EXPECT_EQ(set->clipped.text(de), "An die Ebene darunter geheftet");
  // A translated word is held as the Shared alternative, while a word that falls back stays
  // Static. That difference is what static_text tests further down.
  EXPECT_TRUE(std::holds_alternative<Label::Shared>(set->clipped.variant()));
  EXPECT_EQ(set->expand.text(de), "{row} aufklappen");
  // "Mehr" lacks {row}: the English text stays, as a static text.
  EXPECT_EQ(static_text(set->more), "More ({row})");
  // DE_COMMON has no row for this key, so the English text remains.
  EXPECT_EQ(static_text(set->collapse), "Collapse {row}");
  EXPECT_EQ(set->generation, de.generation());
  log.reset();
}

// Compares addresses, not contents: two sets with equal words would still fail the first check.
TEST(ListWords, OneSetPerHandle) {
  const auto de = tovrin_i18n::words::Words::from_i18n(service(), 2);
  const auto first = de.set<ListWords>();
  EXPECT_EQ(de.set<ListWords>().get(), first.get());
  // A copied handle makes word sets of its own.
  const tovrin_i18n::words::Words copy(de);
  // `first` still owns its set here, so the new set cannot have been given the same address by
  // reuse.
  EXPECT_NE(copy.set<ListWords>().get(), first.get());
}

// An empty name still replaces the placeholder and leaves the space before it, and a text without
// {row} comes back unchanged.
TEST(ListWords, NamedFillsTheRowPlaceholder) {
  using tovrin_ui_widgets::list::row::show::named;
  EXPECT_EQ(named("More ({row})", "Layer 1"), "More (Layer 1)");
  EXPECT_EQ(named("Visibility {row}", ""), "Visibility ");
  EXPECT_EQ(named("Expand", "Layer 1"), "Expand");
}

}  // namespace
}  // namespace words_test
