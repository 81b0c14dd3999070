/*
 * Checks how a SHA-256 checksum list is read into entries of digest and file name, and how
 * releases use those entries. The first test feeds the parser real sha256sum output, so it needs
 * that command; the others write their lines by hand. Parsed entries then either fill in digests
 * that a release's assets lack or serve as the source of a whole release.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "palevo_launcher_core/release.hpp"

namespace sums_test {

namespace {

using namespace palevo_launcher_core::release;

// The digests of an empty file and of the three bytes "abc", the two contents the first test
// writes to disk.
const std::string EMPTY_SHA = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string ABC_SHA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The exit status is ignored: a command that cannot run yields missing output, which the
// comparisons then catch.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (const auto n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  return out;
}

TEST(ParseSha256sums, ReadsWhatCoreutilsWrites) {
  tovrin_test_support::TempDir dir;
  dir.write("app.dmg", "abc");
  dir.write("empty.tar.gz", "");
  // Changing directory first makes sha256sum print bare names. With full paths the lines would be
  // skipped, since the parser refuses names that contain a slash.
  const std::string cd = "cd '" + dir.path().string() + "' && ";
  const std::vector<SumEntry> expected = {{ABC_SHA, "app.dmg"}, {EMPTY_SHA, "empty.tar.gz"}};
  EXPECT_EQ(parse_sha256sums(run(cd + "sha256sum app.dmg empty.tar.gz")), expected);
  // Binary mode puts a star before the name, which must not become part of it.
  EXPECT_EQ(parse_sha256sums(run(cd + "sha256sum --binary app.dmg empty.tar.gz")), expected);
  // The BSD tagged form is not a line of this format.
  const std::string tagged = run(cd + "sha256sum --tag app.dmg empty.tar.gz");
  // Proves that the command really printed tagged lines; otherwise empty output would satisfy the
  // next check.
  ASSERT_NE(tagged.find("SHA256 (app.dmg) = "), std::string::npos);
  EXPECT_TRUE(parse_sha256sums(tagged).empty());
  // Mixed in one list, only the plain lines count.
  EXPECT_EQ(parse_sha256sums(tagged + run(cd + "sha256sum -b app.dmg")), (std::vector<SumEntry>{{ABC_SHA, "app.dmg"}}));
}

TEST(ParseSha256sums, LineForms) {
  const std::string d = ABC_SHA;
  // One blank or a tab is enough as separator, leading stars are dropped even when there are two,
  // and blanks or a carriage return at the ends do not count.
  const std::string lines[] = {d + "  app.dmg", d + " app.dmg", d + "\tapp.dmg", d + " *app.dmg", d + " **app.dmg",
                               d + "  app.dmg\r", "  " + d + "  app.dmg  "};
  for (const auto& line : lines) {
    EXPECT_EQ(parse_sha256sums(line + "\n"), (std::vector<SumEntry>{{d, "app.dmg"}})) << line;
  }
  // Digests come back in lower case whatever the list uses, so they can be compared as plain
  // strings.
  std::string upper = d;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(parse_sha256sums(upper + "  app.dmg"), (std::vector<SumEntry>{{d, "app.dmg"}}));
}

TEST(ParseSha256sums, MalformedLinesAreSkipped) {
  const std::string d = ABC_SHA;
  // Digests of 63 and 65 digits and one of 64 with a "g" fail on the digest. Names with a space, a
  // slash or a non-ASCII letter fail on the name, as does nul.txt, a reserved device name on
  // Windows. The repeated kept.dmg gives one entry, and the last line counts without a newline.
  const std::string text = d.substr(1) + "  short.dmg\n" + d + "0  long.dmg\n" + "g" + d.substr(1) + "  hex.dmg\n" + d +
                           "\n" + "\n" + "# comment line\n" + "SHA256 (x.dmg) = " + d + "\n" + d + "  with space.dmg\n" +
                           d + "  dir/x.dmg\n" + d + "  caf\u00e9.dmg\n" + d + "  nul.txt\n" + d + "  kept.dmg\n" +
                           d + "  kept.dmg\n" + EMPTY_SHA + "  App.dmg";
  EXPECT_EQ(parse_sha256sums(text),
            (std::vector<SumEntry>{{d, "kept.dmg"}, {EMPTY_SHA, "App.dmg"}}));
  EXPECT_TRUE(parse_sha256sums("").empty());
  EXPECT_TRUE(parse_sha256sums("\xff\xfe\n\n").empty());
}

TEST(ParseSha256sums, ANameListedWithTwoDigestsHasNone) {
  // Must exist before the parser runs, or the warning would not be captured.
  tovrin_test_support::LogCapture log;
  const std::string d = ABC_SHA;
  // Repeated lines stay one entry; a name given two digests is dropped wherever it stands, once warned.
  const std::string text = d + "  app.dmg\n" + EMPTY_SHA + "  other.dmg\n" + d + "  app.dmg\n" + d + "  twice.dmg\n" +
                           EMPTY_SHA + "  twice.dmg\n" + d + "  twice.dmg\n";
  // The third twice.dmg line repeats the first digest and must not bring the name back. The other
  // entries keep the order of their first appearance.
  const auto sums = parse_sha256sums(text);
  EXPECT_EQ(sums, (std::vector<SumEntry>{{d, "app.dmg"}, {EMPTY_SHA, "other.dmg"}}));
  // Matches the complete list of messages, so a second warning for the same name would fail.
  EXPECT_THAT(log.messages(), testing::ElementsAre("SHA256SUMS.txt lists twice.dmg with different checksums; ignoring it"));
  // So the release made from the list offers nothing of that name to install, and the rest as before.
  const auto r = release_from_sums("wendmoor/nodric", "v1.2.0", sums);
  std::vector<std::string> names;
  for (const Asset& a : r.assets) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"app.dmg", "other.dmg", "SHA256SUMS.txt"}));
  // Filling in a code-host listing leaves that name without a digest.
  Release listed;
  listed.assets = {{"twice.dmg", 1, "u", std::nullopt}, {"app.dmg", 1, "u", std::nullopt}};
  listed.apply_sums(sums);
  EXPECT_EQ(listed.assets[0].sha256, std::nullopt);
  EXPECT_EQ(listed.assets[1].sha256, d);
}

TEST(ApplySums, FillsOnlyMissingDigests) {
  Release r;
  r.assets = {{"app.dmg", 1, "u", std::nullopt}, {"other.dmg", 1, "u", "feed"}, {"none.dmg", 1, "u", std::nullopt},
              {"App2.dmg", 1, "u", std::nullopt}};
  // Comparing with a full copy shows that an empty list changes no field of the release.
  const Release before = r;
  r.apply_sums({});
  EXPECT_EQ(r, before);
  // This list is built by hand, so it can hold a name with two digests, which the parser would
  // have dropped; the first one is used. A digest already present stays, and app2.dmg does not
  // match App2.dmg because case counts.
  r.apply_sums({{ABC_SHA, "app.dmg"}, {EMPTY_SHA, "app.dmg"}, {ABC_SHA, "other.dmg"}, {ABC_SHA, "app2.dmg"}});
  EXPECT_EQ(r.assets[0].sha256, ABC_SHA);
  EXPECT_EQ(r.assets[1].sha256, "feed");
  EXPECT_EQ(r.assets[2].sha256, std::nullopt);
  EXPECT_EQ(r.assets[3].sha256, std::nullopt);
}

TEST(ReleaseFromSums, BuildsAReleaseWithTheListLast) {
  // A tag that is not a version still makes a release, just without a version, and an empty list
  // still leaves the checksum file itself as an asset.
  const auto empty = release_from_sums("wendmoor/nodric", "nightly", {});
  EXPECT_FALSE(empty.version.has_value());
  ASSERT_EQ(empty.assets.size(), 1u);
  EXPECT_EQ(empty.assets[0],
            (Asset{"SHA256SUMS.txt", 0, "https://github.com/wendmoor/nodric/releases/download/nightly/SHA256SUMS.txt", {}}));

  const auto r = release_from_sums("wendmoor/nodric", "v1.2.0", {{ABC_SHA, "a.dmg"}, {EMPTY_SHA, "b.tar.gz"}});
  EXPECT_EQ(r.tag, "v1.2.0");
  EXPECT_EQ(r.name, "v1.2.0");
  // The leading "v" stays in the tag, name and links but is not part of the version.
  EXPECT_EQ(r.version->to_string(), "1.2.0");
  EXPECT_EQ(r.html_url, "https://github.com/wendmoor/nodric/releases/tag/v1.2.0");
  EXPECT_FALSE(r.published_at.has_value());
  EXPECT_FALSE(r.prerelease);
  ASSERT_EQ(r.assets.size(), 3u);
  EXPECT_EQ(r.assets[0], (Asset{"a.dmg", 0, "https://github.com/wendmoor/nodric/releases/download/v1.2.0/a.dmg", ABC_SHA}));
  EXPECT_EQ(r.assets[1].name, "b.tar.gz");
  EXPECT_EQ(r.assets[2].name, "SHA256SUMS.txt");
  // No line of the list names the list itself, so it has no digest.
  EXPECT_FALSE(r.assets[2].sha256.has_value());
}

}  // namespace

}  // namespace sums_test
