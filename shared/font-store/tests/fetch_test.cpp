/*
 * Runs a FontStore against loopback servers, from fetching indexes and licence texts to
 * installing, sharing and removing a family. The fixture makes a fresh store folder and server set
 * for each test, while the certificate authority lasts for a whole suite. A test serves bodies by
 * path, derives a pin, record or family from those same bytes so that size and digest agree, then
 * calls the store. It judges the outcome by the returned value, the exact error sentence, the
 * server's hit counts and what lies on disk. Bodies stay served until replaced, so the order of
 * steps within a test matters.
 */
#include "sources.hpp"
#include "tovrin_font_store/store.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include "fixtures.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_loopback_https/raw_server.hpp>
#include <tovrin_transport/transport.hpp>
#include <tovrin_transport/url.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace tovrin_font_store::store {
namespace fetch_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovrin_loopback_https::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using Doc = nlohmann::ordered_json;

const std::string REPO = "owner/tovrin-font-index";
const std::string COMMIT(40, 'c');

// Serves fixed bodies by path over loopback HTTPS, and a plain-http preview service beside it.
class FetchPeer : public ::testing::Test {
 protected:
  // GoogleTest calls this for each suite, the derived LegalText included, before any fixture
  // object of that suite is built; store_ reads ca_ in its member initializer and depends on that.
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    servers_ = std::make_unique<tovrin_loopback_https::Servers>(*ca_);
    host_ = servers_->host();
    preview_port_ = servers_->plain_port();
    // Stands in for a saved setting. A test that resets it, with nothing saved, gets "downloading
    // fonts is turned off".
    store_.network_default = true;
  }

  void TearDown() override { servers_.reset(); }

  // Serving a path again replaces its body, which tests use to change an index or licence between
  // two calls.
  void serve(const std::string& path, std::string body) { servers_->serve(path, std::move(body)); }
  void serve_preview(const std::string& path, std::string body) { servers_->serve_plain(path, std::move(body)); }
  // Preview requests are counted under the path with "preview:" in front; requests to the HTTPS
  // server use the bare path.
  int hits(const std::string& path) { return servers_->hits(path); }
  // Published at the second of the pin's two addresses only.
  void publish(const std::string& path, std::string body) {
    // The pin's first address has the form /gh/REPO@COMMIT/path and answers 404 unless a test
    // serves it, so a successful fetch of a published file has also gone through the fallback.
    serve(fmt::format("/{}/{}/{}", REPO, COMMIT, path), std::move(body));
  }
  std::string url(const std::string& path) const { return servers_->url(path); }
  std::string preview_url() const { return servers_->plain_url(); }

  // Pins the digest of exactly this text, so passing text that differs from what is served makes a
  // pin no answer can meet. Both hosts are the same server, which is why a failure at both
  // addresses names host_ twice.
  pin::IndexPin pin_for(const std::string& list) {
    pin_sha_ = verify::sha256_hex(list);
    return pin::IndexPin{REPO, COMMIT, pin_sha_, host_, host_};
  }

  static inline TestCa* ca_ = nullptr;
  std::unique_ptr<tovrin_loopback_https::Servers> servers_;
  int preview_port_ = 0;
  std::string host_;
  std::string pin_sha_;
  TempDir dir_;
  // Declared before store_, so the variable is already cleared when the store is made; a value in
  // the developer's environment would otherwise be present during the tests.
  ScopedEnv no_preview_{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  // Members are built in order and destroyed in reverse, so dir_ must stay above this line: the
  // folder then exists before the store and outlives it.
  FontStore store_ = FontStore::make(dir_.path(), false, StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
};

// Size and digest come from `body`, so the caller must publish the very same bytes. The counts are
// fixed at 1, matching the fixture document.
Doc entry_for(const std::string& source, const std::string& name, const std::string& path, const std::string& body) {
  return {{"source", source}, {"name", name},        {"curated", true},
          {"path", path},     {"size", body.size()}, {"sha256", verify::sha256_hex(body)},
          {"commit", COMMIT}, {"families", 1},       {"files", 1}};
}

// Changes the id in both places that hold it. Two calls with one id and different family names
// give two versions of the same source.
Doc user_document(const std::string& id, const std::string& family) {
  Doc d = fixtures::document();
  d["source"] = id;
  d["source_info"]["id"] = id;
  d["source_info"]["name"] = "User " + id;
  d["families"][0]["family"] = family;
  return d;
}

// One bad source must not sink the others: the fetch succeeds with two good families, and each
// failing source becomes an entry in problems.
TEST_F(FetchPeer, IndexesFromThePinnedListAndUserSourcesAreMergedAndCached) {
  const std::string acme = fixtures::document().dump();
  const std::string damaged_gz = "this is not gzip";
  Doc broken = entry_for("broken/fonts", "Broken", "indexes/broken.json", "{}");
  // The size and digest truly describe the damaged bytes, so neither check can be what turns this
  // index down; the failure has to come from the content not being gzip.
  broken["gz_path"] = "indexes/broken.json.gz";
  broken["gz_size"] = damaged_gz.size();
  broken["gz_sha256"] = verify::sha256_hex(damaged_gz);
  // The inner braces hold two objects rather than key and value pairs, so ordered_json builds an
  // array from them.
  const std::string list = Doc{{"version", "1.0"},
                               {"schema", 1},
                               {"indexes", {entry_for("acme/fonts", "Acme", "indexes/acme.json", acme), broken}}}
                               .dump();
  publish("sources.json", list);
  publish("indexes/acme.json", acme);
  publish("indexes/broken.json.gz", damaged_gz);
  const std::string user_v1 = user_document("user/fonts", "User Sans").dump();
  serve("/user/index.json", user_v1);
  const std::string user_url = url("/user/index.json");
  // The order of these two calls fixes the positions used below: user_sources()[0] is the working
  // address and [1] the missing one.
  ASSERT_TRUE(store_.add_user_source(user_url));
  ASSERT_TRUE(store_.add_user_source(url("/user/missing.json")));

  auto merged = store_.fetch_indexes(pin_for(list), {});
  ASSERT_TRUE(merged) << merged.error().message();
  std::vector<std::string> families;
  for (const auto& f : merged->families) families.push_back(f.family);
  EXPECT_EQ(families, (std::vector<std::string>{"Alpha Sans", "User Sans"}));
  ASSERT_EQ(merged->problems.size(), 2u);
  EXPECT_EQ(merged->problems[0].source, "broken/fonts");
  EXPECT_EQ(merged->problems[0].name, "Broken");
  EXPECT_EQ(merged->problems[1].source, url("/user/missing.json"));
  EXPECT_EQ(merged->problems[1].message,
            fmt::format("downloading {} failed: {}: HTTP 404", url("/user/missing.json"), host_));

  // The cached copies are compared byte for byte with what was served. The slash in a source key
  // becomes a dash, so "acme/fonts" is kept as acme-fonts.json.
  EXPECT_EQ(read_file(dir_ / "indexes/sources.json"), list);
  EXPECT_EQ(read_file(dir_ / "indexes/acme-fonts.json"), acme);
  EXPECT_FALSE(fs::exists(dir_ / "indexes/broken-fonts.json.gz"));
  EXPECT_EQ(read_file(store_.user_cache(user_url)), user_v1);
  EXPECT_EQ(store_.user_sources()[0].last_sha256, verify::sha256_hex(user_v1));
  // No digest is recorded for a source that has yet to be downloaded successfully.
  EXPECT_FALSE(store_.user_sources()[1].last_sha256);
  // One hit on the address that answers 404 shows that it was asked first and not retried.
  EXPECT_EQ(hits(fmt::format("/gh/{}@{}/sources.json", REPO, COMMIT)), 1);

  // The recorded digest stays the first one; a changed index is marked as changed.
  serve("/user/index.json", user_document("user/fonts", "User Serif").dump());
  // The pinned list is unchanged, so the user index is the only thing that differs from the first
  // fetch.
  auto again = store_.fetch_indexes(pin_for(list), {});
  ASSERT_TRUE(again);
  EXPECT_EQ(store_.user_sources()[0].last_sha256, verify::sha256_hex(user_v1));
  bool marked = false;
  for (const auto& s : again->sources)
    if (s.url == user_url) marked = s.changed;
  EXPECT_TRUE(marked);

  // "User Serif" is the second version: the cached file follows the latest download even though
  // the recorded digest stays at the first.
  auto offline = store_.offline_indexes();
  bool user_family = false;
  for (const auto& f : offline.families) user_family |= f.family == "User Serif";
  EXPECT_TRUE(user_family);
  ASSERT_EQ(offline.problems.size(), 1u);
  EXPECT_EQ(offline.problems[0].message, "not downloaded yet");
  EXPECT_EQ(offline.problems[0].source, url("/user/missing.json"));
}

TEST_F(FetchPeer, SourcesListFailures) {
  // Doc::array() is needed here, since bare braces would not give an empty array.
  const std::string list = Doc{{"version", "1.0"}, {"schema", 1}, {"indexes", Doc::array()}}.dump();
  publish("sources.json", list);
  // The first address serves the list plus one space, the second the plain list, and the pin is
  // for the list plus two spaces. Both answers therefore have the wrong digest, and the outcome is
  // a rejection rather than a failed download.
  serve(fmt::format("/gh/{}@{}/sources.json", REPO, COMMIT), list + " ");
  auto pin = pin_for(list + "  ");
  auto rejected = store_.fetch_indexes(pin, {});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message(), "sources.json was rejected: the file's sha256 doesn't match the index");

  // Nothing is served for this repository, so both addresses answer 404 before the digest left by
  // pin_for could matter.
  auto missing = store_.fetch_indexes(pin::IndexPin{"owner/other-index-repo1", COMMIT, pin_sha_, host_, host_}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            fmt::format("downloading sources.json failed: {0}: HTTP 404; {0}: HTTP 404", host_));

  http::Cancel cancel;
  cancel.set();
  // This pin matches the list at the second address, so without the cancel the fetch would
  // succeed. The check below then covers all three failures: not even the indexes folder was
  // created.
  EXPECT_EQ(store_.fetch_indexes(pin_for(list), cancel).error().kind, Error::Kind::Cancelled);
  EXPECT_FALSE(fs::exists(dir_ / "indexes"));
}

TEST_F(FetchPeer, NetworkOffFetchesAndWritesNothing) {
  store_.network_default.reset();
  auto off = store_.fetch_indexes(pin_for("x"), {});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().message(), "downloading fonts is turned off");
  // The whole store folder is checked, so a settings file or an empty cache folder would fail this
  // too.
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(FetchPeer, MirrorMismatchAloneIsNeverARejection) {
  // Without a preview service there are no mirror addresses, and with one they are still left out
  // when the first argument is false.
  EXPECT_TRUE(store_.mirror_urls(true, "files", std::string(64, 'a')).empty());
  store_.default_preview_service = preview_url();
  const std::string body = "font bytes";
  const std::string sha = verify::sha256_hex(body);
  auto mirrors = store_.mirror_urls(true, "files", sha);
  ASSERT_EQ(mirrors, (std::vector<std::string>{fmt::format("{}/v1/files/{}", preview_url(), sha)}));
  EXPECT_TRUE(store_.mirror_urls(false, "files", sha).empty());
  serve_preview("/v1/files/" + sha, "stale bytes");
  // Compares the digest alone, so the differing lengths of the wrong bodies play no part in the
  // errors below.
  auto check = [&](std::string_view b) -> std::expected<void, verify::VerifyError> {
    if (verify::sha256_hex(b) != sha)
      return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
    return {};
  };

  std::vector<std::string> urls = mirrors;
  urls.push_back(url("/missing"));
  // The mirror answers with wrong bytes and the other address with 404. The result is a Download
  // error listing both reasons, because a stale mirror says nothing about the real file. The calls
  // pass 1 where the list starts with the one mirror and 0 where it has none.
  auto failed = store_.fetch(urls, 1, 100, "A.ttf", {}, {}, check);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Error::Kind::Download);
  EXPECT_EQ(
      failed.error().message(),
      fmt::format("downloading A.ttf failed: 127.0.0.1:{}: the file's sha256 doesn't match the index; {}: HTTP 404",
                  preview_port_, host_));

  serve("/bad", "other bytes");
  serve("/good", body);
  urls = mirrors;
  urls.push_back(url("/bad"));
  urls.push_back(url("/missing"));
  // Now an address that is not a mirror gives wrong bytes too, and that makes it a rejection, even
  // though the last address tried only answered 404.
  EXPECT_EQ(store_.fetch(urls, 1, 100, "A.ttf", {}, {}, check).error().message(),
            "A.ttf was rejected: the file's sha256 doesn't match the index");
  // The good address comes last, so three failures have to be passed over to reach it.
  urls.push_back(url("/good"));
  std::uint64_t progressed = 0;
  auto got = store_.fetch(
      urls, 1, 100, "A.ttf", {}, [&](std::uint64_t n) { progressed = n; }, check);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, body);
  // Progress counts the current body, not everything received: the two wrong bodies are 11 bytes
  // each and the good one 10, so the last value must be 10 and not 32 or more.
  EXPECT_EQ(progressed, body.size());

  // The body is 10 bytes and the cap 3. The empty check shows that the cap works by itself.
  auto too_big = store_.fetch({url("/good")}, 0, 3, "A.ttf", {}, {}, {});
  EXPECT_EQ(too_big.error().message(),
            fmt::format("downloading A.ttf failed: {}: the response is larger than 3 bytes", host_));
  // With no address to try there is no reason to list, so the sentence ends after the colon.
  EXPECT_EQ(store_.fetch({}, 0, 3, "A.ttf", {}, {}, {}).error().message(), "downloading A.ttf failed: ");
}

class LegalText : public FetchPeer {
 protected:
  index::Index index_;
  index::Family family_;

  void SetUp() override {
    // The base must run first: url() below asks servers_, which it creates.
    FetchPeer::SetUp();
    index::FontSource source;
    source.key = "acme/fonts";
    source.curated = true;
    source.file_urls = {url("/files/{path}")};
    index_.sources.push_back(source);
    family_.family = "Serif";
    family_.source = "acme/fonts";
    family_.dir = "acme/serif";
    // Lets the preview service be asked for this family's texts, but no request goes there until a
    // test sets default_preview_service.
    family_.mirrored = true;
  }

  // A true record of `body`; a test makes a mismatch by serving or storing other bytes.
  index::LicenseFile record(const std::string& path, const std::string& body) {
    return index::LicenseFile{path, body.size(), verify::sha256_hex(body), std::nullopt, std::nullopt};
  }
};

// A licence given only as a path has no size or digest, so any local file with that file name in
// the family's folder is accepted, as long as it is within the size cap.
TEST_F(LegalText, BareLicencePath) {
  family_.license_path = "docs/OFL.txt";
  dir_.write("acme/serif/OFL.txt", "anything \xFF goes");
  auto local = store_.legal_text(index_, family_, false, {});
  ASSERT_TRUE(local && *local);
  // The byte FF can't occur in UTF-8 and comes back as EF BF BD, the replacement character U+FFFD.
  EXPECT_EQ(**local, "anything \xEF\xBF\xBD goes");

  // One byte over 1 MiB (1048576). The local file is passed over in favour of the download, yet
  // left as it is: the size check below shows that the downloaded text is not written over it.
  dir_.write("acme/serif/OFL.txt", std::string(1'048'577, 'x'));
  serve("/files/docs/OFL.txt", "the licence");
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), "the licence");
  EXPECT_EQ(read_file(dir_ / "acme/serif/OFL.txt").size(), 1'048'577u);

  serve("/files/docs/OFL.txt", std::string(1'048'577, 'y'));
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(),
            fmt::format("downloading OFL.txt failed: {}: the response is larger than 1048576 bytes", host_));
}

// Over a head that never ends, or one ended by a line that starts with CR or NUL, a user index and a
// licence with no record (neither has a digest to check) are problems with the status or the cut-short
// sentence, and nothing is kept as either file.
TEST_F(LegalText, ABrokenHeadGivesNoUserIndexAndNoLicence) {
  using tovrin_loopback_https::RawServer;
  // The pinned list is valid and empty, so the user sources alone can add problems.
  const std::string list = Doc{{"version", "1.0"}, {"schema", 1}, {"indexes", Doc::array()}}.dump();
  publish("sources.json", list);
  family_.license_path = "docs/OFL.txt";
  for (const auto& c : tovrin_loopback_https::BROKEN_HEADS) {
    const tovrin_loopback_https::BrokenHeadServer broken(c, RawServer::Kind::Tls, {ca_->cert, ca_->key});
    const RawServer& server = broken.server;
    ASSERT_TRUE(server.ok());
    SCOPED_TRACE(c.name);
    const std::string at = tovrin_transport::url::host(server.origin());
    // Status 0 in the table means that no usable status arrived, and the cut-short sentence is
    // expected in its place.
    const std::string said =
        c.status == 0 ? std::string(tovrin_transport::CUT_SHORT) : fmt::format("HTTP {}", c.status);
    const std::string user_url = server.origin() + "/user/index.json";
    ASSERT_TRUE(store_.add_user_source(user_url));
    auto merged = store_.fetch_indexes(pin_for(list), {});
    ASSERT_TRUE(merged) << merged.error().message();
    // Sources from earlier rounds stay in the store although their servers are gone, and they fail
    // as well. The problem is therefore found by its address, not by position or count.
    std::optional<std::string> problem;
    for (const auto& p : merged->problems)
      if (p.source == user_url) problem = p.message;
    EXPECT_EQ(problem, fmt::format("downloading {} failed: {}: {}", user_url, at, said));
    EXPECT_FALSE(fs::exists(store_.user_cache(user_url)));

    // Points the licence at this round's server; the server ends with the loop body, so the
    // address has to be set anew each time.
    index_.sources[0].file_urls = {server.origin() + "/files/{path}"};
    auto licence = store_.legal_text(index_, family_, false, {});
    ASSERT_FALSE(licence) << "taken as the licence: " << licence->value_or("");
    EXPECT_EQ(licence.error().message(), fmt::format("downloading OFL.txt failed: {}: {}", at, said));
    EXPECT_FALSE(fs::exists(dir_ / "acme/serif/OFL.txt"));
  }
}

TEST_F(LegalText, RecordedFilesAreCheckedAndThePreviewServiceAskedFirst) {
  const std::string text = "Licence text";
  family_.license_file = record("LICENSE.txt", text);
  dir_.write("acme/serif/LICENSE.txt", "stale licence");
  // The local file doesn't match the record, so it can't be used, and with the network off the
  // call has to fail rather than return the stale text.
  store_.network_default.reset();
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(), "downloading fonts is turned off");
  // The family has no notice at this point. That is an empty result, not an error, even with the
  // network off.
  EXPECT_FALSE(*store_.legal_text(index_, family_, true, {}));

  store_.network_default = true;
  store_.default_preview_service = preview_url();
  const std::string mirror_path = "/v1/licences/" + family_.license_file->sha256;
  // Twelve bytes, the same length as the real text, so the size agrees and the digest alone can
  // tell them apart.
  serve_preview(mirror_path, "Licence tex!");
  serve("/files/LICENSE.txt", text);
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), text);
  // The right text above came from the source's own address; this hit shows the preview service
  // was asked as well. The stale local file is again not overwritten.
  EXPECT_EQ(hits("preview:" + mirror_path), 1);
  EXPECT_EQ(read_file(dir_ / "acme/serif/LICENSE.txt"), "stale licence");

  // Five bytes against the recorded 12. The wrong answer now comes from the source's own address,
  // which makes it a rejection.
  serve("/files/LICENSE.txt", "wrong");
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(),
            "LICENSE.txt was rejected: the file is 5 bytes, not 12");

  family_.notice_file = record("NOTICE", "Notice");
  // Nothing is served at /files/NOTICE, so the text can only have come from the preview service.
  serve_preview("/v1/licences/" + family_.notice_file->sha256, "Notice");
  EXPECT_EQ(**store_.legal_text(index_, family_, true, {}), "Notice");

  // Once the local file matches its record it is returned without any download, so turning the
  // network off no longer matters.
  dir_.write("acme/serif/LICENSE.txt", text);
  store_.network_default = false;
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), text);
}

// An index record may state any size: a notice of 16 MiB, recorded with its true digest, is still
// refused at the 1 MiB cap, and nothing of it is kept.
TEST_F(LegalText, EveryTextIsCappedWhateverItsRecordSays) {
  const std::string huge(16u << 20, 'n');
  family_.notice_file = record("NOTICE", huge);
  family_.license_file = record("LICENSE.txt", huge);
  serve("/files/NOTICE", huge);
  serve("/files/LICENSE.txt", huge);
  // This local copy agrees with its record in size and digest, so the cap is the only ground for
  // passing it over. It must still be there, whole, at the end.
  dir_.write("acme/serif/LICENSE.txt", huge);
  for (const auto& [notice, name] : {std::pair{true, "NOTICE"}, std::pair{false, "LICENSE.txt"}}) {
    const auto got = store_.legal_text(index_, family_, notice, {});
    ASSERT_FALSE(got) << name;
    EXPECT_EQ(got.error().message(),
              fmt::format("downloading {} failed: {}: the response is larger than 1048576 bytes", name, host_));
  }
  EXPECT_FALSE(fs::exists(dir_ / "acme/serif/NOTICE"));
  EXPECT_EQ(read_file(dir_ / "acme/serif/LICENSE.txt").size(), huge.size());
}

// An index family of two real fonts served from the loopback server.
struct Served {
  index::Index index;
  index::Family family;
  // These two files must be installed on the machine. The constructor that is given bytes skips
  // both initializers and reads neither.
  std::string regular = read_file("/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf");
  std::string bold = read_file("/usr/share/fonts/truetype/noto/NotoKufiArabic-Bold.ttf");
  std::string licence = "Open Font License";

  Served(const std::string& base, std::string regular_bytes, std::string bold_bytes)
      : regular(std::move(regular_bytes)), bold(std::move(bold_bytes)) {
    set_up(base);
  }
  explicit Served(const std::string& base) { set_up(base); }
  Served& operator=(Served&&) = default;
  Served(Served&&) = default;

  // Sizes and digests are computed here from the current bytes, so this runs after regular and
  // bold are set. Code that edits the bytes later has to build a new Served.
  void set_up(const std::string& base) {
    index::FontSource source;
    source.key = "s";
    source.file_urls = {base + "/files/{path}"};
    index.sources.push_back(source);
    family.family = "Kufi";
    family.source = "s";
    family.dir = "kufi";
    family.license = "OFL";
    family.license_file = index::LicenseFile{"kufi/OFL.txt", licence.size(), verify::sha256_hex(licence), {}, {}};
    for (const auto& [path, body] : {std::pair{"kufi/Kufi-Regular.ttf", regular}, std::pair{"kufi/Kufi-Bold.ttf", bold}}) {
      index::FontFile file;
      file.path = path;
      file.size = body.size();
      file.sha256 = verify::sha256_hex(body);
      family.files.push_back(file);
    }
  }
  // Points into family.files, so the result is good only while this object lives and that vector
  // is unchanged. Regular comes first, which makes it file 0 in Progress and Bold file 1.
  std::vector<const index::FontFile*> all() const { return {&family.files[0], &family.files[1]}; }
};

TEST_F(FetchPeer, InstallsWithProgressThenRemoves) {
  Served served(url(""));
  serve("/files/kufi/Kufi-Regular.ttf", served.regular);
  serve("/files/kufi/Kufi-Bold.ttf", served.bold);
  serve("/files/kufi/OFL.txt", served.licence);

  // Cancelled during the last download: the store stays as it was.
  {
    http::Cancel cancel;
    auto cancelled = store_.install(served.index, served.family, served.all(), cancel, [&](Progress p) {
      // File 1 is the second font, so the first has already been downloaded when the cancel comes.
      // Neither a family folder nor a manifest entry may remain from it.
      if (p.file == 1) cancel.set();
    });
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message(), "cancelled");
    EXPECT_FALSE(fs::exists(dir_ / "kufi"));
    EXPECT_FALSE(store_.installed_family("s", "Kufi"));
  }

  std::vector<Progress> seen;
  auto entry = store_.install(served.index, served.family, served.all(), http::Cancel{},
                              [&](Progress p) { seen.push_back(p); });
  ASSERT_TRUE(entry) << entry.error().message();
  EXPECT_EQ(entry->files.size(), 2u);
  EXPECT_EQ(entry->license_file, "OFL.txt");
  EXPECT_EQ(read_file(dir_ / "kufi/Kufi-Bold.ttf"), served.bold);
  EXPECT_EQ(read_file(dir_ / "kufi/OFL.txt"), served.licence);
  // Fonts only: the licence is downloaded too but is not part of the progress total.
  const std::uint64_t total = served.regular.size() + served.bold.size();
  ASSERT_FALSE(seen.empty());
  for (const auto& p : seen) {
    EXPECT_EQ(p.files, 2u);
    EXPECT_EQ(p.total, total);
    // `done` runs on across both files. Up to the size of Regular the current file must be 0, and
    // beyond it 1; at exactly that size either is allowed, as Regular ends and Bold starts there.
    // With a Regular of 100 bytes, 101 reported for file 0 fails, and so does 99 for file 1.
    EXPECT_EQ(p.done <= served.regular.size(), p.file == 0 || p.done == served.regular.size()) << p.done;
  }
  EXPECT_EQ(seen.back().done, total);

  // In place: no network needed.
  ASSERT_TRUE(store_.disable_network());
  auto again = store_.install(served.index, served.family, served.all(), http::Cancel{}, {});
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again, *entry);
  ASSERT_TRUE(store_.enable_network());

  // Naming a file that is not installed succeeds and changes nothing.
  EXPECT_TRUE(store_.remove_files("s", "Kufi", {"Other.ttf"}));
  ASSERT_TRUE(store_.remove_files("s", "Kufi", {"Kufi-Bold.ttf"}));
  EXPECT_FALSE(fs::exists(dir_ / "kufi/Kufi-Bold.ttf"));
  EXPECT_EQ(store_.installed_family("s", "Kufi")->files.size(), 1u);
  // Removing the last font takes the whole folder with it, licence included, and the manifest
  // entry.
  ASSERT_TRUE(store_.remove_files("s", "Kufi", {"Kufi-Regular.ttf"}));
  EXPECT_FALSE(fs::exists(dir_ / "kufi"));
  EXPECT_FALSE(store_.installed_family("s", "Kufi"));

  ASSERT_TRUE(store_.install(served.index, served.family, served.all(), http::Cancel{}, {}));
  // The family name alone is not enough: under another source key it counts as not installed. The
  // next call shows that the name's letter case doesn't matter.
  EXPECT_EQ(store_.remove_family("t", "Kufi").error().message(), "Kufi is not installed");
  ASSERT_TRUE(store_.remove_family("s", "kufi"));
  EXPECT_FALSE(fs::exists(dir_ / "kufi"));
  EXPECT_TRUE(store_.read_manifest().families.empty());
}

// The whole life of a family under a temporary home: install, share, withdraw (an edited copy
// stays), remove; once with each platform's font folder.
TEST_F(FetchPeer, InstallShareWithdrawRemoveUnderATemporaryHome) {
  using tovrin_font_catalog::env::Platform;
  for (const Platform platform : {Platform::Unix, Platform::MacOs}) {
    SCOPED_TRACE(int(platform));
    TempDir home;
    tovrin_font_catalog::env::FontEnv env;
    env.home = home.path();
    env.platform = platform;
    // A store of its own inside the temporary home, so the fixture's store_ plays no part and
    // shared fonts stay out of the real user's folder.
    auto store = FontStore::make(home / "store", false, StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
    store.network_default = true;
    store.os_folder = os_fonts::OsFontFolder::for_env(env);
    store.catalog = std::make_shared<tovrin_font_catalog::catalog::Catalog>(env);
    // Refers into store.os_folder, so that member must not be assigned again while `folder` is in
    // use.
    const auto& folder = std::get<os_fonts::OsFontFolder>(store.os_folder);

    // Renamed so that no font of this machine already carries the family's names.
    Served served(url(""));
    // "Noto" becomes "Test", four bytes for four, so every offset in the font's tables still
    // holds. A replaced spot no longer matches, so searching again from the same position can't
    // loop forever.
    for (auto* body : {&served.regular, &served.bold}) {
      for (auto at = body->find("NotoKufiArabic"); at != std::string::npos; at = body->find("NotoKufiArabic", at))
        body->replace(at, 4, "Test");
      // The same name as big-endian UTF-16, a zero byte before each letter. The strings are built
      // from character lists because a literal would end at its first zero byte. The K keeps other
      // uses of the word unchanged.
      const std::string wide_from{'\0', 'N', '\0', 'o', '\0', 't', '\0', 'o', '\0', 'K'};
      const std::string wide_to{'\0', 'T', '\0', 'e', '\0', 's', '\0', 't', '\0', 'K'};
      for (auto at = body->find(wide_from); at != std::string::npos; at = body->find(wide_from, at))
        body->replace(at, wide_from.size(), wide_to);
    }
    // The edit changed both digests, so the index records are made again from the new bytes; the
    // strings are copied into the new object before it is moved over the old one.
    served = Served(url(""), served.regular, served.bold);
    serve("/files/kufi/Kufi-Regular.ttf", served.regular);
    serve("/files/kufi/Kufi-Bold.ttf", served.bold);
    serve("/files/kufi/OFL.txt", served.licence);

    std::uint64_t last = 0;
    ASSERT_TRUE(store.install(served.index, served.family, served.all(), http::Cancel{},
                              [&](Progress p) { last = p.done; }));
    EXPECT_EQ(last, served.regular.size() + served.bold.size());
    auto shared = store.share("s", "Kufi");
    ASSERT_TRUE(shared) << shared.error().message();
    // Bold comes before Regular here, unlike the install order: [0] is Bold and [1] Regular in all
    // the checks below.
    ASSERT_EQ(shared->size(), 2u);
    if (platform == Platform::MacOs) {
      EXPECT_EQ((*shared)[0], home / "Library/Fonts/Tovrin-kufi-Kufi-Bold.ttf");
    } else {
      EXPECT_EQ((*shared)[0], folder.path_for("kufi", "Kufi-Bold.ttf"));
      const std::string listed = (home / "fc-list.txt").string();
      // fontconfig is asked through its own tool whether it finds the shared font. HOME and the
      // XDG folders point into the temporary home, so the font and cache folders are the test's.
      // The doubled braces leave %{file} after formatting.
      const std::string command = fmt::format(
          "env HOME='{0}' XDG_DATA_HOME='{0}/.local/share' XDG_CACHE_HOME='{0}/cache' fc-list --format "
          "'%{{file}}\\n' > '{1}'",
          home.path().string(), listed);
      ASSERT_EQ(std::system(command.c_str()), 0);
      EXPECT_NE(read_file(listed).find((*shared)[1].string()), std::string::npos);
    }
    { std::ofstream((*shared)[1], std::ios::app) << "edited"; }
    // Regular was edited after sharing, so it is no longer the copy the store made. Withdrawing
    // still succeeds, deletes the untouched Bold and returns the path it left.
    auto left = store.withdraw("s", "Kufi");
    ASSERT_TRUE(left) << left.error().message();
    EXPECT_EQ(*left, std::vector{(*shared)[1]});
    EXPECT_FALSE(fs::exists((*shared)[0]));
    ASSERT_TRUE(store.remove_family("s", "Kufi"));
    EXPECT_FALSE(fs::exists(home / "store/kufi"));
    // Removing the family deletes the store's own files but must not touch the user's edited copy
    // either.
    EXPECT_TRUE(fs::exists((*shared)[1]));
  }
}

}  // namespace fetch_test
}  // namespace tovrin_font_store::store
