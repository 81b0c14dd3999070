/*
 * Checks the launcher's language table and the lookups built on it: stored codes, system locale
 * tags, plural rules, picker order and lazily parsed catalogs. A lookup yields an optional handle,
 * which the tests turn back into a code and compare as text. Two tests index LANGUAGES by number,
 * so the row order is part of what is fixed here.
 */
#include <gtest/gtest.h>
#include <palevo_launcher_ui/i18n/lang.hpp>

#include <string>
#include <thread>
#include <vector>

namespace lang_test {

namespace {

using namespace palevo_launcher_ui::i18n::lang;

// Gives a failed lookup the text "none", so hits and misses fit in the same table of expected
// strings.
std::string code_of(const std::optional<Lang>& lang) { return lang ? std::string{(*lang)->code} : "none"; }

TEST(LangTable, RowsKeepTheirOrderAndRules) {
  ASSERT_EQ(LANGUAGES.size(), 15u);
  EXPECT_EQ(LANGUAGES[0].code, "en");
  EXPECT_TRUE(LANGUAGES[0].catalog_text.empty());
  EXPECT_EQ(LANGUAGES[14].code, "bs");
  EXPECT_EQ(LANGUAGES[1].plural, LANGUAGES[13].plural);
  EXPECT_EQ(LANGUAGES[1].plural, LANGUAGES[14].plural);
  for (const auto& row : LANGUAGES) {
    // A rule's result is an index into the row's plural forms, so it must stay below plural_forms
    // even for zero and for ~0ull, the largest 64-bit count.
    for (std::uint64_t n : {0ull, 1ull, 2ull, 5ull, 11ull, 21ull, 22ull, 112ull, 1001ull, ~0ull}) {
      EXPECT_LT(row.plural(n), row.plural_forms) << row.code << " " << n;
    }
    EXPECT_EQ(row.plural(1), 0u) << row.code;
  }
}

TEST(LangFromCode, IgnoresAsciiCaseOnly) {
  EXPECT_EQ(code_of(Lang::from_code("EN")), "en");
  EXPECT_EQ(code_of(Lang::from_code("zh-cn")), "zh-CN");
  EXPECT_EQ(code_of(Lang::from_code("PT-br")), "pt-BR");
  // from_code wants a whole code: "en-US" is not cut down to "en", and an underscore does not
  // stand for a hyphen. lang_from_tag does that loosening, so "en_US.UTF-8" gives "en" there.
  for (std::string_view none : {"auto", "", "en-US", "zh", "zh_CN"}) {
    EXPECT_EQ(code_of(Lang::from_code(none)), "none") << none;
  }
}

TEST(LangFromTag, MapsSystemTags) {
  struct Case {
    std::string tag;
    std::string want;
  } cases[] = {
      {"en_US.UTF-8", "en"},     {"pt_PT", "pt-BR"},      {"pt", "pt-BR"},          {"zh-Hant-HK", "zh-TW"},
      {"zh_HK", "zh-TW"},        {"zh_MO", "zh-TW"},      {"zh", "zh-CN"},          {"zh-SG", "zh-CN"},
      {"zh-Hans-TW", "zh-CN"},   {"zh-US", "none"},       {"C", "en"},              {"POSIX", "en"},
      {"C.UTF-8", "en"},         {"de-AT", "de"},         {"de_DE@euro", "de"},     {"nb-NO", "none"},
      {"bs-Latn-BA", "bs"},      {"sr-Latn-BA", "none"},  {"", "none"},             {"--_", "none"},
      {"fr_CA.UTF-8", "fr"},     {"CS_cz", "cs"},         {"zh-tw", "zh-TW"},       {"ja_JP.eucJP", "ja"},
      {std::string(65, 'a') + ".UTF-8", "none"},
      {"de-" + std::string(61, 'x'), "de"},  // 64 bytes is still read
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(lang_from_tag(c.tag)), c.want) << c.tag;
}

TEST(LangFromTag, KeepsOnlyTheFirstEightSubtags) {
  // zh with "hant" as the ninth subtag: dropped, so the region decides.
  EXPECT_EQ(code_of(lang_from_tag("zh-a-b-c-d-e-f-cn-hant")), "zh-CN");
}

TEST(PluralRules, GiveTheFormIndex) {
  struct Case {
    std::string_view code;
    std::uint64_t n;
    std::size_t want;
  } cases[] = {
      {"en", 0, 1}, {"fr", 0, 0}, {"fr", 1, 0}, {"fr", 2, 1}, {"cs", 0, 2},  {"cs", 3, 1},  {"cs", 5, 2},
      {"pl", 0, 2}, {"pl", 22, 1}, {"pl", 12, 2}, {"pl", 112, 2}, {"pl", 21, 2}, {"ru", 0, 2}, {"ru", 11, 2},
      {"ru", 12, 2}, {"ru", 14, 2}, {"ru", 21, 0}, {"ru", 22, 1}, {"ru", 111, 2}, {"ru", 101, 0}, {"ja", 0, 0},
      {"ja", 7, 0}, {"hu", 2, 1}, {"ka", 0, 1},
  };
  // Polish and Russian part ways at 21: "pl" gives form 2 and "ru" form 0. Both give form 1 for 22
  // but form 2 for 12, so the last digit alone does not settle the form.
  for (const auto& c : cases) {
    auto lang = Lang::from_code(c.code);
    ASSERT_TRUE(lang);
    EXPECT_EQ((*lang)->plural(c.n), c.want) << c.code << " " << c.n;
  }
}

TEST(LangPicker, EnglishFirstThenFoldedNativeNames) {
  std::vector<std::string> names;
  for (const auto& lang : Lang::for_picker()) names.emplace_back(lang->native_name);
  // Sorting uses the folded key, which puts "Čeština" between "Bosanski" and "Deutsch"; by raw
  // bytes it would land after "Português (Brasil)".
  EXPECT_EQ(names, (std::vector<std::string>{"English", "Bosanski", "Čeština", "Deutsch", "Español", "Français",
                                             "Magyar", "Polski", "Português (Brasil)", "Русский", "Українська",
                                             "ქართული", "日本語", "简体中文", "繁體中文"}));
  // The multiplication sign sits among the Latin-1 capitals but is no letter, so folding must
  // leave it as it is.
  EXPECT_EQ(picker_key("ÇĄÉ×Ő"), "cae×o");
}

TEST(LangCatalog, ParsedOnceAcrossThreads) {
  const LangInfo& de = LANGUAGES[4];
  std::vector<const palevo_launcher_ui::i18n::catalog::Catalog*> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size beforehand and each thread writes only its own slot, so the slots
  // need no lock; i is captured by value because the loop goes on changing it.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &de.catalog(); });
  for (auto& t : threads) t.join();
  // Comparing addresses, not contents, shows that all eight threads got one shared catalog.
  for (auto* c : seen) EXPECT_EQ(c, seen[0]);
  EXPECT_EQ(seen[0]->plain("Install"), "Installieren");
  EXPECT_TRUE(LANGUAGES[0].catalog().plain_texts.empty());
}

TEST(LangHandle, EqualByCode) {
  EXPECT_EQ(Lang{}, *Lang::from_code("en"));
  EXPECT_NE(*Lang::from_code("de"), *Lang::from_code("en"));
}

}  // namespace

}  // namespace lang_test
