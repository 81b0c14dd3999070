/*
 * Checks the number codec in both directions with tables of input and wanted result: formatting a
 * value, finding the widest text of a range, and reading typed text back with units, fractions,
 * shares and a fallback. Two small builders make the codecs, copying the default reader and
 * changing its decimal sign, so each row can have its own settings. Parsed results are compared
 * whole, which means the unit tag and the cut flag count as well as the number.
 */
#include "tovrin_behavior/codec.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace tovrin_behavior::codec {
namespace codec_test {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The reader is taken by value and changed before it is shared as const, so codecs that hold the
// pointer don't see it change.
std::shared_ptr<const quantity::Reader> with_decimal(quantity::Reader r, char32_t decimal) {
  r.decimal = decimal;
  return std::make_shared<const quantity::Reader>(std::move(r));
}

// Dereferences the reader of a default-built codec, so that must not be null.
NumberCodec number(std::size_t decimals, char32_t decimal = U'.', bool keep_zeros = false) {
  NumberCodec c;
  c.decimals = decimals;
  c.reader = with_decimal(*c.reader, decimal);
  c.keep_zeros = keep_zeros;
  return c;
}

static_assert(Codec<NumberCodec>);
static_assert(Codec<PlainText>);

// Values that round to zero lose their minus sign, even with kept zeros: -0.001 at two decimals
// gives 0.00. No grouping is added to 1234567.125, and NaN is written without a sign either way.
TEST(NumberCodecFormat, Table) {
  struct Case {
    NumberCodec codec;
    std::optional<double> value;
    const char* want;
  };
  NumberCodec multi = number(2, U'\u066B');  // Arabic decimal separator, two bytes in UTF-8
  const Case cases[] = {
      {number(2), 1.5, "1.5"},
      {number(2), 2.0, "2"},
      {number(2), -0.001, "0"},
      {number(2, U'.', true), -0.001, "0.00"},
      {number(2, U'.', true), 2.0, "2.00"},
      {number(0), 100.0, "100"},
      {number(0), -0.4, "0"},
      {number(2, U','), 1.25, "1,25"},
      {multi, 1.25, "1\u066B25"},
      {number(3), 1234567.125, "1234567.125"},
      {number(1), 0.25, "0.2"},  // the exact binary value, rounded to nearest
      {number(2), std::nullopt, ""},
      {number(2), INF, "inf"},
      {number(2), -INF, "-inf"},
      {number(2), NaN, "NaN"},
      {number(2), -NaN, "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.codec.format(c.value), c.want) << (c.value ? *c.value : 0.0);
  }
}

TEST(NumberCodecFormat, DecimalsBeyondTheFormatterAreClamped) {
  NumberCodec c = number(std::numeric_limits<std::size_t>::max(), U'.', true);
  const std::string text = c.format(0.5);
  EXPECT_EQ(text.size(), 2 + NumberCodec::MAX_DECIMALS);
  EXPECT_TRUE(text.starts_with("0.5000"));
  c.keep_zeros = false;
  EXPECT_EQ(c.format(0.5), "0.5");
}

// With decimals, an end counts as one unit inside the range: for 0..100 at one decimal the longest
// text is 99,9, and for -5..5 the minus sign makes -4.99 win. With no decimals the end itself is
// used, and reversed ends give the same text.
TEST(NumberCodecWidest, Table) {
  struct Case {
    NumberCodec codec;
    std::pair<double, double> range;
    const char* want;
  };
  const Case cases[] = {
      {number(1, U','), {0, 100}, "99,9"},
      {number(1, U','), {100, 0}, "99,9"},
      {number(0), {0, 100}, "100"},
      {number(2), {-5, 5}, "-4.99"},
      {number(2), {0, 0.001}, "0"},  // closer than one unit: no nudging
      {number(2), {1, 2}, "1.99"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.codec.widest(c.range), c.want) << c.range.first << ".." << c.range.second;
}

Parsed value(double v, std::optional<std::uint32_t> tag = std::nullopt, bool cut = false) {
  return {Parsed::Value{v, std::nullopt, tag, cut}};
}
const Parsed INVALID{Parsed::Invalid{}};
const Parsed EMPTY{Parsed::Empty{}};

// The reader doubles a bare number and leaves px as it is, so 3 reads as 6 but 3px as 3 with tag
// 7. A +5 on 10 gives 10 + 5 * 2 = 20, while *2 on 80 gives 160 and the fallback's -1 is not
// doubled. In a fraction the factor cancels out: 1/4 is 25, in hundredths.
TEST(NumberCodecParse, Table) {
  NumberCodec base = number(2);
  quantity::Reader px = *base.reader;
  px.default_factor = 2;
  px.units = {{std::nullopt, "px", 7, 1.0}};
  base.reader = std::make_shared<const quantity::Reader>(std::move(px));
  // The variants are copied after the reader is replaced, so they inherit the doubling and the px
  // unit.
  NumberCodec fraction = base;
  fraction.fraction_entry = true;
  NumberCodec share = base;
  share.share_entry = true;
  NumberCodec fallback = base;
  fallback.fallback = std::make_shared<const Fallback>([](std::string_view t) -> std::optional<double> {
    if (t == "auto") return -1.0;
    if (t == "huge") return INF;
    return std::nullopt;
  });
  NumberCodec comma_fraction = fraction;
  comma_fraction.reader = with_decimal(*fraction.reader, U',');

  struct Case {
    const char* name;
    const NumberCodec& codec;
    const char* text;
    std::optional<double> current;
    Parsed want;
  };
  const Case cases[] = {
      {"white space", base, "   ", std::nullopt, EMPTY},
      {"no-break space", base, "\u00A0\u2003", 4.0, EMPTY},
      {"not a number", base, "abc", std::nullopt, INVALID},
      {"bare number", base, " 3 ", std::nullopt, value(6)},
      {"unit tag", base, "3px", std::nullopt, value(3, 7)},
      {"relative", base, "+5", 10.0, value(20)},
      {"minus is absolute", base, "-5", 10.0, value(-10)},
      {"fraction", fraction, "1/4", std::nullopt, value(25)},
      {"fraction by zero", fraction, "1/0", std::nullopt, INVALID},
      {"fraction side unreadable", fraction, "1/x", std::nullopt, INVALID},
      {"fraction negative", fraction, "-3", std::nullopt, value(-6)},
      {"fraction inner minus", fraction, "5-3", std::nullopt, INVALID},
      {"fraction cut", fraction, "1.2.3", std::nullopt, value(2.4, std::nullopt, true)},
      {"fraction cut with a comma", comma_fraction, "1,5,9/3", std::nullopt, value(3, std::nullopt, true)},
      {"fraction before the cut", comma_fraction, "1/2,5,9", std::nullopt, value(40, std::nullopt, true)},
      {"fraction drops the unit tag", fraction, "3px", std::nullopt, value(3)},
      {"fraction ignores current", fraction, "+5", 10.0, value(10)},
      {"share", share, "25%", 80.0, value(20)},
      {"share without current", share, "25%", std::nullopt, INVALID},
      {"share off: per cent is no unit", base, "25%", 80.0, INVALID},
      {"share falls through to reading", share, "*2", 80.0, value(160)},
      {"fallback word", fallback, " auto ", std::nullopt, value(-1)},
      {"fallback non-finite", fallback, "huge", std::nullopt, INVALID},
      {"fallback declines", fallback, "none", std::nullopt, INVALID},
  };
  for (const Case& c : cases) EXPECT_EQ(c.codec.parse_tagged(c.text, c.current), c.want) << c.name;
}

TEST(NumberCodec, ClonesShareTheFallback) {
  NumberCodec a = number(2);
  a.fallback = std::make_shared<const Fallback>([](std::string_view) { return std::optional<double>(1.0); });
  const NumberCodec b = a;
  // Copying a codec copies the shared pointer, not the function behind it.
  EXPECT_EQ(a.fallback.get(), b.fallback.get());
  EXPECT_EQ(b.parse_tagged("word", std::nullopt), value(1));
}

// The table stops at 12 decimals, so 1e-13 gives 12 as 1e-12 does. Zero, NaN and infinity give 0,
// and a negative step counts by its size: -0.05 needs 2.
TEST(DecimalsForStep, Table) {
  struct Case {
    double step;
    std::size_t want;
  };
  const Case cases[] = {{1, 0},     {0.5, 1},    {0.25, 2},  {0.1, 1},      {0.3, 1}, {1e-13, 12},
                        {0, 0},     {NaN, 0},    {INF, 0},   {-0.05, 2},    {1e-11, 11}, {1e-12, 12},
                        {250, 0},   {0.001, 3}};
  for (const Case& c : cases) EXPECT_EQ(decimals_for_step(c.step), c.want) << c.step;
}

TEST(PlainTextFormat, CopiesTheText) { EXPECT_EQ(PlainText{}.format("a b"), "a b"); }

}  // namespace codec_test
}  // namespace tovrin_behavior::codec
