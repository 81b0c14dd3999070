/*
 * Runs the notices loader against a local HTTP server that serves a document and its separate
 * signature, then checks the titles returned, the cache file and the warnings logged. Two times
 * are in play: clock_, which a loader reads through its callback, spaces out the fetches, while
 * the NOW passed to load decides what has expired. Tests change the fixture's strings and flags
 * between loads, and the server's handlers answer the next request from them. A loader made later
 * in a test starts with nothing in memory, so what it knows without a download comes from the
 * cache file.
 */
#include "documents/notices.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <nlohmann/json.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "http_peers.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "signing_fixture.hpp"

namespace notices_test {

namespace {

namespace native = palevo_launcher_native;
namespace nt = native::notices;
using tovrin_test_support::TempDir;

constexpr std::int64_t NOW = 1'800'000'000;  // 2027-01-15T08:00:00Z

// The default expiry lies more than two weeks after NOW, so a document shows unless the test
// passes an earlier one. The text carries no generated_at line; a test that needs a dated document
// puts that line in front.
std::string document(const std::string& title, const std::string& expires = "2027-02-01T00:00:00Z") {
  return "version = 3\n[[announcements]]\nid = \"welcome\"\ntitle = \"" + title + "\"\nexpires = \"" + expires + "\"\n";
}

// The server's handlers capture this and read document_, signature_ and the flags. server_ is
// declared after those members and is therefore destroyed before them; keep that order when adding
// one.
class NoticesLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.data = dir_.path() / "data";
    folders_.cache = dir_.path() / "cache";
    // Only the cache folder is made; the data folder is just named.
    std::filesystem::create_directories(folders_.cache);
    set_document(document("Hello"));
    server_->Get("/launcher-announcements.toml", [this](const httplib::Request&, httplib::Response& res) {
      // Counts requests for the document alone, so a fetch that also asks for the signature adds
      // one, not two.
      ++requests_;
      res.set_content(document_, "application/toml");
    });
    server_->Get("/launcher-announcements.toml.sig", [this](const httplib::Request&, httplib::Response& res) {
      // The document itself is still served in this state, so a load gets a text it has nothing to
      // check against.
      if (signature_missing_) {
        res.status = 404;
        return;
      }
      res.set_content(signature_, "text/plain");
    });
    server_.start();
    source_.site_origin = server_.url("");
    source_.key = signer_.key();
    log_.emplace();
  }
  void TearDown() override { log_.reset(); }

  // Signs the exact text being served. A test that assigns document_ directly leaves the signature
  // of the previous text in place, which is how a forged download is made.
  void set_document(std::string doc) {
    document_ = std::move(doc);
    signature_ = signer_.sign(document_);
  }
  // The callback reads clock_ through this on every call, so moving clock_ also affects loaders
  // that already exist.
  nt::Loader loader() {
    return nt::Loader(source_, [this] { return clock_; });
  }
  // Gives an empty list both for no notices at all and for a set with nothing to show. A test that
  // must tell the two apart compares the result of load itself.
  std::vector<std::string> titles(const std::optional<palevo_launcher_core::notices::Notices>& n) {
    std::vector<std::string> out;
    if (n)
      for (const auto& a : n->announcements) out.push_back(a.title);
    return out;
  }
  std::filesystem::path cache_file() const { return folders_.cache / nt::CACHE_FILE; }

  TempDir dir_;
  native::paths::Paths folders_;
  palevo_launcher_core::fixtures::SigningKey signer_;
  std::string document_, signature_;
  bool signature_missing_ = false;
  int requests_ = 0;
  // Starts 100 hours past the clock's zero, so a default time point already lies further back than
  // the six-hour interval.
  std::chrono::steady_clock::time_point clock_ = std::chrono::steady_clock::time_point{} + std::chrono::hours(100);
  http_peers::Server server_;
  native::hosted_catalog::Source source_;
  native::http::Http client_ = native::http::Http::create();
  std::optional<tovrin_test_support::LogCapture> log_;
};

TEST_F(NoticesLoad, FetchesAtMostEverySixHours) {
  auto l = loader();
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  EXPECT_EQ(requests_, 1);
  set_document(document("Newer"));
  // One hour after the first fetch the new document is already published, but the old title is
  // still expected and the request count stays at 1.
  clock_ += std::chrono::hours(1);
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  EXPECT_EQ(requests_, 1);
  // 1 + 5 makes exactly six hours, so the limit itself already allows the next fetch.
  clock_ += std::chrono::hours(5);
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Newer"});
  EXPECT_EQ(requests_, 2);
  EXPECT_TRUE(log_->messages(tovrin_log::Level::Warn).empty());

  // Python reads the cache back, so the format is judged by another JSON reader. It checks that
  // the two keys come in this order and that the stored notices equal the served document in full.
  auto out = native::process::run(
      "python3", {"-c", "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(list(d), d['notices']==open(sys.argv[2]).read())",
                  cache_file().string(), dir_.write("doc.toml", document_).string()},
      std::chrono::seconds(30));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "['notices', 'signature'] True\n");
}

TEST_F(NoticesLoad, BadDownloadsKeepTheVerifiedCopy) {
  auto l = loader();
  ASSERT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  const auto cached = tovrin_test_support::read_file(cache_file());

  // Signature that does not verify: silently ignored.
  document_ = document("Forged");
  // Seven hours is past the six-hour interval, so this load really downloads. signature_ still
  // belongs to the "Hello" text.
  clock_ += std::chrono::hours(7);
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  EXPECT_TRUE(log_->messages(tovrin_log::Level::Warn).empty());

  signature_missing_ = true;
  clock_ += std::chrono::hours(7);
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  // The whole list is compared, which also shows that the failed signature check before it added
  // no warning.
  EXPECT_EQ(log_->messages(tovrin_log::Level::Warn), std::vector<std::string>{
                                 "signed notices unavailable: notices signature is not published; using the verified copy"});
  signature_missing_ = false;

  // A run of # characters is one TOML comment, a single byte over the cap. It is signed correctly,
  // so the signature can't be the reason it is refused.
  set_document(std::string(nt::DOCUMENT_CAP + 1, '#'));
  clock_ += std::chrono::hours(7);
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Hello"});
  // messages does not empty the capture, so this counts the warning from the missing signature
  // plus a new one.
  EXPECT_EQ(log_->messages(tovrin_log::Level::Warn).size(), 2u);
  EXPECT_EQ(tovrin_test_support::read_file(cache_file()), cached);

  // A new process without a client reads the cache, verified against its own time.
  auto replay = loader();
  EXPECT_EQ(titles(replay.load(nullptr, folders_, NOW)), std::vector<std::string>{"Hello"});
}

TEST_F(NoticesLoad, CacheOnlyStarts) {
  // With no client and no cache file there is nothing to show, and that is nullopt rather than an
  // empty set.
  EXPECT_EQ(loader().load(nullptr, folders_, NOW), std::nullopt);
  const nt::Saved good{document("Cached"), signer_.sign(document("Cached"))};
  struct Case {
    std::string text;
    bool shown;
  };
  // The accepted forms are the object and a two-element array in the order notices, signature.
  // Refused are an edited text under the old signature, a repeated key, text after the JSON value,
  // and a file over the cap. The padding in the last row is only spaces, which JSON allows, so its
  // size is what counts.
  const Case cases[] = {
      {nt::encode_saved(good), true},
      {"[" + nlohmann::json(good.notices).dump() + "," + nlohmann::json(good.signature).dump() + "]", true},
      {nt::encode_saved({document("Edited"), good.signature}), false},
      {R"({"notices":"a","notices":"b","signature":"c"})", false},
      {nt::encode_saved(good) + " x", false},
      {nt::encode_saved(good) + std::string(nt::CACHE_CAP, ' '), false},
  };
  for (const auto& c : cases) {
    // This name must be the one cache_file() gives, because the check below reads the file back
    // through it.
    dir_.write("cache/launcher-announcements.json", c.text);
    EXPECT_EQ(titles(loader().load(nullptr, folders_, NOW)).size(), c.shown ? 1u : 0u) << c.text.substr(0, 80);
    // A refused cache file is left as it was, neither deleted nor rewritten.
    EXPECT_EQ(tovrin_test_support::read_file(cache_file()), c.text);
  }
}

TEST_F(NoticesLoad, NoticesExpireWithoutAFetch) {
  // The expiry is one hour after NOW. The second load passes NOW + 7200, which is 10:00, an hour
  // too late for it.
  set_document(document("Brief", "2027-01-15T09:00:00Z"));
  auto l = loader();
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW)), std::vector<std::string>{"Brief"});
  EXPECT_EQ(titles(l.load(&client_, folders_, NOW + 7200)), std::vector<std::string>{});
  // clock_ never moved, so the notice went away without a second request: expiry is judged on each
  // load, not only after a download.
  EXPECT_EQ(requests_, 1);
}

// A stale mirror, or someone on the path, serves documents the maker did sign: an earlier set of
// announcements, or the catalog in their place. Both are refused and the newer copy stays.
TEST_F(NoticesLoad, OlderOrForeignSignedDocumentsKeepTheNewerCopy) {
  // The date goes in front because in TOML a key written after [[announcements]] would belong to
  // that announcement instead of to the document.
  const auto dated = [](const std::string& title, const std::string& when) {
    return "generated_at = \"" + when + "\"\n" + document(title);
  };
  set_document(dated("Latest", "2027-01-10T00:00:00Z"));
  // This load fills the cache file, whose date of 10 January is what the later documents are
  // measured against.
  ASSERT_EQ(titles(loader().load(&client_, folders_, NOW)), std::vector<std::string>{"Latest"});
  const auto cached = tovrin_test_support::read_file(cache_file());

  const struct {
    std::string document;
    std::string warning;
  } stale[] = {
      {dated("Earlier", "2027-01-01T00:00:00Z"),
       "the signed announcements file of 2027-01-01T00:00:00Z is older than the one of 2027-01-10T00:00:00Z already "
       "accepted, so it was refused"},
      {document("Undated"),
       "the signed announcements file has no time of its own, but the one already accepted is of "
       "2027-01-10T00:00:00Z, so it was refused"},
  };
  for (const auto& c : stale) {
    // Each document is signed afresh, so its date is the only thing held against it. The capture
    // is then emptied, so the comparison below sees this round's warning alone.
    set_document(c.document);
    (void)log_->take();
    // A fresh process: the floor comes from the cache file.
    EXPECT_EQ(titles(loader().load(&client_, folders_, NOW)), std::vector<std::string>{"Latest"});
    EXPECT_EQ(log_->messages(tovrin_log::Level::Warn), std::vector<std::string>{c.warning});
    EXPECT_EQ(tovrin_test_support::read_file(cache_file()), cached);
  }

  // The catalog, signed with the same key, is no set of announcements.
  set_document("generated_at = \"2027-01-12T00:00:00Z\"\n[[apps]]\nid = \"lumetto\"\n");
  (void)log_->take();
  // The catalog is dated 12 January, later than the accepted 10 January, so its age can't be why
  // it is refused.
  EXPECT_EQ(titles(loader().load(&client_, folders_, NOW)), std::vector<std::string>{"Latest"});
  EXPECT_EQ(tovrin_test_support::read_file(cache_file()), cached);

  set_document(dated("Later", "2027-01-12T00:00:00Z"));
  // A set of announcements dated after the 10th still gets through, so the refusals before it did
  // not block later updates.
  EXPECT_EQ(titles(loader().load(&client_, folders_, NOW)), std::vector<std::string>{"Later"});
}

}  // namespace

}  // namespace notices_test
