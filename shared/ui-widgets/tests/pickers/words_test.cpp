// The picker word set: the English record byte for byte, a catalog translating one word, a
// translation whose placeholders differ, and one shared record per handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_widgets/pickers/words.hpp"

namespace picker_words_test {
namespace {

using tovrin_ui_widgets::pickers::words::PickerWords;
using Label = tovrin_ui_widgets::pickers::words::Label;

// The service reads its catalog in place: the text must outlive it.
std::shared_ptr<tovrin_i18n::I18n> service(const std::string& catalog) {
  // An empty preference list and a fixed en-US region are given here, so the host's own language
  // settings do not decide the outcome.
  tovrin_i18n::I18n::Options options;
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = tovrin_i18n::region::Region::from_tag("en-US");
  // Each text sits behind its own pointer because a growing vector moves its elements: a short
  // string stored directly could change address and leave earlier services with a dangling view.
  static std::vector<std::unique_ptr<const std::string>> texts;
  // Growing the outer list moves the inner vectors but not their heap buffers, so the sources
  // handed to earlier services stay where they were. Both lists live until the process ends.
  static std::vector<std::vector<tovrin_i18n::LocaleSource>> kept;
  texts.push_back(std::make_unique<const std::string>(catalog));
  // Every catalog is filed under "de", whatever language its words are in; the test with French
  // words relies on its text, not on this tag.
  kept.push_back({{"de", *texts.back(), ""}});
  return tovrin_i18n::I18n::create(kept.back(), std::vector<std::string_view>{}, options).service;
}

// The fallback text is deliberately not empty: a label that became shared fails the comparison
// with a readable value.
std::string_view static_text(const Label& l) {
  const auto* s = std::get_if<Label::Static>(&l.variant());
  return s != nullptr ? s->text : std::string_view{"(not static)"};
}

TEST(PickerWords, EnglishRecordByteForByte) {
  // Order matters: row i is compared with key_at(i) and at(i), so a word inserted in the record
  // needs its row at the same position.
  const std::vector<std::pair<std::string_view, std::string_view>> want{
      {"select.mixed", "Mixed"},
      {"select.search", "Search"},
      {"select.noMatches", "No matches"},
      {"select.headerMenu", "More options"},
      {"comboBox.options", "Options"},
      {"treePicker.placeholder", "Choose\xE2\x80\xA6"},
      {"datePicker.pick", "Pick a date"},
      {"datePicker.year", "Year"},
      {"datePicker.month", "Month"},
      {"datePicker.day", "Day"},
      {"datePicker.previous", "Previous"},
      {"datePicker.next", "Next"},
      {"datePicker.today", "Today"},
      {"datePicker.clear", "Clear"},
      {"datePicker.precision", "Pick by"},
      {"iconPicker.search", "Search icons"},
      {"iconPicker.all", "All"},
      {"iconPicker.noMatch", "No icons match your search."},
      {"referencePoint.topLeft", "Top left"},
      {"referencePoint.top", "Top"},
      {"referencePoint.topRight", "Top right"},
      {"referencePoint.left", "Left"},
      {"referencePoint.center", "Center"},
      {"referencePoint.right", "Right"},
      {"referencePoint.bottomLeft", "Bottom left"},
      {"referencePoint.bottom", "Bottom"},
      {"referencePoint.bottomRight", "Bottom right"},
  };
  // This has to stop the test, not just report: with more rows than words the loop would index
  // past the record, and with fewer the extra words would go unchecked.
  ASSERT_EQ(want.size(), PickerWords::COUNT);
  const PickerWords english = PickerWords::english();
  const tovrin_i18n::words::Words plain;
  const auto localized = plain.set<PickerWords>();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(PickerWords::key_at(i), want[i].first);
    EXPECT_EQ(static_text(english.at(i)), want[i].second);
    EXPECT_EQ(static_text(localized->at(i)), want[i].second) << "a catalog without the keys gives the English table";
  }
  EXPECT_EQ(english.generation, 0U);
  // One past the last index answers an empty key.
  EXPECT_EQ(PickerWords::key_at(PickerWords::COUNT), "");
}

TEST(PickerWords, ATranslationOfOneWordIsTheOnlySharedText) {
  struct Case {
    const char* name;
    std::string catalog;
    std::string_view no_matches;
    bool shared;
  };
  // The English text has no placeholder, so "Keine {name}" does not match it: the label stays the
  // static "No matches", while "Keine Treffer" is taken as shared text.
  for (const Case& c : {Case{"translated", "@id\tselect.noMatches\tKeine Treffer\n", "Keine Treffer", true},
                        Case{"an added placeholder is ignored", "@id\tselect.noMatches\tKeine {name}\n", "No matches", false}}) {
    SCOPED_TRACE(c.name);
    const auto de = tovrin_i18n::words::Words::from_i18n(service(c.catalog), 2);
    const auto set = de.set<PickerWords>();
    EXPECT_EQ(set->select_no_matches.text(de), c.no_matches);
    EXPECT_EQ(std::holds_alternative<Label::Shared>(set->select_no_matches.variant()), c.shared);
    for (std::size_t i = 0; i < PickerWords::COUNT; ++i) {
      // Index 2 is select.noMatches, the third row of the English table above. Reordering the
      // words means changing this number as well.
      if (i == 2) continue;
      EXPECT_TRUE(std::holds_alternative<Label::Static>(set->at(i).variant())) << PickerWords::key_at(i);
    }
    // The record carries the generation of the handle it was built from, unlike the built-in
    // English one, which stays at 0.
    EXPECT_EQ(set->generation, de.generation());
  }
}

TEST(PickerWords, OneRecordPerHandleAndOnePerLanguage) {
  const auto de = tovrin_i18n::words::Words::from_i18n(service("@id\tselect.mixed\tGemischt\n"), 2);
  const auto fr = tovrin_i18n::words::Words::from_i18n(service("@id\tselect.mixed\tMixte\n"), 2);
  const auto first = tovrin_ui_widgets::pickers::words::of(de);
  // Addresses are compared, not contents: both ways of asking must give the very same record.
  EXPECT_EQ(de.set<PickerWords>().get(), first.get());
  const auto other = fr.set<PickerWords>();
  // The first record is still held here, so the second cannot have been placed at a freed address
  // and the inequality is meaningful.
  EXPECT_NE(other.get(), first.get());
  EXPECT_EQ(other->select_mixed.text(fr), "Mixte");
}

}  // namespace
}  // namespace picker_words_test
