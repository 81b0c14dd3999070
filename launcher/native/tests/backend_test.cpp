#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "backend/jobs.hpp"
#include "backend_fixture.hpp"

namespace {

using namespace backend_fixture;
using be::NativeBackend;
using be::Reservation;
using be::Shared;
using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using palevo_launcher_core::status::Installed;
namespace cmd = proto::commands;

struct Clock {
  std::atomic<std::int64_t> now{GENERATED_AT + 60};
  std::atomic<std::int64_t> monotonic{1000};
};

// A back end on temporary folders with a table source; the catalog site is optional.
struct Harness {
  tovrin_test_support::TempDir dir;
  Window window;
  Clock clock;
  std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
  std::map<std::string, Installed> installed_apps;  // what the detection seam finds
  std::mutex installed_mutex;

  be::Settings settings(CatalogSite* site) {
    be::Settings s;
    s.paths = {dir / "data", dir / "cache"};
    if (site) {
      s.client = client_for(site->ca);
      s.catalog_url = site->url();
      s.catalog_key = site->key.key();
    }
    s.source = source;
    s.platform = {Os::MacOs, Arch::Arm64};
    s.wake = window.waker();
    s.clock = [this] { return clock.now.load(); };
    s.monotonic_seconds = [this] { return clock.monotonic.load(); };
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    s.detect = [this](const TovrinApp& app, const palevo_launcher_native::manifest::Manifest&) {
      std::lock_guard lock(installed_mutex);
      const auto it = installed_apps.find(std::string(app.id));
      return it == installed_apps.end() ? std::nullopt : std::optional<Installed>(it->second);
    };
    return s;
  }
};

// Waits until the back end's own threads are done with the harness it borrows.
void settle(NativeBackend& backend) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto& s = *backend.shared();
  while ((s.detection_running.load() || s.check_running.load() || backend.has_active_jobs()) &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Tasks past their last flag (agents state, announcements) end shortly after.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

Installed bundle(std::string_view version) {
  Installed i;
  i.location = "/Applications/App.app";
  i.version = palevo_launcher_core::version::parse(version);
  i.origin = palevo_launcher_core::status::ORIGIN_APP_BUNDLE;
  return i;
}

Release release_of(std::string_view app, std::string_view version) {
  const TovrinApp& a = *TovrinApp::by_id(app);
  Release r;
  r.tag = fmt::format("v{}", version);
  r.version = palevo_launcher_core::version::parse(version);
  const std::string name = fmt::format("{}-{}-macos-arm64.dmg", app, version);
  r.assets.push_back({name, 4, fmt::format("https://github.com/{}/releases/download/{}/{}", a.repo, r.tag, name),
                      std::string(64, 'a')});
  return r;
}

// --- shared state ---

TEST(BackendShared, ReservationsPerBackEndAndWhileRestarting) {
  Harness h;
  auto life = std::make_shared<be::ProcessLifecycle>();
  Shared main(h.settings(nullptr), false, life);
  Shared dev(h.settings(nullptr), true, life);

  EXPECT_EQ(main.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  EXPECT_EQ(main.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Busy);
  // The developer back end keys its jobs apart, so the same app may run there too.
  EXPECT_EQ(dev.job_revision("lumetto"), 0u);
  EXPECT_EQ(dev.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  EXPECT_EQ(dev.job_revision("lumetto"), 1u);
  EXPECT_EQ(main.job_revision("lumetto"), 0u);

  life->restarting.store(true);
  EXPECT_EQ(dev.reserve_job("nodric", std::make_shared<be::Stop>()), Reservation::Restarting);
  EXPECT_EQ(dev.job_revision("nodric"), 0u);
  EXPECT_EQ(main.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Busy);
}

TEST(BackendShared, GuardPublishesItsFinalEventTogetherWithTheRelease) {
  Harness h;
  auto backend = std::make_shared<Shared>(h.settings(nullptr), true, nullptr);
  NativeBackend window_side(backend);
  ASSERT_EQ(backend->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  {
    be::JobGuard guard(backend, "lumetto");
    guard.set_final_event(ev::DeveloperBuildFinished{std::string("ok"), "lumetto", proto::DeveloperJob::Install});
    EXPECT_TRUE(window_side.has_active_jobs());
    EXPECT_TRUE(window_side.poll().empty());
  }
  const auto events = window_side.poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(window_side.has_active_jobs());
  EXPECT_TRUE(window_side.poll().empty());
  EXPECT_EQ(backend->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
}

TEST(BackendShared, DownloadSizesFollowTheirInvalidations) {
  Harness h;
  Shared s(h.settings(nullptr), false, nullptr);
  s.invalidate_download_size("lumetto");
  EXPECT_EQ(s.sizes.at("lumetto").generation, 1u);
  EXPECT_FALSE(s.sizes.at("lumetto").kind);

  s.store_detected("nodric", std::nullopt);
  EXPECT_FALSE(s.sizes.contains("nodric"));
  s.store_detected("nodric", bundle("1.0.0"));
  s.store_detected("nodric", bundle("1.0.0"));
  EXPECT_EQ(s.sizes.at("nodric").generation, 1u);
  s.store_detected("nodric", std::nullopt);
  EXPECT_EQ(s.sizes.at("nodric").generation, 2u);

  s.store_latest("nodric", release_of("nodric", "1.0.0"));
  s.store_latest("nodric", release_of("nodric", "1.0.0"));
  EXPECT_EQ(s.sizes.at("nodric").generation, 3u);
}

TEST(BackendShared, SystemKindsAreProbedAtMostOnceAMinute) {
  Harness h;
  Shared s(h.settings(nullptr), false, nullptr);
  EXPECT_TRUE(s.last_system_kinds().kinds.empty());
  EXPECT_EQ(s.system_kinds().kinds, std::vector{PackageKind::Dmg});
  const auto stamp = s.kinds_cache->first;
  h.clock.monotonic += 30;
  s.system_kinds();
  EXPECT_EQ(s.kinds_cache->first, stamp);
  h.clock.monotonic += 30;
  s.system_kinds();
  EXPECT_EQ(s.kinds_cache->first, stamp + 60);
}

// --- the cached catalog ---

TEST(BackendCatalogCache, OnlyTheSignedFormIsRead) {
  tovrin_test_support::TempDir dir;
  palevo_launcher_core::fixtures::SigningKey key;
  const std::string doc = catalog_for_all("1.0.0");
  const be::SignedFeedCache cache{doc, key.sign(doc)};
  dir.write("feed.json", be::encode(cache));
  const auto feed = be::load_feed(dir.path(), key.key());
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->signed_catalog);
  EXPECT_EQ(feed->apps.size(), TovrinApp::all().size() + 1);  // and the launcher

  // The array form reads the same.
  dir.write("feed.json", nlohmann::json::array({doc, cache.signature}).dump());
  EXPECT_TRUE(be::load_feed(dir.path(), key.key()));

  // A signature that does not verify gives no feed, and nothing else is tried.
  dir.write("feed.json", be::encode({doc + "\n", cache.signature}));
  EXPECT_FALSE(be::load_feed(dir.path(), key.key()));
  // An unsigned release feed is not trusted from the cache.
  dir.write("feed.json", R"({"last_fetched":"2027-01-15T08:00:00Z","apps":{}})");
  EXPECT_FALSE(be::load_feed(dir.path(), key.key()));
  dir.write("feed.json", "{\"catalog\":\"a\",\"catalog\":\"b\",\"signature\":\"c\"}");
  EXPECT_FALSE(be::load_feed(dir.path(), key.key()));
}

// --- install plans ---

TEST(BackendPlan, TheTrackDecidesWhichReleasesInstall) {
  const TovrinApp& app = *TovrinApp::by_id("lumetto");
  const be::Platform mac{Os::MacOs, Arch::Arm64};
  auto plan = [&](const Release& r, proto::BackendOptions options) {
    return be::install_plan(app, r, mac, options, std::nullopt, std::nullopt, std::nullopt);
  };
  const Release stable = release_of("lumetto", "1.4.0");
  Release rc = release_of("lumetto", "1.5.0-rc.1");
  Release nightly = release_of("lumetto", "1.5.0-nightly.20270115");
  nightly.prerelease = true;

  proto::BackendOptions options;
  ASSERT_TRUE(plan(stable, options));
  EXPECT_EQ(plan(stable, options)->kind, PackageKind::Dmg);
  EXPECT_EQ(plan(rc, options).error(),
            "the selected version isn't available yet. Check for updates before installing.");
  options.prereleases = true;
  EXPECT_TRUE(plan(rc, options));
  EXPECT_EQ(plan(nightly, options).error(),
            "Nightly builds use the separate developer channel; the stable copy was left unchanged.");

  options.versions["lumetto"] = proto::Pinned{"v1.3.0"};
  EXPECT_FALSE(plan(stable, options));
  options.versions["lumetto"] = proto::Pinned{"v1.4.0"};
  EXPECT_TRUE(plan(stable, options));

  EXPECT_EQ(be::install_plan(app, std::nullopt, mac, {}, std::nullopt, std::nullopt, std::nullopt).error(),
            "the selected release hasn't been found yet. Check for updates first.");
  Release other = stable;
  other.assets[0].name = "lumetto-1.4.0-windows-x64.msi";
  EXPECT_EQ(plan(other, {}).error(), "Lumetto 1.4.0 has no download for macOS");

  // A copy a package manager looks after is refused with a sentence, or quietly for the report.
  Installed managed = bundle("1.0.0");
  managed.origin = 8;  // installed outside the launcher
  EXPECT_NE(be::install_plan(app, stable, mac, {}, managed, std::nullopt, std::nullopt).error(), "");
  EXPECT_EQ(be::install_plan(app, stable, mac, {}, managed, std::nullopt, be::SystemKinds{{PackageKind::Dmg}, false})
                .error(),
            "");
}

// --- the update check against the catalog site ---

struct CheckTest : ::testing::Test {
  CatalogSite site;
  Harness h;
  std::unique_ptr<NativeBackend> backend;

  void SetUp() override {
    site.publish(catalog_for_all("1.0.0"));
    backend = std::make_unique<NativeBackend>(h.settings(&site));
  }

  bool finished() { return h.window.wait_for_kind<ev::CheckFinished>(*backend); }
  void TearDown() override { settle(*backend); }
};

TEST_F(CheckTest, ACheckAnswersEveryAppFromTheSignedCatalog) {
  backend->send(cmd::Check{false});
  ASSERT_TRUE(finished());
  ASSERT_TRUE(std::holds_alternative<ev::CheckStarted>(h.window.seen.front()));
  const auto latest = h.window.all<ev::Latest>();
  ASSERT_EQ(latest.size(), TovrinApp::all().size());
  for (const auto& l : latest) {
    EXPECT_EQ(l.source, proto::Source::MakerApi) << l.app;
    ASSERT_TRUE(std::holds_alternative<proto::LatestRelease::Found>(l.latest.value)) << l.app;
  }
  const auto done = h.window.all<ev::CheckFinished>().back();
  EXPECT_EQ(done.outcome, 0);
  EXPECT_FALSE(done.retry_at);
  EXPECT_EQ(h.source->count("latest"), 0);
  EXPECT_EQ(site.requests.load(), 2);
  EXPECT_TRUE(std::filesystem::exists(h.dir / "cache" / "feed.json"));
  // Every app got its partial-download report.
  EXPECT_EQ(h.window.all<ev::PartialDownload>().size(), TovrinApp::all().size());

  // An automatic check within four minutes does nothing at all.
  h.window.forget();
  h.clock.now += 239;
  backend->send(cmd::Check{false});
  EXPECT_FALSE(h.window.wait_for_kind<ev::CheckStarted>(*backend, std::chrono::milliseconds(300)));

  // A manual one asks the code host for the newest tag of each app, and nothing more when it matches.
  backend->send(cmd::Check{true});
  ASSERT_TRUE(finished());
  EXPECT_EQ(h.source->count("newest_tag"), static_cast<int>(TovrinApp::all().size()) + 1);
  EXPECT_EQ(h.source->count("latest"), 0);
}

TEST_F(CheckTest, ANewerTagOnTheCodeHostAsksItForTheRelease) {
  h.source->tags["wendmoor/lumetto"] = "v1.1.0";
  h.source->latest_answers["wendmoor/lumetto"] =
      proto::LatestRelease{proto::LatestRelease::Found{release_of("lumetto", "1.1.0")}};
  backend->send(cmd::Check{true});
  ASSERT_TRUE(finished());
  EXPECT_EQ(h.source->count("latest"), 1);
  for (const auto& l : h.window.all<ev::Latest>()) {
    if (l.app != "lumetto") continue;
    EXPECT_EQ(l.source, proto::Source::CodeHost);
    EXPECT_EQ(std::get<proto::LatestRelease::Found>(l.latest.value).release.tag, "v1.1.0");
  }
}

TEST_F(CheckTest, WithoutTheCatalogEveryAppAsksTheCodeHostOnceAndThenWaits) {
  {
    std::lock_guard lock(site.mutex);
    site.status = 404;
  }
  backend->send(cmd::Check{false});
  ASSERT_TRUE(finished());
  // One attempt only: the first check, no cache.
  EXPECT_EQ(site.requests.load(), 1);
  // Every table app and the launcher itself.
  EXPECT_EQ(h.source->count("latest"), static_cast<int>(TovrinApp::all().size()) + 1);
  EXPECT_EQ(backend->shared()->failed_fetches, 1u);
  EXPECT_EQ(h.window.all<ev::CheckFinished>().back().outcome, 1);

  // Four minutes later the code host is not asked again: the answers are remembered.
  h.source->reset_counts();
  h.clock.now += 240;
  backend->send(cmd::Check{false});
  ASSERT_TRUE(finished());
  EXPECT_EQ(h.source->count("latest"), 0);
  EXPECT_EQ(h.source->count("cached"), static_cast<int>(TovrinApp::all().size()) + 1);
}

}  // namespace

namespace {

// An installer that reports its phases and waits at a gate, honouring pause and cancel as the
// real one does.
struct GateInstaller {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = true;
  std::vector<be::InstallRequest*> seen;
  std::vector<std::pair<std::string, bool>> calls;  // app, downgrade
  std::optional<std::string> put_back_tag;
  std::optional<std::filesystem::path> occupied_path;
  std::optional<std::filesystem::path> replaced;

  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }

  be::Installer installer() {
    be::Installer i;
    i.install = [this](be::InstallRequest& r) -> be::InstallResult {
      r.progress(proto::JobPhase{proto::JobPhase::Downloading{0, 4}});
      {
        std::unique_lock lock(mutex);
        calls.emplace_back(std::string(r.app->id), r.downgrade);
        if (r.put_back) put_back_tag = r.put_back->first.tag;
        replaced = r.replace_approved;
        while (!open) {
          if (auto stopped = r.stop->check(); !stopped) return {std::unexpected(stopped.error()), std::nullopt};
          opened.wait_for(lock, std::chrono::milliseconds(10));
        }
      }
      r.progress(proto::JobPhase{proto::JobPhase::Downloading{4, 4}});
      r.progress(proto::JobPhase{proto::JobPhase::Installing{}});
      palevo_launcher_native::manifest::Record record;
      record.version = r.release.version_label();
      record.kind = r.kind;
      record.path = "/Applications/" + std::string(r.app->name) + ".app";
      return {std::optional(record), std::nullopt};
    };
    i.uninstall = [](const TovrinApp&, const Installed&) -> std::expected<void, std::string> { return {}; };
    i.launch = [](const TovrinApp&, const Installed&, const std::vector<std::string>&) -> std::optional<std::string> {
      return std::nullopt;
    };
    i.reveal = [](const std::filesystem::path&) -> std::optional<std::string> { return std::nullopt; };
    i.occupied = [this](const TovrinApp&, PackageKind, const std::optional<Installed>& copy,
                        const std::optional<palevo_launcher_native::manifest::Record>& record,
                        const proto::InstallLocations&,
                        const palevo_launcher_native::paths::Paths&)
        -> std::expected<std::optional<std::filesystem::path>, std::string> {
      std::lock_guard lock(mutex);
      if (copy || record) return std::nullopt;
      return occupied_path;
    };
    return i;
  }
};

template <class E>
auto finished_for(std::string app) {
  return [app](const proto::Event& e) {
    const auto* f = std::get_if<E>(&e);
    return f && f->app == app;
  };
}

struct SessionTest : ::testing::Test {
  CatalogSite site;
  Harness h;
  GateInstaller gate;
  std::unique_ptr<NativeBackend> backend;
  std::atomic<int> updates{0};

  void SetUp() override {
    const std::string doc = catalog_for_all("1.0.0");
    site.publish(doc);
    // The cache a previous run left behind.
    h.dir.write("cache/feed.json", be::encode({doc, site.key.sign(doc)}));
    be::Settings s = h.settings(&site);
    s.installer = gate.installer();
    s.self_update.current = [] { return std::optional<be::SelfUpdate::Install>(tovrin_update::self_update::MacApp{}); };
    s.self_update.is_self_updating = [] { return true; };
    s.self_update.current_version = [] { return palevo_launcher_core::version::parse("0.0.0"); };
    s.self_update.just_updated_to = [](const auto&, const auto&) { return false; };
    s.self_update.installs_from = [](const auto&, const auto&, auto) { return true; };
    s.self_update.update = [this](const auto&, const Release&, std::string_view, auto, const auto&, const auto&,
                                  const auto&, const std::function<std::expected<void, std::string>()>& ready)
        -> std::expected<void, std::string> {
      ++updates;
      return ready();
    };
    backend = std::make_unique<NativeBackend>(std::move(s));
  }
  void TearDown() override { settle(*backend); }

  // The app's next job outcome not yet taken, in the order they were reported.
  proto::Outcome outcome_of(const std::string& app) {
    std::size_t& from = taken[app];
    if (from > h.window.seen.size()) from = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      while (from < h.window.seen.size()) {
        const auto* f = std::get_if<ev::Finished>(&h.window.seen[from++]);
        if (f && f->app == app) return f->outcome;
      }
      h.window.wait_for(*backend, finished_for<ev::Finished>(app), std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "no outcome for " << app;
    return std::unexpected(std::string("no outcome"));
  }
  std::map<std::string, std::size_t> taken;

  void installed(const std::string& app, std::string_view version, std::uint8_t origin) {
    Installed i = bundle(version);
    i.origin = origin;
    std::lock_guard lock(h.installed_mutex);
    h.installed_apps[app] = i;
  }
};

TEST_F(SessionTest, StartUpReplaysTheCacheWithoutARequest) {
  installed("nodric", "0.9.0", palevo_launcher_core::status::ORIGIN_APP_BUNDLE);
  backend->replay_cache();
  backend->detect_all();
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* d = std::get_if<ev::Detected>(&e);
    return d && d->app == TovrinApp::all().back().id;
  }));
  EXPECT_EQ(site.requests.load(), 0);
  EXPECT_EQ(h.source->count("latest") + h.source->count("cached"), 0);
  EXPECT_EQ(h.window.all<ev::Latest>().size(), TovrinApp::all().size());
  const auto installable = h.window.all<ev::Installable>();
  ASSERT_FALSE(installable.empty());
  EXPECT_EQ(installable.back().app, "nodric");
  EXPECT_TRUE(installable.back().installable);
  ASSERT_TRUE(h.window.wait_for(*backend, finished_for<ev::DownloadKept>("nodric")));
  EXPECT_EQ(backend->download_size("nodric"), std::pair(PackageKind::Dmg, std::uint64_t{4}));
}

TEST_F(SessionTest, InstallPauseResumeCancelAndRemove) {
  backend->replay_cache();
  gate.close();
  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  EXPECT_TRUE(backend->has_active_jobs());
  // A second request for the same app while its job runs is dropped.
  backend->send(cmd::Install{"lumetto"});
  backend->send(cmd::Pause{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::unexpected(std::string("paused"))));
  EXPECT_FALSE(backend->has_active_jobs());
  EXPECT_EQ(gate.calls.size(), 1u);

  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  backend->send(cmd::Cancel{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::unexpected(std::string("cancelled"))));

  gate.release();
  backend->send(cmd::Install{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::string("Lumetto installed: 1.0.0")));
  const auto saved = palevo_launcher_native::manifest::Manifest::load(h.dir / "data" / "installed.json");
  ASSERT_TRUE(saved.apps.contains("lumetto"));
  EXPECT_EQ(saved.apps.at("lumetto").version, "1.0.0");

  installed("lumetto", "1.0.0", palevo_launcher_core::status::ORIGIN_APP_BUNDLE);
  backend->send(cmd::DetectAll{});
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* d = std::get_if<ev::Detected>(&e);
    return d && d->app == "lumetto" && d->installed;
  }));
  {
    std::lock_guard lock(h.installed_mutex);
    h.installed_apps.erase("lumetto");
  }
  backend->send(cmd::Uninstall{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::string("Lumetto was removed")));
  EXPECT_FALSE(palevo_launcher_native::manifest::Manifest::load(h.dir / "data" / "installed.json").apps.contains("lumetto"));

  // Nothing runs: a cancel forgets the kept download and says so.
  h.window.forget();
  backend->send(cmd::Cancel{"lumetto"});
  ASSERT_TRUE(h.window.wait_for(*backend, finished_for<ev::DownloadKept>("lumetto")));
}

TEST_F(SessionTest, ReplacingAnOccupiedFolderWaitsForConsent) {
  backend->replay_cache();
  gate.occupied_path = h.dir / "Applications" / "Lumetto.app";
  backend->send(cmd::Install{"lumetto"});
  const std::string path = gate.occupied_path->string();
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::unexpected(proto::already_exists(path))));
  const auto consent = h.window.all<ev::ConfirmReplace>();
  ASSERT_EQ(consent.size(), 1u);
  EXPECT_EQ(consent[0].path, path);
  EXPECT_TRUE(gate.calls.empty());

  backend->send(cmd::InstallReplacing{"lumetto", path});
  EXPECT_TRUE(outcome_of("lumetto").has_value());
  EXPECT_EQ(gate.replaced, gate.occupied_path);
}

TEST_F(SessionTest, GoingBackNeedsConsentForAnUnpublishedPutBackPoint) {
  // The installed 1.2.0 is no longer published; its release candidate is the nearest point to come
  // back to.
  installed("nodric", "1.2.0", palevo_launcher_core::status::ORIGIN_SYSTEM_PACKAGE);
  Release rc = release_of("nodric", "1.2.0-rc.1");
  rc.prerelease = true;
  h.source->version_lists["wendmoor/nodric"] = {release_of("nodric", "1.0.0"), rc};
  backend->replay_cache();
  backend->detect_all();
  ASSERT_TRUE(h.window.wait_for(*backend, finished_for<ev::DownloadKept>("nodric")));

  backend->send(cmd::InstallVersion{"nodric", "v1.0.0", std::nullopt});
  const auto refused = outcome_of("nodric");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Nodric 1.2.0 isn't published, so going back waits for your answer. Nothing was changed.");
  const auto consent = h.window.all<ev::ConfirmGoBack>();
  ASSERT_EQ(consent.size(), 1u);
  EXPECT_EQ(consent[0].installed, "1.2.0");
  EXPECT_EQ(consent[0].chosen, "v1.0.0");
  EXPECT_EQ(consent[0].fallback, "v1.2.0-rc.1");

  backend->send(cmd::InstallVersion{"nodric", "v1.0.0", std::string("v1.2.0-rc.1")});
  EXPECT_EQ(outcome_of("nodric"), proto::Outcome(std::string("Nodric updated to 1.0.0")));
  ASSERT_EQ(gate.calls.size(), 1u);
  EXPECT_TRUE(gate.calls[0].second);
  EXPECT_EQ(gate.put_back_tag, "v1.2.0-rc.1");

  // A tag that is not the release the back end knows is refused before anything happens.
  backend->send(cmd::InstallVersion{"nodric", "v0.5.0", std::nullopt});
  EXPECT_EQ(outcome_of("nodric").error(),
            "Nodric v0.5.0 isn't the version to install any more, so nothing was changed. Choose the version again.");
}

TEST_F(SessionTest, TheLauncherUpdateWaitsBehindARunningInstall) {
  backend->send(cmd::Check{true});
  ASSERT_TRUE(h.window.wait_for_kind<ev::LauncherUpdate>(*backend));
  ASSERT_TRUE(h.window.wait_for_kind<ev::CheckFinished>(*backend));
  EXPECT_TRUE(backend->capabilities().launcher_updates);
  EXPECT_EQ(backend->launcher_kind(), PackageKind::Dmg);

  gate.close();
  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  backend->send(cmd::UpdateLauncher{});
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* p = std::get_if<ev::Progress>(&e);
    return p && p->app == "palevo-launcher" &&
           std::holds_alternative<proto::JobPhase::WaitingForInstall>(p->phase.value);
  }));
  // A second launcher update while the first waits produces nothing.
  backend->send(cmd::UpdateLauncher{});
  gate.release();
  ASSERT_TRUE(h.window.wait_for_kind<ev::LauncherUpdated>(*backend));
  EXPECT_EQ(updates.load(), 1);
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::string("Lumetto installed: 1.0.0")));

  // The launcher is about to restart: no new job starts.
  backend->send(cmd::Install{"nodric"});
  EXPECT_EQ(outcome_of("nodric").error(),
            "Palevo Launcher is restarting to finish its update. Try again once it's back.");
}

TEST_F(SessionTest, CommandsTheOrdinaryBackEndRefuses) {
  backend->send(cmd::InstallDeveloperBuild{"lumetto", release_of("lumetto", "1.0.0")});
  EXPECT_EQ(outcome_of("lumetto").error(), proto::DEVELOPER_ONLY_INSTALL);
  backend->send(cmd::Launch{"lumetto", {}});
  EXPECT_EQ(outcome_of("lumetto").error(), "Lumetto isn't installed");
  backend->send(cmd::UpdateLauncher{});
  EXPECT_EQ(outcome_of("palevo-launcher").error(), proto::CANNOT_SELF_UPDATE);
  backend->send(cmd::ListReleases{"palevo-launcher"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Releases>(*backend));
  EXPECT_EQ(h.window.all<ev::Releases>()[0].app, "palevo-launcher");
}

}  // namespace

namespace {

TEST(DeveloperChannel, TheDeveloperBackEndKeepsItsOwnFoldersAndDropsOrdinaryCommands) {
  Harness h;
  NativeBackend main(h.settings(nullptr));
  auto developer = main.nightly_context();
  ASSERT_TRUE(developer);
  EXPECT_FALSE(developer->nightly_context());
  EXPECT_FALSE(main.nightly_available());
  EXPECT_EQ(developer->capabilities().reveal_label, "Show in Finder");
  EXPECT_FALSE(developer->capabilities().launcher_updates);
  EXPECT_TRUE(std::filesystem::is_directory(h.dir / "cache" / "pre-release" / "v1") ||
              !std::filesystem::exists(h.dir / "cache" / "pre-release" / "v1"));

  // The commands the developer channel has no use for produce nothing at all.
  for (proto::Command c : {proto::Command(cmd::UpdateLauncher{}), proto::Command(cmd::ListReleases{"lumetto"}),
                           proto::Command(cmd::AddDesktopShortcut{"lumetto"}),
                           proto::Command(cmd::SetDownloadOrder{{"lumetto"}}), proto::Command(cmd::RefreshAgents{})})
    developer->send(std::move(c));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& e : developer->poll()) {
    EXPECT_FALSE(std::holds_alternative<ev::Releases>(e));
    EXPECT_FALSE(std::holds_alternative<ev::Notify>(e));
    EXPECT_FALSE(std::holds_alternative<ev::Finished>(e));
  }

  // Both back ends share one job table for the launcher's restart, under their own keys.
  auto& dev = dynamic_cast<NativeBackend&>(*developer);
  ASSERT_EQ(dev.shared()->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  EXPECT_TRUE(developer->has_active_jobs());
  EXPECT_FALSE(main.has_active_jobs());
  EXPECT_TRUE(main.shared()->lifecycle->jobs.contains("nightly:lumetto"));
}

TEST(DeveloperChannel, UnusableFoldersGiveABackEndThatOnlyRefuses) {
  Harness h;
  std::filesystem::create_directories(h.dir / "elsewhere");
  std::filesystem::create_directories(h.dir / "data");
  std::filesystem::create_directory_symlink(h.dir / "elsewhere", h.dir / "data" / "pre-release");
  NativeBackend main(h.settings(nullptr));
  const int wakes = h.window.wakes();
  auto refused = main.nightly_context();
  ASSERT_TRUE(refused);
  EXPECT_GT(h.window.wakes(), wakes);
  auto* r = dynamic_cast<be::RefusedNightlyBackend*>(refused.get());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->message().starts_with("Developer build storage is unavailable: "));
  EXPECT_TRUE(r->message().ends_with("Fix the folders and restart the launcher to try again."));
  EXPECT_EQ(refused->capabilities(), (proto::Capabilities{"Show", false, false, false}));

  const auto apps = be::developer_app_ids(Os::MacOs);
  auto first = refused->poll();
  EXPECT_EQ(first.size(), apps.size() * 3);  // warning, offer, status
  EXPECT_TRUE(refused->poll().empty());

  refused->send(cmd::DetectAll{});
  EXPECT_EQ(refused->poll().size(), apps.size() * 2);  // the warning is not repeated
  refused->send(cmd::Configure{});
  EXPECT_TRUE(refused->poll().empty());
  refused->send(cmd::Check{true});
  auto checked = refused->poll();
  ASSERT_FALSE(checked.empty());
  const auto* done = std::get_if<ev::CheckFinished>(&checked.back());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->outcome, 3);
  // Nothing of the developer channel was made.
  EXPECT_FALSE(std::filesystem::exists(h.dir / "elsewhere" / "v1"));
}

}  // namespace

namespace {

TEST(DeveloperChannel, JobRequestsAreRefusedWithTheChannelsReasons) {
  Harness h;
  NativeBackend main(h.settings(nullptr));
  auto developer = main.nightly_context();
  ASSERT_TRUE(developer);
  auto refusal = [&](proto::Command c) {
    developer->send(std::move(c));
    std::string reason = "none";
    h.window.wait_for(
        *developer,
        [&](const proto::Event& e) {
          const auto* r = std::get_if<ev::DeveloperBuildRefused>(&e);
          if (r) reason = r->reason;
          return r != nullptr;
        },
        std::chrono::seconds(5));
    return reason;
  };
  EXPECT_EQ(refusal(cmd::Install{"nope"}), "Unknown nightly app.");
  EXPECT_EQ(refusal(cmd::Install{"lumetto"}),
            "Developer build installs and updates are off. Retained copies and data are kept.");
  EXPECT_EQ(refusal(cmd::InstallVersion{"lumetto", "v1", std::nullopt}),
            "Nightly cannot replace a Stable/custom path or join a shared installer batch.");
  EXPECT_EQ(refusal(cmd::Uninstall{"lumetto"}), "No owned nightly copy is recorded.");
  EXPECT_EQ(refusal(cmd::Launch{"lumetto", {}}), "No owned nightly copy is recorded.");
  proto::BackendOptions on;
  on.nightly_enabled = true;
  developer->send(cmd::Configure{on});
  // Nothing is selected until a developer-builds check has verified a listed build.
  EXPECT_EQ(refusal(cmd::Install{"lumetto"}),
            "The Developer Builds catalog selection is stale or unavailable. Refresh before installing.");
  EXPECT_FALSE(developer->has_active_jobs());
  settle(dynamic_cast<NativeBackend&>(*developer));
}

}  // namespace
