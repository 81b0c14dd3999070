// The counted texts of each language: the launcher's own plural rules (against ICU's where a
// language has three forms) and the shipped rows filled for the counts where the forms change.

#include <gtest/gtest.h>
#include <palevo_launcher_ui/i18n/lang.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

namespace plural_forms_test {

namespace {

namespace i18n = palevo_launcher_ui::i18n;
using i18n::lang::Lang;

constexpr std::array<std::uint64_t, 13> COUNTS = {0, 1, 2, 4, 5, 11, 12, 14, 21, 22, 25, 101, 111};

struct Row {
  std::string_view code;
  std::string_view forms;  // the form index for each of COUNTS
  std::string_view before;
  std::array<std::string_view, 3> words;  // the day word of each form
  std::string_view after;
};

// Written from each language's grammar, not from the rule functions.
const std::vector<Row>& rows() {
  static const std::vector<Row> ROWS = {
      {"ru", "2011222201202", "", {"день", "дня", "дней"}, " назад"},
      {"uk", "2011222201202", "", {"день", "дні", "днів"}, " тому"},
      {"bs", "2011222201202", "prije ", {"dan", "dana", "dana"}, ""},
      {"cs", "2011222222222", "před ", {"dnem", "dny", "dny"}, ""},
      {"pl", "2011222221222", "", {"dzień", "dni", "dni"}, " temu"},
  };
  return ROWS;
}

TEST(PluralForms, EachCountTakesItsLanguagesForm) {
  for (const auto& row : rows()) {
    const Lang lang = *Lang::from_code(row.code);
    ASSERT_EQ(lang.info().plural_forms, 3U) << row.code;
    for (std::size_t i = 0; i < COUNTS.size(); ++i) {
      const std::uint64_t n = COUNTS[i];
      const std::size_t form = static_cast<std::size_t>(row.forms[i] - '0');
      EXPECT_EQ(lang.info().plural(n), form) << row.code << " " << n;
      const std::string expected =
          std::string(row.before) + std::to_string(n) + " " + std::string(row.words[form]) + std::string(row.after);
      EXPECT_EQ(i18n::translate::trn(lang, n, "{n} day ago", "{n} days ago"), expected) << row.code << " " << n;
    }
  }
}

// Chinese and Japanese count without a plural; Georgian keeps two forms, with the noun singular
// after any number.
TEST(PluralForms, OneFormInChineseAndJapaneseTwoInGeorgian) {
  struct Case {
    std::string_view code;
    std::uint64_t forms;
    std::array<std::size_t, 3> index;  // for 0, 1, 2
    std::array<std::string_view, 3> text;
  };
  const std::vector<Case> cases = {
      {"zh-CN", 1, {0, 0, 0}, {"0 天前", "1 天前", "2 天前"}},
      {"zh-TW", 1, {0, 0, 0}, {"0 天前", "1 天前", "2 天前"}},
      {"ja", 1, {0, 0, 0}, {"0 日前", "1 日前", "2 日前"}},
      {"ka", 2, {1, 0, 1}, {"0 დღის წინ", "1 დღის წინ", "2 დღის წინ"}},
  };
  for (const auto& c : cases) {
    const Lang lang = *Lang::from_code(c.code);
    EXPECT_EQ(lang.info().plural_forms, c.forms) << c.code;
    for (std::uint64_t n = 0; n < 3; ++n) {
      EXPECT_EQ(lang.info().plural(n), c.index[n]) << c.code << " " << n;
      EXPECT_EQ(i18n::translate::trn(lang, n, "{n} day ago", "{n} days ago"), c.text[n]) << c.code << " " << n;
    }
  }
}

// ICU's categories for whole numbers: "one" is the first form, "few" the second, "many" or
// "other" the third.
std::size_t icu_form(const icu::PluralRules& rules, std::uint64_t n) {
  std::string keyword;
  rules.select(static_cast<std::int32_t>(n)).toUTF8String(keyword);
  if (keyword == "one") return 0;
  if (keyword == "few") return 1;
  return 2;
}

TEST(PluralForms, AgreeWithIcuUpToAThousand) {
  for (const std::string_view code : {"ru", "uk", "bs", "cs", "pl"}) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(std::string(code).c_str()), status));
    ASSERT_TRUE(U_SUCCESS(status) && rules) << code;
    const auto& info = Lang::from_code(code)->info();
    std::size_t differences = 0;
    for (std::uint64_t n = 0; n <= 1000; ++n) {
      if (info.plural(n) != icu_form(*rules, n) && ++differences <= 5)
        ADD_FAILURE() << code << ": " << n << " takes form " << info.plural(n) << ", ICU says " << icu_form(*rules, n);
    }
    EXPECT_EQ(differences, 0U) << code;
  }
}

// The counts agree with their noun and adjective in the tray's tooltip and the announcements.
TEST(PluralForms, TrayAndAnnouncementsAgreeWithTheCount) {
  const Lang ru = *Lang::from_code("ru");
  const std::vector<std::pair<std::uint64_t, std::string_view>> tray = {
      {1, "Palevo Launcher · доступно 1 обновление"},  {2, "Palevo Launcher · доступно 2 обновления"},
      {5, "Palevo Launcher · доступно 5 обновлений"},  {11, "Palevo Launcher · доступно 11 обновлений"},
      {21, "Palevo Launcher · доступно 21 обновление"},
  };
  for (const auto& [n, text] : tray)
    EXPECT_EQ(i18n::translate::trn(ru, n, "Palevo Launcher · {n} update available", "Palevo Launcher · {n} updates available"),
              text);
  struct Case {
    std::string_view code;
    std::uint64_t n;
    std::string_view text;
  };
  const std::vector<Case> unread = {
      {"ru", 1, "Объявления, 1 непрочитанное"},  {"ru", 3, "Объявления, 3 непрочитанных"},
      {"uk", 3, "Оголошення, 3 непрочитані"},   {"uk", 12, "Оголошення, 12 непрочитаних"},
      {"bs", 21, "Obavještenja, 21 nepročitano"}, {"bs", 5, "Obavještenja, 5 nepročitanih"},
      {"cs", 0, "Oznámení, 0 nepřečtených"},     {"cs", 4, "Oznámení, 4 nepřečtená"},
      {"pl", 22, "Ogłoszenia, 22 nieprzeczytane"}, {"pl", 21, "Ogłoszenia, 21 nieprzeczytanych"},
  };
  for (const auto& c : unread)
    EXPECT_EQ(i18n::translate::trn(*Lang::from_code(c.code), c.n, "Announcements, {n} unread", "Announcements, {n} unread"),
              c.text)
        << c.code << " " << c.n;
}

}  // namespace

}  // namespace plural_forms_test
