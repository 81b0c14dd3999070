// The menu word set: the English record byte for byte, a catalog translating one word, and one shared
// record per handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <tovrin_i18n/i18n.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_i18n/words.hpp>

#include "menu/words.hpp"

namespace menu_words_test {
namespace {

using tovrin_ui_widgets::menu::words::MenuWords;
using Label = tovrin_ui_widgets::menu::words::Label;

// One catalog record: the marker, the key and the text, parted by tabs and ended by a newline. It
// covers menu.edit alone, so the other words have to come from English.
const std::string EDIT_ONLY = "@id\tmenu.edit\tBearbeiten\n";
const std::string EDIT_WITH_NAME = "@id\tmenu.edit\t{name} bearbeiten\n";

// The service reads its catalog in place: the text must outlive it.
std::shared_ptr<tovrin_i18n::I18n> service(const std::string& catalog) {
  tovrin_i18n::I18n::Options options;
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = tovrin_i18n::region::Region::from_tag("en-US");
  static std::vector<std::vector<tovrin_i18n::LocaleSource>> kept;
  // Growing the outer vector moves the inner ones, which keep their heap buffers, so sources
  // handed to an earlier service stay at the same address. Nothing is removed from the static
  // list, so they last until the program ends.
  kept.push_back({{"de", catalog, ""}});
  return tovrin_i18n::I18n::create(kept.back(), std::vector<std::string_view>{}, options).service;
}

// A label of another kind gives a marker text instead of a null dereference, so a wrong variant
// shows up as a readable mismatch.
std::string_view static_text(const Label& l) {
  const auto* s = std::get_if<Label::Static>(&l.variant());
  return s != nullptr ? s->text : std::string_view{"(not static)"};
}

TEST(MenuWords, EnglishRecordByteForByte) {
  // The order is part of the check: row i is compared with key_at(i) and at(i), so a new word goes
  // in at its own index. The first value is the three UTF-8 bytes of one ellipsis character.
  const std::vector<std::pair<std::string_view, std::string_view>> want{
      {"menu.barMore", "\xE2\x80\xA6"},
      {"menu.barAll", "Menu"},
      {"menu.barCompanion", "Menu bar"},
      {"menu.barSearch", "Search menus"},
      {"menu.barNoMatches", "No matching commands"},
      {"menu.edit", "Edit"},
      {"menu.panelMoveTo", "Move Panel To"},
      {"menu.panelAutoCollapse", "Auto-Collapse Iconic Panels"},
      {"menu.panelMinimize", "Minimize"},
      {"menu.panelExpand", "Expand"},
      {"menu.panelCollapseToIcons", "Collapse to Icons"},
      {"menu.panelExpandPanels", "Expand Panels"},
  };
  // The counts must agree before the loop, which uses one index for both the table and the record.
  ASSERT_EQ(want.size(), MenuWords::COUNT);
  const MenuWords english = MenuWords::english();
  const tovrin_i18n::words::Words plain;
  const auto localized = plain.set<MenuWords>();
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(MenuWords::key_at(i), want[i].first);
    EXPECT_EQ(static_text(english.at(i)), want[i].second);
    EXPECT_EQ(static_text(localized->at(i)), want[i].second);
  }
  EXPECT_EQ(static_text(english.at(0)).size(), 3U);
  EXPECT_EQ(english.generation, 0U);
  // One past the last index yields an empty key.
  EXPECT_EQ(MenuWords::key_at(MenuWords::COUNT), "");
}

TEST(MenuWords, CatalogTranslatingOnlyTheEditTitle) {
  const auto de = tovrin_i18n::words::Words::from_i18n(service(EDIT_ONLY), 2);
  const auto set = de.set<MenuWords>();
  EXPECT_EQ(set->edit.text(de), "Bearbeiten");
  EXPECT_TRUE(std::holds_alternative<Label::Shared>(set->edit.variant()));
  for (std::size_t i = 0; i < MenuWords::COUNT; ++i) {
    // Index 5 is menu.edit, counting from menu.barMore at 0. It moves if a word is added before
    // it.
    if (i == 5) continue;
    EXPECT_TRUE(std::holds_alternative<Label::Static>(set->at(i).variant())) << MenuWords::key_at(i);
  }
  EXPECT_EQ(static_text(set->bar_companion), "Menu bar");
  EXPECT_EQ(set->generation, de.generation());
}

TEST(MenuWords, ATranslationWithAPlaceholderTheEnglishLacksFallsBackToEnglish) {
  const auto de = tovrin_i18n::words::Words::from_i18n(service(EDIT_WITH_NAME), 2);
  const auto set = de.set<MenuWords>();
  EXPECT_EQ(set->edit.text(de), "Edit");
}

TEST(MenuWords, OneRecordPerHandle) {
  const auto de = tovrin_i18n::words::Words::from_i18n(service(EDIT_ONLY), 2);
  const auto first = tovrin_ui_widgets::menu::words::of(de);
  // Compares addresses, not contents: two equal records built separately would fail.
  EXPECT_EQ(de.set<MenuWords>().get(), first.get());
}

}  // namespace
}  // namespace menu_words_test
