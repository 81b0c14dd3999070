/*
 * Checks the writing of numbers and percents in a region's own form. to_decimal rounds a double to
 * a Decimal, a sign with integer and fraction digits, and a Format built from a Region lays such
 * numbers out with the locale's digits, grouping and separators or with the separators the Region
 * overrides. The same Format also reports the separators it writes and those meant for typing.
 * Tables fix the wanted strings, one test runs a Format without a formatter, and the last compares
 * the layout with ICU's NumberFormatter.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/region.hpp>
#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace format_test {

namespace {

using namespace tovrin_i18n;
using format::Decimal;
using format::Format;
using region::Region;

const std::string NBSP = "\u00A0";
const std::string NNBSP = "\u202F";

Format make(std::string_view tag) { return Format(Region::from_tag(tag)); }

// The group choice has three states: std::monostate makes none, NoGrouping turns grouping off, and
// a character sets the separator. An empty decimal keeps the locale's.
Region with_separators(std::string_view tag, std::optional<char32_t> decimal, region::GroupChoice group) {
  Region r = Region::from_tag(tag);
  r.decimal = decimal;
  r.group = group;
  return r;
}

TEST(ToDecimal, RoundsTheExactValueTiesToEven) {
  // The stored binary value is rounded, not the digits in the source. 0.125 is exact, a true tie,
  // and goes to the even 0.12; 2.5 gives 2 and 3.5 gives 4. A value that rounds to zero loses its
  // sign, so -0.04 gives 0.0.
  struct Case {
    std::size_t digits;
    double value;
    std::string expected;
  } cases[] = {
      {2, 0.125, "0.12"},  {0, 2.5, "2"},   {0, 3.5, "4"},     {2, 1.0, "1.00"},   {1, -0.04, "0.0"},
      {0, -0.4, "0"},      {1, -0.05, "-0.1"},  // -0.05 is a little above 0.05 in magnitude
      {2, 1.005, "1.00"},  // 1.005 is 1.00499999999999989... exactly
      {20, 0.1, "0.10000000000000000555"},
      {0, 1e21, "1000000000000000000000"},
      {3, -1234.5678, "-1234.568"},
      {0, -0.0, "0"},
  };
  for (const auto& c : cases) {
    auto d = format::to_decimal(c.digits, c.value);
    ASSERT_TRUE(d) << c.value;
    EXPECT_EQ(d->plain(), c.expected) << c.value;
    EXPECT_EQ(d->fraction.size(), c.digits) << c.value;
  }
}

TEST(ToDecimal, NothingForNonFiniteValuesAndCountsBeyondTheRange) {
  EXPECT_FALSE(format::to_decimal(0, std::nan("")));
  EXPECT_FALSE(format::to_decimal(0, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(format::to_decimal(2, -std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(format::to_decimal(format::MAX_FRACTION_DIGITS + 1, 1.0));
  EXPECT_FALSE(format::to_decimal(40000, 1.0));
  auto many = format::to_decimal(32768, 1.0);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->fraction, std::string(32768, '0'));
  auto huge = format::to_decimal(2, std::numeric_limits<double>::max());
  ASSERT_TRUE(huge);
  // The largest double is about 1.8e308, which takes 309 digits before the point.
  EXPECT_EQ(huge->integer.size(), 309u);
}

TEST(DecimalParse, ReadsPlainNumbersOnly) {
  // Leading zeros of the integer go, the trailing zero of the fraction stays, and a plus sign is
  // kept: +007.50 gives Plus, 7 and 50. A zero keeps no sign, as -0.00 below shows.
  auto d = Decimal::parse("+007.50");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->sign, Decimal::Sign::Plus);
  EXPECT_EQ(d->integer, "7");
  EXPECT_EQ(d->fraction, "50");
  EXPECT_EQ(Decimal::parse("-0.00")->sign, Decimal::Sign::None);
  EXPECT_EQ(Decimal::parse(".5")->plain(), "0.5");
  // Exponents, grouping, spaces and a point without digits after it are refused; .5 is read, with
  // 0 put before it.
  for (std::string_view bad : {"", "-", "1.", "1e5", "1,5", "--1", " 1", "0x1", "1.2.3"}) {
    EXPECT_FALSE(Decimal::parse(bad)) << bad;
  }
  EXPECT_FALSE(Decimal::parse(std::string(32769, '1')));
  EXPECT_TRUE(Decimal::parse(std::string(32768, '1')));
}

TEST(FormatNumber, WritesTheLocalesDigitsSeparatorsAndGrouping) {
  // es and pl leave four digits ungrouped, so 1234 stays whole while es writes 12345 as 12.345.
  // hi-IN groups by three and then by two: 1234567 becomes 12,34,567. ar-EG puts U+061C before the
  // minus, an invisible mark that belongs to the wanted text.
  struct Case {
    std::string_view tag;
    std::size_t digits;
    double value;
    std::string expected;
  } cases[] = {
      {"en-US", 1, 1234567.5, "1,234,567.5"},
      {"de-DE", 1, 1234567.5, "1.234.567,5"},
      {"fr-FR", 1, 1234567.5, "1" + NNBSP + "234" + NNBSP + "567,5"},
      {"de-CH", 2, -1234.5, "-1\u2019234.50"},
      {"hi-IN", 0, 1234567, "12,34,567"},
      {"es", 0, 1234, "1234"},
      {"es", 0, 12345, "12.345"},
      {"pl", 0, 1234, "1234"},
      {"en", 0, 1234, "1,234"},
      {"en-US", 0, 2.5, "2"},
      {"en-US", 2, 1.0, "1.00"},
      {"en-US", 1, -0.04, "0.0"},
      {"en-US", 0, 999, "999"},
      {"ar-EG", 1, -1234.5, "\u061C-\u0661\u066C\u0662\u0663\u0664\u066B\u0665"},
      {"ar-EG-u-nu-latn", 0, 1234, "1,234"},
      {"fa", 0, 1234, "\u06F1\u066C\u06F2\u06F3\u06F4"},
      {"th-TH-u-nu-thai", 0, 12, "\u0E51\u0E52"},
      {"en-u-nu-xyz", 0, 1234, "1,234"},      // an unknown numbering system falls back to the locale's
      {"zz-ZZ", 0, 1234, "1,234"},            // no data of its own: the root locale
      {"!!", 0, 1234, "1,234"},               // unreadable: the root locale
  };
  for (const auto& c : cases) EXPECT_EQ(make(c.tag).number(c.digits, c.value), c.expected) << c.tag;
}

TEST(FormatNumber, WritesNamesForWhatIsNoNumber) {
  Format f = make("de-DE");
  EXPECT_EQ(f.number(0, std::nan("")), "NaN");
  EXPECT_EQ(f.number(2, std::numeric_limits<double>::infinity()), "\u221E");
  EXPECT_EQ(f.number(2, -std::numeric_limits<double>::infinity()), "-\u221E");
  // A count over the limit is a caller's fault; it shows rather than stopping the program.
  EXPECT_EQ(f.number(70000, 1.5), "NaN");
}

TEST(FormatNumber, AppliesTheUsersSeparators) {
  // Each row writes 1234567.5 with one digit, so the rows differ only in their regions and
  // separators. A choice for the decimal alone can move the group: en-US with a comma as decimal
  // groups with a full stop, since one mark cannot serve as both.
  struct Case {
    Region region;
    std::string expected;
  } cases[] = {
      {with_separators("en-US", U',', U'.'), "1.234.567,5"},
      {with_separators("en-US", U',', region::NoGrouping{}), "1234567,5"},
      // The chosen decimal separator is the locale's group: the group becomes the locale's decimal.
      {with_separators("de-DE", U'.', std::monostate{}), "1,234,567.5"},
      // With a group choice that clashes, no grouping at all.
      {with_separators("de-DE", U'.', U'.'), "1234567.5"},
      {with_separators("en-US", U'.', U','), "1,234,567.5"},
      {with_separators("en-US", std::nullopt, U' '), "1 234 567.5"},
      {with_separators("en-US", U',', std::monostate{}), "1.234.567,5"},
      {Region::from_tag("C"), "1234567.5"},
      // Native digits keep the locale's own separators.
      {with_separators("ar-EG", U',', U'.'), "\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667\u066B\u0665"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.region).number(1, 1234567.5), c.expected) << c.region.numbers_tag;
}

TEST(FormatPercent, UsesTheLocalesPercentForm) {
  // The fraction is multiplied by 100 before rounding: 123.456 gives 12345.6, written with no
  // digits as 12,346. A finite value's minus goes before a leading percent sign, as in -%50 for
  // tr, but infinity keeps its minus beside the symbol: %-∞.
  struct Case {
    std::string_view tag;
    double fraction;
    std::string expected;
  } cases[] = {
      {"en", 0.5, "50%"},
      {"de", 0.5, "50" + NBSP + "%"},
      {"de-CH", 0.5, "50%"},
      {"tr", 0.5, "%50"},
      {"tr", -0.5, "-%50"},
      {"de", -0.5, "-50" + NBSP + "%"},
      {"es-MX", 0.5, "50%"},
      {"es-ES", 0.5, "50" + NBSP + "%"},
      {"eu", 0.25, "%" + NBSP + "25"},
      {"ar-EG", 0.5, "\u0665\u0660\u066A\u061C"},
      {"ar-EG-u-nu-latn", 0.5, "50\u200E%\u200E"},
      {"fa", 0.5, "\u06F5\u06F0\u066A"},
      {"en", std::nan(""), "NaN%"},
      {"tr", -std::numeric_limits<double>::infinity(), "%-\u221E"},
      {"en", 123.456, "12,346%"},
  };
  for (const auto& c : cases) EXPECT_EQ(make(c.tag).percent(0, c.fraction), c.expected) << c.tag;
  EXPECT_EQ(make("en").percent(1, 0.1234), "12.3%");
}

TEST(FormatWithoutData, WritesPlainAsciiAndOnlyNativeRowsMatch) {
  // With these arguments the Format has no formatter and falls back to plain ASCII digits, a full
  // stop and no grouping.
  Format f(Region::from_tag("de-DE"), false, nullptr);
  EXPECT_FALSE(f.formatter);
  EXPECT_EQ(f.number(1, -1234567.5), "-1234567.5");
  EXPECT_EQ(f.number(0, -3), "-3");
  EXPECT_EQ(f.percent(0, 0.5), "50%");  // the Latin row of de does not apply
  // The percent sign of fa applies even though the digits stay ASCII.
  EXPECT_EQ(Format(Region::from_tag("fa"), false, nullptr).percent(0, 0.5), "50\u066A");
  // Separators set in the Region have no effect here, and the written facts say so: a full stop
  // and no group.
  Format mine(with_separators("en-US", U',', U'.'), false, nullptr);
  EXPECT_EQ(mine.number(1, 1234567.5), "1234567.5");
  EXPECT_EQ(mine.written_decimal, U'.');
  EXPECT_EQ(mine.written_group, std::nullopt);
  EXPECT_TRUE(mine.dot_is_decimal);
}

TEST(FormatFacts, TypedAndWrittenSeparators) {
  // The written fields tell what the output holds, and a space as group counts as none, as for
  // fr-FR. In these rows a typed field is filled only when the mark is neither a full stop nor a
  // comma: de-CH has U+2019 as typed group, en-US has neither.
  struct Case {
    Region region;
    char32_t written_decimal;
    std::optional<char32_t> written_group;
    std::optional<char32_t> typed_decimal;
    std::optional<char32_t> typed_group;
    bool dot_is_decimal;
  } cases[] = {
      {Region::from_tag("en-US"), U'.', U',', std::nullopt, std::nullopt, true},
      {Region::from_tag("de-DE"), U',', U'.', std::nullopt, std::nullopt, false},
      {Region::from_tag("fr-FR"), U',', std::nullopt, std::nullopt, U'\u202F', false},
      {Region::from_tag("de-CH"), U'.', U'\u2019', std::nullopt, U'\u2019', true},
      {with_separators("de-DE", U'.', std::monostate{}), U'.', U',', std::nullopt, std::nullopt, true},
      {with_separators("en-US", U',', region::NoGrouping{}), U',', std::nullopt, std::nullopt, std::nullopt, false},
      // Native digits: the facts of typing come from the same region with Latin digits.
      {with_separators("ar-EG", U',', U'.'), U'\u066B', U'\u066C', U'\u066B', U'\u066C', false},
      {Region::from_tag("ar-EG"), U'\u066B', U'\u066C', U'\u066B', U'\u066C', true},
      {Region::from_tag("C"), U'.', std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    Format f(c.region);
    EXPECT_EQ(f.written_decimal, c.written_decimal) << c.region.numbers_tag;
    EXPECT_EQ(f.written_group, c.written_group) << c.region.numbers_tag;
    EXPECT_EQ(f.typed_decimal, c.typed_decimal) << c.region.numbers_tag;
    EXPECT_EQ(f.typed_group, c.typed_group) << c.region.numbers_tag;
    EXPECT_EQ(f.dot_is_decimal, c.dot_is_decimal) << c.region.numbers_tag;
  }
}

TEST(FormatWrittenSeparators, SkipsLettersDigitsSpacesAndControls) {
  using P = std::optional<std::pair<char32_t, std::optional<char32_t>>>;
  // The last mark is taken as the decimal and a different one before it as the group.
  EXPECT_EQ(Format::written_separators("1,234,567.5"), (P{{U'.', U','}}));
  EXPECT_EQ(Format::written_separators("1\u202F234\u202F567,5"), (P{{U',', std::nullopt}}));
  EXPECT_EQ(Format::written_separators("1\u2019234\u2019567.5"), (P{{U'.', U'\u2019'}}));
  EXPECT_EQ(Format::written_separators("\u200F\u0661\u066C\u0662\u066B\u0665\u061C"), (P{{U'\u066B', U'\u066C'}}));
  // No mark at all gives an empty result, which differs from a pair with an empty group.
  EXPECT_EQ(Format::written_separators("12345 abc \u2066\u2069"), P{});
  // One repeated mark is read as the decimal alone.
  EXPECT_EQ(Format::written_separators("1.234.567"), (P{{U'.', std::nullopt}}));
}

TEST(FormatParts, KeepsTheSignApartAndRecordsFirstOccurrences) {
  Format f = make("ar-EG");
  // The second argument picks the group: nullopt keeps the locale's, an empty string writes no
  // group, and other text replaces it, as in 1'234'567 below.
  format::Written w = f.parts_with(*Decimal::parse("-1234567.25"), std::nullopt);
  EXPECT_EQ(w.sign, "\u061C-");
  EXPECT_EQ(w.integer, "\u0661\u066C\u0662\u0663\u0664\u066C\u0665\u0666\u0667");
  // The mark stands twice in the integer but is recorded once.
  EXPECT_EQ(w.group, "\u066C");
  EXPECT_EQ(w.decimal, "\u066B");
  EXPECT_EQ(w.body, w.integer + "\u066B\u0662\u0665");
  EXPECT_EQ(f.write(*Decimal::parse("+12")), "\u061C+\u0661\u0662");

  Format en = make("en-US");
  format::Written none = en.parts_with(*Decimal::parse("1234"), std::string());
  EXPECT_EQ(none.body, "1234");
  EXPECT_EQ(none.group, "");
  EXPECT_EQ(none.decimal, "");
  EXPECT_EQ(en.parts_with(*Decimal::parse("1234567"), std::string("'")).body, "1'234'567");
}

TEST(FormatGeneration, EachFormatTakesANewValue) {
  Format a = make("en-US");
  Format b = make("en-US");
  // A Format built later has a higher number, while a copy keeps the number of its source, so a
  // changed number tells that a Format was built anew.
  EXPECT_GT(b.generation, a.generation);
  Format copy = a;
  EXPECT_EQ(copy.generation, a.generation);
}

// ICU's own number formatter lays out the same exact decimals; digits, grouping, separators and
// signs must match for locales whose percent and separator rules do not interfere.
TEST(FormatPeer, MatchesIcuLayoutOfTheSameDecimals) {
  const char* tags[] = {"en-US", "de-DE", "fr-FR", "es", "es-MX", "pl", "hi-IN", "ar-EG", "ar", "fa", "bn",
                        "mr", "th-TH-u-nu-thai", "de-CH", "ur-IN", "ar-EG-u-nu-latn", "ja", "ru", "pt-PT",
                        "my", "ne", "ps", "zh-Hant-TW", "sv", "nb", "it-CH", "en-IN", "sr-Latn"};
  double values[] = {0, 7, 1234.5, -1234567.25, 12345, 1e21, 0.001, -98765.4321, 100000};
  for (const char* tag : tags) {
    Format f = make(tag);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (int digits : {0, 2}) {
      auto icu_format = icu::number::NumberFormatter::withLocale(locale).precision(
          icu::number::Precision::fixedFraction(digits));
      for (double v : values) {
        auto decimal = format::to_decimal(static_cast<std::size_t>(digits), v);
        ASSERT_TRUE(decimal);
        // ICU gets the rounded digits, not the double, so it has nothing left to round and only
        // the layout is compared.
        std::string plain = decimal->plain();
        status = U_ZERO_ERROR;
        // toUTF8String appends, so each value starts from a new string.
        std::string theirs;
        icu_format.formatDecimal(plain.c_str(), status).toString(status).toUTF8String(theirs);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(f.number(static_cast<std::size_t>(digits), v), theirs) << tag << " " << plain;
      }
    }
  }
}

}  // namespace

}  // namespace format_test
