// The section words: the English record exact, a catalogue translating one of them, one shared
// record per handle, and the translated name on the title row's Menu button.

#include <gtest/gtest.h>

#include <gui/access_tree.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_i18n/words.hpp>

#include "fixture.hpp"
#include "tovrin_ui_panels/sections/title_row.hpp"
#include "tovrin_ui_panels/sections/words.hpp"

namespace section_words_test {
namespace {

using tovrin_ui_panels::sections::words::SectionWords;
using Label = tovrin_ui_panels::sections::words::Label;

// A one-entry catalogue: the tab-separated fields hold the id marker, the key of the record's
// second label and its German text.
const std::string MENU_ONLY = "@id\tsections.titleRowMenu\tWeitere Aktionen\n";

// The service reads its catalogue in place: the text must outlive it.
std::shared_ptr<tovrin_i18n::I18n> service(const std::string& catalog) {
  tovrin_i18n::I18n::Options options;
  // No preferred languages and a fixed region, so these two options do not vary with the machine
  // the test runs on. The only locale offered is "de".
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = tovrin_i18n::region::Region::from_tag("en-US");
  // A call's source list stays alive to the end of the program. When the outer vector grows it
  // moves the inner ones, which keep their element storage, so lists handed to earlier services
  // are not relocated.
  static std::vector<std::vector<tovrin_i18n::LocaleSource>> kept;
  kept.push_back({{"de", catalog, ""}});
  return tovrin_i18n::I18n::create(kept.back(), std::vector<std::string_view>{}, options).service;
}

// Reads a label's text only when it holds the Static alternative. Any other kind gives a marker
// that matches none of the expected words, so a comparison fails with a readable message.
std::string_view static_text(const Label& l) {
  const auto* s = std::get_if<Label::Static>(&l.variant());
  return s != nullptr ? s->text : std::string_view{"(not static)"};
}

TEST(SectionWords, EnglishRecordExact) {
  const std::vector<std::pair<std::string_view, std::string_view>> want{
      {"sections.titleRowClose", "Close"},  {"sections.titleRowMenu", "More actions"},
      {"sections.titleRowFloat", "Float"},  {"sections.titleRowGate", "Enable"},
      {"sections.footerBarActions", "Actions"},
  };
  // Stops the test on a mismatch, because the loop uses positions in `want` as indices into the
  // record.
  ASSERT_EQ(want.size(), SectionWords::COUNT);
  const tovrin_i18n::words::Words plain;
  const auto localized = plain.set<SectionWords>();
  const SectionWords english = SectionWords::english();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(SectionWords::key_at(i), want[i].first);
    EXPECT_EQ(static_text(english.at(i)), want[i].second);
    EXPECT_EQ(static_text(localized->at(i)), want[i].second) << "no catalogue keeps the English text";
  }
  EXPECT_EQ(english.generation, 0U);
  EXPECT_EQ(plain.set<SectionWords>(), localized) << "one shared record per handle";
}

TEST(SectionWords, OneCatalogueEntryChangesTheMenuButtonAndNothingElse) {
  const auto de = std::make_shared<const tovrin_i18n::words::Words>(tovrin_i18n::words::Words::from_i18n(service(MENU_ONLY), 2));
  const auto set = de->set<SectionWords>();
  EXPECT_EQ(set->title_row_menu.text(*de), "Weitere Aktionen");
  // The alternative shows where a text came from: the catalogue's word is Shared, the built-in
  // English ones stay Static.
  EXPECT_TRUE(std::holds_alternative<Label::Shared>(set->title_row_menu.variant()));
  for (std::size_t i = 0; i < SectionWords::COUNT; ++i) {
    // Index 1 is sections.titleRowMenu, the one entry translated.
    if (i == 1) continue;
    EXPECT_TRUE(std::holds_alternative<Label::Static>(set->at(i).variant())) << SectionWords::key_at(i);
  }
  EXPECT_EQ(set->generation, de->generation());

  sections_fixture::Fixture f;
  f.words = de;
  f.h.set_accessibility(true);
  namespace tr = tovrin_ui_panels::sections::title_row;
  const auto ui_fn = [](gui::Ui& ui) {
    (void)tr::TitleRow(tovrin_ui_contract::contract::props::Label::text("Layers"))
        .with_actions({tr::TitleAction::Close, tr::TitleAction::Menu})
        .show(ui);
  };
  (void)f.frame(ui_fn);
  (void)f.frame(ui_fn);
  // The whole list is compared, so an extra button, a missing label or a changed order fails as
  // well as a wrong word.
  std::vector<std::string> buttons;
  for (const auto& [id, node] : f.h.tree_update()->nodes) {
    if (node.role == gui::access::Role::Button && node.label) buttons.push_back(*node.label);
  }
  EXPECT_EQ(buttons, (std::vector<std::string>{"Close", "Weitere Aktionen"}));
}

}  // namespace
}  // namespace section_words_test
