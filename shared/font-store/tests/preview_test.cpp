/*
 * Pins down how a preview is named: a font's digest, a variable or list flag and a subset make a
 * key, and the key yields a path and an address. Equal requests must give equal keys, hashes and
 * paths, since keys are looked up in hash maps and their paths go into service addresses. The
 * subset types and the error texts are tested on their own.
 */
#include "tovrin_font_store/preview.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace tovrin_font_store::preview {
namespace preview_test {

const std::string SHA(64, 'a');

TEST(PreviewKey, ShaIsCheckedAndLowercased) {
  std::string upper(64, 'A');
  auto a = PreviewKey::make(upper, true, Ascii{});
  auto b = PreviewKey::make(SHA, true, Ascii{});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->file_sha256(), SHA);
  EXPECT_EQ(*a, *b);
  // Equal keys must hash alike, or a map would miss an entry stored under the other spelling of
  // the digest.
  EXPECT_EQ(std::hash<PreviewKey>{}(*a), std::hash<PreviewKey>{}(*b));

  // Wrong lengths on both sides of 64, then the right length with a character that isn't a hex
  // digit, then nothing.
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
                                 std::string(63, 'a') + " ", std::string{}}) {
    EXPECT_FALSE(PreviewKey::make(bad, false, Ascii{})) << bad;
  }
}

TEST(PreviewKey, CodepointCountLimits) {
  std::vector<char32_t> many;
  // Makes 257 distinct values, 0x100 to 0x200, one more than a key accepts; the first 256 are
  // exactly at the limit.
  for (char32_t c = 0x100; c < 0x100 + 257; ++c) many.push_back(c);
  auto at_limit = std::vector<char32_t>(many.begin(), many.begin() + 256);
  EXPECT_TRUE(PreviewKey::make(SHA, false, Codepoints::from_values(at_limit)));
  EXPECT_FALSE(PreviewKey::make(SHA, false, Codepoints::from_values(many)));
  EXPECT_FALSE(PreviewKey::make(SHA, false, Codepoints{}));
  // Control characters are dropped from text, which leaves an empty set, and that is refused like
  // the one above.
  EXPECT_FALSE(PreviewKey::make(SHA, false, Codepoints::from_text("\n\t")));
}

TEST(PreviewKey, PathsAndAddresses) {
  auto sample = PreviewKey::make(SHA, true, SampleHash::of("Hello"));
  auto ascii = PreviewKey::make(SHA, false, Ascii{});
  auto cps = PreviewKey::make(SHA, false, Codepoints::from_text("CABEa"));
  ASSERT_TRUE(sample && ascii && cps);
  EXPECT_EQ(sample->path(), "v1/faces/" + SHA + "/var/sample-" + SampleHash::of("Hello").text() + ".woff2");
  EXPECT_EQ(ascii->path(), "v1/faces/" + SHA + "/list/ascii.woff2");
  // The text "CABEa" is sorted and joined into runs: 41, 42, 43 become 41-43, while 45 and 61
  // stand alone.
  EXPECT_EQ(cps->path(), "v1/faces/" + SHA + "/list/u/41-43,45,61.woff2");

  std::string want = "https://p.example/base/" + ascii->path();
  EXPECT_EQ(ascii->url("https://p.example/base"), want);
  EXPECT_EQ(ascii->url("https://p.example/base/"), want);
  // Any number of trailing slashes on the base gives the same address.
  EXPECT_EQ(ascii->url("https://p.example/base///"), want);
}

TEST(PreviewKey, VariableFlagSeparatesKeys) {
  auto var = PreviewKey::make(SHA, true, Ascii{});
  auto list = PreviewKey::make(SHA, false, Ascii{});
  ASSERT_TRUE(var && list);
  EXPECT_NE(*var, *list);
  EXPECT_NE(var->path(), list->path());
  std::unordered_map<PreviewKey, int> map{{*var, 1}, {*list, 2}};
  EXPECT_EQ(map.size(), 2u);
  // The uppercase digest finds the entry stored under the lowercase one.
  EXPECT_EQ(map.at(*PreviewKey::make(std::string(64, 'A'), true, Ascii{})), 1);
}

TEST(Codepoints, FromTextAndEncode) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Characters are sorted, duplicates merged and controls left out, then written as hex ranges:
  // "ccba" gives 61-63.
  for (const auto& c : std::vector<Case>{
           {"", ""},
           {"\n\t\x7f", ""},
           {"a b", "20,61-62"},
           {"10", "30-31"},
           {"\xC2\x85\xC2\xA0", "a0"},  // C1 control left out, no-break space kept
           {"\xF0\x9F\x98\x80", "1f600"},
           {"ccba", "61-63"},
       }) {
    EXPECT_EQ(Codepoints::from_text(c.text).encode(), c.encoded) << c.text;
  }
}

TEST(SampleHash, OfAndParse) {
  EXPECT_EQ(SampleHash::of("").text(), "e3b0c44298fc");
  auto parsed = SampleHash::parse("e3b0c44298fc");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, SampleHash::of(""));
  // Uppercase is refused here, while a key's digest is lowercased. Two of these have the right 12
  // characters but contain slashes, which would change the shape of a path.
  for (const char* bad : {"E3B0C44298FC", "e3b0c44298f", "e3b0c44298fc0", "../../../etc", "e3b0c44298f/"}) {
    EXPECT_FALSE(SampleHash::parse(bad)) << bad;
  }
}

TEST(PreviewError, DisplayTexts) {
  using K = PreviewError::Kind;
  EXPECT_EQ((PreviewError{K::Off, {}}).message(), "font previews are turned off");
  EXPECT_EQ((PreviewError{K::NoService, {}}).message(), "no preview service is set");
  // Only this kind shows its detail text; the others have fixed messages.
  EXPECT_EQ((PreviewError{K::Failed, "HTTP 500"}).message(), "HTTP 500");
  EXPECT_EQ((PreviewError{K::NotFound, {}}).message(), "the service has no such preview");
  EXPECT_EQ((PreviewError{K::NotAFont, {}}).message(), "the preview is not a font, or a damaged one");
}

}  // namespace preview_test
}  // namespace tovrin_font_store::preview
