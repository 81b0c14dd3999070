/*
 * Checks which version texts are accepted, how they are normalised, and how versions compare. The
 * parsing tests set a lenient reader, which takes prefixes and short forms, against a strict one
 * that refuses them. The ordering tests build their operands with v, so they depend on lenient
 * parsing working.
 */
#include "palevo_launcher_core/version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace version_test {

namespace {

using palevo_launcher_core::version::is_newer;
using palevo_launcher_core::version::is_update;
using palevo_launcher_core::version::parse;
using palevo_launcher_core::version::parse_strict;
using palevo_launcher_core::version::Version;

// A text that does not parse marks the test as failed and yields a default Version, so no empty
// result is dereferenced.
Version v(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Version{});
}

TEST(VersionParse, LenientFormsGiveTheirVersion) {
  // After the palevo-v prefix one more "v" may follow, though a bare vv1.2.3 is refused below. A
  // missing patch number becomes 0, and a tilde starts a pre-release.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  1.2.3 \n", "1.2.3"},
      {"v1.2.3", "1.2.3"},
      {"V1.2.3", "1.2.3"},
      {"palevo-v1.2.3", "1.2.3"},
      {"palevo-vv1.2.3", "1.2.3"},
      {"\u00a01.2.3\u3000", "1.2.3"},
      {"1.2", "1.2.0"},
      {"1.2-beta.1", "1.2.0-beta.1"},
      {"1.2+7", "1.2.0+7"},
      {"1.2.3+01", "1.2.3+01"},
      {"1.4.0~rc1-2", "1.4.0-rc1"},
      {"2.0~beta", "2.0.0-beta"},
      {"1.2.3-rc~1", "1.2.3"},
      {"1.2.3-rc.1+build.5", "1.2.3-rc.1+build.5"},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = parse(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(parsed->to_string(), expected) << text;
  }
}

TEST(VersionParse, RefusedTexts) {
  // The first number of 18446744073709551616.0.0 is one more than an unsigned 64-bit integer
  // holds, and it is refused, not wrapped. Leading zeros are refused in numbers and numeric
  // pre-release parts, while build metadata such as +01 may have them.
  const std::string_view cases[] = {
      "vv1.2.3", "PALEVO-v1.2.3", "palevo-v", "v", "", "   ", "1", "1.2.3.4", "1.x", "01.2", "1.2.3-01",
      "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3 beta", "18446744073709551616.0.0", "1.2.3-\u00e9",
      "1..3", ".1.2", "1.2.-",
  };
  for (const auto text : cases) EXPECT_FALSE(parse(text).has_value()) << text;
}

TEST(VersionParse, LengthBoundCountsAfterTrimAndPrefix) {
  // Six characters plus 58 make exactly 64, the longest accepted text. The blanks and prefix added
  // below bring it to 76 and it still passes, since they are removed before counting.
  std::string exact = "1.2.3-" + std::string(58, 'a');
  ASSERT_EQ(exact.size(), 64u);
  EXPECT_TRUE(parse(exact).has_value());
  EXPECT_TRUE(parse("  palevo-v" + exact + "  ").has_value());
  EXPECT_FALSE(parse(exact + "a").has_value());
}

TEST(VersionParse, StrictGrammarRefusesLenientForms) {
  EXPECT_TRUE(parse_strict("1.2.3").has_value());
  for (const auto text : {"v1.2.3", "1.2", " 1.2.3", "1.4.0~rc1", "palevo-v1.2.3"}) {
    EXPECT_FALSE(parse_strict(text).has_value()) << text;
  }
}

TEST(VersionOrder, PrecedenceFollowsSemVer) {
  // The left version is the newer one. Numeric parts compare as numbers, so rc.10 beats rc.9, and
  // a word ranks above a number, so alpha beats 1.
  const std::pair<std::string_view, std::string_view> newer_than[] = {
      {"1.2.3", "1.2.3-rc.1"},       {"1.2.3-rc.10", "1.2.3-rc.9"}, {"1.2.3-alpha", "1.2.3-1"},
      {"1.2.3-rc.1", "1.2.3-rc"},    {"1.10.0", "1.9.9"},           {"2.0.0", "1.99.99"},
      {"1.2.4-alpha", "1.2.3"},
  };
  for (const auto& [a, b] : newer_than) {
    EXPECT_TRUE(is_newer(v(a), v(b))) << a << " > " << b;
    // The reverse is checked too, so a comparison that answered true for both orders would fail.
    EXPECT_FALSE(is_newer(v(b), v(a))) << b << " !> " << a;
  }
}

TEST(VersionOrder, BuildMetadataIsIgnoredByPrecedenceButNotByEquality) {
  const auto a = v("1.2.3+a");
  const auto b = v("1.2.3+b");
  EXPECT_FALSE(is_newer(a, b));
  EXPECT_FALSE(is_newer(b, a));
  // Neither version is newer, yet they differ: two false answers from is_newer do not mean
  // equality.
  EXPECT_NE(a, b);
  EXPECT_EQ(v("1.2.3+a"), a);
}

TEST(VersionOrder, IsUpdate) {
  EXPECT_FALSE(is_update(v("1.2.3-beta"), v("1.2.3")));
  // A pre-release of a higher version counts as an update even for a stable installation, so
  // callers that want stable versions only must filter for themselves.
  EXPECT_TRUE(is_update(v("1.2.4-beta"), v("1.2.3")));
  EXPECT_FALSE(is_update(v("1.2.3"), v("1.2.3")));
  EXPECT_TRUE(is_update(v("1.2.3"), v("1.2.3-beta")));
  EXPECT_TRUE(is_update(v("1.2.3-beta.2"), v("1.2.3-beta.1")));
  EXPECT_FALSE(is_update(v("1.2.2"), v("1.2.3")));
}

}  // namespace

}  // namespace version_test
