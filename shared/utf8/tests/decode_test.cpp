#include <tovrin_utf8/decode.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace decode_test {

using tovrin_utf8::decode;
using tovrin_utf8::decode_before;
using tovrin_utf8::REPLACEMENT;

struct Case {
  std::string_view name;
  std::string bytes;
  char32_t value;
  std::uint8_t length;
  bool ok;
};

// The first character of each text.
const Case CASES[] = {
    {"nul", std::string("\0", 1), 0x0, 1, true},
    {"last ascii", "\x7F", 0x7F, 1, true},
    {"first of two", "\xC2\x80", 0x80, 2, true},
    {"last of two", "\xDF\xBF", 0x7FF, 2, true},
    {"first of three", "\xE0\xA0\x80", 0x800, 3, true},
    {"before surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
    {"after surrogates", "\xEE\x80\x80", 0xE000, 3, true},
    {"last of three", "\xEF\xBF\xBF", 0xFFFF, 3, true},
    {"first of four", "\xF0\x90\x80\x80", 0x10000, 4, true},
    {"emoji", "\xF0\x9F\x98\x80z", 0x1F600, 4, true},
    {"last of four", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
    {"stray continuation", "\x80", REPLACEMENT, 1, false},
    {"stray last continuation", "\xBF\x41", REPLACEMENT, 1, false},
    {"overlong two C0", "\xC0\x80", REPLACEMENT, 1, false},
    {"overlong two C1", "\xC1\xBF", REPLACEMENT, 1, false},
    {"overlong three", "\xE0\x80\x80", REPLACEMENT, 1, false},
    {"overlong three at the edge", "\xE0\x9F\xBF", REPLACEMENT, 1, false},
    {"overlong four", "\xF0\x8F\xBF\xBF", REPLACEMENT, 1, false},
    {"first surrogate", "\xED\xA0\x80", REPLACEMENT, 1, false},
    {"last surrogate", "\xED\xBF\xBF", REPLACEMENT, 1, false},
    {"past the last value", "\xF4\x90\x80\x80", REPLACEMENT, 1, false},
    {"lead F5", "\xF5\x80\x80\x80", REPLACEMENT, 1, false},
    {"lead FF", "\xFF", REPLACEMENT, 1, false},
    {"cut two", "\xC3", REPLACEMENT, 1, false},
    {"cut three after two", "\xE2\x82", REPLACEMENT, 2, false},
    {"cut four after three", "\xF0\x9F\x98", REPLACEMENT, 3, false},
    {"broken by ascii", "\xE2\x41\x41", REPLACEMENT, 1, false},
    {"broken at the third byte", "\xF0\x9F\x41\x41", REPLACEMENT, 2, false},
};

TEST(Utf8Decode, EachFormAndEachIllFormedClass) {
  for (const auto& c : CASES) {
    const auto d = decode(c.bytes, 0);
    EXPECT_EQ(d.value, c.value) << c.name;
    EXPECT_EQ(d.length, c.length) << c.name;
    EXPECT_EQ(d.ok, c.ok) << c.name;
    EXPECT_EQ(tovrin_utf8::valid(std::string_view(c.bytes).substr(0, c.length)), c.ok) << c.name;
  }
}

TEST(Utf8Decode, ScansByMaximalPartsAndEndsAtTheEnd) {
  // "a", ill-formed E2 82 (one part), "b", a cut F0 9F, then nothing.
  const std::string text = "a\xE2\x82" "b\xF0\x9F";
  std::u32string read;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = decode(text, i);
    ASSERT_GT(d.length, 0);
    read.push_back(d.value);
    i += d.length;
  }
  EXPECT_EQ(read, (std::u32string{U'a', REPLACEMENT, U'b', REPLACEMENT}));
  EXPECT_EQ(decode(text, text.size()).length, 0);
}

TEST(Utf8Decode, Backwards) {
  struct Back {
    std::string_view name;
    std::string bytes;
    char32_t value;
    std::uint8_t length;
  };
  const Back cases[] = {
      {"ascii", "ab", U'b', 1},
      {"three", "a\xE2\x82\xAC", 0x20AC, 3},
      {"four", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"lone continuation", "a\x80", REPLACEMENT, 1},
      {"cut character", "a\xE2\x82", REPLACEMENT, 1},
      {"surrogate", "\xED\xA0\x80", REPLACEMENT, 1},
      {"too many continuations", "\xF0\x9F\x98\x80\x80", REPLACEMENT, 1},
  };
  for (const auto& c : cases) {
    const auto d = decode_before(c.bytes, c.bytes.size());
    EXPECT_EQ(d.value, c.value) << c.name;
    EXPECT_EQ(d.length, c.length) << c.name;
  }
  EXPECT_EQ(decode_before("abc", 0).length, 0);
}

}  // namespace decode_test
