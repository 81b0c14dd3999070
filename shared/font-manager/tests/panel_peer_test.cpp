/*
 * Runs the whole fonts panel against a loopback HTTPS server, with its store, catalog and font
 * folder inside a temporary home. A test serves files, starts work on the panel and then calls
 * prepare() again and again, as a window would, until the background work has been taken in. What
 * it checks is the panel's state afterwards: installed faces, failures, conflicts, the browsed
 * index and the licence texts. The served bytes and the sizes and hashes in the index have to
 * agree, since downloads are verified against them.
 */
#include "tovrin_font_manager/panel/app.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_store/pin.hpp>
#include <tovrin_font_store/verify.hpp>
#include <tovrin_loopback_https/loopback_https.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "pinned_store.hpp"
#include "renamed_font.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "panel_probe.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace tovrin_font_manager::panel::app {
namespace panel_peer_test {

namespace fs = std::filesystem;
namespace font_store = tovrin_font_store::store;
namespace index_ns = tovrin_font_store::index;
using namespace std::chrono_literals;
using store::Result;
using store::SuiteStore;
using tovrin_font_manager_tests::COMMIT;
using tovrin_font_manager_tests::PinnedStore;
using tovrin_font_manager_tests::REPO;
using tovrin_font_catalog::scan::Source;
using tovrin_font_store::http::Cancel;
using tovrin_loopback_https::Servers;
using tovrin_loopback_https::TestCa;

// Keeps its jobs until the test runs them, so that two requests can overlap on purpose.
class HeldJobs : public tovrin_host::Jobs {
 public:
  // Stores the job and returns at once; nothing runs until run() is called with its position in
  // the order of spawning.
  void spawn(std::string thread_name, tovrin_host::Job job) override {
    std::lock_guard lock(mutex_);
    held_.emplace_back(std::move(thread_name), std::move(job));
  }
  bool run(std::size_t i) {
    tovrin_host::Job job;
    {
      std::lock_guard lock(mutex_);
      if (i >= held_.size() || !held_[i].second) return false;
      // Moved out under the lock but called after it is released, so that a job which spawns
      // another does not block on the mutex.
      job = std::move(held_[i].second);
    }
    job();
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, tovrin_host::Job>> held_;
};

// Size and hash are taken from the very bytes that are served, so the download passes
// verification. The "/files/" prefix has to match the file_urls template in served_index().
index_ns::FontFile served_file(Servers& servers, const std::string& dir, const std::string& name,
                               const std::string& bytes) {
  index_ns::FontFile file;
  file.path = dir + "/" + name;
  file.size = bytes.size();
  file.sha256 = tovrin_font_store::verify::sha256_hex(bytes);
  servers.serve("/files/" + file.path, bytes);
  return file;
}

class PanelPeer : public ::testing::Test {
 protected:
  // One certificate authority serves the whole suite. It has to exist before a fixture is
  // constructed, because the initializer of servers_ dereferences the pointer.
  static void SetUpTestSuite() { ca_ = new TestCa; }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ca_->ok);
    env_.root = home_.path();
    env_.home = home_.path();
    env_.platform = tovrin_font_catalog::env::Platform::Unix;
    env_.store_override = home_.path() / "store";
    catalog_ = tovrin_font_catalog::catalog::Catalog::with_font_service(
        std::make_shared<tovrin_font_catalog::catalog::Catalog>(env_), false);
    catalog_->ensure();
    auto fonts = font_store::FontStore::make(home_.path() / "store", false,
                                             font_store::StoreOptions{.http = {.ca_file = ca_->ca_cert, .now_ms = {}}});
    fonts.network_default = true;
    fonts.os_folder = font_store::os_fonts::OsFontFolder::for_env(env_);
    // Keeps the tests from running fc-cache. std::get throws if the environment gave no font
    // folder, so a wrong setup shows up here.
    std::get<font_store::os_fonts::OsFontFolder>(fonts.os_folder).run_fc_cache = false;
    // The store and the panel share one catalog, which is how fonts installed by the one come to
    // be seen by the other.
    fonts.catalog = catalog_;
    store_ = std::make_shared<PinnedStore>(std::move(fonts), servers_.host());
  }

  // One source on the loopback server: Kufi, two real fonts; Lost, whose file is not served.
  index_ns::Index served_index() {
    index_ns::Index index;
    index_ns::FontSource source;
    source.key = "acme";
    source.name = "Acme";
    source.file_urls = {servers_.url("/files/{path}")};
    index.sources.push_back(source);
    index_ns::Family kufi;
    kufi.family = "Kufi";
    kufi.source = "acme";
    kufi.dir = "kufi";
    kufi.license_path = "kufi/OFL.txt";
    servers_.serve("/files/kufi/OFL.txt", "SIL Open Font License 1.1");
    for (const std::string name : {"NotoKufiArabic-Regular.ttf", "NotoKufiArabic-Bold.ttf"})
      kufi.files.push_back(served_file(servers_, "kufi", name, tovrin_font_manager_tests::renamed_noto(name)));
    // A copy of Kufi, so the licence path still leads to Kufi's text. The file keeps the size and
    // hash of Kufi's first font under a path that is not served, and its download ends in a 404.
    index_ns::Family lost = kufi;
    lost.family = "Lost";
    lost.dir = "lost";
    lost.files = {kufi.files[0]};
    lost.files[0].path = "lost/Lost-Regular.ttf";
    index.families = {kufi, lost};
    return index;
  }

  // One frame after another until `done` holds, as the window would draw them.
  bool frames_until(const std::function<bool()>& done) {
    // prepare() comes before the check, because it is what brings the results of background work
    // into the panel. After 60 s the answer is false and the caller's assertion fails.
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      panel_->prepare(&host_, true);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  static inline TestCa* ca_ = nullptr;
  Servers servers_{*ca_};
  tovrin_test_support::TempHome home_;
  tovrin_test_support::ScopedEnv no_preview_{"TOVRIN_FONT_PREVIEW_URL", std::nullopt};
  tovrin_font_catalog::env::FontEnv env_;
  std::shared_ptr<tovrin_font_catalog::catalog::Catalog> catalog_;
  std::shared_ptr<PinnedStore> store_;
  std::shared_ptr<tovrin_host::MemorySections> sections_ = std::make_shared<tovrin_host::MemorySections>();
  tovrin_host::Host host_ = tovrin_host::HostBuilder{.sections = sections_}.build();
  // Declared last and so destroyed first, while the host, store and catalog it was given are still
  // there.
  std::unique_ptr<FontsPanel> panel_;
};

TEST_F(PanelPeer, DownloadsInstallFamiliesAndKeepWhatFailed) {
  // The options have to be in the sections before the first prepare(), after which the test
  // expects the panel to have them.
  sections_->write(PanelOptions::KEY, toml::parse("sample = 'Hamburgefonstiv'\npreset = 'Numerals'"));
  panel_ = std::make_unique<FontsPanel>(Options{catalog_, store_, served_index()});

  // A file of another font already where Kufi's bold copy goes: the copy leaves it there.
  const auto& folder = std::get<font_store::os_fonts::OsFontFolder>(store_->suite().font_store().os_folder);
  const fs::path in_the_way = folder.path_for("kufi", "NotoKufiArabic-Bold.ttf");
  fs::create_directories(in_the_way.parent_path());
  std::ofstream(in_the_way) << "someone else's font";
  // An entry from before, to show that the outcome of the new install replaces it. The key is the
  // family name in lower case.
  app::TestProbe::not_copied(*panel_).insert_or_assign("kufi", NotCopied{NotCopied::Failed{"an earlier attempt"}});

  panel_->prepare(&host_, true);
  EXPECT_EQ(panel_->options(), (PanelOptions{.sample = "Hamburgefonstiv", .preset = Preset::Numerals}));
  // The numbers are positions in the index: 0 is Kufi, with copies for all apps asked for, and 1
  // is Lost, with the choice left open.
  panel_->download(&host_, DownloadFamily{0, jobs::AllAppsChoice::Yes});
  panel_->download(&host_, DownloadFamily{1});
  ASSERT_TRUE(panel_->jobs().of("acme", "Kufi"));
  ASSERT_TRUE(panel_->jobs().of("acme", "Lost"));
  ASSERT_TRUE(frames_until([&] { return panel_->jobs().running.empty(); }));

  // A copy that could not be made is no failed install: Kufi is missing from the failures and is
  // listed under not_copied() instead.
  EXPECT_FALSE(panel_->failures().contains(family_key("acme", "Kufi")));
  ASSERT_TRUE(panel_->not_copied().contains("kufi"));
  EXPECT_EQ(panel_->not_copied().at("kufi"),
            (NotCopied{NotCopied::Conflicts{{store::Conflict{in_the_way, std::nullopt}}}}));
  // Faces are keyed by the family name inside the font files, in lower case, and not by the
  // index's name "Kufi".
  ASSERT_TRUE(panel_->installed_faces().contains("noto kufi arabic"));
  bool from_store = false;
  // The regular weight was also copied to the system folder, so other sources may appear; one face
  // from the store is enough.
  for (const auto& face : panel_->installed_faces().at("noto kufi arabic"))
    from_store |= face.source == Source::Store;
  EXPECT_TRUE(from_store);

  const Failure& lost = panel_->failures().at(family_key("acme", "lost"));
  EXPECT_EQ(lost.kind, jobs::Kind::Install);
  EXPECT_NE(lost.message.find("HTTP 404"), std::string::npos) << lost.message;
  // The failure keeps the request that led to it, with the choice still open, so that a retry asks
  // for the same thing.
  ASSERT_EQ(lost.retry, DownloadRequest(DownloadFamily{1, jobs::AllAppsChoice::NotChosen}));

  // A retry clears the failure at once; the job fails again later.
  servers_.serve("/files/lost/Lost-Regular.ttf", "");
  // No prepare() runs between this call and the next check, so it is download() itself that clears
  // the failure.
  panel_->download(&host_, *lost.retry);
  EXPECT_FALSE(panel_->failures().contains(family_key("acme", "lost")));
  ASSERT_TRUE(frames_until([&] { return panel_->jobs().running.empty(); }));
  EXPECT_TRUE(panel_->failures().contains(family_key("acme", "lost")));
}

TEST_F(PanelPeer, FetchedIndexesReplaceTheBrowsedOne) {
  auto old = served_index();
  old.sources[0].key = "old";
  // The families name their source by its key and have to follow the change, or the filter on
  // "old" would match none of them.
  for (auto& family : old.families) family.source = "old";
  panel_ = std::make_unique<FontsPanel>(Options{catalog_, store_, std::move(old)});
  panel_->filter_by_source("old");
  panel_->prepare(&host_, true);
  EXPECT_EQ(panel_->results(), (std::vector<std::size_t>{0, 1}));

  // Nothing published yet: the fetch fails and the old index stays.
  store_->list_sha256 = std::string(64, '0');
  panel_->fetch_sources(&host_);
  ASSERT_TRUE(frames_until([&] { return !panel_->fetching_sources(); }));
  ASSERT_TRUE(panel_->sources_form().status());
  EXPECT_TRUE(panel_->sources_form().status()->error);
  EXPECT_NE(panel_->sources_form().status()->text.find("sources.json"), std::string::npos) << panel_->sources_form().status()->text;
  // A failed fetch reports its error in the form and leaves the browsed index alone.
  EXPECT_EQ(panel_->catalogue()->index->sources[0].key, "old");

  const std::string document = R"({"version": "1.2", "source": "acme/fonts", "commit": ")" + COMMIT + R"(",
    "source_info": {"id": "acme/fonts", "name": "Acme", "curated": true, "file_urls": ["https://files.example/{path}"]},
    "languages": [{"id": "en_Latn", "name": "English", "script": "Latn"}],
    "scripts": [{"id": "Latn", "name": "Latin"}],
    "samples": {"Latn": {"text": "Hello"}},
    "families": [{"family": "Alpha Sans", "license": "OFL", "languages": [0], "categories": ["SANS_SERIF"],
      "files": [{"path": "fonts/Alpha-Regular.ttf", "size": 1000, "sha256": ")" +
                               std::string(64, 'a') + R"(", "weight": 400, "postscript": ["Alpha-Regular"]}]}]})";
  // The list carries the size and hash of the document, so the document has to be final before
  // this point. Doubled braces come out of fmt::format as single ones.
  const std::string list = fmt::format(
      R"({{"version": "1.0", "schema": 1, "indexes": [{{"source": "acme/fonts", "name": "Acme", "curated": true,
      "path": "indexes/acme.json", "size": {}, "sha256": "{}", "commit": "{}", "families": 1, "files": 1}}]}})",
      document.size(), tovrin_font_store::verify::sha256_hex(document), COMMIT);
  servers_.serve(fmt::format("/{}/{}/sources.json", REPO, COMMIT), list);
  servers_.serve(fmt::format("/{}/{}/indexes/acme.json", REPO, COMMIT), document);
  // The store checks the list against this hash, so it has to be set before the second fetch. The
  // chain runs from here to the list, and from the list to the document.
  store_->list_sha256 = tovrin_font_store::verify::sha256_hex(list);

  panel_->fetch_sources(&host_);
  ASSERT_TRUE(frames_until([&] { return !panel_->fetching_sources(); }));
  // The error of the first fetch is gone after a good one.
  EXPECT_FALSE(panel_->sources_form().status());
  ASSERT_TRUE(panel_->catalogue());
  ASSERT_EQ(panel_->catalogue()->index->families.size(), 1u);
  EXPECT_EQ(panel_->catalogue()->index->families[0].family, "Alpha Sans");
  // The filter named "old", a source the new index does not have. Had it stayed, the result list
  // below would be empty.
  EXPECT_FALSE(panel_->source_filter());
  EXPECT_EQ(panel_->results(), (std::vector<std::size_t>{0}));
  // The single SANS_SERIF family is counted in the first two slots and in no other.
  EXPECT_EQ(panel_->category_counts(), (std::array<std::uint64_t, 6>{1, 1, 0, 0, 0, 0}));
}

TEST_F(PanelPeer, LicenceTextsLoadAndOnlyTheLatestRequestCounts) {
  panel_ = std::make_unique<FontsPanel>(Options{catalog_, store_, served_index()});
  const auto key = legal::legal_key(panel_->catalogue()->index->families[0], legal::LegalText::Licence);
  panel_->load_legal(&host_, 0, legal::LegalText::Licence);
  // The text arrives from a background job, so frames are drawn until the state is no longer
  // Loading. The map holds an entry from the request on, which is why at() can be used.
  ASSERT_TRUE(frames_until([&] {
    return !std::holds_alternative<legal::Legal::Loading>(panel_->legal_texts().at(key).state);
  }));
  EXPECT_EQ(std::get<legal::Legal::Done>(panel_->legal_texts().at(key).state).text, "SIL Open Font License 1.1");

  // Two requests overlap: the first answers last, and its answer goes nowhere.
  auto held = std::make_shared<HeldJobs>();
  // A second host with the same sections, whose jobs wait for the test.
  const auto holding = tovrin_host::HostBuilder{.sections = sections_, .jobs = held}.build();
  panel_->load_legal(&holding, 0, legal::LegalText::Licence);
  panel_->load_legal(&holding, 0, legal::LegalText::Licence);
  // What is served is changed before each run, so the text tells which of the two requests fetched
  // it.
  servers_.serve("/files/kufi/OFL.txt", "the second answer");
  ASSERT_TRUE(held->run(1));
  servers_.serve("/files/kufi/OFL.txt", "the first answer");
  ASSERT_TRUE(held->run(0));
  // Both answers have arrived by now, the older request's last. Taking whichever came last would
  // show "the first answer", so the order of the requests has to decide.
  panel_->prepare(&holding, true);
  EXPECT_EQ(std::get<legal::Legal::Done>(panel_->legal_texts().at(key).state).text, "the second answer");
}

}  // namespace panel_peer_test
}  // namespace tovrin_font_manager::panel::app
