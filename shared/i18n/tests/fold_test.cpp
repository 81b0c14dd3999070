/*
 * Checks how text is folded for searching and how a query is ranked against a text. A Folder made
 * from a language tag turns UTF-8 into folded text plus a map of cluster boundaries, and
 * source_range reads that map to turn folded offsets back into source offsets. A Matcher takes
 * such a Folder and a query, and its score is a rank with source ranges, or nothing when the text
 * does not match. Wanted values come from tables and from ICU's own character data. Offsets count
 * UTF-8 bytes, not characters.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/fold_prefix.hpp>
#include <tovrin_i18n/matcher.hpp>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>

#include <string>
#include <vector>

namespace fold_test {

namespace {

using namespace tovrin_i18n;
using fold::Folder;
using fold::Range;
using matcher::Matcher;
using matcher::Rank;

std::string utf8_of(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

TEST(Fold, FoldsCaseAccentsLigaturesWidthAndDigits) {
  Folder f = Folder::make("en");
  // Hebrew points and Arabic vowel marks go, but the Devanagari vowel sign in कु stays, so marks
  // are not dropped wholesale. Hangul comes out as conjoining jamo: 한 gives three. Both small
  // sigmas end as σ, so ΟΔΟΣ and οδος fold alike.
  struct Case {
    std::string source;
    std::string want;
  } cases[] = {
      {"École", "ecole"},      {"Straße", "strasse"},   {"STRAẞE", "strasse"},  {"ﬁle", "file"},
      {"１２", "12"},           {"١٢", "12"},             {"३", "3"},              {"İstanbul", "istanbul"},
      {"ΟΔΟΣ", "οδοσ"},        {"οδος", "οδοσ"},        {"Æsir", "aesir"},      {"Øre", "ore"},
      {"Łódź", "lodz"},        {"Œuvre", "oeuvre"},     {"ıi", "ii"},            {"soft\u00ADhyphen", "softhyphen"},
      {"a\u200Bb\uFE0F", "ab"}, {"שָׁלוֹם", "שלום"},      {"كِتَاب", "كتاب"},        {"کتاب", "كتاب"},
      {"مدرسة", "مدرسه"},     {"ٱ", "ا"},               {"ى ی", "ي ي"},          {"\u06D5\u0654", "\u0647"},
      {"كـتـاب", "كتاب"},      {"한", "\u1112\u1161\u11AB"}, {"कु", "कु"},         {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(f.fold(c.source).text, c.want) << c.source;
}

// The text alone, folded into a buffer the caller keeps, is the folded text; with a limit it ends
// at the first cluster boundary at or past the limit, so a prefix test compares what it needs.
TEST(Fold, APrefixFoldedIntoAKeptBufferEndsAtTheClusterPastItsLimit) {
  Folder f = Folder::make("en");
  const std::string sources[] = {"École", "Straße", "ﬁle", "١٢", "İstanbul", "a\u200Bb\uFE0F", "كِتَاب",
                                 "한국", "Aé\u0301ß", "Family 12", ""};
  // The buffer starts with text in it, so a fold that appended, or left a tail behind, would fail
  // the first comparison.
  std::string kept = "left over from the last text";
  for (const std::string& source : sources) {
    const fold::Folded full = f.fold(source);
    fold::fold_prefix(f, source, std::string::npos, kept);
    EXPECT_EQ(kept, full.text) << source;
    // Limits run from 0, which must give an empty text, to one past the end, which must give the
    // whole text.
    for (std::size_t limit = 0; limit <= full.text.size() + 1; ++limit) {
      std::size_t end = full.text.size();
      // Each pair is (folded offset, source offset) in rising order, so the first hit is the
      // nearest boundary. For the source with é and an extra acute the folded boundaries are 0, 1,
      // 2 and 4: limit 2 keeps ae, while limit 3 falls inside ss and keeps aess.
      for (const auto& [at, from] : full.map) {
        if (at >= std::min(limit, full.text.size())) {
          end = at;
          break;
        }
      }
      fold::fold_prefix(f, source, limit, kept);
      EXPECT_EQ(kept, full.text.substr(0, end)) << source << " limit " << limit;
    }
  }
}

TEST(Fold, MapPairsEachClusterWithItsSource) {
  Folder f = Folder::make("en");
  auto folded = f.fold("Aé\u0301ß");  // A, é + extra acute in one cluster, ß
  EXPECT_EQ(folded.text, "aess");
  using P = std::pair<std::size_t, std::size_t>;
  // A takes byte 0, é bytes 1 and 2, the extra acute 3 and 4, ß bytes 5 and 6. The folded starts
  // are 0, 1 and 2, and the last pair (4, 7) holds both lengths, which closes the final cluster.
  EXPECT_EQ(folded.map, (std::vector<P>{{0, 0}, {1, 1}, {2, 5}, {4, 7}}));
  EXPECT_EQ(f.fold("").map, (std::vector<P>{{0, 0}}));
  EXPECT_EQ(folded.source_range(2, 4), (Range{5, 7}));
  EXPECT_EQ(folded.source_range(3, 4), (Range{5, 7}));  // half of ss covers all of ß
  EXPECT_EQ(folded.source_range(1, 1), (Range{1, 1}));
}

TEST(Fold, ClustersFollowExtendersAndHangulJamo) {
  Folder f = Folder::make("ko");
  // Conjoining jamo L V T form one cluster; a lone V after a syllable starts its own.
  auto jamo = f.fold("\u1112\u1161\u11AB\u1161");
  // The closing pair counts too: two clusters make three entries.
  EXPECT_EQ(jamo.map.size(), 3u);
  auto syllables = f.fold("한국");
  EXPECT_EQ(syllables.map.size(), 3u);
}

// ICU's case folding of the compatibility decomposition is an independent account of what a
// folded letter must be, wherever no rule of our own (marks, digits, special letters) applies.
TEST(Fold, AgreesWithIcuCaseFoldingOfNfkd) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  Folder f = Folder::make("en");
  const std::u32string special = U"ßẞΣςσæøđħıłœŧةىیٱک\u0130\u06D5\u0640";
  int compared = 0;
  std::vector<std::string> mismatches;
  for (UChar32 c = 0x20; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    auto type = u_charType(c);
    if (type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
        type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
        type == U_DECIMAL_DIGIT_NUMBER || type == U_SPACE_SEPARATOR) {
      continue;
    }
    icu::UnicodeString one{c};
    icu::UnicodeString decomposed = nfkd->normalize(one, status);
    // One code point with a rule of its own rules out the whole character, since its fold could
    // then differ from ICU's.
    bool plain = true;
    for (int32_t i = 0; i < decomposed.length() && plain;) {
      UChar32 d = decomposed.char32At(i);
      auto dt = u_charType(d);
      plain = dt != U_NON_SPACING_MARK && dt != U_ENCLOSING_MARK && dt != U_FORMAT_CHAR &&
              dt != U_DECIMAL_DIGIT_NUMBER && dt != U_COMBINING_SPACING_MARK &&
              special.find(static_cast<char32_t>(u_tolower(d))) == std::u32string::npos &&
              special.find(static_cast<char32_t>(d)) == std::u32string::npos;
      // Full lower-casing and case folding part ways for a few letters (Cherokee, Greek with
      // iota subscript, long s); the folding rules follow lower-casing.
      icu::UnicodeString lower{d}, folded{d};
      lower.toLower(icu::Locale::getRoot());
      folded.foldCase();
      plain = plain && lower == folded;
      i += U16_LENGTH(d);
    }
    if (!plain) continue;
    icu::UnicodeString expected = decomposed;
    expected.foldCase();
    ++compared;
    std::string want = utf8_of(expected);
    std::string got = f.fold(utf8_of(one)).text;
    // Only the first 30 mismatches are kept, which bounds the message; one is enough to fail the
    // test below.
    if (got != want && mismatches.size() < 30) mismatches.push_back(utf8_of(one) + " → " + got + " ≠ " + want);
  }
  // Guards against a filter so strict that the loop compares next to nothing and passes.
  EXPECT_GT(compared, 100000);
  std::string all;
  for (const auto& m : mismatches) all += m + "\n";
  EXPECT_TRUE(mismatches.empty()) << all;
}

TEST(Fold, EveryDecimalDigitFoldsToItsAsciiValue) {
  Folder f = Folder::make("en");
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) continue;
    std::string source = utf8_of(icu::UnicodeString{c});
    // u_charDigitValue gives 0 to 9 for this type, so the sum is one ASCII digit: U+0663 has the
    // value 3 and gives '3'.
    EXPECT_EQ(f.fold(source).text, std::string(1, static_cast<char>('0' + u_charDigitValue(c)))) << std::hex << c;
  }
}

// The flag follows the language and allows the word-by-word match that the Matcher tests below
// rank as AllWords; a region in the tag, as in he-IL, does not disturb it.
TEST(Fold, SplitWordsForRightToLeftScripts) {
  EXPECT_TRUE(Folder::make("ar").split_words);
  EXPECT_TRUE(Folder::make("he-IL").split_words);
  EXPECT_TRUE(Folder::make("fa").split_words);
  EXPECT_FALSE(Folder::make("en").split_words);
  EXPECT_FALSE(Folder::make("ja").split_words);
}

std::optional<matcher::Score> score(std::string_view tag, std::string_view query, std::string_view text) {
  return Matcher::make(Folder::make(tag), query).score(text);
}

TEST(Matcher, RanksAndRanges) {
  // Ranges are source bytes, so in L'école the query éco covers 2 to 6, é being two bytes long.
  // Matches do not overlap: ana is found once in banana. Word-by-word ranges follow the order of
  // the text, so red car against "car, red" gives car first, and a repeated word gives its range
  // once.
  struct Case {
    std::string tag, query, text;
    std::optional<Rank> rank;
    std::vector<Range> ranges;
  } cases[] = {
      {"en", "ECOLE", "École", Rank::Exact, {{0, 6}}},
      {"en", "éco", "L'école", Rank::WordStart, {{2, 6}}},
      {"en", "strasse", "Straße", Rank::Exact, {{0, 7}}},
      {"en", "12", "١٢", Rank::Exact, {{0, 4}}},
      {"en", "12", "１２", Rank::Exact, {{0, 6}}},
      {"en", "fi", "ﬁle", Rank::Prefix, {{0, 3}}},
      {"en", "a", "á", Rank::Exact, {{0, 2}}},
      {"en", "a", "a\u0301", Rank::Exact, {{0, 3}}},
      {"en", "a", "banana", Rank::Substring, {{1, 2}, {3, 4}, {5, 6}}},
      {"en", "ana", "banana", Rank::Substring, {{1, 4}}},
      {"en", "sans", "Noto Sans", Rank::WordStart, {{5, 9}}},
      {"en", "क", "कु", std::nullopt, {}},
      {"ar", "كتاب", "کتاب", Rank::Exact, {{0, 8}}},
      {"ar", "كتاب", "الكتاب", Rank::Substring, {{4, 12}}},
      {"en", "red car", "a red car", Rank::WordStart, {{2, 9}}},
      {"en", "red car", "car red", std::nullopt, {}},
      {"ar", "red car", "car, red", Rank::AllWords, {{0, 3}, {5, 8}}},
      {"ar", "red red", "a red", Rank::AllWords, {{2, 5}}},
      {"ar", "red \u064B", "car", std::nullopt, {}},  // one word folds to nothing: no word-by-word
      {"en", "", "anything", Rank::Exact, {}},
      {"en", " \t\u3000", "anything", Rank::Exact, {}},
      {"ko", "\u1112\u1161", "한", std::nullopt, {}},  // the syllable's final consonant belongs to it
  };
  for (const auto& c : cases) {
    auto got = score(c.tag, c.query, c.text);
    // Stops the test when only one side has a rank, so both dereferences further down have a
    // value.
    ASSERT_EQ(got.has_value(), c.rank.has_value()) << c.query << " in " << c.text;
    if (!got) continue;
    EXPECT_EQ(got->rank, *c.rank) << c.query << " in " << c.text;
    EXPECT_EQ(got->ranges, c.ranges) << c.query << " in " << c.text;
  }
}

TEST(Matcher, TermsOnlyForTwoOrMoreFoldedWords) {
  // Terms need a folder that splits words and at least two words that are still there after
  // folding. U+064B folds to nothing, which leaves one.
  EXPECT_EQ(Matcher::make(Folder::make("ar"), "red car").terms.size(), 2u);
  EXPECT_TRUE(Matcher::make(Folder::make("ar"), "red \u064B").terms.empty());
  EXPECT_TRUE(Matcher::make(Folder::make("en"), "red car").terms.empty());
  EXPECT_EQ(Matcher::make(Folder::make("en"), "  Red  ").whole.text, "red");
}

TEST(Folded, EmptyNeedleGivesOneEmptyRange) {
  auto folded = Folder::make("en").fold("abc");
  // An empty needle matches once, at 0, not at each position. An empty query in a Matcher differs:
  // it ranks Exact with no ranges.
  EXPECT_EQ(folded.matches(""), (std::vector<Range>{{0, 0}}));
}

}  // namespace

}  // namespace fold_test
