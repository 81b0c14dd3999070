/*
 * Runs the font store and its jobs worker against real fonts served over loopback HTTPS, inside a
 * temporary home folder. ServedFamily builds an index and registers its files with the servers,
 * and Peer::open builds a store and catalog below that home. The tests then drive the store
 * directly, or through Jobs, and check both the returned values and the files left on disk. The
 * certificate authority must exist before a Peer is constructed, and a store must be opened before
 * the fixture's catalog is used. A store that has no folder is tested without the fixture.
 */
#include "tovrin_font_manager/jobs.hpp"
#include "tovrin_font_manager/store.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_store/ledger.hpp>
#include <tovrin_font_store/verify.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "renamed_font.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

namespace tovrin_font_manager::store {
namespace store_test {

namespace fs = std::filesystem;
namespace font_store = tovrin_font_store::store;
using namespace std::chrono_literals;
using tovrin_font_catalog::env::FontEnv;
using tovrin_font_catalog::env::Platform;
using tovrin_font_store::http::Cancel;
using tovrin_loopback_https::Servers;
using tovrin_loopback_https::TestCa;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;
using tovrin_test_support::TempHome;


// An index of one family whose files are real fonts, served by the loopback HTTPS server under
// "/files/" and, as a second address, under "/mirror/".
struct ServedFamily {
  index::Index index;
  // Keyed by the path used in the index, such as "kufi/NotoKufiArabic-Bold.ttf", so a test can
  // compare what was installed or downloaded with what was served.
  std::map<std::string, std::string> bodies;

  // Sizes and digests are computed from the very bytes that are served, so downloads pass
  // verification until a test replaces a body. With `mirror` set, the second address is only
  // listed in the source: no file is registered below it, so a request there ends in HTTP 404.
  ServedFamily(Servers& servers, const std::vector<std::string>& fonts, bool mirror = false) {
    index::FontSource source;
    source.key = "acme";
    source.file_urls = {servers.url("/files/{path}")};
    if (mirror) source.file_urls.push_back(servers.url("/mirror/{path}"));
    index.sources.push_back(source);
    index::Family family;
    family.family = "Kufi";
    family.source = "acme";
    family.dir = "kufi";
    family.license = "OFL";
    const std::string licence = "Open Font License";
    family.license_file = index::LicenseFile{"kufi/OFL.txt", licence.size(),
                                             tovrin_font_store::verify::sha256_hex(licence), {}, {}};
    servers.serve("/files/kufi/OFL.txt", licence);
    for (const auto& font : fonts) {
      const std::string bytes = tovrin_font_manager_tests::renamed_noto(font);
      index::FontFile file;
      file.path = "kufi/" + font;
      file.size = bytes.size();
      file.sha256 = tovrin_font_store::verify::sha256_hex(bytes);
      family.files.push_back(file);
      bodies[file.path] = bytes;
      servers.serve("/files/" + file.path, bytes);
    }
    index.families.push_back(family);
  }
  // The reference points into `index`, so it is good only as long as this object lives.
  const index::Family& family() const { return index.families.at(0); }
};

class Peer : public ::testing::Test {
 protected:
  // The authority is shared by the whole suite. It has to be created here because `servers_`
  // dereferences `ca_` while each fixture is being constructed, which is before SetUp runs.
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }
  // A fatal failure in SetUp makes gtest skip the test body, so a broken authority shows up here
  // and not as a string of failed downloads.
  void SetUp() override { ASSERT_TRUE(ca_->ok); }

  // A store in the home folder whose system font folder follows the platform; the catalog looks
  // only below the home folder.
  std::shared_ptr<SuiteStore> open(Platform platform) {
    env_.root = home_.path();
    env_.home = home_.path();
    env_.platform = platform;
    env_.store_override = home_.path() / "store";
    // Each call replaces `catalog_`, so a test that opens a second store must pass the new catalog
    // to its jobs.
    catalog_ = std::make_shared<tovrin_font_catalog::catalog::Catalog>(env_);
    auto store = font_store::FontStore::make(home_.path() / "store", false,
                                             font_store::StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
    // Downloads start out allowed, so the tests can install without first calling
    // allow_downloads(true).
    store.network_default = true;
    store.os_folder = font_store::os_fonts::OsFontFolder::for_env(env_);
    // `os_folder` holds either a folder or a string saying why there is none, hence the get_if.
    if (auto* folder = std::get_if<font_store::os_fonts::OsFontFolder>(&store.os_folder)) folder->run_fc_cache = false;
    // The store and the fixture hold the same catalog, so a rescan made through the store can be
    // seen in `catalog_`.
    store.catalog = catalog_;
    return std::make_shared<SuiteStore>(std::move(store));
  }

  static inline TestCa* ca_ = nullptr;
  Servers servers_{*ca_};
  TempHome home_;
  FontEnv env_;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog_;
};

TEST(NoStore_, BrowsesTheBuiltInIndexAndRefusesChanges) {
  const NoStore none;
  auto index = none.indexes();
  ASSERT_TRUE(index) << index.error().text;
  EXPECT_FALSE(index->families.empty());
  EXPECT_TRUE(none.previews_enabled());
  EXPECT_FALSE(none.preview_service());
  EXPECT_FALSE(none.preview_cache());
  EXPECT_FALSE(none.downloads_allowed());
  EXPECT_EQ(none.available_to_all_unsupported(), NOT_HERE);
  const auto& family = index->families.front();
  // Each call must fail, since its error text is read straight away. They all give the same
  // reason, while the calls about sharing with other apps, checked after the loop, give NOT_HERE.
  const std::vector<std::string> refused{
      none.allow_downloads(true).error().text,
      none.install(*index, family, {}, {}).error().text,
      none.install_file(*index, family, "a.ttf", {}, {}).error().text,
      none.remove({"A", {}, true}).error().text,
      none.download(*index, family, {}, {}).error().text,
      none.fetch_indexes().error().text,
      none.add_user_source("https://example.com/i.json").error().text,
      none.remove_user_source("https://example.com/i.json").error().text,
      none.set_previews_enabled(false).error().text,
      none.set_preview_service(std::nullopt).error().text,
      none.legal_text(*index, family, false).error().text,
      none.set_tovrin_apps_only(true).error().text,
  };
  for (const auto& text : refused) EXPECT_EQ(text, NO_FOLDER);
  EXPECT_EQ(none.set_available_to_all_choice("A", {}, true).error().text, NOT_HERE);
  EXPECT_EQ(none.make_available("A", {}).error().text, NOT_HERE);
  EXPECT_EQ(none.withdraw("A", {}).error().text, NOT_HERE);
}

// Builds a manifest entry only: the file it names is never put on disk, and its digest is just 64
// characters of filler. A `choice` of nullopt means the family has no sharing choice of its own.
font_store::InstalledFamily entry(std::string family, std::string dir, std::optional<bool> choice = std::nullopt) {
  return font_store::InstalledFamily{std::move(family), "acme", std::move(dir), "OFL", std::nullopt,
                                     {font_store::InstalledFile{"A.ttf", "a/A.ttf", 1, std::string(64, 'a'), "", {}}},
                                     choice};
}

TEST_F(Peer, FamiliesResolveByFolderThenByName) {
  const auto store = open(Platform::Unix);
  // The three entries cover the three states of the choice: shared, not shared and undecided.
  ASSERT_TRUE(store->font_store().write_manifest(
      {entry("Éclair", "eclair", true), entry("Other", "other", false), entry("Plain", "plain")}));
  const fs::path root = home_.path() / "store";
  // Case is ignored beyond ASCII too: "éCLAIR" finds "Éclair".
  EXPECT_EQ(store->installed_name("éCLAIR", {})->second, "Éclair");
  // A path inside an entry's folder wins over another entry's name.
  EXPECT_EQ(store->installed_name("Éclair", {"/elsewhere/x.ttf", root / "other/A.ttf"})->second, "Other");
  // "otherwise" starts with "other" but is a different folder, so a plain prefix comparison would
  // wrongly pick Other here. With no folder matching, the name decides.
  EXPECT_EQ(store->installed_name("Éclair", {root / "otherwise/A.ttf"})->second, "Éclair");
  EXPECT_FALSE(store->installed_name("Missing", {root / "missing/A.ttf"}));
  EXPECT_EQ(store->store_families(),
            (std::vector<FamilyPaths>{{"Éclair", {root / "eclair"}}, {"Other", {root / "other"}},
                                      {"Plain", {root / "plain"}}}));

  EXPECT_EQ(store->available_to_all_choice("eclair", {}), std::nullopt);  // names are compared in full
  EXPECT_EQ(store->available_to_all_choice("éclair", {}), true);
  // A family's own choice decides first. Plain has none and follows the store-wide setting, which
  // shares until set_tovrin_apps_only(true) turns it off.
  EXPECT_TRUE(store->shares("Éclair", {}));
  EXPECT_FALSE(store->shares("Other", {}));
  EXPECT_TRUE(store->shares("Plain", {}));
  ASSERT_TRUE(store->set_tovrin_apps_only(true));
  EXPECT_FALSE(store->shares("Plain", {}));
  EXPECT_FALSE(store->shares("Unknown", {}));
  // The name is matched without regard to case here too, and the new choice outweighs the
  // store-wide setting that still says no.
  ASSERT_TRUE(store->set_available_to_all_choice("plain", {}, true));
  EXPECT_TRUE(store->shares("Plain", {}));
  EXPECT_EQ(store->set_available_to_all_choice("Unknown", {}, true).error().text, "Unknown is not installed");
  EXPECT_EQ(store->make_available("Unknown", {}).error().text, "Unknown is not installed");
  EXPECT_EQ(store->withdraw("Unknown", {}).error().text, "Unknown is not installed");
  EXPECT_EQ(store->remove({"Unknown", {}, true}).error().text, "Unknown is not installed");

  // Without a system font folder nothing is shared.
  store->font_store().os_folder = std::string("no folder here");
  EXPECT_FALSE(store->shares("Éclair", {}));
  EXPECT_FALSE(store->available_to_all_supported());
  EXPECT_EQ(store->available_to_all_unsupported(), "no folder here");
}

TEST_F(Peer, InstallingOneFileAndRemovingFilesByPath) {
  const auto store = open(Platform::Unix);
  const ServedFamily served(servers_, {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"});
  // Unlike family names, file paths are compared with their case. The refusal comes before
  // anything is written, so the store folder does not exist yet.
  EXPECT_EQ(store->install_file(served.index, served.family(), "kufi/notokufiarabic-bold.ttf", {}, {}).error().text,
            "kufi/notokufiarabic-bold.ttf isn't in the index");
  EXPECT_FALSE(fs::exists(home_.path() / "store"));
  ASSERT_TRUE(store->install_file(served.index, served.family(), "kufi/NotoKufiArabic-Bold.ttf", {}, {}));
  // Installing the whole family must also succeed when one of its files is already there.
  ASSERT_TRUE(store->install(served.index, served.family(), {}, {}));
  const fs::path dir = home_.path() / "store/kufi";
  EXPECT_EQ(read_file(dir / "NotoKufiArabic-Bold.ttf"), served.bodies.at("kufi/NotoKufiArabic-Bold.ttf"));

  // Only the last component of each path names a file; "." and ".." name none.
  ASSERT_TRUE(store->remove({"kufi", {dir / "NotoKufiArabic-Bold.ttf", dir / "..", "/"}, false}));
  EXPECT_FALSE(fs::exists(dir / "NotoKufiArabic-Bold.ttf"));
  EXPECT_TRUE(fs::exists(dir / "NotoKufiArabic-Regular.ttf"));
  ASSERT_TRUE(store->remove({"Kufi", {}, true}));
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(Peer, PreviewDownloads) {
  const auto store = open(Platform::Unix);
  ServedFamily served(servers_, {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"}, true);
  const auto& files = served.family().files;
  const std::uint64_t total = files[0].size + files[1].size;

  // Progress counts bytes over the whole family, not per file: `done` never falls between files,
  // and `total` is the sum of both sizes from the first report on.
  std::vector<Progress> seen;
  auto got = store->download(served.index, served.family(), [&](Progress p) { seen.push_back(p); }, {});
  ASSERT_TRUE(got) << got.error().text;
  ASSERT_EQ(got->size(), 2u);
  // Results come in index order, each pairing the index path with the bytes held in memory;
  // nothing is written to the family's folder in the store.
  EXPECT_EQ((*got)[1], (Downloaded{files[1].path, served.bodies.at(files[1].path)}));
  ASSERT_FALSE(seen.empty());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].total, total);
    if (i) {
      EXPECT_GE(seen[i].done, seen[i - 1].done);
    }
  }
  EXPECT_EQ(seen.back().done, total);
  EXPECT_FALSE(fs::exists(home_.path() / "store/kufi"));

  // The second file is damaged at the first address and missing at the second.
  servers_.serve("/files/" + files[1].path, "not a font");
  auto failed = store->download(served.index, served.family(), [&](Progress p) { EXPECT_LE(p.done, total); }, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text,
            fmt::format("downloading NotoKufiArabic-Bold.ttf failed: {}: the file is 10 bytes, not {}; {}: HTTP 404",
                        servers_.url("/files/" + files[1].path), files[1].size,
                        servers_.url("/mirror/" + files[1].path)))
      << failed.error().text;

  Cancel cancel;
  cancel.set();
  // A token set before the call is enough to stop the download.
  EXPECT_EQ(store->download(served.index, served.family(), {}, cancel).error().text, "cancelled");
  ASSERT_TRUE(store->allow_downloads(false));
  EXPECT_FALSE(store->downloads_allowed());
  EXPECT_EQ(store->download(served.index, served.family(), {}, {}).error().text, "downloading fonts is turned off");
}

// The whole road through the jobs worker under a temporary home, once with each platform's
// system font folder: install with progress and the choice to share, the catalog's rescan, the
// choice taken back (an edited copy stays), removal, and a cancelled install that changes nothing.
TEST_F(Peer, JobsInstallShareWithdrawRemoveAndCancel) {
  using namespace panel::jobs;
  for (const Platform platform : {Platform::Unix, Platform::MacOs}) {
    SCOPED_TRACE(int(platform));
    // The home folder lives through both passes, so the store and shared copies of the first
    // platform must go before the second one starts.
    fs::remove_all(home_.path() / "store");
    fs::remove_all(home_.path() / ".local");
    fs::remove_all(home_.path() / "Library");
    const auto store = open(platform);
    const ServedFamily served(servers_, {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"});
    const auto index = std::make_shared<const index::Index>(served.index);
    const auto& files = served.family().files;
    Jobs jobs;
    // Atomic because the waker may be called from a thread other than the one running the test.
    std::atomic<int> wakes{0};
    jobs.run_on(std::make_shared<gui::work::Executor>(gui::work::Executor::Options{.waker = [&] { ++wakes; }}));

    // Starts one job and polls until its DoneMsg is the newest message, or 60 seconds pass. After
    // a timeout the last message is not a DoneMsg, so the callers' std::get throws and the test
    // fails instead of hanging. EXPECT is used because ASSERT cannot be used in a lambda that
    // returns a value.
    auto run = [&](Request request) {
      const auto id = jobs.start(nullptr, store, catalog_, std::move(request));
      EXPECT_TRUE(id);
      std::vector<Msg> msgs;
      for (auto deadline = std::chrono::steady_clock::now() + 60s;
           (msgs.empty() || !std::holds_alternative<DoneMsg>(msgs.back())) &&
           std::chrono::steady_clock::now() < deadline;
           std::this_thread::sleep_for(1ms))
        for (auto& m : jobs.drain()) msgs.push_back(std::move(m));
      jobs.running.clear();
      return msgs;
    };

    auto msgs = run(Install{0, index, AllAppsChoice::Yes});
    ASSERT_FALSE(msgs.empty());
    // Refers into `msgs`, so it is valid only until the next `msgs = run(...)`.
    const auto& done = std::get<DoneMsg>(msgs.back());
    ASSERT_TRUE(done.outcome) << done.outcome.error().text;
    EXPECT_EQ(std::get<Installed>(*done.outcome), (Installed{Copied{}, std::nullopt}));
    const std::uint64_t total = files[0].size + files[1].size;
    std::uint64_t last = 0;
    // Stops before the final DoneMsg. Anything else among the earlier messages would make std::get
    // throw.
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) {
      const auto& p = std::get<ProgressMsg>(msgs[i]);
      EXPECT_EQ(p.total, total);
      EXPECT_GE(p.done, last);
      last = p.done;
    }
    EXPECT_EQ(last, total);
    // Each message wakes the window once it is posted: the last wake may come after its drain.
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         wakes.load() < int(msgs.size()) && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(1ms)) {
    }
    EXPECT_GE(wakes.load(), int(msgs.size()));

    // The macOS path is spelled out to pin down the naming of copies, prefix then folder then file
    // name. For Unix the folder itself is asked.
    const fs::path copy = platform == Platform::MacOs
                              ? home_.path() / "Library/Fonts/Tovrin-kufi-NotoKufiArabic-Bold.ttf"
                              : std::get<font_store::os_fonts::OsFontFolder>(store->font_store().os_folder)
                                    .path_for("kufi", "NotoKufiArabic-Bold.ttf");
    EXPECT_EQ(read_file(copy), served.bodies.at(files[1].path));
    EXPECT_TRUE(store->is_available_to_all("Kufi", {}));
    EXPECT_TRUE(store->not_yet_available("Kufi", {}).empty());
    // The job stored the choice given as AllAppsChoice::Yes, not only the copies.
    EXPECT_EQ(store->available_to_all_choice("kufi", {}), true);
    // The catalog was rescanned: it lists the store's faces of the family.
    bool in_store = false;
    for (const auto& face : catalog_->scanned_faces())
      in_store |= face.source == tovrin_font_catalog::scan::Source::Store && face.path &&
                  face.path->filename() == "NotoKufiArabic-Regular.ttf";
    EXPECT_TRUE(in_store);

    // Taken back: the edited copy stays, the other goes.
    const fs::path other = copy.parent_path() / fs::path(copy.filename().string().replace(
                                                     copy.filename().string().find("Bold"), 4, "Regular"));
    ASSERT_TRUE(fs::exists(other));
    { std::ofstream(copy, std::ios::app) << "edited"; }
    // The stream above is a temporary that closes at the end of its statement, so the job sees the
    // edited bytes on disk.
    msgs = run(SetChoice{"Kufi", {}, false});
    ASSERT_TRUE(std::get<DoneMsg>(msgs.back()).outcome);
    EXPECT_EQ(std::get<ChoiceApplied>(*std::get<DoneMsg>(msgs.back()).outcome), (ChoiceApplied{false, std::nullopt}));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_FALSE(store->shares("Kufi", {}));
    // The store left the edited copy alone, so the test deletes it before sharing again.
    fs::remove(copy);

    // Shared again by the system fonts job, then the entry vanishes from the manifest: the ledger
    // still finds the copies to withdraw.
    ASSERT_TRUE(store->set_available_to_all_choice("Kufi", {}, true));
    msgs = run(SystemFonts{});
    ASSERT_TRUE(std::get<DoneMsg>(msgs.back()).outcome) << std::get<DoneMsg>(msgs.back()).outcome.error().text;
    EXPECT_TRUE(fs::exists(other));
    // Kept so that the entry can be put back: the Remove job below needs to find Kufi in the
    // manifest.
    const auto manifest = store->font_store().read_manifest();
    ASSERT_TRUE(store->font_store().write_manifest({}));
    // With no entry and no copies, withdraw answers "is not installed"; here the entry is gone but
    // copies remain, and it must succeed.
    auto left = store->withdraw("Kufi", {});
    ASSERT_TRUE(left) << left.error().text;
    EXPECT_FALSE(fs::exists(other));
    ASSERT_TRUE(store->font_store().write_manifest(manifest.families));

    msgs = run(Remove{{"Kufi", {}, true}});
    ASSERT_TRUE(std::get<DoneMsg>(msgs.back()).outcome);
    EXPECT_TRUE(std::holds_alternative<Removed>(*std::get<DoneMsg>(msgs.back()).outcome));
    EXPECT_FALSE(fs::exists(home_.path() / "store/kufi"));

    // Cancelled while the second file downloads: the store is as it was.
    const auto before = store->font_store().read_manifest();
    // The cancel token is known only once start() has returned, yet the worker may request the
    // Bold file before that. The request handler therefore blocks on the future until the token is
    // handed over, which makes the cancellation land during the second file whatever the timing.
    std::promise<Cancel> token;
    auto cancel = token.get_future().share();
    servers_.on_request([cancel](const std::string& path) {
      if (path.ends_with("Bold.ttf")) cancel.get().set();
    });
    // `run` is not used here because the token must be passed on between starting the job and
    // draining its messages.
    const auto id = jobs.start(nullptr, store, catalog_, Install{0, index, AllAppsChoice::Yes});
    ASSERT_TRUE(id);
    // This is a copy of the job's token; setting it in the handler must reach the job, so copies
    // share one state.
    token.set_value(jobs.running.at(*id).cancel);
    std::optional<Outcome> outcome;
    for (auto deadline = std::chrono::steady_clock::now() + 60s; !outcome && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(1ms))
      for (auto& m : jobs.drain())
        if (auto* d = std::get_if<DoneMsg>(&m)) outcome = std::move(d->outcome);
    // The same servers are used for the next platform, whose requests must not run this handler.
    servers_.on_request({});
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().text, "cancelled");
    // The family was removed before, so an unchanged store means no manifest entry, no family
    // folder and no shared copy, even though the first file had already been requested.
    EXPECT_EQ(store->font_store().read_manifest(), before);
    EXPECT_FALSE(fs::exists(home_.path() / "store/kufi"));
    EXPECT_FALSE(fs::exists(other));
  }
}

}  // namespace store_test
}  // namespace tovrin_font_manager::store
