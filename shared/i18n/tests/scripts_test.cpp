/*
 * Checks how a language tag is split into subtags, which scripts its text is written in, which Han
 * variant it calls for, and which direction a text runs. The tests go from the parts to the whole:
 * parsing and the two lookup tables come first, then scripts and han, whose answers combine
 * script, region and language. Base direction stands apart, as it looks at text and not at tags.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/scripts.hpp>

#include <vector>

namespace scripts_test {

namespace {

using namespace tovrin_i18n::scripts;
using enum Script;

// std::span has no equality operator, so the scripts are copied into a vector that can be compared
// and printed.
std::vector<Script> list(std::span<const Script> s) { return {s.begin(), s.end()}; }

// Subtags come out in lower case. The first script wins, and one that follows the region is
// ignored, as in es-419-Latn. Variants are stepped over, so de-1996-CH still finds its region. An
// unknown modifier adds no script, and an empty tag gives an empty language.
TEST(SubtagsParse, ReadsLanguageScriptAndRegion) {
  struct Case {
    std::string_view tag;
    Subtags expected;
  } cases[] = {
      {"zh_Hant_TW.UTF-8", {"zh", "hant", "tw"}},
      {"de-1996-CH", {"de", std::nullopt, "ch"}},
      {"sr_RS@latin", {"sr", "latn", "rs"}},
      {"uz@cyrillic", {"uz", "cyrl", std::nullopt}},
      {"sr-Cyrl-Latn", {"sr", "cyrl", std::nullopt}},
      {"es-419-Latn", {"es", std::nullopt, "419"}},
      {"  EN--us ", {"en", std::nullopt, "us"}},
      {"", {"", std::nullopt, std::nullopt}},
      {"en@euro", {"en", std::nullopt, std::nullopt}},
      {"en@latin;x", {"en", std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(Subtags::parse(c.tag), c.expected) << c.tag;
}

// An empty result means that the region changes nothing: sr-RS keeps the language's usual
// Cyrillic, while sr-ME switches to Latin. Numeric regions such as 419 have no entry.
TEST(RegionScript, LooksUpTwoLetterRegionsOnly) {
  EXPECT_EQ(region_script("sr", "me"), "latn");
  EXPECT_EQ(region_script("zh", "sg"), std::nullopt);
  EXPECT_EQ(region_script("zh", "mo"), "hant");
  EXPECT_EQ(region_script("yue", "cn"), "hans");
  EXPECT_EQ(region_script("ku", "ge"), "cyrl");
  EXPECT_EQ(region_script("es", "419"), std::nullopt);
  EXPECT_EQ(region_script("sr", "rs"), std::nullopt);
}

// One code can stand for several scripts: jpan covers Han, Hiragana and Katakana. A code is not
// accepted merely because a Script of that name exists, which is why hira is refused.
TEST(SubtagScripts, MapsCodesAndRefusesUnknownOnes) {
  EXPECT_EQ(list(*subtag_scripts("hant")), std::vector{Hani});
  EXPECT_EQ(list(*subtag_scripts("jpan")), (std::vector{Hani, Hira, Kana}));
  EXPECT_EQ(list(*subtag_scripts("kore")), (std::vector{Hang, Hani}));
  EXPECT_EQ(list(*subtag_scripts("tibt")), std::vector{Tibt});
  EXPECT_EQ(list(*subtag_scripts("arab")), std::vector{Arab});
  EXPECT_FALSE(subtag_scripts("hira"));
  EXPECT_FALSE(subtag_scripts("qaaa"));
}

// An explicit script beats everything, so en-Cyrl is Cyrillic. Next comes the region, as in ug-KZ,
// and then the language. An unknown script such as Qaaa is passed over in favour of the language,
// and unknown or empty languages end at Latin.
TEST(Scripts, FollowScriptThenRegionThenLanguage) {
  struct Case {
    std::string_view tag;
    std::vector<Script> expected;
  } cases[] = {
      {"sr-Latn", {Latn}},  {"sr-ME", {Latn}},      {"sr_RS@latin", {Latn}}, {"sr", {Cyrl}},
      {"sr-RS", {Cyrl}},    {"uz-AF", {Arab}},      {"az-IR", {Arab}},       {"pa-PK", {Arab}},
      {"pa", {Guru}},       {"mn-Mong", {Mong}},    {"en-Cyrl", {Cyrl}},     {"ja-Latn", {Latn}},
      {"en-Qaaa", {Latn}},  {"", {Latn}},           {"ko-KR", {Hang, Hani}}, {"ug-KZ", {Cyrl}},
      {" RU ", {Cyrl}},     {"ja", {Hani, Hira, Kana}}, {"zh-TW", {Hani}},   {"he", {Hebr}},
      {"ckb", {Arab}},      {"sah", {Cyrl}},        {"am", {Ethi}},          {"syr", {Syrc}},
      {"zh-Jpan", {Hani, Hira, Kana}}, {"xx", {Latn}},
  };
  for (const auto& c : cases) EXPECT_EQ(list(scripts(c.tag)), c.expected) << c.tag;
}

// Hans settles the variant whatever the region, but Hant still leaves room for it: zh-Hant-MO is
// Hong Kong, zh-Hant-CN Traditional. Cantonese leans to Hong Kong even for yue-TW, until Hant and
// TW appear together. Japanese and Korean ignore the script, and languages outside the handled
// ones give no variant.
TEST(HanVariant, FollowsScriptAndRegion) {
  struct Case {
    std::string_view tag;
    std::optional<Han> expected;
  } cases[] = {
      {"zh", Han::Simplified},          {"zh-CN", Han::Simplified},       {"zh-SG", Han::Simplified},
      {"zh-Hans-TW", Han::Simplified},  {"zh-Latn-TW", Han::Simplified},  {"wuu-HK", Han::Simplified},
      {"zh-TW", Han::Traditional},      {"zh-Hant", Han::Traditional},    {"zh-Hant-CN", Han::Traditional},
      {"zh-US", Han::Traditional},      {"wuu-Hant", Han::Traditional},   {"zh-HK", Han::HongKong},
      {"zh-MO", Han::HongKong},         {"zh-Hant-MO", Han::HongKong},    {"zh-Hani-HK", Han::HongKong},
      {"yue", Han::HongKong},           {"yue-TW", Han::HongKong},        {"yue-Hant-CN", Han::HongKong},
      {"yue-Hant-TW", Han::Traditional}, {"yue-CN", Han::Simplified},     {"ja-Hant", Han::Japanese},
      {"ja_JP@latin", Han::Japanese},   {"ko-Hani", Han::Korean},         {"en", std::nullopt},
      {"en-Hant", std::nullopt},        {"hak", std::nullopt},            {"cmn", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(han(c.tag), c.expected) << c.tag;
}

// Digits and punctuation have no strong direction, so a text of nothing else gives no answer.
// Isolated runs are skipped with their nesting counted: in the row with U+2068 and U+2066 the
// depth rises to 2 and returns to 0, and the Arabic letter after it decides. A paragraph end stops
// the search, so "12\nabc" finds nothing.
TEST(BaseDirection, FirstStrongCharacterOutsideIsolates) {
  struct Case {
    std::string_view text;
    std::optional<Direction> expected;
  } cases[] = {
      {"Hello, world", Direction::Ltr},
      {"\u05E9\u05DC\u05D5\u05DD", Direction::Rtl},
      {"123 - (45)!", std::nullopt},
      {"", std::nullopt},
      {"\u2067\u0645\u0644\u0641\u2069 and more", Direction::Ltr},
      {"\u2068\u2066abc\u2069\u2069 \u0645", Direction::Rtl},
      {"12\u2029abc", std::nullopt},
      {"12\nabc", std::nullopt},
      {"  \u0710\u0712", Direction::Rtl},  // Syriac is AL
      {"\u2069\u2069x", Direction::Ltr},    // stray PDIs do not go below 0
      {"\U0001E900", Direction::Rtl},       // Adlam, beyond the basic plane
  };
  for (const auto& c : cases) EXPECT_EQ(base_direction(c.text), c.expected) << c.text;
}

}  // namespace

}  // namespace scripts_test
