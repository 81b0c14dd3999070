/*
 * Checks how a release feed is read from JSON and how it answers for one app. The first half
 * builds feeds by hand and asks for stable, prerelease and nightly answers, covering age, renamed
 * repositories and the guards on names, links and checksums. The second half parses JSON texts,
 * where a broken frame refuses the document while a faulty member inside usually costs only that
 * member. Times are passed in as arguments, so results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/feed.hpp"

namespace feed_test {

namespace {

using namespace palevo_launcher_core;
using feed::Feed;
using feed::FeedAnswer;
using feed::FeedApp;
using feed::FeedAsset;
using feed::FeedRelease;

constexpr std::int64_t NOW = 1'800'000'000;
const std::string DL = "https://github.com/wendmoor/lumetto/releases/download/";

// Returns a copy of the table row, so a test can change it without touching the built-in table.
catalog::TovrinApp lumetto() { return *catalog::builtin_app("lumetto"); }
catalog::TovrinApp postiva() { return *catalog::builtin_app("postiva"); }

// Builds a release that passes the guards by default: the link agrees with the repository, tag and
// file name, and the checksum has 64 hex digits. Tests then spoil one part at a time.
FeedRelease release(std::string tag, std::string repo = "wendmoor/lumetto") {
  FeedRelease r;
  r.tag = tag;
  const std::string file = "Lumetto-" + tag + ".dmg";
  r.assets.push_back(FeedAsset{file, 10, "https://github.com/" + repo + "/releases/download/" + tag + "/" + file,
                               std::string(64, 'A')});
  return r;
}

Feed feed_with(std::string id, FeedApp app) {
  Feed f;
  f.apps.emplace(std::move(id), std::move(app));
  return f;
}

// Passing an empty time makes an entry of unknown age; leaving the argument out makes one fetched
// at NOW.
FeedApp entry(std::optional<FeedRelease> stable, std::optional<std::int64_t> at = NOW) {
  FeedApp a;
  a.fetched_at = at;
  a.stable = std::move(stable);
  return a;
}

TEST(FeedLookups, FreshnessWindowAndExactIds) {
  Feed f = feed_with("lumetto", entry(release("v1.2.0")));
  EXPECT_EQ(f.answer(lumetto(), NOW).kind, FeedAnswer::Kind::Found);
  // The limit of one day is inclusive: 86400 seconds is still fresh, and 86401 is too old.
  EXPECT_EQ(f.answer(lumetto(), NOW + 86400).kind, FeedAnswer::Kind::Found);
  EXPECT_EQ(f.answer(lumetto(), NOW + 86401).kind, FeedAnswer::Kind::NoAnswer);
  EXPECT_EQ(f.answer(lumetto(), NOW - 5000).kind, FeedAnswer::Kind::Found);  // entry time in the future
  // Saturating age: an entry at the far past never overflows into freshness.
  f.apps["lumetto"].fetched_at = std::numeric_limits<std::int64_t>::min();
  // The true difference is 2^64 - 1, which would wrap to -1 in 64 bits and look like an entry from
  // the future, which counts as fresh.
  EXPECT_EQ(f.answer(lumetto(), std::numeric_limits<std::int64_t>::max()).kind, FeedAnswer::Kind::NoAnswer);
  f.apps["lumetto"].fetched_at = NOW;
  f.mirror = "http://127.0.0.1:8080/";
  // With a mirror set the age limit does not apply, so an entry ten days old still answers.
  EXPECT_EQ(f.answer(lumetto(), NOW + 10 * 86400).kind, FeedAnswer::Kind::Found);

  catalog::TovrinApp upper = lumetto();
  upper.id = "Lumetto";
  // The feed's key is lower case and the app's id is compared exactly, so "Lumetto" finds nothing.
  EXPECT_EQ(f.answer(upper, NOW).kind, FeedAnswer::Kind::NoAnswer);

  Feed untimed = feed_with("lumetto", entry(release("v1.2.0"), std::nullopt));
  untimed.apps["lumetto"].prerelease = release("v2.0.0-rc.1");
  // An entry without a time cannot be shown to be fresh, so none of the three questions is
  // answered, even with releases present.
  EXPECT_EQ(untimed.answer(lumetto(), NOW).kind, FeedAnswer::Kind::NoAnswer);
  EXPECT_FALSE(untimed.answer_prerelease(lumetto(), NOW));
  EXPECT_FALSE(untimed.answer_nightly(lumetto(), NOW));
}

TEST(FeedLookups, RepositoryRenamesAndDisagreement) {
  Feed f;
  const auto rename = [](std::string a, std::string b) { return feed::RepoRename{std::nullopt, a, b}; };
  f.repo_renames = {rename("wendmoor/lumetto", "wendmoor/b"), rename("WENDMOOR/B", "wendmoor/C")};
  // Renames are followed in a chain and matched without regard to case: lumetto leads to b, and b
  // to C. The result has the spelling of the last rename.
  EXPECT_EQ(f.repo_for(lumetto()), "wendmoor/C");
  f.repo_renames = {rename("wendmoor/lumetto", "wendmoor/b"), rename("wendmoor/b", "wendmoor/lumetto")};
  // The two renames form a loop, and the search must end instead of running round it; here it ends
  // at the starting name.
  EXPECT_EQ(f.repo_for(lumetto()), "wendmoor/lumetto");
  f.repo_renames = {rename("wendmoor/lumetto", "Wendmoor/Lumetto"), rename("wendmoor/lumetto", "wendmoor/x")};
  // The first rename changes nothing but case, so it counts as a return to the same name. The
  // search stops there, and the later rename to x is not used.
  EXPECT_EQ(f.repo_for(lumetto()), "wendmoor/lumetto");

  // The entry's repository must agree with the renamed one; links are checked against it.
  Feed g = feed_with("lumetto", entry(release("v1.0.0", "wendmoor/lumetto-next")));
  g.repo_renames = {rename("wendmoor/lumetto", "wendmoor/lumetto-next")};
  // Different capitals on purpose, because the entry and the renamed repository are compared
  // without regard to case.
  g.apps["lumetto"].repo = "WendMoor/Lumetto-Next";
  auto found = g.answer(lumetto(), NOW);
  ASSERT_EQ(found.kind, FeedAnswer::Kind::Found);
  // The asset's link points at the new repository, so it survives only if links are checked
  // against the name after renaming.
  EXPECT_EQ(found.release->assets.size(), 1u);
  g.apps["lumetto"].repo = "wendmoor/other";
  // An entry for a different repository is not used at all, although its release would be
  // readable.
  EXPECT_EQ(g.answer(lumetto(), NOW).kind, FeedAnswer::Kind::NoAnswer);

  // The second repository of an app is accepted, and then its links are checked against it.
  Feed p = feed_with("postiva", entry(release("v3.0.0", "postiva-mail/postiva")));
  p.apps["postiva"].repo = "postiva-mail/postiva";
  found = p.answer(postiva(), NOW);
  ASSERT_EQ(found.kind, FeedAnswer::Kind::Found);
  EXPECT_EQ(found.release->assets.size(), 1u);
  // The release was built without a page link, so one is made from the repository that matched and
  // the tag.
  EXPECT_EQ(found.release->html_url, "https://github.com/postiva-mail/postiva/releases/tag/v3.0.0");
}

TEST(FeedLookups, NoStableReleaseOnlyWithoutASecondRepository) {
  EXPECT_EQ(feed_with("lumetto", entry(std::nullopt)).answer(lumetto(), NOW).kind, FeedAnswer::Kind::NoStableRelease);
  // The same empty entry is conclusive for an app with one repository. For an app with a second
  // one it is not, since the release might be there, so the feed gives no answer.
  EXPECT_EQ(feed_with("postiva", entry(std::nullopt)).answer(postiva(), NOW).kind, FeedAnswer::Kind::NoAnswer);
  // The first two tags do not parse as versions. The third has the right form but is 7 + 60 = 67
  // characters long, beyond the 64 that a tag may have.
  for (const std::string& tag : {std::string("not-a-version"), std::string(".1.2.3"), "v1.2.3-" + std::string(60, 'a')}) {
    EXPECT_EQ(feed_with("lumetto", entry(release(tag))).answer(lumetto(), NOW).kind, FeedAnswer::Kind::NoAnswer)
        << tag;
  }
}

TEST(FeedRelease, ConversionAppliesTheGuards) {
  FeedRelease r = release("v1.4.0");
  r.name = std::string(119, 'n') + "\u00e9";  // 121 bytes; byte 120 is inside the last character
  r.html_url = "https://evil.example/wendmoor/lumetto/releases/tag/v1.4.0";
  r.notes_markdown = std::string(70000, 'x');
  // Different values show which of the two times reaches the result; the publication time wins
  // below.
  r.reconciled_at = 5;
  r.published_at = 7;
  r.assets.clear();
  const auto asset = [](std::string name, std::string url, std::optional<std::string> sha = std::nullopt) {
    return FeedAsset{name, 1, url, sha};
  };
  // Each asset after the first has one thing changed. In turn: another repository, another tag, a
  // file name that differs from the link, a path in the name, a checksum one digit short, a
  // checksum with a letter that is not hex, and a link to another host.
  r.assets = {
      asset("a.dmg", DL + "v1.4.0/a.dmg", std::string(64, 'F')),
      asset("b.dmg", "https://github.com/wendmoor/other/releases/download/v1.4.0/b.dmg"),
      asset("c.dmg", DL + "v1.3.0/c.dmg"),
      asset("d.dmg", DL + "v1.4.0/e.dmg"),
      asset("../f.dmg", DL + "v1.4.0/../f.dmg"),
      asset("g.dmg", DL + "v1.4.0/g.dmg", std::string(63, 'a')),
      asset("h.dmg", DL + "v1.4.0/h.dmg", std::string(63, 'a') + "g"),
      asset("i.dmg", "http://127.0.0.1:9/mirror/i.dmg"),
  };
  const auto out = r.to_release("wendmoor/lumetto", std::nullopt);
  ASSERT_TRUE(out);
  // The cut at byte 120 would split the two-byte character, so it moves back to byte 119 before
  // the ellipsis is added.
  EXPECT_EQ(out->name, std::string(119, 'n') + "\u2026");
  // The foreign page link is replaced by one built from the repository and tag.
  EXPECT_EQ(out->html_url, "https://github.com/wendmoor/lumetto/releases/tag/v1.4.0");
  // Notes are cut at 65536 bytes, and the ellipsis adds three more.
  EXPECT_EQ(out->notes.size(), 65536u + 3);
  EXPECT_EQ(out->published_at, 7);
  // Left are a, g and h. A bad link or name removes the asset, while a bad checksum removes only
  // the checksum.
  ASSERT_EQ(out->assets.size(), 3u);
  // A valid checksum comes out in lower case, so later comparisons need not care how the feed
  // wrote it.
  EXPECT_EQ(out->assets[0].sha256, std::string(64, 'f'));
  EXPECT_EQ(out->assets[1].name, "g.dmg");
  EXPECT_FALSE(out->assets[1].sha256);
  EXPECT_FALSE(out->assets[2].sha256);
  // Under a mirror its links are taken as well.
  const auto mirrored = r.to_release("wendmoor/lumetto", std::string("http://127.0.0.1:9/mirror/"));
  ASSERT_TRUE(mirrored);
  // The link begins with the mirror's address, which lets in the same asset that was refused
  // without one.
  EXPECT_EQ(mirrored->assets.back().name, "i.dmg");

  FeedRelease empty_name = release("v2.0.0");
  EXPECT_EQ(empty_name.to_release("wendmoor/lumetto", std::nullopt)->name, "v2.0.0");
}

TEST(FeedLookups, PrereleasePrecedence) {
  // The higher version wins, so a final release beats its own candidate. Build metadata carries no
  // weight in the comparison, and on a tie the stable release is chosen. An empty string means
  // that the release is absent.
  const struct {
    std::string stable, pre, want;
  } cases[] = {
      {"v2.0.0", "v2.0.0-rc.1", "v2.0.0"},
      {"v1.9.0", "v2.0.0-rc.1", "v2.0.0-rc.1"},
      {"v2.0.0+b1", "v2.0.0+b2", "v2.0.0+b1"},
      {"", "v2.0.0-rc.1", "v2.0.0-rc.1"},
      {"v1.0.0", "", "v1.0.0"},
      {"bad tag", "v3.0.0-beta", "v3.0.0-beta"},
  };
  for (const auto& c : cases) {
    FeedApp a = entry(c.stable.empty() ? std::nullopt : std::optional(release(c.stable)));
    if (!c.pre.empty()) a.prerelease = release(c.pre);
    const auto got = feed_with("lumetto", a).answer_prerelease(lumetto(), NOW);
    ASSERT_TRUE(got) << c.stable << " " << c.pre;
    // In the last case the stable tag is unusable, and that must not keep the prerelease from
    // being offered.
    EXPECT_EQ(got->tag, c.want);
  }
  EXPECT_FALSE(feed_with("lumetto", entry(std::nullopt)).answer_prerelease(lumetto(), NOW));
}

TEST(FeedLookups, NightlyNeedsADeveloperBuildWithChecksumEvidence) {
  // The entry has no stable release, so an answer can come only from the nightly.
  const auto nightly_of = [](FeedRelease n) {
    FeedApp a = entry(std::nullopt);
    a.nightly = std::move(n);
    return feed_with("lumetto", a).answer_nightly(lumetto(), NOW);
  };
  FeedRelease n = release("v1.5.0-nightly.20260101");
  n.prerelease = true;
  EXPECT_TRUE(nightly_of(n));
  FeedRelease no_digest = n;
  no_digest.assets[0].sha256.reset();
  // Without a checksum on the asset or a checksum file in the release, there is nothing to verify
  // the download with, so no nightly is offered.
  EXPECT_FALSE(nightly_of(no_digest));
  FeedRelease sums = no_digest;
  // A checksum file among the assets is evidence enough, even though the file carries no checksum
  // of its own.
  sums.assets.push_back(FeedAsset{"SHA256SUMS.txt", 1, DL + n.tag + "/SHA256SUMS.txt", std::nullopt});
  EXPECT_TRUE(nightly_of(sums));
  FeedRelease not_flagged = n;
  not_flagged.prerelease = false;
  // The tag alone does not make a nightly; the release must also be marked as a prerelease.
  EXPECT_FALSE(nightly_of(not_flagged));
}

// --- the JSON feed ---

const char* FULL_FEED = R"({
  "release_info": {
    "last_fetched": "2027-01-15T10:00:00Z",
    "apps": {
      "lumetto": {
        "repo": "wendmoor/lumetto",
        "app_last_fetched": "2027-01-15T09:00:00Z",
        "latest_release": {
          "tag": "v1.4.0", "name": "Lumetto 1.4", "published_at": "2027-01-10T00:00:00Z",
          "html_url": "https://github.com/wendmoor/lumetto/releases/tag/v1.4.0", "prerelease": false,
          "notes_markdown": "Fixes", "unknown": [1, {"x": null}],
          "assets": [
            {"name": "Lumetto.dmg", "size_bytes": 18446744073709551615,
             "download_url": "https://github.com/wendmoor/lumetto/releases/download/v1.4.0/Lumetto.dmg",
             "sha256": "ab"},
            {"name": "no-link.dmg"},
            "junk",
            ["Pos.zip", 5, "https://github.com/wendmoor/lumetto/releases/download/v1.4.0/Pos.zip"]
          ]
        }
      },
      "Nodric": ["wendmoor/nodric", null, "2027-01-15T09:00:00Z"],
      "broken": "text",
      "empty": {}
    }
  },
  "app_renames": [
    {"old_name": "", "old_name_lower": "Presslo", "new_name": "Folivo", "new_name_lower": "FOLIVO",
     "description": "Renamed", "renamed_at": "2026-05-01T00:00:00Z"},
    {"old_name": "X", "old_name_lower": "", "new_name": "Y", "new_name_lower": "y"}
  ],
  "repo_renames": [
    {"old_name": "WENDMOOR/old", "new_name": "wendmoor/new", "renamed_at": "bad"},
    {"old_name": "wendmoor/a", "new_name": "other/a"},
    {"old_name": "wendmoor/a b", "new_name": "wendmoor/c"}
  ],
  "apps": {"ignored": {}}
})";

TEST(JsonFeed, ReadsTheDocumentAndItsFallbacks) {
  const auto f = Feed::parse(FULL_FEED);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->signed_catalog);
  EXPECT_TRUE(f->fetched_at.has_value());
  ASSERT_EQ(f->apps.size(), 3u);  // "broken" dropped; "Nodric" lower-cased; top-level "apps" ignored
  const FeedApp& l = f->apps.at("lumetto");
  ASSERT_TRUE(l.stable);
  EXPECT_EQ(l.stable->name, "Lumetto 1.4");
  // Of the four array elements two remain: the entry without a link and the bare string are
  // dropped, and the one written as an array is read by position.
  ASSERT_EQ(l.stable->assets.size(), 2u);
  // The largest unsigned 64-bit value must not pass through a signed or floating-point number on
  // the way.
  EXPECT_EQ(l.stable->assets[0].size_bytes, std::numeric_limits<std::uint64_t>::max());
  // Parsing keeps even a checksum of two characters; its form is checked only when the release is
  // converted for an answer.
  EXPECT_EQ(l.stable->assets[0].sha256, "ab");
  EXPECT_EQ(l.stable->assets[1].name, "Pos.zip");
  EXPECT_EQ(l.stable->assets[1].size_bytes, 5u);
  EXPECT_FALSE(l.prerelease || l.nightly);
  EXPECT_EQ(f->apps.at("nodric").repo, "wendmoor/nodric");
  // The row is an array with null in the release's place, which leaves the app known but without a
  // stable release.
  EXPECT_FALSE(f->apps.at("nodric").stable);
  EXPECT_EQ(f->apps.at("empty"), FeedApp{});

  // The second rename is dropped for its empty lower-case old name. The first is kept because its
  // empty old name can be filled from the lower-case one.
  ASSERT_EQ(f->app_renames.size(), 1u);
  EXPECT_EQ(f->app_renames[0].old_name, "Presslo");
  EXPECT_EQ(f->app_renames[0].old_name_lower, "presslo");
  // The lower-case members are lower-cased again, because the document may hold capitals there, as
  // "FOLIVO" does.
  EXPECT_EQ(f->app_renames[0].new_name_lower, "folivo");
  EXPECT_TRUE(f->app_renames[0].renamed_at.has_value());
  // The rename to another owner and the one with a space in the name are dropped. The owner check
  // ignores case, so WENDMOOR and wendmoor count as the same.
  ASSERT_EQ(f->repo_renames.size(), 1u);
  EXPECT_EQ(f->repo_renames[0].old_name, "WENDMOOR/old");
  // An unreadable date costs only the date; the rename itself still applies.
  EXPECT_FALSE(f->repo_renames[0].renamed_at);
}

TEST(JsonFeed, RefusesOnlyABrokenFrame) {
  // Refused are texts with no value, a top level that is neither an object nor an array of at most
  // three values, anything before or after the value, a repeated release_info, a bad escape deep
  // inside and an unfinished document.
  const char* refused[] = {
      "", "  \n", "null", "3", "\"text\"", "[1,2,3,4]", "{} x", "\xEF\xBB\xBF{}",
      R"({"release_info": {}, "release_info": {}})", R"({"release_info": {"apps": {"a": {"repo": "\q"}}}})",
      R"({"app_renames": [)",
  };
  for (const char* text : refused) EXPECT_FALSE(Feed::parse(text)) << text;
  // The brackets are balanced, so it is the depth alone that gets this text refused, even under a
  // member that the reader ignores.
  std::string deep = R"({"x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_FALSE(Feed::parse(deep));

  // A member of the wrong type reads as if it were absent, and a repeated member that the reader
  // does not know is allowed.
  const char* accepted[] = {"{}", "[]", "{}  \n\r\t", R"({"release_info": "text"})",
                            R"({"release_info": {"apps": 3}})", R"([{"apps": {"a": {}}}, [], []])",
                            R"({"other": 1, "other": 2})"};
  for (const char* text : accepted) {
    const auto f = Feed::parse(text);
    ASSERT_TRUE(f) << text;
    EXPECT_FALSE(f->fetched_at);
  }
  const auto twice = Feed::parse(R"({"release_info": {"apps": {"a": {}}, "apps": {"b": {}}}})");
  ASSERT_TRUE(twice);
  // Unlike a repeated release_info, a repeated "apps" inside it is accepted. The later one
  // replaces the earlier, and the two are not merged.
  EXPECT_EQ(twice->apps.size(), 1u);
  EXPECT_TRUE(twice->apps.contains("b"));
}

TEST(JsonFeed, MemberLeniency) {
  // Wraps the given JSON as the lumetto entry. A refused text fails the check and gives an empty
  // entry, so the test goes on.
  const auto one_app = [](std::string app) {
    auto f = Feed::parse(R"({"release_info": {"apps": {"lumetto": )" + app + "}}}");
    EXPECT_TRUE(f) << app;
    return f ? f->apps.at("lumetto") : FeedApp{};
  };
  for (const char* repo : {"\"a/b/c\"", "\"/b\"", "\"a/\"", "\"a/..\"", "\"ab\"", "5"}) {
    EXPECT_FALSE(one_app(std::string(R"({"repo": )") + repo + "}").repo) << repo;
  }
  // Tags of 0 and 65 characters lie just outside the accepted length; 64 is tried below and
  // passes.
  for (const std::string& tag : {std::string(), std::string(65, 'v')}) {
    EXPECT_FALSE(one_app(R"({"latest_release": {"tag": ")" + tag + "\"}}").stable);
  }
  EXPECT_TRUE(one_app(R"({"latest_release": {"tag": ")" + std::string(64, 'v') + "\"}}").stable);
  EXPECT_FALSE(one_app(R"({"latest_release": {"name": "x"}})").stable);
  // The string "true" is not taken for the boolean, and the release is kept with the flag off.
  EXPECT_FALSE(one_app(R"({"latest_release": {"tag": "v1", "prerelease": "true"}})").stable->prerelease);
  // Only a plain whole number that fits in 64 unsigned bits counts as a size; the last value is
  // 2^64, one too many. The asset stays with size 0, whereas the TOML catalog refuses a document
  // for a bad size.
  for (const char* size : {"-1", "1.5", "1e3", "\"12\"", "18446744073709551616"}) {
    const auto a = one_app(std::string(R"({"latest_release": {"tag": "v1", "assets": [{"name": "a", "download_url": "u", "size_bytes": )") +
                           size + "}]}}");
    ASSERT_EQ(a.stable->assets.size(), 1u) << size;
    EXPECT_EQ(a.stable->assets[0].size_bytes, 0u) << size;
  }
  std::string assets;
  for (int i = 0; i < 301; ++i) assets += R"({"name": "a", "download_url": "u"}, {"name": "skipped"},)";
  // Removes the comma after the last element, which JSON does not allow.
  assets.pop_back();
  // Unusable entries do not use up the limit: 300 of the 301 usable assets are kept although 602
  // are listed.
  EXPECT_EQ(one_app(R"({"latest_release": {"tag": "v1", "assets": [)" + assets + "]}}").stable->assets.size(), 300u);
  // An array may hold the seven members of a release by position; an eighth element makes the
  // whole array unusable.
  EXPECT_FALSE(one_app(R"({"latest_release": ["v1", "n", "t", "h", false, "m", [], "extra"]})").stable);
}

TEST(JsonFeed, KeysDifferingInCaseKeepTheLastInByteOrder) {
  const auto f = Feed::parse(R"({"release_info": {"apps": {
      "lumetto": {"repo": "a/lower"}, "LUMETTO": {"repo": "a/upper"}, "Lumetto": {"repo": "a/title"}}}})");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->apps.size(), 1u);
  // Capitals sort before small letters in byte order, so the order is LUMETTO, Lumetto, lumetto
  // and the last one wins. It stands first in the document, so the position there does not decide.
  EXPECT_EQ(f->apps.at("lumetto").repo, "a/lower");
  const auto unicode = Feed::parse(R"({"release_info": {"apps": {"\u00c9LAN": {}}}})");
  ASSERT_TRUE(unicode);
  EXPECT_TRUE(unicode->apps.contains("\u00e9lan"));
  // The full mapping, not the simple one: a capital I with dot above becomes two characters.
  const auto full = Feed::parse(R"({"release_info": {"apps": {"\u0130ZMIR": {}}}})");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->apps.contains("i\u0307zmir"));
}

TEST(JsonFeed, AnswersFromAParsedFeed) {
  const auto f = Feed::parse(FULL_FEED);
  ASSERT_TRUE(f);
  // Counts from the app's own fetch time, an hour before the feed's, because that is the time used
  // for its age.
  const std::int64_t now = *f->apps.at("lumetto").fetched_at + 60;
  const auto a = f->answer(lumetto(), now);
  ASSERT_EQ(a.kind, FeedAnswer::Kind::Found);
  EXPECT_EQ(a.release->tag, "v1.4.0");
  // The asset with the malformed checksum is still offered, since only the checksum is dropped in
  // the conversion.
  EXPECT_EQ(a.release->assets.size(), 2u);
  // The entry is fresh and names the expected repository but has no release, so the feed can say
  // for certain that there is no stable one.
  EXPECT_EQ(f->answer(*catalog::builtin_app("nodric"), now).kind, FeedAnswer::Kind::NoStableRelease);
}

}  // namespace

}  // namespace feed_test
