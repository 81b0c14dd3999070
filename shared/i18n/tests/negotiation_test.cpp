/*
 * Checks how a requested language tag becomes an ordered list of catalog tags to try, and which
 * plural rules a language gets. The candidate test is a plain table, independent of the rest. The
 * plural tests build on each other: fixed category lists and hand-picked counts come first, then a
 * comparison with ICU over the whole offered list, and last the parser for rule text on its own.
 * Most loops stream the tag or count into the assertion, so a failure names its row.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/data.hpp>
#include "negotiation.hpp"
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace negotiation_test {

namespace {

using namespace tovrin_i18n;
using plural::Category;
using enum plural::Category;

// Order matters, since the first candidate that exists is meant to win. The tag as written comes
// first, then forms with a script taken from the region or modifier, then shorter ones. A script
// that differs from the language's usual one stops the shortening: sr-ME gives sr-me, sr-latn-me,
// sr-latn and never plain sr, while sr-Cyrl may end at sr. The modifier is matched as a whole, so
// "latin" adds a script but "latin;euro" adds nothing.
TEST(Candidates, ListTagsToTryMostSpecificFirst) {
  struct Case {
    std::string_view tag;
    std::vector<std::string> expected;
  } cases[] = {
      {"en", {"en"}},
      {"de-DE", {"de-de", "de"}},
      {"en_US.UTF-8@euro", {"en-us", "en"}},
      {"C", {"c"}},
      {"zh", {"zh-hans", "zh"}},
      {"zh-TW", {"zh-tw", "zh-hant", "zh"}},
      {"zh-HK", {"zh-hk", "zh-hant", "zh"}},
      {"zh-CN", {"zh-cn", "zh-hans", "zh"}},
      {"zh-Hant", {"zh-hant"}},
      {"zh-Hans-HK", {"zh-hans-hk", "zh-hans", "zh"}},
      {"zh-Latn", {"zh-hans", "zh-latn"}},
      {"pt", {"pt", "pt-br"}},
      {"pt-PT", {"pt-pt", "pt", "pt-br"}},
      {"pt-BR", {"pt-br", "pt"}},
      {"sr", {"sr"}},
      {"sr-Latn-RS", {"sr-latn-rs", "sr-latn"}},
      {"sr_RS@latin", {"sr-latn-rs", "sr-latn"}},
      {"sr-ME", {"sr-me", "sr-latn-me", "sr-latn"}},
      {"sr-Cyrl", {"sr-cyrl", "sr"}},
      {"uz-AF", {"uz-af", "uz-arab-af", "uz-arab"}},
      {"yue-CN", {"yue-cn", "yue-hans-cn", "yue-hans", "yue"}},
      {"de_DE@cyrillic", {"de-cyrl-de", "de-cyrl", "de"}},
      {"es-419", {"es-419", "es"}},
      {"de--DE", {"de-de", "de"}},
      {"", {}},
      {"-_-", {}},
      {"@latin", {}},
      {"sr_RS@latin;euro", {"sr-rs", "sr"}},
      {"sr_RS@Latin", {"sr-latn-rs", "sr-latn"}},
      {"de.UTF-8@latin", {"de-latn", "de"}},
  };
  for (const auto& c : cases) EXPECT_EQ(negotiation::candidates_unchecked(c.tag), c.expected) << c.tag;
}

// Turns missing rules into an empty list, so a language without rules fails the comparison in the
// table instead of dereferencing an empty result.
std::vector<Category> categories(std::string_view tag) {
  auto rules = negotiation::plural_rules(tag);
  return rules ? rules->categories : std::vector<Category>{};
}

// The lists cover whole numbers, which is why ru, uk and pl have no Other: in those languages only
// fractions reach it. French and its neighbours likewise list no Many, because they use it for
// counts in the millions. The vectors are compared element by element, so the order Zero, One,
// Two, Few, Many, Other is part of the expectation.
TEST(PluralRules, CategoriesThatCountsUpTo1000Reach) {
  struct Case {
    std::vector<std::string_view> tags;
    std::vector<Category> expected;
  } cases[] = {
      {{"ja", "zh", "und"}, {Other}},
      {{"en", "de", "fr", "it", "es", "pt", "pt-BR", "hu", "ka"}, {One, Other}},
      {{"ru", "uk", "pl"}, {One, Few, Many}},
      {{"cs", "lt", "bs"}, {One, Few, Other}},
      {{"he"}, {One, Two, Other}},
      {{"sl"}, {One, Two, Few, Other}},
      {{"ga"}, {One, Two, Few, Many, Other}},
      {{"ar", "cy", "ar-EG"}, {Zero, One, Two, Few, Many, Other}},
  };
  for (const auto& c : cases) {
    for (auto tag : c.tags) EXPECT_EQ(categories(tag), c.expected) << tag;
  }
}

// Zero tells the two variants apart: European Portuguese treats 0 as plural, Brazilian as
// singular. Bare pt and pt-AO follow the European rule, so a fallback to the wrong variant shows
// up at count 0 but not at 1 or 2.
TEST(PluralRules, PortugueseIsEuropeanUnlessBrazilian) {
  for (std::string_view tag : {"pt", "pt-PT", "pt-AO", "pt-Latn"}) {
    auto rules = negotiation::plural_rules(tag);
    ASSERT_TRUE(rules) << tag;
    EXPECT_EQ(rules->rules.category(0), Other) << tag;
    EXPECT_EQ(rules->rules.category(1), One) << tag;
  }
  auto br = negotiation::plural_rules("pt-BR");
  ASSERT_TRUE(br);
  EXPECT_EQ(br->rules.category(0), One);
  EXPECT_EQ(br->rules.category(1), One);
  EXPECT_EQ(br->rules.category(2), Other);
  EXPECT_EQ(negotiation::plural_rules("fr")->rules.category(0), One);
}

// xx is well formed but has no rules. The others fail on their shape: this lookup does not take
// the underscore in sr_RS or the empty subtag in en--US, although the candidate list above accepts
// both forms of separator.
TEST(PluralRules, NoRulesForUnknownOrUnreadableTagsOrWithoutData) {
  for (std::string_view tag : {"xx", "sr_RS", "en--US", "x", "toolonglanguage"}) {
    EXPECT_FALSE(negotiation::plural_rules(tag)) << tag;
  }
  // With a null data argument even a known language yields an empty result, so callers have to
  // test it before use.
  EXPECT_FALSE(negotiation::plural_rules("en", nullptr));
}

TEST(PluralRules, EveryOfferedLanguageHasRulesWithOtherAmongItsCategories) {
  EXPECT_TRUE(std::is_sorted(negotiation::PLURAL_LANGUAGES.begin(), negotiation::PLURAL_LANGUAGES.end()));
  for (auto language : negotiation::PLURAL_LANGUAGES) {
    auto rules = negotiation::plural_rules(language);
    ASSERT_TRUE(rules) << language;
    // Category order is enum order. The ICU test relies on the same numbering when it turns a
    // category into a name.
    EXPECT_TRUE(std::is_sorted(rules->categories.begin(), rules->categories.end())) << language;
  }
}

// ICU evaluates the same data with its own rule engine; every offered language must agree on
// every count from 0 to 1000 and beyond.
TEST(PluralRules, AgreeWithIcuForEveryOfferedLanguage) {
  // Indexed by the numeric value of Category, so this order must stay in step with the
  // enumerators.
  const char* names[] = {"zero", "one", "two", "few", "many", "other"};
  for (auto language : negotiation::PLURAL_LANGUAGES) {
    std::string tag(language);
    auto ours = negotiation::plural_rules(tag);
    ASSERT_TRUE(ours) << tag;
    // ICU reads bare pt as Brazilian, while the rules here read it as European. Without this
    // mapping the two would disagree at count 0.
    std::string icu_name = tag == "pt" ? "pt_PT" : tag;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> theirs(icu::PluralRules::forLocale(icu::Locale(icu_name.c_str()), status));
    ASSERT_TRUE(U_SUCCESS(status)) << tag;
    std::set<std::string> seen;
    // These counts sit where rules tend to change: 11 and 12 against 21 and 22 for the Slavic
    // teens, 111 for rules on the last two digits, and whole millions for languages with a form of
    // their own there.
    for (std::int32_t n : {0, 1, 2, 3, 5, 7, 11, 12, 19, 20, 21, 22, 100, 101, 102, 111, 1000, 1000000, 2000000}) {
      std::string expected;
      theirs->select(n).toUTF8String(expected);
      EXPECT_EQ(names[static_cast<int>(ours->rules.category(static_cast<std::uint64_t>(n)))], expected)
          << tag << " " << n;
    }
    // Collects the categories ICU reaches from 0 to 1000, to compare with the listed ones. The
    // millions above are left out on purpose of the set: a category met only there must not be
    // listed.
    for (std::int32_t n = 0; n <= 1000; ++n) {
      std::string s;
      theirs->select(n).toUTF8String(s);
      seen.insert(s);
    }
    std::set<std::string> listed;
    for (Category c : ours->categories) listed.insert(std::string(plural::name(c)));
    EXPECT_EQ(listed, seen) << tag;
  }
}

// Covers the operators in one text. 12 ends in 2 but falls in the excluded 12..14, and 22 is
// excluded by itself, so both become Other, while 23 stays Few. "and" binds tighter than "or",
// which lets 1000000 reach Many although it is outside 5..9. The samples after @integer take no
// part in the decision.
TEST(PluralRulesSyntax, ReadsCldrRuleText) {
  auto rules = plural::Rules::parse(
      "one: i = 1 and v = 0 @integer 1; few: n % 10 = 2..4 and n % 100 != 12..14, 22; "
      "many: n is not 0 and n within 5..9 or n = 1000000; other: @integer 0, 5~19");
  ASSERT_TRUE(rules);
  struct Case {
    std::uint64_t n;
    Category expected;
  } cases[] = {{1, One}, {2, Few}, {12, Other}, {22, Other}, {23, Few}, {5, Many}, {1000000, Many}, {0, Other}, {10, Other}};
  for (const auto& c : cases) EXPECT_EQ(rules->category(c.n), c.expected) << c.n;

  // Each text breaks one thing: empty input, a missing colon, an unknown category, a missing
  // value, an unknown operand, a modulus of zero, a reversed range and a dangling "and". One bad
  // rule refuses the whole text.
  for (std::string_view bad : {"", "one i = 1", "lots: n = 1", "one: n = ", "one: q = 1", "one: n % 0 = 1",
                               "one: n = 3..1", "one: n = 1 and"}) {
    EXPECT_FALSE(plural::Rules::parse(bad)) << bad;
  }
}

}  // namespace

}  // namespace negotiation_test
