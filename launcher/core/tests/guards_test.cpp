/*
 * Pins the checks that decide which links, tags and file names from release data are acceptable.
 * The tests pair accepted values with near misses, so loosening or tightening a rule by one
 * character or one length step shows up. The URL checks take the repository or a base address as
 * context, and download_base supplies the base for the release downloads.
 */
#include <gtest/gtest.h>

#include <string>

#include "palevo_launcher_core/release.hpp"

namespace guards_test {

namespace {

using namespace palevo_launcher_core::release;

const std::string REPO = "wendmoor/nodric";

TEST(SafeWebLink, AcceptedLinks) {
  std::string long_link = "https://example.org/";
  // The prefix has 20 characters, so 1980 more bring the link to exactly 2000, the longest
  // accepted length.
  long_link += std::string(2000 - long_link.size(), 'a');
  // A backslash is accepted in the path, though the refused list has one in the host part. Raw
  // non-ASCII letters pass, while percent escapes do not.
  const std::string accepted[] = {
      "https://example.org",
      "https://example.org/a/b?key=value",
      "https://example.org/page#section",
      "https://example.org/a\\b",
      "https://example.org/caf\u00e9/\u65e5\u672c",
      "https://example.org/~user/a+b,c:d@e",
      long_link,
  };
  for (const auto& link : accepted) EXPECT_TRUE(safe_web_link(link)) << link;
}

TEST(SafeWebLink, RefusedLinks) {
  std::string too_long = "https://example.org/";
  too_long += std::string(2001 - too_long.size(), 'a');
  // The entry with a NUL passes its length, 23, because a plain literal would end at the NUL and
  // test a harmless shorter link. The Unicode cases are spaces and separators outside ASCII, and
  // the last one is a byte that is not UTF-8.
  const std::string refused[] = {
      "http://example.org",
      "HTTPS://example.org",
      "https://",
      "https:///path",
      "https://user@example.org/",
      "https://example.org\\@evil/",
      too_long,
      "https://example.org/a b",
      "https://example.org/a\tb",
      "https://example.org/a\u00a0b",
      "https://example.org/a\u2028b",
      "https://example.org/a\u3000b",
      "https://example.org/a\u0085b",
      std::string("https://example.org/a\0b", 23),
      "https://example.org/?a=1&b=2",
      "https://example.org/a%20b",
      "https://example.org/<script>",
      "https://example.org/`x`",
      "https://example.org/\xff",
  };
  for (const auto& link : refused) EXPECT_FALSE(safe_web_link(link)) << link;
}

TEST(SafeReleaseHtmlUrl, OnlyPagesOfTheRepositoryReleases) {
  const std::string page = "https://github.com/wendmoor/nodric/releases";
  EXPECT_EQ(safe_release_html_url(REPO, page), page);
  EXPECT_EQ(safe_release_html_url(REPO, page + "/tag/v1.2.3"), page + "/tag/v1.2.3");
  // A matching prefix is not enough: "releasesX" begins with the page address but is another path.
  // Empty and dot segments, queries and fragments are refused too.
  const std::string refused[] = {
      page + "/",
      page + "/tag//v1",
      page + "/tag/../../other",
      page + "/./tag",
      page + "/tag/v1?x=1",
      page + "/tag/v1#x",
      "https://github.com/wendmoor/lumetto/releases/tag/v1",
      "https://github.com/wendmoor/nodric/releasesX",
      "http://github.com/wendmoor/nodric/releases",
      page + "/tag/v 1",
  };
  for (const auto& link : refused) EXPECT_FALSE(safe_release_html_url(REPO, link).has_value()) << link;
}

TEST(ValidTag, Rule) {
  // 64 characters is the limit. A dot may stand at the end or be doubled, but not come first.
  EXPECT_TRUE(valid_tag(std::string(64, 'a')));
  EXPECT_FALSE(valid_tag(std::string(65, 'a')));
  EXPECT_TRUE(valid_tag("v1.2.3-rc.1+b_7."));
  EXPECT_TRUE(valid_tag("a..b"));
  for (const auto tag : {"", ".v1", "v1/2", "v1 2", "v1\u00e9", "v1%2f"}) EXPECT_FALSE(valid_tag(tag)) << tag;
}

TEST(ValidFileName, Rule) {
  // These resemble reserved Windows device names without being one: COM0 and COM10 fall outside
  // COM1 to COM9, and LPT lacks its digit.
  for (const auto name : {"COM0.txt", "COM10", "LPT", "nul-x", "a..b", "app-1.2.3.dmg", "CONSOLE.txt"}) {
    EXPECT_TRUE(valid_file_name(name)) << name;
  }
  EXPECT_TRUE(valid_file_name(std::string(200, 'a')));
  // The device name is compared without regard to case and up to the first dot, so "Con.tar.gz"
  // counts as CON.
  for (const auto name : {"CON", "con.txt", "Con.tar.gz", "NUL", "AUX.dmg", "LPT9.zip", "COM1", "prn", ".hidden",
                          "trailing.", "", "a b", "caf\u00e9", "a/b", "a\\b"}) {
    EXPECT_FALSE(valid_file_name(name)) << name;
  }
  EXPECT_FALSE(valid_file_name(std::string(201, 'a')));
}

TEST(DownloadUrlUnder, OneFileOfOneRelease) {
  const std::string base = download_base(REPO);
  EXPECT_EQ(base, "https://github.com/wendmoor/nodric/releases/download/");
  EXPECT_TRUE(download_url_under(base + "v1.0/app.dmg", base));
  // What follows the base must be one tag and one file name. The base ends in a slash, so base +
  // "/app.dmg" has an empty tag.
  for (const auto& link : {base + "v1.0/dir/app.dmg", base + "v1.0/", base + "/app.dmg", base + "v1.0/app.dmg?x=1",
                           base + "v1.0/CON", base + "v1.0/app%2fx.dmg", std::string("https://evil.example/v1/a")}) {
    EXPECT_FALSE(download_url_under(link, base)) << link;
  }
}

TEST(DownloadUrlUnderMirror, AnywhereBelowWithoutLeaving) {
  const std::string base = "https://mirror.example/suite/";
  EXPECT_TRUE(download_url_under_mirror(base + "a/b/c.dmg", base));
  EXPECT_TRUE(download_url_under_mirror(base + "a//c", base));
  // Unlike release downloads, a mirror link may have more folders and even an empty segment. Dot
  // segments and coded or plain backslashes are still refused, as is the base with no file after
  // it.
  for (const auto& link : {base, base + "a/../b", base + "./b", base + "a/..", base + "a#b", base + "a?b",
                           base + "a/%2F/b", base + "a%5cb", base + "a\\b", std::string("https://other.example/a")}) {
    EXPECT_FALSE(download_url_under_mirror(link, base)) << link;
  }
}

}  // namespace

}  // namespace guards_test
