/*
 * Checks the UTF-8 helpers and root-locale lowercasing, mostly against tables of inputs and
 * results. The helpers also check each other: what lossy and append produce goes back through
 * valid, and what append writes is read again with next. In expected texts EF BF BD is U+FFFD, the
 * replacement character. A row with a NUL inside needs its sv or s suffix, since a plain literal
 * turned into a view or string ends at the first NUL.
 */
#include "tovrin_i18n/utf8.hpp"

#include "tovrin_i18n/case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace utf8_test {

using namespace std::string_view_literals;
using namespace std::string_literals;
namespace utf8 = tovrin_i18n::utf8;

// C0 AF, E0 80 AF and F0 80 80 AF all carry the bits of U+002F in more bytes than it needs. ED A0
// 80 would decode to U+D800, the first surrogate, and F4 90 80 80 to U+110000, one past the last
// code point.
TEST(Utf8Valid, AcceptsWellFormedAndRejectsEveryIllFormedShape) {
  struct Case {
    std::string_view bytes;
    bool valid;
    const char* why;
  } cases[] = {
      {""sv, true, "empty"},
      {"plain ascii\0with nul"sv, true, "NUL is a character"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"sv, true, "two, three and four bytes"},
      {"\xEF\xBF\xBD"sv, true, "a real U+FFFD"},
      {"\xEF\xBF\xBF"sv, true, "a noncharacter is still a scalar value"},
      {"\xF4\x8F\xBF\xBF"sv, true, "U+10FFFF"},
      {"\x80"sv, false, "lone continuation"},
      {"\xC0\xAF"sv, false, "overlong two bytes"},
      {"\xE0\x80\xAF"sv, false, "overlong three bytes"},
      {"\xF0\x80\x80\xAF"sv, false, "overlong four bytes"},
      {"\xED\xA0\x80"sv, false, "surrogate"},
      {"\xF4\x90\x80\x80"sv, false, "past U+10FFFF"},
      {"\xF5\x80\x80\x80"sv, false, "lead byte past F4"},
      {"abc\xE2\x82"sv, false, "cut at the end"},
      {"\xE2\x82x"sv, false, "cut in the middle"},
      {"\xFF"sv, false, "never a UTF-8 byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::valid(c.bytes), c.valid) << c.why;
}

// A maximal part is the longest run that could still begin a well-formed character. E2 82 is such
// a run, so it becomes one U+FFFD. After F0 the next byte must be 90 to BF, so F0 80 80 breaks at
// once and each of its three bytes is replaced alone.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedPartOnce) {
  struct Case {
    std::string_view bytes;
    std::string_view want;
  } cases[] = {
      {"caf\xC3\xA9"sv, "caf\xC3\xA9"sv},
      {"a\xE2\x82x"sv, "a\xEF\xBF\xBDx"sv},
      {"\xE2\x82\xE2\x82\xAC"sv, "\xEF\xBF\xBD\xE2\x82\xAC"sv},
      {"\xF0\x80\x80"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},
      {"\xED\xA0\x80"sv, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"sv},
      {"\xF4\x8F\xBF"sv, "\xEF\xBF\xBD"sv},
      {"\xC0\xAF"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv},
      {"x\xFF"sv, "x\xEF\xBF\xBD"sv},
      {"\xEF\xBF\xBD"sv, "\xEF\xBF\xBD"sv},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::lossy(c.bytes), c.want) << testing::PrintToString(std::string(c.bytes));
    EXPECT_TRUE(utf8::valid(utf8::lossy(c.bytes)));
  }
}

// GLib and D-Bus texts refuse NUL; the per-byte form shows every byte that broke the text.
TEST(Utf8Lossy, NulRuleAndPerByteReplacement) {
  const auto fffd = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\xEF\xBF\xBD";
    return out;
  };
  // The first two result columns refuse NUL, while each_byte leaves the NUL rule at its default,
  // which keeps it. So EF BF BD FF 00 becomes three U+FFFD in one (the real one, FF and NUL), and
  // two followed by a NUL in the other.
  struct Case {
    std::string_view bytes;
    bool valid_without_nul;
    // Owns its text, because a view of the temporary built by fffd() and + would dangle.
    std::string maximal_without_nul;
    std::string each_byte;
  } cases[] = {
      {"plain"sv, true, "plain", "plain"},
      {"a\0b"sv, false, "a" + fffd(1) + "b", "a\0b"s},
      {"\xE2\x82x"sv, false, fffd(1) + "x", fffd(2) + "x"},
      {"\xF4\x8F\xBF"sv, false, fffd(1), fffd(3)},
      {"\xF0\x80\x80"sv, false, fffd(3), fffd(3)},
      {"\xEF\xBF\xBD\xFF\0"sv, false, fffd(3), fffd(2) + "\0"s},
  };
  for (const auto& c : cases) {
    const auto name = testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(utf8::valid(c.bytes, utf8::Nul::Refused), c.valid_without_nul) << name;
    EXPECT_EQ(utf8::lossy(c.bytes, utf8::Replacement::MaximalPart, utf8::Nul::Refused), c.maximal_without_nul) << name;
    EXPECT_EQ(utf8::lossy(c.bytes, utf8::Replacement::EachByte), c.each_byte) << name;
  }
}

// The values sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000.
// 7FF is eleven one bits, split five and six into DF BF.
TEST(Utf8Append, EncodesScalarValuesAndReplacesTheRest) {
  struct Case {
    char32_t c;
    std::string_view want;
  } cases[] = {
      {U'A', "A"sv},
      {0x00, "\0"sv},
      {0x7F, "\x7F"sv},
      {0x80, "\xC2\x80"sv},
      {0x7FF, "\xDF\xBF"sv},
      {0x800, "\xE0\xA0\x80"sv},
      {0xFFFF, "\xEF\xBF\xBF"sv},
      {0x10000, "\xF0\x90\x80\x80"sv},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"sv},
      {0xD800, "\xEF\xBF\xBD"sv},
      {0xDFFF, "\xEF\xBF\xBD"sv},
      {0x110000, "\xEF\xBF\xBD"sv},
      {0xFFFFFFFF, "\xEF\xBF\xBD"sv},
  };
  for (const auto& c : cases) {
    // The x shows that append adds to text already there.
    std::string out = "x";
    utf8::append(out, c.c);
    EXPECT_EQ(out.substr(1), c.want) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_TRUE(utf8::valid(out));
  }
}

TEST(Utf8Append, RoundTripsThroughNext) {
  std::string text;
  for (char32_t c : {U'a', U'é', U'€', U'😀', char32_t{0x10FFFF}}) utf8::append(text, c);
  // next moves i past the character it reads, which is what ends the loop.
  std::size_t i = 0;
  std::u32string back;
  while (i < text.size()) back.push_back(utf8::next(text, i));
  EXPECT_EQ(back, (std::u32string{U'a', U'é', U'€', U'😀', char32_t{0x10FFFF}}));
}

// Every letter and number category counts, and nothing beside them: not marks, connectors or symbols.
TEST(Utf8LetterOrNumber, TheLetterAndNumberCategoriesOnly) {
  const std::pair<char32_t, bool> cases[] = {
      {U'a', true},      {U'Σ', true},      {U'ǅ', true},       // lower, upper and title case
      {U'ʰ', true},      {U'中', true},     {U'٣', true},       // a modifier letter, another letter, a digit
      {U'Ⅷ', true},      {U'²', true},      {U'_', false},      // a letter number, another number, a connector
      {U'\u0301', false}, {U'+', false},    {U'€', false},      // a mark and two symbols
      {U' ', false},     {U'\u200D', false}, {char32_t{0xE000}, false},
  };
  for (const auto& [c, expected] : cases) EXPECT_EQ(utf8::is_letter_or_number(c), expected) << std::hex << unsigned(c);
}

TEST(Utf8Lower, FullCaseMappingsOfTheRootLocale) {
  // Lowering can change the length in bytes: U+212A shrinks from three to one and U+0130 grows
  // from two to three, so offsets do not carry over.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"Gaussian_BLUR-2 @Z", "gaussian_blur-2 @z"},
      {"\u212Aelvin", "kelvin"},           // the Kelvin sign lowers to an ASCII k
      {"\u0130", "i\u0307"},               // a dotted capital I lowers to two code points
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // a final capital sigma lowers to the final form
      {"I", "i"},                           // no Turkish dotless i outside a Turkish locale
      {"A\xFF", "a\uFFFD"},                // an ill-formed byte reads as U+FFFD
  };
  for (const auto& [text, lowered] : cases) EXPECT_EQ(utf8::lower(text), lowered) << text;
}

}  // namespace utf8_test
