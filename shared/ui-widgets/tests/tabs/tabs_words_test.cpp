// The tabs' word sets: their English texts, their templates filled with a tab's name, and one set
// per words handle.

#include <gtest/gtest.h>

#include <tovrin_i18n/words.hpp>

#include "tovrin_ui_widgets/tabs/words.hpp"

namespace tabs_words_test {

using namespace tovrin_ui_widgets::tabs::words;

TEST(TabsWords, EnglishTemplatesFillTheTabsName) {
  const tovrin_i18n::words::Words english;
  const auto tab = english.set<TabWords>();
  EXPECT_EQ(tab->close_name("Fonts"), "Close Fonts");
  EXPECT_EQ(tab->modified_name("Fonts, 12"), "Fonts, 12, modified");
  EXPECT_EQ(tab, english.set<TabWords>());  // made once per handle
  const auto strip = english.set<StripWords>();
  EXPECT_EQ(strip->more.text(english), "More tabs");
}

}  // namespace tabs_words_test
