/*
 * Checks how release data from outside becomes Release values and how those are stored. GitHub
 * answers are built as JSON with the fixture helpers, altered one member at a time and passed
 * through the text parsers. The pattern that emerges is that a bad optional detail is dropped or
 * defaulted, while a bad tag or shape refuses the whole answer. The stored form is held to
 * stricter rules: there a wrong type makes the record unreadable. Between the two come the smaller
 * helpers for redirects, asset lookup and deciding which download can be checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "github_fixture.hpp"
#include "palevo_launcher_core/release.hpp"

namespace release_test {

namespace {

using namespace palevo_launcher_core::release;
using palevo_launcher_core::fixtures::github_asset;
using palevo_launcher_core::fixtures::github_release;
using json = nlohmann::json;

const std::string REPO = "wendmoor/nodric";
const std::string DIGEST = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Turns the value into text first, so that the tests go through the real parser. dump throws on
// invalid UTF-8, so inputs with broken bytes have to be handed to the parser directly.
std::expected<Release, Error> read(const json& value) { return parse_github_release(value.dump(), REPO); }

TEST(GithubRelease, ReadsARealisticReleaseObject) {
  json value = github_release(REPO, "v1.4.0", "## Changes\n- faster");
  value["prerelease"] = true;
  value["assets"].push_back(github_asset(REPO, "v1.4.0", "nodric-1.4.0-macos-aarch64.dmg", 48213344, "sha256:" + DIGEST));
  value["assets"].push_back(github_asset(REPO, "v1.4.0", "SHA256SUMS.txt", 512));
  const auto r = read(value);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->tag, "v1.4.0");
  ASSERT_TRUE(r->version.has_value());
  EXPECT_EQ(r->version->to_string(), "1.4.0");
  EXPECT_EQ(r->name, "Release v1.4.0");
  EXPECT_EQ(r->published_at, 1740823920);
  EXPECT_EQ(r->html_url, "https://github.com/wendmoor/nodric/releases/tag/v1.4.0");
  EXPECT_EQ(r->notes, "## Changes\n- faster");
  EXPECT_TRUE(r->prerelease);
  ASSERT_EQ(r->assets.size(), 2u);
  EXPECT_EQ(r->assets[0], (Asset{"nodric-1.4.0-macos-aarch64.dmg", 48213344,
                                 "https://github.com/wendmoor/nodric/releases/download/v1.4.0/nodric-1.4.0-macos-aarch64.dmg",
                                 DIGEST}));
  // An asset without a digest stays in the list, with the digest simply absent.
  EXPECT_EQ(r->assets[1].sha256, std::nullopt);
  EXPECT_EQ(r->assets[1].size, 512u);
}

TEST(GithubRelease, RefusalsAndTheirSentences) {
  // The object has a valid tag as well, which shows that a text message is looked at first. "Not
  // Found" gets its own sentence instead of being quoted.
  json with_message = github_release(REPO, "v1.0.0");
  with_message["message"] = "Not Found";
  EXPECT_EQ(read(with_message).error().text, "no releases yet");
  // A quoted message is cut to 200 characters and marked with an ellipsis.
  EXPECT_EQ(read(json{{"message", std::string(300, 'x')}}).error().text,
            "GitHub says: " + std::string(200, 'x') + "\u2026");
  EXPECT_EQ(read(json{{"message", "API rate limit exceeded"}}).error().text, "GitHub says: API rate limit exceeded");

  // Only a string counts as a refusal; a number under the same key is ignored and the release is
  // read as usual.
  json numeric_message = github_release(REPO, "v1.0.0");
  numeric_message["message"] = 404;
  EXPECT_TRUE(read(numeric_message).has_value());

  // One case per tag rule: too long by one, a leading dot, a slash and a space. The check after
  // the loop shows that 64 characters are still accepted.
  for (const std::string& tag : {std::string(65, 'a'), std::string(".v1"), std::string("v1/2"), std::string("v 1")}) {
    EXPECT_EQ(read(github_release(REPO, tag)).error().text, "no release found") << tag;
  }
  EXPECT_TRUE(read(github_release(REPO, std::string(64, 'a'))).has_value());
  json no_tag = github_release(REPO, "v1");
  no_tag.erase("tag_name");
  EXPECT_EQ(read(no_tag).error().text, "no release found");
  EXPECT_EQ(read(json::array()).error().text, "no release found");
  EXPECT_EQ(read(json(5)).error().text, "no release found");

  const auto bad = parse_github_release("{\"tag_name\": ", REPO);
  ASSERT_FALSE(bad.has_value());
  // The text in the brackets comes from the JSON parser, so only its frame and the position are
  // compared, not its full wording.
  EXPECT_TRUE(bad.error().text.starts_with("unreadable answer from GitHub (")) << bad.error();
  EXPECT_TRUE(bad.error().text.ends_with(")"));
  EXPECT_NE(bad.error().text.find("line 1"), std::string::npos) << bad.error();
}

TEST(GithubRelease, HostileBytesNeverCrash) {
  // The last but one input needs its explicit length: 17 characters of JSON, the written zero byte
  // and the literal's own terminator make 19. Without it the string would end at the first zero.
  // The run of open brackets tests very deep nesting.
  const std::string inputs[] = {
      "", "\xff\xfe", std::string(10000, '['), "{\"tag_name\": \"v1\xff\"}", "{\"tag_name\":\"v1\",\"assets\":[1,null,{}]}",
      std::string("{\"tag_name\":\"v1\"}\0", 19), "[{\"draft\":true}]",
  };
  for (const auto& text : inputs) {
    (void)parse_github_release(text, REPO);
    (void)parse_github_versions(text, REPO);
  }
  EXPECT_FALSE(parse_github_release(std::string(10000, '['), REPO).has_value());
}

TEST(GithubRelease, WebPageFallsBackToTheReleasesPage) {
  // A missing, foreign, malformed or non-text address does not refuse the release; it is replaced
  // by the releases page built from the repository name.
  const std::string page = "https://github.com/wendmoor/nodric/releases";
  json value = github_release(REPO, "v1");
  value.erase("html_url");
  EXPECT_EQ(read(value)->html_url, page);
  value["html_url"] = "https://github.com/wendmoor/lumetto/releases/tag/v1";
  EXPECT_EQ(read(value)->html_url, page);
  value["html_url"] = page + "/tag//v1";
  EXPECT_EQ(read(value)->html_url, page);
  value["html_url"] = 7;
  EXPECT_EQ(read(value)->html_url, page);
}

TEST(GithubRelease, AssetsThatDoNotBelongAreLeftOut) {
  const std::string tag = "v2.0.0";
  json value = github_release(REPO, tag);
  // Each of the following assets breaks one rule, so that a wrongly kept one points to its cause.
  auto good = github_asset(REPO, tag, "good.dmg", 10);
  auto other_repo = github_asset("wendmoor/lumetto", tag, "a.dmg", 10);
  auto other_tag = github_asset(REPO, "v1.0.0", "b.dmg", 10);
  auto other_name = github_asset(REPO, tag, "c.dmg", 10);
  // The address still ends in c.dmg, so the name and the address disagree.
  other_name["name"] = "d.dmg";
  // CON is a reserved device name on Windows, with or without an extension, and Windows also drops
  // a trailing dot as in the next case.
  auto device = github_asset(REPO, tag, "CON.txt", 10);
  auto dot = github_asset(REPO, tag, "e.", 10);
  auto query = github_asset(REPO, tag, "f.dmg", 10);
  query["browser_download_url"] = query["browser_download_url"].get<std::string>() + "?x=1";
  auto no_url = github_asset(REPO, tag, "g.dmg", 10);
  no_url.erase("browser_download_url");
  for (const auto& a : {good, other_repo, other_tag, other_name, device, dot, query, no_url, json("x"), json(nullptr)}) {
    value["assets"].push_back(a);
  }
  // The same good asset goes in a second time and both are kept: the parser filters but does not
  // remove duplicates.
  value["assets"].push_back(good);
  const auto r = read(value);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->assets.size(), 2u);
  EXPECT_EQ(r->assets[0].name, "good.dmg");
  EXPECT_EQ(r->assets[1].name, "good.dmg");

  // A list of the wrong type reads as no assets, and the release itself survives.
  value["assets"] = json::object();
  EXPECT_TRUE(read(value)->assets.empty());
}

TEST(GithubRelease, DigestAndSizeReadings) {
  const std::string tag = "v1";
  const std::string upper(DIGEST.size(), 'A');
  // The prefix has to be lower case, but the hex digits may be upper case and are stored in lower
  // case. The remaining rows have 63 digits, 65 digits, another algorithm, a letter that is not
  // hex, and a number.
  const std::pair<json, std::optional<std::string>> digests[] = {
      {"sha256:" + DIGEST, DIGEST},
      {"sha256:" + upper, std::string(64, 'a')},
      {"SHA256:" + DIGEST, std::nullopt},
      {"sha256:" + DIGEST.substr(1), std::nullopt},
      {"sha256:" + DIGEST + "0", std::nullopt},
      {"sha512:" + DIGEST, std::nullopt},
      {"sha256:" + DIGEST.substr(1) + "g", std::nullopt},
      {json(42), std::nullopt},
  };
  for (const auto& [digest, expected] : digests) {
    json value = github_release(REPO, tag);
    auto a = github_asset(REPO, tag, "a.dmg", 5);
    a["digest"] = digest;
    value["assets"].push_back(a);
    const auto r = read(value);
    // A bad digest costs the asset only its digest, not its place in the list.
    ASSERT_EQ(r->assets.size(), 1u) << digest;
    EXPECT_EQ(r->assets[0].sha256, expected) << digest;
  }
  // Anything but a non-negative integer reads as 0, including a fraction and a number written as
  // text. The largest 64-bit value must come through unchanged, which a detour through a double
  // would not allow.
  const std::pair<json, std::uint64_t> sizes[] = {
      {json(-1), 0}, {json(1.5), 0}, {json("12"), 0}, {json(18446744073709551615ull), 18446744073709551615ull}, {json(7), 7}};
  for (const auto& [size, expected] : sizes) {
    json value = github_release(REPO, tag);
    auto a = github_asset(REPO, tag, "a.dmg", 0);
    a["size"] = size;
    value["assets"].push_back(a);
    EXPECT_EQ(read(value)->assets.at(0).size, expected) << size;
  }
}

TEST(GithubRelease, NameNotesTimeAndFlag) {
  json value = github_release(REPO, "nightly");
  // An empty name falls back to the tag, and each of the other three members gets a value of the
  // wrong type or form. The flag in particular has to be a real boolean, so the text "true" leaves
  // it false.
  value["name"] = "";
  value["published_at"] = "not a time";
  value["body"] = nullptr;
  value["prerelease"] = "true";
  auto r = read(value);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->name, "nightly");
  // A tag that is no version number is fine for a single release; the version is just absent.
  EXPECT_FALSE(r->version.has_value());
  EXPECT_FALSE(r->published_at.has_value());
  EXPECT_EQ(r->notes, "");
  EXPECT_FALSE(r->prerelease);

  value["name"] = std::string(121, 'n');
  EXPECT_EQ(read(value)->name, std::string(120, 'n') + "\u2026");
  // A two-byte character over bytes 120 and 121 is not split.
  value["name"] = std::string(119, 'n') + "\u00e9" + "tail";
  // Cutting at 120 bytes would keep half of the character, so the cut moves back to 119 before the
  // ellipsis is added.
  EXPECT_EQ(read(value)->name, std::string(119, 'n') + "\u2026");
  // Exactly 65536 bytes are kept whole with no ellipsis; one byte more is cut.
  value["body"] = std::string(65536, 'b');
  EXPECT_EQ(read(value)->notes.size(), 65536u);
  value["body"] = std::string(65537, 'b');
  EXPECT_EQ(read(value)->notes, std::string(65536, 'b') + "\u2026");
}

TEST(GithubVersions, ListRules) {
  json list = json::array();
  auto draft = github_release(REPO, "v9.0.0");
  // Only a boolean true marks a draft. The text "true" on v8.0.0 does not, so that release is
  // listed.
  draft["draft"] = true;
  auto string_draft = github_release(REPO, "v8.0.0");
  string_draft["draft"] = "true";
  list.push_back(draft);
  list.push_back(string_draft);
  list.push_back(github_release(REPO, "nightly"));
  list.push_back(json{{"message", "oops"}});
  auto pre = github_release(REPO, "v7.0.0-nightly.20250301");
  pre["prerelease"] = true;
  list.push_back(pre);
  const auto r = parse_github_versions(list.dump(), REPO);
  ASSERT_TRUE(r.has_value());
  // Of five entries two remain. The draft, the tag that is no version and the entry without a tag
  // are skipped without failing the list, while a prerelease is kept.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].tag, "v8.0.0");
  EXPECT_EQ((*r)[1].tag, "v7.0.0-nightly.20250301");

  // Valid JSON of the wrong shape gets a different sentence from text that can't be parsed, as the
  // third check shows.
  EXPECT_EQ(parse_github_versions("{}", REPO).error().text, "unexpected answer from GitHub");
  EXPECT_TRUE(parse_github_versions("[]", REPO)->empty());
  EXPECT_TRUE(parse_github_versions("nope", REPO).error().text.starts_with("unreadable answer from GitHub ("));
}

TEST(GithubVersions, StopsAtOneHundred) {
  json list = json::array();
  // The first hundred in the order of the answer are kept, v1.0.0 to v1.0.99, without sorting by
  // version.
  for (int i = 0; i < 150; ++i) list.push_back(github_release(REPO, "v1.0." + std::to_string(i)));
  const auto r = parse_github_versions(list.dump(), REPO);
  ASSERT_EQ(r->size(), 100u);
  EXPECT_EQ(r->front().tag, "v1.0.0");
  EXPECT_EQ(r->back().tag, "v1.0.99");
}

TEST(TagFromRedirect, OnlyATagBehindTheTagPage) {
  const std::string prefix = "https://github.com/wendmoor/nodric/releases/tag/";
  EXPECT_EQ(tag_from_redirect(prefix + "v1.4.0", REPO), "v1.4.0");
  // The bare prefix stands for an empty tag. A query, a fragment or a further path part is refused
  // as a whole and not cut off to save the tag before it.
  for (const auto& loc : {prefix, prefix + "v1.4.0?x", prefix + "v1.4.0#x", prefix + "v1/extra",
                          std::string("https://github.com/wendmoor/lumetto/releases/tag/v1"),
                          std::string("https://github.com/wendmoor/nodric/releases")}) {
    EXPECT_FALSE(tag_from_redirect(loc, REPO).has_value()) << loc;
  }
}

TEST(AssetsNamed, ExactMatchesInOrder) {
  // The names differ only in case, so a lookup that ignored case would also return the asset of
  // size 2.
  const std::vector<Asset> assets = {{"a", 1, "u1", {}}, {"A", 2, "u2", {}}, {"a", 3, "u3", {}}};
  const auto found = assets_named(assets, "a");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->size, 1u);
  EXPECT_EQ(found[1]->size, 3u);
  EXPECT_TRUE(assets_named(assets, "b").empty());
}

// A download is offered only where the install road can check it: its own digest or a checksum
// list in its release; a size is not needed (the release pages list none).
TEST(CheckableDownload, ADigestOrAChecksumListAndAPlainName) {
  // The release is built from digest and file name pairs, which gives its asset a digest of its
  // own and makes it checkable without a list.
  const Release from_pages =
      release_from_sums("wendmoor/lumetto", "v1.1.0", {{std::string(64, 'a'), "lumetto-1.1.0-macos-universal.dmg"}});
  EXPECT_TRUE(checkable_download(from_pages, from_pages.assets.front()));
  const Asset plain{"lumetto-1.1.0.dmg", 10, "https://x/lumetto-1.1.0.dmg", {}};
  const Asset sums{std::string(SUMS_FILE_NAME), 100, "https://x/SHA256SUMS.txt", {}};
  // With neither a digest nor a list the plain asset is refused, and adding the list to the
  // release is enough to accept it. A digest also suffices, even with size 0. The last row has
  // both, yet its name contains a path and is refused.
  const struct {
    std::vector<Asset> assets;
    Asset asset;
    bool checkable;
  } cases[] = {
      {{plain}, plain, false},
      {{plain, sums}, plain, true},
      {{plain}, Asset{plain.name, 0, plain.url, std::string(64, 'b')}, true},
      {{plain, sums}, Asset{"../escape.dmg", 10, plain.url, std::string(64, 'b')}, false},
  };
  for (const auto& c : cases) {
    Release r;
    r.assets = c.assets;
    EXPECT_EQ(checkable_download(r, c.asset), c.checkable) << c.asset.name << " among " << c.assets.size();
  }
}

// Filled with values that are easily lost on the way to text and back: a version with prerelease
// and build parts, a name outside ASCII, a time before the epoch, the largest 64-bit size and one
// asset without a digest.
Release sample_release() {
  Release r;
  r.tag = "v1.2.3-rc.1+b.5";
  r.version = palevo_launcher_core::version::parse(r.tag);
  r.name = "One \u00b7 two";
  r.published_at = -5;
  r.html_url = "https://github.com/wendmoor/nodric/releases/tag/v1.2.3-rc.1+b.5";
  r.notes = "notes";
  r.prerelease = true;
  r.assets = {{"a.dmg", 18446744073709551615ull, "https://x/a.dmg", DIGEST}, {"b.dmg", 0, "https://x/b.dmg", {}}};
  return r;
}

TEST(StoredForm, WritesMembersInOrderAndReadsBack) {
  const Release r = sample_release();
  const auto written = to_json(r);
  std::vector<std::string> keys;
  // This order is not alphabetical, so the writer must keep insertion order; the default
  // nlohmann::json sorts its keys.
  for (const auto& [k, _] : written.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"tag", "version", "name", "published_at", "html_url", "notes", "prerelease",
                                            "assets"}));
  // The tag keeps its leading v while the version is stored without it.
  EXPECT_EQ(written.dump().substr(0, 61), R"({"tag":"v1.2.3-rc.1+b.5","version":"1.2.3-rc.1+b.5","name":"O)");
  EXPECT_EQ(release_from_json(json::parse(written.dump())), r);

  Release bare = r;
  bare.version.reset();
  bare.published_at.reset();
  EXPECT_EQ(release_from_json(json::parse(to_json(bare).dump())), bare);
  // An absent value is written as null, so the member is still there.
  EXPECT_EQ(to_json(bare)["version"], nullptr);
}

TEST(StoredForm, ReadingRules) {
  const json good = json::parse(to_json(sample_release()).dump());
  // Optional members may be missing altogether, not just null, and unknown ones such as "extra"
  // are ignored.
  json missing_optional = good;
  missing_optional.erase("version");
  missing_optional.erase("published_at");
  missing_optional["extra"] = 1;
  missing_optional["assets"][0].erase("sha256");
  const auto read_back = release_from_json(missing_optional);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_FALSE(read_back->version.has_value());
  EXPECT_FALSE(read_back->published_at.has_value());
  EXPECT_FALSE(read_back->assets[0].sha256.has_value());

  // Each call alters its own copy of the good record, so one change can't hide or cause the
  // failure of another.
  const auto unreadable = [&](auto change) {
    json v = good;
    change(v);
    return !release_from_json(v).has_value();
  };
  EXPECT_TRUE(unreadable([](json& v) { v.erase("notes"); }));
  // The stored version has to be in the form the writer produces, so neither a leading v nor a
  // version of two parts is accepted.
  EXPECT_TRUE(unreadable([](json& v) { v["version"] = "v1.2.3"; }));
  EXPECT_TRUE(unreadable([](json& v) { v["version"] = "1.2"; }));
  EXPECT_TRUE(unreadable([](json& v) { v["published_at"] = "2024"; }));
  // The value is an integer but too large for a signed 64-bit time, and it must be refused instead
  // of wrapping to -1.
  EXPECT_TRUE(unreadable([](json& v) { v["published_at"] = 18446744073709551615ull; }));
  EXPECT_TRUE(unreadable([](json& v) { v["prerelease"] = 1; }));
  EXPECT_TRUE(unreadable([](json& v) { v["assets"] = json::object(); }));
  EXPECT_TRUE(unreadable([](json& v) { v["assets"][0]["size"] = -1; }));
  // Even a whole number written as a fraction is refused here, whereas a GitHub answer with an
  // unusable size is read as 0.
  EXPECT_TRUE(unreadable([](json& v) { v["assets"][0]["size"] = 1.0; }));
  EXPECT_TRUE(unreadable([](json& v) { v["assets"][0]["sha256"] = 5; }));
  EXPECT_TRUE(unreadable([](json& v) { v["assets"][0].erase("url"); }));
  EXPECT_TRUE(unreadable([](json& v) { v = json::array(); }));

  // The outer optional says whether the value could be read, the inner one whether there is a
  // release. Null is therefore a successful reading of "none".
  EXPECT_EQ(optional_release_from_json(json(nullptr)), std::optional<std::optional<Release>>(std::optional<Release>{}));
  EXPECT_EQ(to_json(std::optional<Release>{}), nullptr);
}

TEST(StoredForm, CacheMapInKeyOrderAndDuplicatesRefused) {
  CacheMap cache;
  // Inserted in reverse so that the text below proves the ordering by key. Each value is written
  // as a pair of a number and a list of releases.
  cache["zeta"] = {7, {sample_release()}};
  cache["alpha"] = {-1, {}};
  const std::string text = cache_to_json(cache).dump();
  EXPECT_TRUE(text.starts_with(R"({"alpha":[-1,[]],"zeta":[7,[{"tag")")) << text;
  EXPECT_EQ(parse_cache(text), cache);
  // nlohmann::json would by default quietly keep the last of two equal keys, so the reader has to
  // detect them itself, both between entries and inside a release as in the next case.
  EXPECT_FALSE(parse_cache(R"({"a":[1,[]],"a":[2,[]]})").has_value());
  const std::string twice = R"({"a":[1,[{"tag":"x","tag":"y","name":"","html_url":"","notes":"","prerelease":false,"assets":[]}]]})";
  EXPECT_FALSE(parse_cache(twice).has_value());
  EXPECT_FALSE(parse_cache(R"({"a":[1]})").has_value());
  EXPECT_FALSE(parse_cache(R"({"a":[1.5,[]]})").has_value());
}

}  // namespace

}  // namespace release_test
