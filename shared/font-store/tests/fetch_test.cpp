#include "tovrin_font_store/sources.hpp"
#include "tovrin_font_store/store.hpp"

#include "fixtures.hpp"
#include "test_ca.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <httplib.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace tovrin_font_store::store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tovrin_font_store_tests::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;
using Doc = nlohmann::ordered_json;

const std::string REPO = "owner/tovrin-font-index";
const std::string COMMIT(40, 'c');

// Serves fixed bodies by path over loopback HTTPS, and a plain-http preview service beside it.
class FetchPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    tls_ = std::make_unique<httplib::SSLServer>(ca_->cert.c_str(), ca_->key.c_str());
    preview_ = std::make_unique<httplib::Server>();
    for (httplib::Server* s : {static_cast<httplib::Server*>(tls_.get()), preview_.get()}) {
      const bool is_preview = s == preview_.get();
      s->Get(R"(/.*)", [this, is_preview](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        auto& bodies = is_preview ? preview_bodies_ : bodies_;
        ++hits_[(is_preview ? "preview:" : "") + req.path];
        if (auto it = bodies.find(req.path); it != bodies.end())
          res.set_content(it->second, "application/octet-stream");
        else
          res.status = 404;
      });
    }
    port_ = tls_->bind_to_any_port("127.0.0.1");
    preview_port_ = preview_->bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { tls_->listen_after_bind(); });
    threads_.emplace_back([this] { preview_->listen_after_bind(); });
    while (!tls_->is_running() || !preview_->is_running()) std::this_thread::sleep_for(1ms);
    host_ = fmt::format("127.0.0.1:{}", port_);
    store_.network_default = true;
  }

  void TearDown() override {
    tls_->stop();
    preview_->stop();
    for (auto& t : threads_) t.join();
  }

  void serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
  }
  void serve_preview(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    preview_bodies_[path] = std::move(body);
  }
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }
  // Published at the second of the pin's two addresses only.
  void publish(const std::string& path, std::string body) {
    serve(fmt::format("/{}/{}/{}", REPO, COMMIT, path), std::move(body));
  }
  std::string url(const std::string& path) const { return fmt::format("https://{}{}", host_, path); }
  std::string preview_url() const { return fmt::format("http://127.0.0.1:{}", preview_port_); }

  pin::IndexPin pin_for(const std::string& list) {
    pin_sha_ = verify::sha256_hex(list);
    return pin::IndexPin{REPO, COMMIT, pin_sha_, host_, host_};
  }

  static inline TestCa* ca_ = nullptr;
  std::unique_ptr<httplib::SSLServer> tls_;
  std::unique_ptr<httplib::Server> preview_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::map<std::string, std::string> bodies_, preview_bodies_;
  std::map<std::string, int> hits_;
  int port_ = 0;
  int preview_port_ = 0;
  std::string host_;
  std::string pin_sha_;
  TempDir dir_;
  ScopedEnv no_preview_{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  FontStore store_ = FontStore::make(dir_.path(), false, StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
};

Doc entry_for(const std::string& source, const std::string& name, const std::string& path, const std::string& body) {
  return {{"source", source}, {"name", name},        {"curated", true},
          {"path", path},     {"size", body.size()}, {"sha256", verify::sha256_hex(body)},
          {"commit", COMMIT}, {"families", 1},       {"files", 1}};
}

Doc user_document(const std::string& id, const std::string& family) {
  Doc d = fixtures::document();
  d["source"] = id;
  d["source_info"]["id"] = id;
  d["source_info"]["name"] = "User " + id;
  d["families"][0]["family"] = family;
  return d;
}

TEST_F(FetchPeer, IndexesFromThePinnedListAndUserSourcesAreMergedAndCached) {
  const std::string acme = fixtures::document().dump();
  const std::string damaged_gz = "this is not gzip";
  Doc broken = entry_for("broken/fonts", "Broken", "indexes/broken.json", "{}");
  broken["gz_path"] = "indexes/broken.json.gz";
  broken["gz_size"] = damaged_gz.size();
  broken["gz_sha256"] = verify::sha256_hex(damaged_gz);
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

  EXPECT_EQ(read_file(dir_ / "indexes/sources.json"), list);
  EXPECT_EQ(read_file(dir_ / "indexes/acme-fonts.json"), acme);
  EXPECT_FALSE(fs::exists(dir_ / "indexes/broken-fonts.json.gz"));
  EXPECT_EQ(read_file(store_.user_cache(user_url)), user_v1);
  EXPECT_EQ(store_.user_sources()[0].last_sha256, verify::sha256_hex(user_v1));
  EXPECT_FALSE(store_.user_sources()[1].last_sha256);
  EXPECT_EQ(hits(fmt::format("/gh/{}@{}/sources.json", REPO, COMMIT)), 1);

  // The recorded digest stays the first one; a changed index is marked as changed.
  serve("/user/index.json", user_document("user/fonts", "User Serif").dump());
  auto again = store_.fetch_indexes(pin_for(list), {});
  ASSERT_TRUE(again);
  EXPECT_EQ(store_.user_sources()[0].last_sha256, verify::sha256_hex(user_v1));
  bool marked = false;
  for (const auto& s : again->sources)
    if (s.url == user_url) marked = s.changed;
  EXPECT_TRUE(marked);

  auto offline = store_.offline_indexes();
  bool user_family = false;
  for (const auto& f : offline.families) user_family |= f.family == "User Serif";
  EXPECT_TRUE(user_family);
  ASSERT_EQ(offline.problems.size(), 1u);
  EXPECT_EQ(offline.problems[0].message, "not downloaded yet");
  EXPECT_EQ(offline.problems[0].source, url("/user/missing.json"));
}

TEST_F(FetchPeer, SourcesListFailures) {
  const std::string list = Doc{{"version", "1.0"}, {"schema", 1}, {"indexes", Doc::array()}}.dump();
  publish("sources.json", list);
  serve(fmt::format("/gh/{}@{}/sources.json", REPO, COMMIT), list + " ");
  auto pin = pin_for(list + "  ");
  auto rejected = store_.fetch_indexes(pin, {});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message(), "sources.json was rejected: the file's sha256 doesn't match the index");

  auto missing = store_.fetch_indexes(pin::IndexPin{"owner/other-index-repo1", COMMIT, pin_sha_, host_, host_}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            fmt::format("downloading sources.json failed: {0}: HTTP 404; {0}: HTTP 404", host_));

  http::Cancel cancel;
  cancel.set();
  EXPECT_EQ(store_.fetch_indexes(pin_for(list), cancel).error().kind, Error::Kind::Cancelled);
  EXPECT_FALSE(fs::exists(dir_ / "indexes"));
}

TEST_F(FetchPeer, NetworkOffFetchesAndWritesNothing) {
  store_.network_default.reset();
  auto off = store_.fetch_indexes(pin_for("x"), {});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().message(), "downloading fonts is turned off");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(FetchPeer, MirrorMismatchAloneIsNeverARejection) {
  EXPECT_TRUE(store_.mirror_urls(true, "files", std::string(64, 'a')).empty());
  store_.default_preview_service = preview_url();
  const std::string body = "font bytes";
  const std::string sha = verify::sha256_hex(body);
  auto mirrors = store_.mirror_urls(true, "files", sha);
  ASSERT_EQ(mirrors, (std::vector<std::string>{fmt::format("{}/v1/files/{}", preview_url(), sha)}));
  EXPECT_TRUE(store_.mirror_urls(false, "files", sha).empty());
  serve_preview("/v1/files/" + sha, "stale bytes");
  auto check = [&](std::string_view b) -> std::expected<void, verify::VerifyError> {
    if (verify::sha256_hex(b) != sha)
      return std::unexpected(verify::VerifyError{verify::VerifyError::Kind::Sha256Mismatch});
    return {};
  };

  std::vector<std::string> urls = mirrors;
  urls.push_back(url("/missing"));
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
  EXPECT_EQ(store_.fetch(urls, 1, 100, "A.ttf", {}, {}, check).error().message(),
            "A.ttf was rejected: the file's sha256 doesn't match the index");
  urls.push_back(url("/good"));
  std::uint64_t progressed = 0;
  auto got = store_.fetch(
      urls, 1, 100, "A.ttf", {}, [&](std::uint64_t n) { progressed = n; }, check);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, body);
  EXPECT_EQ(progressed, body.size());

  auto too_big = store_.fetch({url("/good")}, 0, 3, "A.ttf", {}, {}, {});
  EXPECT_EQ(too_big.error().message(),
            fmt::format("downloading A.ttf failed: {}: the response is larger than 3 bytes", host_));
  EXPECT_EQ(store_.fetch({}, 0, 3, "A.ttf", {}, {}, {}).error().message(), "downloading A.ttf failed: ");
}

class LegalText : public FetchPeer {
 protected:
  index::Index index_;
  index::Family family_;

  void SetUp() override {
    FetchPeer::SetUp();
    index::FontSource source;
    source.key = "acme/fonts";
    source.curated = true;
    source.file_urls = {url("/files/{path}")};
    index_.sources.push_back(source);
    family_.family = "Serif";
    family_.source = "acme/fonts";
    family_.dir = "acme/serif";
    family_.mirrored = true;
  }

  index::LicenseFile record(const std::string& path, const std::string& body) {
    return index::LicenseFile{path, body.size(), verify::sha256_hex(body), std::nullopt, std::nullopt};
  }
};

TEST_F(LegalText, BareLicencePath) {
  family_.license_path = "docs/OFL.txt";
  dir_.write("acme/serif/OFL.txt", "anything \xFF goes");
  auto local = store_.legal_text(index_, family_, false, {});
  ASSERT_TRUE(local && *local);
  EXPECT_EQ(**local, "anything \xEF\xBF\xBD goes");

  dir_.write("acme/serif/OFL.txt", std::string(1'048'577, 'x'));
  serve("/files/docs/OFL.txt", "the licence");
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), "the licence");
  EXPECT_EQ(read_file(dir_ / "acme/serif/OFL.txt").size(), 1'048'577u);

  serve("/files/docs/OFL.txt", std::string(1'048'577, 'y'));
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(),
            fmt::format("downloading OFL.txt failed: {}: the response is larger than 1048576 bytes", host_));
}

TEST_F(LegalText, RecordedFilesAreCheckedAndThePreviewServiceAskedFirst) {
  const std::string text = "Licence text";
  family_.license_file = record("LICENSE.txt", text);
  dir_.write("acme/serif/LICENSE.txt", "stale licence");
  store_.network_default.reset();
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(), "downloading fonts is turned off");
  EXPECT_FALSE(*store_.legal_text(index_, family_, true, {}));

  store_.network_default = true;
  store_.default_preview_service = preview_url();
  const std::string mirror_path = "/v1/licences/" + family_.license_file->sha256;
  serve_preview(mirror_path, "Licence tex!");
  serve("/files/LICENSE.txt", text);
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), text);
  EXPECT_EQ(hits("preview:" + mirror_path), 1);
  EXPECT_EQ(read_file(dir_ / "acme/serif/LICENSE.txt"), "stale licence");

  serve("/files/LICENSE.txt", "wrong");
  EXPECT_EQ(store_.legal_text(index_, family_, false, {}).error().message(),
            "LICENSE.txt was rejected: the file is 5 bytes, not 12");

  family_.notice_file = record("NOTICE", "Notice");
  serve_preview("/v1/licences/" + family_.notice_file->sha256, "Notice");
  EXPECT_EQ(**store_.legal_text(index_, family_, true, {}), "Notice");

  dir_.write("acme/serif/LICENSE.txt", text);
  store_.network_default = false;
  EXPECT_EQ(**store_.legal_text(index_, family_, false, {}), text);
}

}  // namespace
}  // namespace tovrin_font_store::store
