/*
 * Checks how the signed TOML catalog is read into a Feed: what is kept, what is dropped quietly
 * and what refuses the whole document. The fixture gathers the texts that tests pass to it, and
 * after each test a second TOML reader judges them all in one call. This separates two kinds of
 * refusal, namely text that is not TOML and valid TOML with values of the wrong type.
 */
#include <gtest/gtest.h>

#include <string>

#include "palevo_launcher_core/feed.hpp"
#include "signing_fixture.hpp"

namespace catalog_toml_test {

namespace {

using namespace palevo_launcher_core;
using feed::Feed;

// Every document a test reads is also put to an independent TOML reader, which must agree on
// whether it is TOML at all.
class CatalogToml : public ::testing::Test {
 protected:
  // Only records the text and the expected verdict; the comparison waits for TearDown.
  void expect_toml(const std::string& text, bool valid) { seen_.emplace_back(text, valid); }

  Feed read_valid(const std::string& text) {
    expect_toml(text, true);
    auto f = Feed::parse_catalog_toml(text);
    EXPECT_TRUE(f.has_value()) << (f ? "" : f.error().text) << "\n" << text;
    // Returns an empty feed after a failure, so the test goes on and reports its other checks
    // instead of reading a missing value.
    return f ? *f : Feed{};
  }

  // GoogleTest also runs this after an assertion has ended the test body early, so the texts
  // recorded up to then are still judged.
  void TearDown() override {
    std::vector<std::string> texts;
    for (const auto& [text, valid] : seen_) texts.push_back(text);
    const auto verdicts = fixtures::tomllib_verdicts(texts);
    // Verdicts are matched to texts by position, and the bound keeps the index inside both lists.
    for (std::size_t i = 0; i < verdicts.size() && i < seen_.size(); ++i) {
      EXPECT_EQ(verdicts[i], seen_[i].second) << seen_[i].first;
    }
  }

 private:
  std::vector<std::pair<std::string, bool>> seen_;
};

// Gives "ok" for an accepted document, so a comparison with an expected error fails with a
// readable message.
std::string error_of(const std::string& text) {
  auto f = Feed::parse_catalog_toml(text);
  return f ? std::string("ok") : f.error().text;
}

// Holds a complete app with all three release kinds, an app with only an inline stable release,
// and one with an empty id that must vanish. The mixed-case id and the asset without a link are
// there on purpose.
const std::string FULL = R"(generated_at = "2027-02-01T12:00:00Z"

[launcher]
repo = "wendmoor/palevo-launcher"
[launcher.releases.stable]
tag = "palevo-v2.1.0"

[[apps]]
id = "Lumetto"
name = "Lumetto"
tagline = "Image editing"
color = [47, 123, 245]
repo = "wendmoor/lumetto"
[apps.releases.stable]
tag = "v1.4.0"
name = "Lumetto 1.4"
published_at = "2027-01-30T08:00:00Z"
reconciled_at = "2027-02-01T11:00:00Z"
html_url = "https://github.com/wendmoor/lumetto/releases/tag/v1.4.0"
notes_markdown = "Faster"
[[apps.releases.stable.assets]]
name = "Lumetto-1.4.0-macos-arm64.dmg"
size_bytes = 1234
download_url = "https://github.com/wendmoor/lumetto/releases/download/v1.4.0/Lumetto-1.4.0-macos-arm64.dmg"
sha256 = "ABCDEF"
[[apps.releases.stable.assets]]
name = "no-link.dmg"
[apps.releases.prerelease]
tag = "v1.5.0-rc.1"
prerelease = true
[apps.releases.nightly]
tag = "v1.5.0-nightly.20270201"
prerelease = true

[[apps]]
id = "nodric"
repo = "wendmoor/nodric"
releases = { stable = { tag = "v0.9.0" } }

[[apps]]
id = ""
repo = "wendmoor/ghost"
releases = { stable = { tag = "v9.9.9" } }
)";

TEST_F(CatalogToml, ReadsTheReleaseSide) {
  const Feed f = read_valid(FULL);
  EXPECT_TRUE(f.signed_catalog);
  ASSERT_TRUE(f.fetched_at);
  EXPECT_TRUE(f.app_renames.empty() && f.repo_renames.empty() && !f.mirror);
  // The three are the launcher, lumetto and nodric. The launcher's table is stored like an app
  // under its own id, and "Lumetto" is found under its lower-case form.
  ASSERT_EQ(f.apps.size(), 3u);
  EXPECT_EQ(f.apps.at("palevo-launcher").stable->tag, "palevo-v2.1.0");
  const feed::FeedApp& l = f.apps.at("lumetto");
  // The document's one generation time is given to each app as the time of its data.
  EXPECT_EQ(l.fetched_at, f.fetched_at);
  EXPECT_EQ(l.repo, "wendmoor/lumetto");
  ASSERT_TRUE(l.stable && l.prerelease && l.nightly);
  EXPECT_TRUE(l.stable->reconciled_at.has_value());
  // The asset without a download link is dropped and the release stays.
  ASSERT_EQ(l.stable->assets.size(), 1u);
  EXPECT_EQ(l.stable->assets[0].size_bytes, 1234u);
  // Reading keeps the checksum as written, neither lower-cased nor checked for length.
  EXPECT_EQ(l.stable->assets[0].sha256, "ABCDEF");
  EXPECT_TRUE(l.prerelease->prerelease);
  EXPECT_EQ(f.apps.at("nodric").stable->tag, "v0.9.0");
  // Nodric names a repository and has no nightly release.
  ASSERT_EQ(f.nightly_omissions.size(), 1u);
  EXPECT_EQ(f.nightly_omissions.at("nodric"), "wendmoor/nodric");

  // The feed answers like the JSON feed does, through the same guards.
  const auto nightly = f.answer_nightly(*catalog::builtin_app("lumetto"), *f.fetched_at);
  EXPECT_FALSE(nightly);  // no checksum evidence
  const auto pre = f.answer_prerelease(*catalog::builtin_app("lumetto"), *f.fetched_at);
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->tag, "v1.5.0-rc.1");
}

TEST_F(CatalogToml, IgnoresWhatItDoesNotRead) {
  // An empty text is valid TOML and gives a feed that differs from a default one only in its
  // signed mark.
  EXPECT_EQ(read_valid(""), (Feed{.signed_catalog = true}));
  const Feed extra = read_valid(R"(title = "x"
[[apps]]
id = "lumetto"
icon_sha256 = 5
details = { headline = 1 }
)");
  // Wrong types in members the reader does not use do no harm. The app itself is not kept because
  // it has no release, and without a repository it is no nightly omission either.
  EXPECT_TRUE(extra.apps.empty());
  EXPECT_TRUE(extra.nightly_omissions.empty());
}

TEST_F(CatalogToml, LauncherAndDuplicateIds) {
  const Feed plain = read_valid("[launcher.releases.stable]\ntag = \"v1.0.0\"\n");
  EXPECT_TRUE(plain.apps.contains("palevo-launcher"));
  // An ordinary app row may use the launcher's id as long as the document has no launcher table.
  const Feed as_app = read_valid("[[apps]]\nid = \"Palevo-Launcher\"\nreleases.stable.tag = \"v1\"\n");
  EXPECT_TRUE(as_app.apps.contains("palevo-launcher"));

  // Ids are compared after lower-casing, accented letters included. In the first case the launcher
  // table is empty, and it still takes the id.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"[launcher]\n[[apps]]\nid = \"PALEVO-LAUNCHER\"\n", "duplicate normalized catalog app ID: palevo-launcher"},
      {"[[apps]]\nid = \"Foo\"\nreleases.stable.tag = \"v1\"\n[[apps]]\nid = \"foo\"\n",
       "duplicate normalized catalog app ID: foo"},
      {"[[apps]]\nid = \"\u00c9lan\"\n[[apps]]\nid = \"\u00e9LAN\"\n", "duplicate normalized catalog app ID: \u00e9lan"},
  };
  for (const auto& c : cases) {
    expect_toml(c.text, true);
    EXPECT_EQ(error_of(c.text), c.error);
  }
  // An empty id reserves nothing.
  const Feed empty_id = read_valid("[[apps]]\nid = \"\"\n[[apps]]\nid = \"x\"\n[[apps]]\nid = \"\"\n");
  EXPECT_TRUE(empty_id.apps.empty());
}

TEST_F(CatalogToml, NightlyOmissionsAndUnusableReleases) {
  // One character over the longest accepted tag; app "d" below uses the full 64 and is kept.
  const std::string tag65(65, 't');
  const Feed f = read_valid(R"([[apps]]
id = "a"
repo = "wendmoor/a"
releases.stable.tag = ")" + tag65 + R"("
[[apps]]
id = "b"
repo = "Wendmoor/B"
releases = {}
[[apps]]
id = "c"
repo = "wendmoor/c"
releases.nightly.tag = ")" + tag65 + R"("
[[apps]]
id = "d"
repo = "a/b/c"
releases.stable.tag = ")" + std::string(64, 't') + R"("
)");
  EXPECT_FALSE(f.apps.contains("a"));
  EXPECT_FALSE(f.apps.contains("b"));
  // A nightly with an unusable tag is not stored, but since the document does name one, "c" is not
  // listed as an omission below.
  EXPECT_FALSE(f.apps.contains("c"));
  ASSERT_TRUE(f.apps.contains("d"));
  // The malformed repository is dropped from the app, while the omission list keeps the text as
  // written.
  EXPECT_FALSE(f.apps.at("d").repo);
  EXPECT_EQ(f.nightly_omissions.at("a"), "wendmoor/a");
  EXPECT_EQ(f.nightly_omissions.at("b"), "Wendmoor/B");
  EXPECT_FALSE(f.nightly_omissions.contains("c"));
  EXPECT_EQ(f.nightly_omissions.at("d"), "a/b/c");

  // An empty side, a dot name on either side and a missing slash each make the repository
  // unusable; the release is kept regardless.
  for (const std::string repo : {"a/", "/b", "./b", "a/..", "ab"}) {
    const Feed g = read_valid("[[apps]]\nid = \"x\"\nrepo = \"" + repo + "\"\nreleases.stable.tag = \"v1\"\n");
    EXPECT_FALSE(g.apps.at("x").repo) << repo;
  }
}

TEST_F(CatalogToml, AssetsAndPositionalRecords) {
  std::string doc = "[[apps]]\nid = \"x\"\n[apps.releases.stable]\ntag = \"v1\"\n";
  // Each usable asset is followed by one without a name, which must not count toward the limit.
  for (int i = 0; i < 301; ++i) {
    doc += "[[apps.releases.stable.assets]]\nname = \"a" + std::to_string(i) + "\"\ndownload_url = \"u\"\n";
    doc += "[[apps.releases.stable.assets]]\ndownload_url = \"no name\"\n";
  }
  const Feed f = read_valid(doc);
  const auto& assets = f.apps.at("x").stable->assets;
  ASSERT_EQ(assets.size(), 300u);
  // The limit of 300 applies to usable assets: a0 to a299 are kept and a300 is cut off. Had the
  // nameless ones counted, the last would be a149.
  EXPECT_EQ(assets.back().name, "a299");
  EXPECT_EQ(assets.back().size_bytes, 0u);

  const Feed largest = read_valid("[[apps]]\nid = \"x\"\n[apps.releases.stable]\ntag = \"v1\"\n"
                                  "assets = [{ name = \"a\", download_url = \"u\", size_bytes = 9223372036854775807 }]\n");
  // This is the largest integer TOML guarantees, 2^63 - 1, and it must arrive unchanged in the
  // unsigned field.
  EXPECT_EQ(largest.apps.at("x").stable->assets[0].size_bytes, 9223372036854775807u);

  // A record may also be an array whose values are taken by position, tag first and then name;
  // whatever is absent keeps its default.
  const Feed pos = read_valid("[[apps]]\nid = \"x\"\nreleases.stable = [\"1.4.0\", \"First\"]\n");
  const auto& r = *pos.apps.at("x").stable;
  EXPECT_EQ(r.tag, "1.4.0");
  EXPECT_EQ(r.name, "First");
  EXPECT_TRUE(r.html_url.empty() && r.assets.empty() && !r.prerelease);

  // A date-time where a table belongs reads as an empty table.
  const Feed dated = read_valid("[[apps]]\nid = \"x\"\nrepo = \"o/x\"\nreleases = 2027-01-01T00:00:00Z\n");
  EXPECT_EQ(dated.nightly_omissions.at("x"), "o/x");

  const Feed yesterday = read_valid("generated_at = \"yesterday\"\n[[apps]]\nid = \"x\"\nreleases.stable.tag = \"v1\"\n");
  // A string that is no date is accepted and leaves the time empty, in contrast to a value of the
  // wrong type, which refuses the document.
  EXPECT_FALSE(yesterday.fetched_at);
  EXPECT_FALSE(yesterday.apps.at("x").fetched_at);
}

TEST_F(CatalogToml, WrongTypesRefuseTheDocument) {
  // These are all valid TOML, so the refusal comes from the types and ranges the catalog requires.
  // Dates must be strings, and a size must be a whole number that is not negative.
  const std::string docs[] = {
      "generated_at = 2027-01-01T00:00:00Z\n",
      "[[apps]]\nid = \"x\"\nreleases.stable = { tag = \"v1\", published_at = 2027-01-01T00:00:00Z }\n",
      "[[apps]]\nid = \"x\"\nreleases.stable.tag = \"v1\"\nreleases.stable.assets = [{ size_bytes = -1 }]\n",
      "[[apps]]\nid = \"x\"\nreleases.stable.tag = \"v1\"\nreleases.stable.assets = [{ size_bytes = 1.5 }]\n",
      "[apps]\nid = \"x\"\n",
      "[[apps]]\nid = 5\n",
      "launcher = \"text\"\n",
      "[[apps]]\nid = \"x\"\nreleases.stable.prerelease = \"yes\"\n",
      "apps = [\"x\"]\n",
  };
  for (const std::string& doc : docs) {
    expect_toml(doc, true);
    EXPECT_TRUE(error_of(doc).starts_with("invalid catalog TOML: ")) << doc << " -> " << error_of(doc);
  }
  // These are not TOML at all: a missing value, a key set twice and an unknown escape. The message
  // starts the same way for both kinds of fault.
  for (const std::string doc : {"a = ", "[[apps]]\nid = \"x\"\nid = \"y\"\n", "x = \"\\q\"\n"}) {
    expect_toml(doc, false);
    EXPECT_TRUE(error_of(doc).starts_with("invalid catalog TOML: ")) << doc;
  }
}

}  // namespace

}  // namespace catalog_toml_test
