/*
 * Checks the byte decoders and the typed-number rules against hand-picked cases, then compares
 * each upper-half byte of the listed pages with glibc's iconv. The hand-picked cases cover
 * parsing, range limits and page fallbacks; the comparison covers the table contents. glibc_decode
 * turns one byte into a code point, or nothing when the charset has no character there, and the
 * last test maps that nothing to UNDEFINED.
 */
#include "tovrin_codepage/codepage.hpp"

#include <iconv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include <fmt/format.h>

namespace codepage_test {

namespace {

using tovrin_codepage::alt_code_char;
using tovrin_codepage::oem_byte;
using tovrin_codepage::windows_byte;

// Pages 1252 and 437 give different characters for the same number, so a pair such as "0128" (euro
// sign) and "128" (C with cedilla) shows which page the leading zero picked.
TEST(AltCode, TypedDigitsWithTheUsualPages) {
  struct Case {
    const char* digits;
    std::optional<char32_t> expected;
  };
  // The limits sit next to each other: 55296 is 0xD800, the first surrogate, and 57344 is 0xE000,
  // the first value after them; 1114111 is 0x10FFFF and 1114112 is one past it. "00001234" passes
  // because leading zeros do not count towards the seven digits, while "0001234567" still has
  // seven and fails on its value.
  const Case cases[] = {
      {"65", U'A'},          {"065", U'A'},          {"0128", U'\u20AC'},   {"128", U'\u00C7'},
      {"1", U'\u263A'},      {"01", std::nullopt},   {"127", U'\u2302'},    {"0127", std::nullopt},
      {"0129", std::nullopt}, {"0160", U'\u00A0'},   {"160", U'\u00E1'},    {"8364", U'\u20AC'},
      {"0008364", U'\u20AC'}, {"55296", std::nullopt}, {"1114112", std::nullopt}, {"65533", std::nullopt},
      {"65532", std::nullopt}, {"12345678", std::nullopt}, {"0001234567", std::nullopt}, {"00001234", U'\u04D2'},
      {"0", std::nullopt},   {"000", std::nullopt},  {"6a", std::nullopt},  {"", std::nullopt},
      {"+65", std::nullopt}, {" 65", std::nullopt},  {"٦٥", std::nullopt},  {"31", U'\u25BC'},
      {"32", U' '},          {"032", U' '},          {"031", std::nullopt}, {"255", U'\u00A0'},
      {"0255", U'\u00FF'},   {"256", U'\u0100'},     {"159", U'\u0192'},    {"0159", U'\u0178'},
      {"1114111", U'\U0010FFFF'}, {"57344", U'\uE000'}, {"0141", std::nullopt}, {"0157", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(alt_code_char(c.digits, 1252, 437), c.expected) << c.digits;
  }
}

// Page 851 is not in the OEM list, so 128 reads as in 437.
TEST(AltCode, OtherPagesAndFallbacks) {
  EXPECT_EQ(alt_code_char("128", 1252, 866), U'\u0410');
  EXPECT_EQ(alt_code_char("128", 1252, 851), U'\u00C7');
  EXPECT_EQ(alt_code_char("0128", 1251, 437), U'\u0402');
  EXPECT_EQ(alt_code_char("0152", 1251, 437), std::nullopt);  // undefined in 1251
  EXPECT_EQ(alt_code_char("0128", 9999, 437), U'\u20AC');     // unknown ANSI page reads as 1252
  EXPECT_EQ(alt_code_char("213", 1252, 857), std::nullopt);   // undefined in 857
  EXPECT_EQ(alt_code_char("0219", 10000, 437), U'\u20AC');
  EXPECT_EQ(alt_code_char("1", 1252, 866), U'\u263A');        // the glyphs hold on every OEM page
}

// Page numbers of both kinds go to both functions, since below 0x80 the page must not matter. 0x7F
// is left out of the shared loop for OEM because it is a house glyph there.
TEST(AltCode, LowHalvesAreSharedByEveryPage) {
  for (const std::uint16_t page : {437, 737, 850, 852, 857, 866, 874, 1250, 1252, 1258, 10000}) {
    for (int b = 0; b < 0x80; ++b) {
      EXPECT_EQ(windows_byte(page, static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
      if (b >= 0x20 && b < 0x7F) {
        EXPECT_EQ(oem_byte(page, static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
      }
    }
    EXPECT_EQ(oem_byte(page, 0), 0u);
    EXPECT_EQ(oem_byte(page, 0x7F), 0x2302u);
  }
}

// glibc's converters are an independent source for the same published pages.
std::optional<char32_t> glibc_decode(const char* charset, std::uint8_t byte) {
  // Naming the byte order keeps a byte order mark out of the output, so one character is exactly
  // four bytes.
  const iconv_t cd = ::iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  std::size_t inleft = 1;
  std::size_t outleft = sizeof out;
  auto converted = ::iconv(cd, &inp, &inleft, &outp, &outleft);
  // 1255 and 1258 hold a letter back in case a combining mark follows; flush it.
  if (converted != static_cast<std::size_t>(-1)) converted = ::iconv(cd, nullptr, nullptr, &outp, &outleft);
  ::iconv_close(cd);
  // A count other than four means no character or more than one came out, and neither is a usable
  // answer for a single byte.
  if (converted == static_cast<std::size_t>(-1) || sizeof out - outleft != 4) return std::nullopt;
  // Assembles the little-endian bytes: AC 20 00 00 becomes 0x20AC.
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

TEST(AltCode, UpperHalvesAgreeWithGlibc) {
  struct Page {
    std::uint16_t number;
    const char* charset;
    bool oem;
  };
  const Page pages[] = {
      {874, "CP874", false},   {1250, "CP1250", false}, {1251, "CP1251", false}, {1252, "CP1252", false},
      {1253, "CP1253", false}, {1254, "CP1254", false}, {1255, "CP1255", false}, {1256, "CP1256", false},
      {1257, "CP1257", false}, {1258, "CP1258", false}, {10000, "MACINTOSH", false}, {437, "IBM437", true},
      {737, "CP737", true},    {850, "IBM850", true},   {852, "IBM852", true},   {857, "IBM857", true},
      {866, "IBM866", true},
  };
  // glibc follows an older Apple table here; the current one has INCREMENT and the Apple logo.
  const std::set<std::pair<std::uint16_t, int>> known{{10000, 0xC6}, {10000, 0xF0}};
  for (const auto& p : pages) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      const char32_t ours = p.oem ? oem_byte(p.number, byte) : windows_byte(p.number, byte);
      // Skipped here and pinned to fixed values after the loop.
      if (known.contains({p.number, b})) continue;
      const auto theirs = glibc_decode(p.charset, byte);
      // For example 0x81 has no character in glibc's 1252, while windows_byte returns U+0081;
      // alt_code_char drops it later.
      if (p.number == 1252 && !theirs) {
        EXPECT_EQ(ours, static_cast<char32_t>(b)) << "1252 keeps undefined bytes as C1 controls";
        continue;
      }
      EXPECT_EQ(ours, theirs.value_or(tovrin_codepage::UNDEFINED)) << fmt::format("page {} byte 0x{:02X}", p.number, b);
    }
  }
  EXPECT_EQ(windows_byte(10000, 0xC6), 0x2206u);
  EXPECT_EQ(windows_byte(10000, 0xF0), 0xF8FFu);
}

}  // namespace

}  // namespace codepage_test
