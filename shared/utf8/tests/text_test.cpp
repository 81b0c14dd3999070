#include <tovrin_utf8/text.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace text_test {

using namespace std::string_view_literals;

// "aé€😀": a 1-, 2-, 3- and 4-byte character starting at bytes 0, 1, 3 and 6; 10 bytes.
constexpr std::string_view MIXED = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"sv;

TEST(Utf8Boundary, ACutStepsBackToTheStartOfTheCharacterItFallsIn) {
  const struct {
    std::string_view text;
    std::size_t at;
    std::size_t want;
  } cases[] = {
      {""sv, 0, 0},
      {""sv, 5, 0},          // past the end: the end
      {MIXED, 0, 0},
      {MIXED, 1, 1},         // on a boundary: kept
      {MIXED, 2, 1},         // inside the 2-byte é
      {MIXED, 4, 3},         // inside the 3-byte €
      {MIXED, 5, 3},
      {MIXED, 7, 6},         // inside the 4-byte emoji
      {MIXED, 9, 6},
      {MIXED, 10, 10},
      {MIXED, 64, 10},
      {"\x80\x80\x80"sv, 2, 0},       // stray continuation bytes step back to the start
      {"ab\xFF\x80"sv, 3, 2},         // a continuation after a byte that starts none: back to it
      {"a\xE2\x82"sv, 2, 1},          // a cut sequence at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tovrin_utf8::boundary_at_or_before(c.text, c.at), c.want) << testing::PrintToString(std::string(c.text)) << " at " << c.at;
  }
}

TEST(Utf8Lossy, ReplacesIllFormedPartsPerMaximalPartOrPerByte) {
  constexpr std::string_view R = tovrin_utf8::REPLACEMENT_UTF8;
  const struct {
    std::string_view text;
    std::string maximal;
    std::string each_byte;
  } cases[] = {
      {""sv, "", ""},
      {MIXED, std::string(MIXED), std::string(MIXED)},
      {"a\xC3"sv, "a" + std::string(R), "a" + std::string(R)},                            // 2-byte cut
      {"\xE2\x82x"sv, std::string(R) + "x", std::string(R) + std::string(R) + "x"},      // 3-byte cut
      {"\xF0\x9F\x98"sv, std::string(R), std::string(R) + std::string(R) + std::string(R)},  // 4-byte cut
      {"\xFF\x80"sv, std::string(R) + std::string(R), std::string(R) + std::string(R)},  // no start, stray
      {"\xC0\xAF"sv, std::string(R) + std::string(R), std::string(R) + std::string(R)},  // overlong
      {"\xED\xA0\x80"sv, std::string(R) + std::string(R) + std::string(R),
       std::string(R) + std::string(R) + std::string(R)},                               // surrogate
      {"a\0b"sv, std::string("a\0b", 3), std::string("a\0b", 3)},                          // NUL is text
  };
  for (const auto& c : cases) {
    const auto shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(tovrin_utf8::lossy(c.text), c.maximal) << shown;
    EXPECT_EQ(tovrin_utf8::lossy(c.text, tovrin_utf8::Replacement::EachByte), c.each_byte) << shown;
    EXPECT_TRUE(tovrin_utf8::valid(tovrin_utf8::lossy(c.text))) << shown;
  }
  EXPECT_EQ(tovrin_utf8::lossy("a\0b"sv, tovrin_utf8::Replacement::MaximalPart, true), "a" + std::string(R) + "b");
}

}  // namespace text_test
