/*
 * Checks the reader that turns typed arithmetic such as 5ft3 or 2*(3+4) into a value and a unit
 * tag, along with the reading of lone percentages and the test for allowed unit names. Two helpers
 * build readers, one without units and one with length units, and tests change the separators
 * where they need others. Bad input is expected to give an empty result.
 */
#include "tovrin_behavior/quantity.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tovrin_behavior::quantity {
namespace quantity_test {

Reader plain(double default_factor) {
  Reader r;
  r.default_factor = default_factor;
  return r;
}

Reader lengths() {  // base unit: points
  Reader r;
  // The optional first value is the factor for a bare number right after that unit: 5ft3 is 5 * 12
  // + 3 * 1 = 63. m stands before mm here, yet 3mm must still match the longer name.
  r.units = {{std::nullopt, "m", 1, 2834.65}, {std::nullopt, "mm", 2, 2.83465},
             {std::nullopt, "pt", 3, 1.0},     {1.0, "ft", 4, 12.0},
             {std::nullopt, "°", 5, 1.0},      {std::nullopt, "%", 6, 0.01}};
  r.default_factor = 1.0;
  r.group = U',';
  return r;
}

TEST(ReadTagged, Table) {
  Reader comma = plain(1.0);
  comma.decimal = U',';
  // A group separator needs three digits after it: 1.234,5 reads as 1234.5 while 1.23 is refused.
  comma.group = U'.';
  Reader no_group = plain(1.0);
  struct Case {
    const char* name;
    Reader reader;
    const char* text;
    // With a current value, a leading +, * or / works on it: at 10 and factor 2, +5 gives 10 + 5 *
    // 2 = 20. A leading minus stays a sign, so -5 gives -10.
    std::optional<double> current;
    // The tag comes from the last number: 1pt+2 has none because the 2 is bare, but the 3 in 5ft3
    // keeps the tag of ft.
    std::optional<Tagged> want;
  };
  const std::optional<Tagged> none;
  const auto v = [](double value, std::optional<std::uint32_t> tag = std::nullopt) {
    return std::optional<Tagged>(Tagged{value, tag});
  };
  // Far past the largest double, about 1.8e308. The string must outlive the table, which holds
  // only its c_str() pointer.
  const std::string overflowing(400, '9');
  // The default factor applies once to each term and not to its multipliers, and again inside
  // parentheses: with 2, 3*2 is 6 * 2 = 12 and 2*(3+4) is 4 * (6 + 8) = 56.
  const Case cases[] = {
      {"bare number scaled", plain(2), "3", std::nullopt, v(6)},
      {"multiplier not scaled", plain(2), "3*2", std::nullopt, v(12)},
      {"added terms scaled", plain(2), "3+2", std::nullopt, v(10)},
      {"terms in parentheses scaled", plain(2), "2*(3+4)", std::nullopt, v(56)},
      {"x and the multiplication sign", plain(1), "3x2×2X2", std::nullopt, v(24)},
      {"precedence", plain(1), "1+2*3-4/2", std::nullopt, v(5)},
      {"repeated signs", plain(1), "--5", std::nullopt, v(5)},
      {"negated group", plain(1), "-(2+3)*2", std::nullopt, v(-10)},
      {"relative add", plain(2), "+5", 10.0, v(20)},
      {"relative multiply", plain(2), "*2", 10.0, v(20)},
      {"relative divide", plain(2), "/4", 10.0, v(2.5)},
      {"leading minus is absolute", plain(2), "-5", 10.0, v(-10)},
      {"plus without current is a sign", plain(2), "+5", std::nullopt, v(10)},
      {"grouped thousands", comma, "1.234,5", std::nullopt, v(1234.5)},
      {"two digits after a group separator", comma, "1.23", std::nullopt, none},
      {"group separator first", comma, ".5", std::nullopt, none},
      {"group separator after the decimals", comma, "1,5.000", std::nullopt, none},
      {"spaces dropped", comma, " 1 234 ", std::nullopt, v(1234)},
      {"no group separator at all", no_group, "1,000", std::nullopt, none},
      {"trailing decimal", plain(1), "5.", std::nullopt, v(5)},
      {"leading decimal", plain(1), ".5", std::nullopt, v(0.5)},
      {"lone decimal", plain(1), ".", std::nullopt, none},
      {"per cent as a term", plain(2), "50%", std::nullopt, none},
      {"per cent after a multiplier", plain(2), "2*50%", std::nullopt, v(2)},
      {"feet and inches", lengths(), "5ft3", std::nullopt, v(63, 4)},
      {"feet and inches with spaces", lengths(), "5 ft 3.5", std::nullopt, v(63.5, 4)},
      {"upper case unit", lengths(), "5FT", std::nullopt, v(60, 4)},
      {"longest unit first", lengths(), "3mm", std::nullopt, v(3 * 2.83465, 2)},
      {"shorter unit still found", lengths(), "2m", std::nullopt, v(2 * 2834.65, 1)},
      {"per cent unit as a term", lengths(), "50%", std::nullopt, v(0.5, 6)},
      {"tag of the last number", lengths(), "1pt+2", std::nullopt, v(3)},
      {"tag of the last unit", lengths(), "2+1pt", std::nullopt, v(3, 3)},
      {"degree sign", lengths(), "90°", std::nullopt, v(90, 5)},
      {"unknown unit", lengths(), "5kg", std::nullopt, none},
      {"Arabic-Indic digits", plain(1), "\u0661\u0662", std::nullopt, v(12)},
      {"Extended Arabic-Indic digits", plain(1), "\u06F7", std::nullopt, v(7)},
      {"Devanagari digits", plain(1), "\u0969.\u096B", std::nullopt, v(3.5)},
      {"full-width digits", plain(1), "\uFF14\uFF12", std::nullopt, v(42)},
      {"division by zero", plain(1), "1/0", std::nullopt, none},
      {"missing parenthesis", plain(1), "(1+2", std::nullopt, none},
      {"operator with nothing after", plain(1), "1+", std::nullopt, none},
      {"empty", plain(1), "", 3.0, none},
      {"white space only", plain(1), " \t\u00A0", std::nullopt, none},
      {"overflowing digits", plain(1), overflowing.c_str(), std::nullopt, none},
  };
  for (const Case& c : cases) {
    const auto got = c.reader.read_tagged(c.text, c.current);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(got->value, c.want->value, 1e-9) << c.name;
      EXPECT_EQ(got->tag, c.want->tag) << c.name;
    }
  }
}

TEST(ReadTagged, DeepNestingFailsWithoutExhaustingTheStack) {
  // The parentheses balance and the content is valid, so only the depth can make this fail.
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_FALSE(plain(1).read_tagged(deep, std::nullopt));
  // Leading signs must not run into the depth limit; an even number of them cancels out and leaves
  // 1.
  const std::string signs = std::string(100000, '-') + "1";
  EXPECT_EQ(plain(1).read_tagged(signs, std::nullopt), (Tagged{1, std::nullopt}));
  const std::string shallow = std::string(20, '(') + "1" + std::string(20, ')');
  EXPECT_EQ(plain(1).read_tagged(shallow, std::nullopt), (Tagged{1, std::nullopt}));
}

TEST(Share, Table) {
  Reader comma = plain(1);
  comma.decimal = U',';
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // A share is one unsigned number and a per cent sign: -25% and 2*5% are refused, and 12,5% fails
  // here because the comma is not this reader's decimal sign.
  const Case cases[] = {
      {"  25 %", 0.25}, {"-25%", std::nullopt}, {"25", std::nullopt}, {"%", std::nullopt},
      {"", std::nullopt}, {"2*5%", std::nullopt}, {"12,5%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(1).share(c.text), c.want) << c.text;
  EXPECT_EQ(comma.share("12,5%"), 0.125);
}

TEST(IsUnitSpelling, Table) {
  struct Case {
    const char* word;
    bool want;
  };
  // A digit rules a name out, as in m2; in typed text a digit after a unit starts the next number,
  // as in 5ft3. The multiplication sign is refused too, being an operator, and \xff is not valid
  // UTF-8.
  const Case cases[] = {
      {"", false},       {"px", true},       {"°", true},     {"‰", true},      {"′", true},
      {"″", true},       {"%", true},        {"m2", false},   {"‱", false},     {"мм", true},
      {"ª", true},       {"×", false},       {"a b", false},  {"\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_unit_spelling(c.word), c.want) << c.word;
}

}  // namespace quantity_test
}  // namespace tovrin_behavior::quantity
