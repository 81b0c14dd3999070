/*
 * Checks how a locale identifier or the system's settings become a Region: tags for numbers and
 * dates, measurement, paper, separators and clock. Identifiers go through from_tag, whose results
 * are compared field by field or with the default region. System settings go through from_system,
 * which starts from the identifier and lets explicit settings override it. The last tests cover
 * reading the environment, sharing the detected region between threads, and the DateFormat record
 * built from a region.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/date.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <string>
#include <thread>
#include <vector>

namespace region_test {

namespace {

using namespace tovrin_i18n::region;

// The fields a tag can decide. hour_cycle defaults to empty, so a row names it only when the tag
// asks for a clock.
struct Expect {
  std::string numbers;
  std::string dates;
  Measurement measurement;
  bool letter;
  std::optional<HourCycle> hour_cycle = std::nullopt;
};

void check(std::string_view identifier, const Expect& e) {
  Region r = Region::from_tag(identifier);
  EXPECT_EQ(r.numbers_tag, e.numbers) << identifier;
  EXPECT_EQ(r.dates_tag, e.dates) << identifier;
  EXPECT_EQ(r.measurement, e.measurement) << identifier;
  EXPECT_EQ(r.letter_paper, e.letter) << identifier;
  EXPECT_EQ(r.hour_cycle, e.hour_cycle) << identifier;
  // A tag from the table never sets separators. They stay at their defaults here, and the C locale
  // and system tests cover the cases that do set them.
  EXPECT_EQ(r.decimal, std::nullopt) << identifier;
  EXPECT_EQ(r.group, GroupChoice{}) << identifier;
}

constexpr auto METRIC = Measurement::Metric;
constexpr auto US = Measurement::UsCustomary;

// The numbers tag keeps just the numbering system, while the dates tag also carries the calendar.
// A region override replaces the region altogether, so en_GB@rg=uszzzz behaves as en-US in paper
// and measurement too. A measurement keyword leaves the paper alone: en-US with uksystem is metric
// but still uses letter. Bare en becomes en-US, whereas fr stays without a region. MM alone is
// read as a language and is metric; as the region in my-MM it selects US units.
TEST(RegionFromTag, ReadsTagsPosixNamesAndKeywords) {
  struct Case {
    std::string_view identifier;
    Expect expected;
  } cases[] = {
      {"en_US.UTF-8", {"en-US", "en-US", US, true}},
      {"de_DE@calendar=buddhist", {"de-DE", "de-DE-u-ca-buddhist", METRIC, false}},
      {"ar-EG-u-nu-arab-ca-islamic", {"ar-EG-u-nu-arab", "ar-EG-u-nu-arab-ca-islamic", METRIC, false}},
      {"en_GB@rg=uszzzz", {"en-US", "en-US", US, true}},
      {"en", {"en-US", "en-US", US, true}},
      {"fr", {"fr", "fr", METRIC, false}},
      {"sr_RS@latin", {"sr-Latn-RS", "sr-Latn-RS", METRIC, false}},
      {"uz_UZ@cyrillic", {"uz-Cyrl-UZ", "uz-Cyrl-UZ", METRIC, false}},
      {"en-US-u-ms-uksystem", {"en-US", "en-US", METRIC, true}},
      {"en-GB-u-ms-ussystem", {"en-GB", "en-GB", US, false}},
      {"de-DE-u-hc-h23", {"de-DE", "de-DE", METRIC, false, HourCycle::H24}},
      {"en-GB-u-hc-h12", {"en-GB", "en-GB", METRIC, false, HourCycle::H12}},
      {"es_Latn_419@numbers=latn", {"es-Latn-419-u-nu-latn", "es-Latn-419-u-nu-latn", METRIC, false}},
      {"MM", {"mm", "mm", METRIC, false}},
      {"my-MM", {"my-MM", "my-MM", US, false}},
      {"es-MX", {"es-MX", "es-MX", METRIC, true}},
      // Subtags after the region, variants and private use are skipped.
      {"de-CH-1996-Latn", {"de-CH", "de-CH", METRIC, false}},
      {"de-x-private-u-ca-japanese", {"de", "de", METRIC, false}},
      // A pending key without a value is dropped; later values without a key are ignored.
      {"de-u-ca-nu-arab-thai", {"de-u-nu-arab", "de-u-nu-arab", METRIC, false}},
      {"de-u-ca-japanese-x-ca-buddhist", {"de", "de-u-ca-japanese", METRIC, false}},
      // The first calendar wins, the last numbering system.
      {"ja-JP-u-ca-japanese@calendar=gregorian;numbers=jpan;numbers=latn",
       {"ja-JP-u-nu-latn", "ja-JP-u-nu-latn-ca-japanese", METRIC, false}},
      {"de_DE@ numbers = ARAB ", {"de-DE-u-nu-arab", "de-DE-u-nu-arab", METRIC, false}},
      // Values that fail their checks are skipped one by one.
      {"de_DE@numbers=ab;calendar=toolongvalue;rg=usz;ms=imperial;hc=h25;currency=EUR",
       {"de-DE", "de-DE", METRIC, false}},
      {"fr_FR@rg=1zzzzz", {"fr-FR", "fr-FR", METRIC, false}},
      {"en_CA.ISO8859-1@euro", {"en-CA", "en-CA", METRIC, true}},
      {"EN_us", {"en-US", "en-US", US, true}},
      {"zh_Hant_TW.UTF-8", {"zh-Hant-TW", "zh-Hant-TW", METRIC, false}},
      {"es-419", {"es-419", "es-419", METRIC, false}},
  };
  for (const auto& c : cases) check(c.identifier, c.expected);
}

// The C locale borrows the en-US tags but not the US units or letter paper, and it fixes the
// decimal point and the absence of grouping explicitly. Case, outer spaces, a codeset and a
// modifier make no difference.
TEST(RegionFromTag, CAndPosixWriteMetricNumbersWithoutGrouping) {
  for (std::string_view id : {"C", "POSIX", "C.UTF-8", "c", " posix ", "C@euro"}) {
    Region r = Region::from_tag(id);
    EXPECT_EQ(r.numbers_tag, "en-US") << id;
    EXPECT_EQ(r.dates_tag, "en-US") << id;
    EXPECT_EQ(r.measurement, METRIC) << id;
    EXPECT_FALSE(r.letter_paper) << id;
    EXPECT_EQ(r.decimal, U'.') << id;
    EXPECT_EQ(r.group, GroupChoice{NoGrouping{}}) << id;
    EXPECT_EQ(r.hour_cycle, std::nullopt) << id;
  }
}

// Without a readable language the rest of the identifier is dropped: "_US" and
// "@calendar=buddhist" keep neither region nor calendar. The whole Region is compared, so no part
// of a half-read identifier may leak into the result.
TEST(RegionFromTag, UnreadableIdentifiersGiveTheDefaultRegion) {
  Region d = Region::default_region();
  EXPECT_EQ(d.numbers_tag, "en-US");
  EXPECT_EQ(d.measurement, US);
  EXPECT_TRUE(d.letter_paper);
  EXPECT_EQ(d.hour_cycle, std::nullopt);
  for (std::string_view id : {"root", "", "123", "e", "abcd-US", "_US", "@calendar=buddhist", "d\xC3\xA9"}) {
    EXPECT_EQ(Region::from_tag(id), d) << id;
  }
}

TEST(RegionFromTag, ReadsOnlyTheFirst64Characters) {
  // The prefix takes 6 characters, the semicolons 46 and "calendar=" 9, which makes 61. Three are
  // left for the value, so it is read as "bud". The cut value still counts because three
  // characters are enough.
  std::string id = "de_DE@" + std::string(46, ';') + "calendar=buddhist";
  ASSERT_GT(id.size(), 64u);
  EXPECT_EQ(Region::from_tag(id).dates_tag, "de-DE-u-ca-bud");
  // Cut to "bu", the value is too short to count.
  EXPECT_EQ(Region::from_tag("de_DE@" + std::string(47, ';') + "calendar=buddhist").dates_tag, "de-DE");
  // Here 6 + 41 + 17 is exactly 64, so the last character of the value is still read.
  std::string fits = "de_DE@" + std::string(41, ';') + "calendar=buddhist";
  ASSERT_EQ(fits.size(), 64u);
  EXPECT_EQ(Region::from_tag(fits).dates_tag, "de-DE-u-ca-buddhist");
}

TEST(RegionFromTag, CountsCharactersNotBytes) {
  // Sixty two-byte characters leave room for four more characters, not for the keyword.
  std::string multi;
  for (int i = 0; i < 60; ++i) multi += "\xC3\xA9";
  Region r = Region::from_tag("fr_FR@" + multi + ";calendar=buddhist");
  EXPECT_EQ(r.dates_tag, "fr-FR");
}

// Tag joins the subtags as given, in the order language, script, region and then the extension.
// Empty parts leave no separator behind.
TEST(TagBcp47, JoinsTheGivenSubtags) {
  Tag t{.language = "es", .script = "Latn", .region = "419", .numbering = "latn"};
  EXPECT_EQ(t.bcp47(), "es-Latn-419-u-nu-latn");
  EXPECT_EQ((Tag{.language = "de", .region = "CH"}).bcp47(), "de-CH");
  Tag cal{.language = "th", .region = "TH", .calendar = "buddhist"};
  EXPECT_EQ(Region::from_parts(cal).dates_tag, "th-TH-u-ca-buddhist");
  // The numbering is set after the calendar but is written before it. A fixed order gives equal
  // settings equal tags, whichever way they were assembled.
  cal.numbering = "thai";
  EXPECT_EQ(Region::from_parts(cal).dates_tag, "th-TH-u-nu-thai-ca-buddhist");
}

// is_c_locale drops the codeset and outer spaces before it compares, yet a region as in C_US makes
// it an ordinary locale. A territory is two letters or three digits, in either case for the
// letters; mixed or other lengths are refused.
TEST(RegionPredicates, CLocaleAndTerritory) {
  EXPECT_TRUE(is_c_locale("C"));
  EXPECT_TRUE(is_c_locale("POSIX.UTF-8"));
  EXPECT_TRUE(is_c_locale(" c "));
  EXPECT_FALSE(is_c_locale("C_US"));
  EXPECT_FALSE(is_c_locale("CA"));
  EXPECT_FALSE(is_c_locale(""));
  EXPECT_TRUE(is_territory("us"));
  EXPECT_TRUE(is_territory("419"));
  EXPECT_FALSE(is_territory("41"));
  EXPECT_FALSE(is_territory("u1"));
  EXPECT_FALSE(is_territory("USA"));
}

// The identifier supplies the tags, and the system's own settings then win over what the tag
// implies. Here en-US turns metric because uses_metric is set, and an empty grouping separator
// means no grouping. The quoted h in "HH 'h'" is literal text, so the clock is H24 and not H12.
TEST(RegionFromSystem, AppliesTheSystemsSeparatorsMeasurementAndClock) {
  SystemLocale s{.identifier = "en_US.UTF-8", .uses_metric = true, .decimal_separator = ",",
                 .grouping_separator = "", .hour_format = "HH 'h'"};
  Region r = Region::from_system(s);
  EXPECT_EQ(r.numbers_tag, "en-US");
  EXPECT_EQ(r.measurement, METRIC);
  EXPECT_EQ(r.decimal, U',');
  EXPECT_EQ(r.group, GroupChoice{NoGrouping{}});
  EXPECT_EQ(r.hour_cycle, HourCycle::H24);

  // A separator counts when it is exactly one character, measured in characters and not bytes: the
  // two bytes D9 AB give U+066B, while ".." and two spaces are ignored. An empty decimal is
  // ignored as well. Hour letters inside quotes are skipped, so "'h' K" is decided by K. Where no
  // hour letter remains, as in "'hH' mm", the h23 of the identifier shows through as H24.
  struct Case {
    std::string decimal;
    std::string group;
    std::optional<std::string> hour_format;
    std::optional<char32_t> expected_decimal;
    GroupChoice expected_group;
    std::optional<HourCycle> expected_cycle;
  } cases[] = {
      {"\xD9\xAB", "\xE2\x80\xAF", "h:mm a", U'\u066B', GroupChoice{U'\u202F'}, HourCycle::H12},
      {"..", "  ", std::nullopt, std::nullopt, GroupChoice{}, HourCycle::H24},
      {"", ".", "'h' K", std::nullopt, GroupChoice{U'.'}, HourCycle::H12},
      {".", ",", "'hH' mm", U'.', GroupChoice{U','}, HourCycle::H24},
      {".", ",", "'H'", U'.', GroupChoice{U','}, HourCycle::H24},
      {".", ",", "k", U'.', GroupChoice{U','}, HourCycle::H24},
  };
  for (const auto& c : cases) {
    Region x = Region::from_system(
        {.identifier = "de-DE-u-hc-h23", .uses_metric = false, .decimal_separator = c.decimal,
         .grouping_separator = c.group, .hour_format = c.hour_format});
    // German is metric by its tag, so US units here can only come from uses_metric being false.
    EXPECT_EQ(x.measurement, US);
    EXPECT_EQ(x.decimal, c.expected_decimal) << c.decimal;
    EXPECT_EQ(x.group, c.expected_group) << c.group;
    EXPECT_EQ(x.hour_cycle, c.expected_cycle) << c.hour_format.value_or("none");
  }
}

// POSIX gives LC_ALL precedence over LC_NUMERIC, and LC_NUMERIC over LANG. LC_ALL therefore has to
// be unset, or a value from the machine running the test would hide the one set here. LANG differs
// on purpose, so that reading it by mistake would show as German.
TEST(ReadSystemLocale, TakesTheNumericLocaleOfTheEnvironment) {
  tovrin_test_support::ScopedEnv all("LC_ALL", std::nullopt);
  tovrin_test_support::ScopedEnv numeric("LC_NUMERIC", "C.UTF-8");
  tovrin_test_support::ScopedEnv lang("LANG", "de_DE.UTF-8");
  SystemLocale s = read_system_locale();
  EXPECT_EQ(s.identifier, "C.UTF-8");
  EXPECT_EQ(s.decimal_separator, ".");
  EXPECT_EQ(s.grouping_separator, "");
  EXPECT_TRUE(s.uses_metric);
  ASSERT_TRUE(s.hour_format);
  // The test accepts any of the four hour letters, as the pattern itself may differ between
  // systems.
  EXPECT_NE(s.hour_format->find_first_of("hHkK"), std::string::npos);

  Region r = Region::from_system(s);
  EXPECT_EQ(r.numbers_tag, "en-US");
  EXPECT_EQ(r.decimal, U'.');
  EXPECT_EQ(r.group, GroupChoice{NoGrouping{}});
  EXPECT_EQ(r.measurement, METRIC);
}

TEST(RegionSystem, IsDetectedOnceAndCopiedToEveryThread) {
  Region first = Region::system();
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and nothing is
  // reallocated under it. The results are read after every join.
  std::vector<Region> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = Region::system(); });
  for (auto& t : threads) t.join();
  for (const auto& r : seen) EXPECT_EQ(r, first);
  EXPECT_FALSE(first.numbers_tag.empty());
}

// Two records made from the same region have separate caches and rising generations, so one cannot
// pick up the other's entries. A copy keeps both the generation and the cache pointer, and thus
// shares cached entries with its source.
TEST(DateFormatRecord, CarriesTheDatesTagHourCycleAndAFreshGeneration) {
  Region r = Region::from_tag("ja_JP@calendar=japanese;hours=h23");
  // Set by hand, so the check of the clock below does not depend on how the hours keyword is read.
  r.hour_cycle = HourCycle::H24;
  tovrin_i18n::date::DateFormat a(r);
  tovrin_i18n::date::DateFormat b(r);
  EXPECT_EQ(a.tag, "ja-JP-u-ca-japanese");
  EXPECT_EQ(a.hour_cycle, HourCycle::H24);
  EXPECT_EQ(a.style, 0);
  EXPECT_EQ(a.time_style, std::nullopt);
  ASSERT_TRUE(a.cache);
  EXPECT_TRUE(a.cache->entries.empty());
  EXPECT_NE(a.cache, b.cache);
  EXPECT_GT(b.generation, a.generation);
  tovrin_i18n::date::DateFormat copy = a;
  EXPECT_EQ(copy.generation, a.generation);
  EXPECT_EQ(copy.cache, a.cache);
}

}  // namespace

}  // namespace region_test
