/*
 * Checks how names from fonts are read and reduced to keys: folding text with norm, reading
 * weight, width and slant from style words, choosing names by id and language, recognizing font
 * files and sorting keys. The plain string functions run over tables of cases. The name tests lay
 * out a font in memory with font_builder, open it through the local helper and query it through
 * scan. A change to the builder's names takes effect only through a new call of bytes(), so tests
 * that reuse a builder open a fresh font each time.
 */
#include "font_builder.hpp"
#include "tovrin_font_catalog/scan.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace names_test {

namespace scan = tovrin_font_catalog::scan;
namespace fb = font_builder;

namespace {

// Fonts view their bytes, which live as long as the test program.
scan::Font open(std::string bytes) {
  // Appending to a deque does not move the strings already in it, so fonts opened earlier keep
  // valid views. A vector could relocate them, and short strings store their characters inside the
  // object.
  static std::deque<std::string> kept;
  auto f = scan::Font::open(kept.emplace_back(std::move(bytes)), 0);
  EXPECT_TRUE(f.has_value());
  return *f;
}

}  // namespace

TEST(Norm, KeepsAlphanumericsLowercased) {
  // The result can be empty when nothing but separators goes in. The invalid UTF-8 literal is
  // split in two because a hex escape takes in all hex digits after it, and a and b would count as
  // such.
  const std::pair<std::string, std::string> cases[] = {
      {"Acme Sans CJK JP", "acmesanscjkjp"},
      {"Semi-Bold Italic", "semibolditalic"},
      {"\u216B", "\u217B"},                 // a letter number is kept and lowercased
      {"\u0130stanbul", "i\u0307stanbul"},  // full mapping, not the simple one
      {"\u03A3\u039F\u03A3", "\u03C3\u03BF\u03C3"},  // no final-sigma rule
      {" - -  ", ""},
      {"Noto Sans \u30B4\u30B7\u30C3\u30AF", "notosans\u30B4\u30B7\u30C3\u30AF"},
      {"caf\u0065\u0301", "cafe"},  // a combining acute has no Alphabetic property
      {"\xFF\xFE" "ab", "ab"},          // invalid UTF-8 is dropped
      {"x\u00B2", "x\u00B2"},        // superscript two is numeric (No)
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(scan::norm(in), want) << in;
}

TEST(StyleWords, WeightWidthAndItalicTables) {
  // Compound words must win over the shorter words inside them: "Semi Bold" is 600, not the 700 of
  // "Bold". Spaces and hyphens do not matter, and "Demi" alone changes nothing, so it stays at
  // 400.
  const std::pair<const char*, float> weights[] = {
      {"SemiLight", 300}, {"ExtraBlack", 900}, {"Book", 400},      {"Thin Italic", 100}, {"Demi", 400},
      {"Semi Bold", 600}, {"UltraBold", 800},  {"Hairline", 100},  {"Heavy", 900},       {"Medium", 500},
      {"Bold", 700},      {"ExtraLight", 200}, {"Demi-Bold", 600},
  };
  for (auto [style, w] : weights) EXPECT_EQ(scan::style_weight(style), w) << style;
  // "Compressed" is not a known word and gives the normal 100. Values such as 62.5 and 87.5 are
  // exact in a float, so comparing for equality works.
  const std::pair<const char*, float> widths[] = {
      {"SemiExtended", 125}, {"Compressed", 100},    {"Ultra Condensed", 50}, {"Extra Condensed", 62.5},
      {"SemiCondensed", 87.5}, {"Narrow", 75},       {"UltraExpanded", 200},  {"ExtraExpanded", 150},
      {"Semi Expanded", 112.5}, {"Wide", 125},       {"Regular", 100},
  };
  for (auto [style, w] : widths) EXPECT_EQ(scan::style_width(style), w) << style;
  // Slant needs a whole word: "It" counts alone, but not at the end of "BoldIt".
  const std::pair<const char*, bool> italics[] = {
      {"It", true}, {"Oblique", true}, {"BoldIt", false}, {"Italique", false}, {"Bold Italic", true}, {"Regular", false},
  };
  for (auto [style, i] : italics) EXPECT_EQ(scan::style_italic(style), i) << style;
}

TEST(NameReading, NamePicksFirstNonEmptyId) {
  fb::Font f;
  // Id 16 is asked for first, but its empty text counts as absent, so id 1 answers.
  f.names = {{16, ""}, {1, "Acme"}};
  auto font = open(f.bytes());
  EXPECT_EQ(scan::name(font, {16, 1}), "Acme");
  EXPECT_EQ(scan::name(font, {4}), std::nullopt);
}

TEST(NameReading, EnglishOrFirstPrefersEnUsThenEn) {
  fb::Font f;
  f.names = {{1, "Deutsch", 0x0407}, {1, "Mac", 0, 1}, {1, "Windows", 0x0409}};
  EXPECT_EQ(scan::name(open(f.bytes()), {1}), "Windows");
  // Macintosh language 0 is read as plain "en", which beats the German record although that one
  // comes first.
  f.names = {{1, "Deutsch", 0x0407}, {1, "Mac", 0, 1}};
  EXPECT_EQ(scan::name(open(f.bytes()), {1}), "Mac");
  // British English (0x0809) is neither en-US nor plain en, so the first record wins.
  f.names = {{1, "Deutsch", 0x0407}, {1, "British", 0x0809}};
  EXPECT_EQ(scan::name(open(f.bytes()), {1}), "Deutsch");
}

TEST(NameReading, AllNamesAndLocalizedDropRepeats) {
  fb::Font f;
  // all_names drops repeats by text alone, leaving two. localized compares language and text
  // together, so Acme stays once each for en, en-US and de-DE; only the second en-US copy and the
  // empty record go.
  f.names = {{1, "Acme", 0, 1}, {1, "Acme", 0x0409}, {1, "Acme", 0x0407}, {1, "Acme", 0x0409}, {1, ""},
             {1, "Akme", 0x0407}};
  auto font = open(f.bytes());
  EXPECT_EQ(scan::all_names(font, 1), (std::vector<std::string>{"Acme", "Akme"}));
  auto loc = scan::localized(font, 1);
  using P = std::pair<std::optional<std::string>, std::string>;
  EXPECT_EQ(loc, (std::vector<P>{{"en", "Acme"}, {"en-US", "Acme"}, {"de-DE", "Acme"}, {"de-DE", "Akme"}}));
}

TEST(NameReading, LimitsOfRecordsLookedAtAndKept) {
  fb::Font f;
  for (int i = 0; i < 600; ++i) f.names.push_back({1, "Name " + std::to_string(i)});
  auto font = open(f.bytes());
  // All 600 names differ, so the limit on kept names applies: 128, from "Name 0" to "Name 127".
  auto all = scan::all_names(font, 1);
  ASSERT_EQ(all.size(), 128u);
  EXPECT_EQ(all.back(), "Name 127");
  // Only the first 512 records count: a distinct name after them is not seen.
  fb::Font g;
  // Repeats use up the record limit although they add only one name.
  for (int i = 0; i < 512; ++i) g.names.push_back({1, "Same"});
  g.names.push_back({1, "Late"});
  EXPECT_EQ(scan::all_names(open(g.bytes()), 1), (std::vector<std::string>{"Same"}));
}

TEST(NameReading, LanguageTagRecordsOfFormatOne) {
  // Format 1 naming table: one record whose language is the tag "de-CH".
  std::string t;
  fb::put16(t, 1);
  fb::put16(t, 1);
  std::string value = fb::utf16be("Grüezi"), tag = fb::utf16be("de-CH");
  // Offset of the string data: 6 bytes of header, 12 for the one record, 2 for the tag count and 4
  // for the one tag record, 24 in all.
  fb::put16(t, 6 + 12 + 2 + 4);
  fb::put16(t, 3);
  fb::put16(t, 1);
  // Language ids from 0x8000 upward point into the tag records; 0x8000 is the first.
  fb::put16(t, 0x8000);
  fb::put16(t, 1);
  fb::put16(t, std::uint32_t(value.size()));
  fb::put16(t, 0);
  fb::put16(t, 1);
  fb::put16(t, std::uint32_t(tag.size()));
  // The tag's text follows the value, so its offset is the value's length in bytes: six UTF-16
  // units, 12 bytes.
  fb::put16(t, std::uint32_t(value.size()));
  t += value + tag;
  fb::Font f;
  f.extra = {{"name", t}};
  auto font = open(f.bytes());
  auto loc = scan::localized(font, 1);
  ASSERT_EQ(loc.size(), 1u);
  EXPECT_EQ(loc[0].first, "de-CH");
  EXPECT_EQ(loc[0].second, "Grüezi");
}

TEST(FileNames, FontExtensionsOnly) {
  // Letter case is ignored and only the last path component and its last extension count; a bare
  // ".ttf" has no stem and is refused.
  const std::pair<const char*, bool> cases[] = {
      {"A.TTF", true},      {"b.Otc", true},  {"c.ttc", true},       {"d.otf", true}, {".ttf", false},
      {"font.woff2", false}, {"noext", false}, {"dir.ttf/x", false}, {"x.dfont", false}, {"a.b.ttf", true},
  };
  for (auto [name, want] : cases) EXPECT_EQ(scan::is_font_file(name), want) << name;
}

TEST(SortDedup, DropsEmptyAndRepeated) {
  std::vector<std::string> keys{"b", "", "a", "b", "\xC3\xA9", "Z"};
  scan::sort_dedup(keys);
  // The order is by bytes: Z comes before the small letters, and the two-byte letter, starting
  // with C3, comes last.
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a", "b", "\xC3\xA9"}));
}

}  // namespace names_test
