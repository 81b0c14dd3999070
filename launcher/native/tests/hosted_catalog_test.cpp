/*
 * Runs the catalog loader against a loopback server and checks which catalog comes back, what is
 * logged and what stands in the cache folder. The fixture generates a catalog text, signs it,
 * serves text and signature at two paths, and gives the loader that server's origin and the
 * signing key. Tests then change what the handlers answer, or write cache files by hand, and load
 * again, so the cache folder is the state that carries from one load to the next. Captured
 * warnings pile up until taken, so a test takes them before a load whose first warning it reads.
 */
#include "documents/hosted_catalog.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <palevo_launcher_core/catalog.hpp>
#include <tovrin_log/log.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "http_peers.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "signing_fixture.hpp"

namespace hosted_catalog_test {

namespace {

namespace native = palevo_launcher_native;
namespace hc = native::hosted_catalog;
using tovrin_test_support::TempDir;

// EVP_Digest sets n to 32 for SHA-256, and each byte becomes two lowercase digits, so the result
// has 64 characters, the same length as the made-up digests the tests build from one repeated
// letter.
std::string sha256(std::string_view bytes) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < n; ++i) hex += fmt::format("{:02x}", d[i]);
  return hex;
}

// Only the start of a PNG: 8 signature bytes, the IHDR length and type, then width and height with
// the high byte first, so 64 is written 00 00 00 40. That makes 24 bytes, and zeros fill the rest
// up to 64. There is no pixel data.
std::string png(std::uint32_t side) {
  std::string b = "\x89PNG\r\n\x1a\n";
  // The length is given because the literal starts with zero bytes; without it the string would
  // end before its first character.
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (const std::uint32_t v : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xff));
  b.resize(64, '\0');
  return b;
}

// The first entry is complete and carries icon_sha both in its icon address and as its digest, so
// a changed digest shows which text was loaded. The second has only an id and is there to be
// dropped with a warning.
std::string catalog_text(const std::string& icon_sha) {
  const std::string site(palevo_launcher_core::hosted_catalog::SITE_ORIGIN);
  const std::string team(*palevo_launcher_core::catalog::builtin_app("lumetto")->mac_team);
  return "generated_at = \"2027-01-01T00:00:00Z\"\n[[apps]]\nid = \"zentra\"\nname = \"Zentra\"\n"
         "tagline = \"Something new\"\ncolor = [1, 2, 3]\nink_light = [0, 0, 0]\nink_dark = [255, 255, 255]\n"
         "repo = \"wendmoor/zentra\"\nkind = \"official\"\npublisher = \"Palevo\"\nmac_team = \"" + team + "\"\n"
         "icon_url = \"" + site + "/launcher-app-icons/zentra-" + icon_sha + ".png\"\nicon_sha256 = \"" + icon_sha + "\"\n"
         "desktop_categories = [\"Graphics\"]\nstartup_wm_class = \"zentra\"\n"
         "[[apps]]\nid = \"unreadable\"\n";
}

class HostedCatalogLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.data = dir_.path() / "data";
    folders_.cache = dir_.path() / "cache";
    std::filesystem::create_directories(folders_.cache);
    catalog_ = catalog_text(sha256(icon_));
    // The signature covers these exact bytes. A test that changes catalog_ without signing again
    // serves a pair that does not verify.
    signature_ = signer_.sign(catalog_);
    // The handlers read the fixture's members when a request comes, so a test can change the
    // status or the text after the server has started.
    server_->Get("/launcher-catalog.toml", [this](const httplib::Request&, httplib::Response& res) {
      ++catalog_requests_;
      if (catalog_status_ != 200) {
        res.status = catalog_status_;
        return;
      }
      res.set_content(catalog_, "application/toml");
    });
    server_->Get("/launcher-catalog.toml.sig", [this](const httplib::Request&, httplib::Response& res) {
      if (signature_status_ != 200) {
        res.status = signature_status_;
        return;
      }
      res.set_content(signature_, "text/plain");
    });
    server_.start();
    // The port is known only once start() has bound it, so the origin is read after that.
    source_.site_origin = server_.url("");
    source_.key = signer_.key();
    log_.emplace();
  }
  void TearDown() override { log_.reset(); }

  // Each call makes a new client, so nothing but the folders and the server carries over between
  // loads. Without a client the loader gets a null pointer, which it reports as HTTPS being
  // unavailable.
  std::optional<hc::Loaded> load(bool with_client = true) {
    auto client = native::http::Http::create();
    return hc::load(folders_, with_client ? &client : nullptr, source_);
  }
  std::filesystem::path cache_file() const { return folders_.cache / hc::CACHE_FILE; }

  TempDir dir_;
  native::paths::Paths folders_;
  palevo_launcher_core::fixtures::SigningKey signer_;
  const std::string icon_ = png(64);
  std::string catalog_, signature_;
  int catalog_status_ = 200, signature_status_ = 200, catalog_requests_ = 0;
  // Declared after the texts and statuses its handlers use: members are destroyed in reverse
  // order, so the server thread is joined before those go.
  http_peers::Server server_;
  hc::Source source_;
  std::optional<tovrin_test_support::LogCapture> log_;
};

TEST_F(HostedCatalogLoad, FreshCatalogIsVerifiedAndCached) {
  auto loaded = load();
  ASSERT_TRUE(loaded) << (log_->messages(tovrin_log::Level::Warn).empty() ? "" : log_->messages(tovrin_log::Level::Warn)[0]);
  ASSERT_EQ(loaded->catalog.records.size(), 1u);
  EXPECT_EQ(loaded->catalog.records[0].id, "zentra");
  EXPECT_EQ(log_->messages(tovrin_log::Level::Warn), std::vector<std::string>{"ignored 1 invalid catalog entries"});
  // The icon lives off the test site, so it is neither fetched nor known.
  EXPECT_TRUE(loaded->icons.empty());

  // Python reads the cache file as a second, independent JSON parser. It prints the keys in file
  // order and compares both values with the served text and signature, so a cache that altered a
  // single character would print False.
  auto out = native::process::run(
      "python3", {"-c", "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(list(d), d['catalog']==open(sys.argv[2]).read(), d['signature']==open(sys.argv[3]).read())",
                  cache_file().string(), dir_.write("c.toml", catalog_).string(), dir_.write("c.sig", signature_).string()},
      std::chrono::seconds(30));
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(*out, "['catalog', 'signature'] True True\n");
}

TEST_F(HostedCatalogLoad, FallsBackToTheVerifiedCache) {
  ASSERT_TRUE(load());
  // Put there by hand, since the load above fetches no icon. The bytes are the ones whose digest
  // the catalog lists, and the file name carries the app's id.
  dir_.write("cache/catalog-icon-zentra.png", icon_);
  (void)log_->take();

  server_.stop();  // site down
  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->catalog.records.size(), 1u);
  ASSERT_EQ(loaded->icons.count("zentra"), 1u);
  EXPECT_EQ(std::string(loaded->icons["zentra"].begin(), loaded->icons["zentra"].end()), icon_);
  ASSERT_EQ(log_->messages(tovrin_log::Level::Warn).size(), 2u);
  EXPECT_TRUE(log_->messages(tovrin_log::Level::Warn)[0].starts_with("hosted catalog unavailable: ")) << log_->messages(tovrin_log::Level::Warn)[0];
  EXPECT_TRUE(log_->messages(tovrin_log::Level::Warn)[0].ends_with("; trying verified cache, then bundled catalog"));

  (void)log_->take();
  // With no client there is nothing to ask, yet the cache still gives a catalog, and the reason in
  // the warning changes.
  EXPECT_TRUE(load(false));
  EXPECT_EQ(log_->messages(tovrin_log::Level::Warn)[0], "hosted catalog unavailable: HTTPS unavailable; trying verified cache, then bundled catalog");
}

TEST_F(HostedCatalogLoad, MissingPiecesAndBadSignaturesKeepThePreviousCatalog) {
  ASSERT_TRUE(load());
  const auto good_cache = tovrin_test_support::read_file(cache_file());
  struct Case {
    int catalog_status, signature_status;
    bool tamper;
    std::string reason;
  };
  // The tampered case has to stay last, because it changes catalog_ for good. Its text no longer
  // matches signature_, and its reason is left empty because the wording of that failure is not
  // pinned here.
  const Case cases[] = {
      {200, 404, false, "catalog signature is not published"},
      {404, 200, false, "hosted catalog is not published"},
      {200, 200, true, ""},
  };
  for (const auto& c : cases) {
    catalog_status_ = c.catalog_status;
    signature_status_ = c.signature_status;
    if (c.tamper) catalog_ = catalog_text(std::string(64, 'b'));
    (void)log_->take();
    auto loaded = load();
    ASSERT_TRUE(loaded) << c.reason;
    // The digest tells the two texts apart: the tampered one would show 64 times the letter b.
    EXPECT_EQ(loaded->catalog.records[0].icon_sha256, sha256(icon_));
    ASSERT_FALSE(log_->messages(tovrin_log::Level::Warn).empty());
    if (!c.reason.empty()) {
      EXPECT_EQ(log_->messages(tovrin_log::Level::Warn)[0], "hosted catalog unavailable: " + c.reason +
                                        "; trying verified cache, then bundled catalog");
    }
    EXPECT_EQ(tovrin_test_support::read_file(cache_file()), good_cache);
  }
}

TEST_F(HostedCatalogLoad, BadCachesPublishNothingAndStay) {
  // The site fails for the whole test, so the cache file alone decides whether a load gives a
  // catalog.
  catalog_status_ = 503;
  // A well-formed file whose catalog was changed after signing: it parses, but the signature
  // belongs to the text with the real icon digest.
  const std::string edited = R"({"catalog":)" + nlohmann::json(catalog_text(std::string(64, 'c'))).dump() +
                             R"(,"signature":)" + nlohmann::json(signature_).dump() + "}";
  // The same two values as a plain array, catalog first and signature second, which the loader
  // takes as well as the object with named keys.
  const std::string as_array = "[" + nlohmann::json(catalog_).dump() + "," + nlohmann::json(signature_).dump() + "]";
  const std::string twice = R"({"catalog":"a","catalog":"b","signature":"c"})";
  for (const auto& [text, usable] : std::vector<std::pair<std::string, bool>>{
           {edited, false}, {as_array, true}, {twice, false}, {"{", false}, {R"({"catalog":"x"})", false}}) {
    dir_.write("cache/launcher-catalog.json", text);
    EXPECT_EQ(load().has_value(), usable) << text;
    // The file stays byte for byte as written, whether it was usable or not: a load that falls
    // back neither deletes a bad cache nor rewrites the array form.
    EXPECT_EQ(tovrin_test_support::read_file(cache_file()), text);
  }
  // Too large to be read at all, even though it would verify.
  dir_.write("cache/launcher-catalog.json", as_array + std::string(native::paths::CACHE_CAP, ' '));
  // The padding is blanks after the closing bracket, which JSON allows, so it is the length that
  // makes the difference from the array accepted above.
  EXPECT_FALSE(load());
}

// A validly signed but older catalog, served after a newer one was accepted by either reader: the
// newer one stays in force and nothing is written.
TEST_F(HostedCatalogLoad, AnOlderSignedCatalogLeavesTheNewerOneInForce) {
  // 20 and 13 are the lengths of the date and the tagline being replaced; the new tagline may be
  // longer or shorter.
  const auto dated = [&](std::string_view when, std::string_view tagline) {
    std::string doc = catalog_text(sha256(icon_));
    doc.replace(doc.find("2027-01-01T00:00:00Z"), 20, when);
    doc.replace(doc.find("Something new"), 13, tagline);
    return doc;
  };
  // Signs again after each change, so every text served here verifies and its date is the one
  // ground for refusing it.
  const auto serve = [&](std::string doc) {
    catalog_ = std::move(doc);
    signature_ = signer_.sign(catalog_);
  };
  serve(dated("2027-02-01T00:00:00Z", "Newer wording"));
  ASSERT_TRUE(load());
  const auto kept = tovrin_test_support::read_file(cache_file());

  serve(dated("2027-01-01T00:00:00Z", "Older wording"));
  (void)log_->take();
  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->catalog.records[0].tagline, "Newer wording");
  ASSERT_FALSE(log_->messages(tovrin_log::Level::Warn).empty());
  EXPECT_EQ(log_->messages(tovrin_log::Level::Warn)[0],
            "hosted catalog unavailable: the signed catalog of 2027-01-01T00:00:00Z is older than the one of "
            "2027-02-01T00:00:00Z already accepted, so it was refused; trying verified cache, then bundled catalog");
  EXPECT_EQ(tovrin_test_support::read_file(cache_file()), kept);

  // The release side's copy is a floor as well.
  const std::string newest = dated("2027-03-01T00:00:00Z", "Newest wording");
  // The served 15 February is newer than the cached 1 February but older than the 1 March in this
  // file, so it is refused. The load still returns the February text: this copy raises the oldest
  // date accepted but is not itself handed out.
  dir_.write("cache/feed.json", nlohmann::json{{"catalog", newest}, {"signature", signer_.sign(newest)}}.dump());
  serve(dated("2027-02-15T00:00:00Z", "Between"));
  (void)log_->take();
  loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->catalog.records[0].tagline, "Newer wording");
  EXPECT_TRUE(log_->messages(tovrin_log::Level::Warn)[0].find("older than the one of 2027-03-01T00:00:00Z") != std::string::npos)
      << log_->messages(tovrin_log::Level::Warn)[0];
  EXPECT_EQ(tovrin_test_support::read_file(cache_file()), kept);
}

TEST(HostedCatalogReadCapped, RefusesWhatExceedsTheCap) {
  TempDir dir;
  const auto file = dir.write("f", "0123456789");
  // The cap is inclusive: ten bytes pass a cap of 10 and fail a cap of 9. A missing file and a
  // folder give the same empty result as one that is too large.
  EXPECT_EQ(hc::read_capped(file, 10), "0123456789");
  EXPECT_EQ(hc::read_capped(file, 9), std::nullopt);
  EXPECT_EQ(hc::read_capped(dir.path() / "missing", 10), std::nullopt);
  EXPECT_EQ(hc::read_capped(dir.path(), 10), std::nullopt);
}

}  // namespace

}  // namespace hosted_catalog_test
