#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "channels/channel.hpp"
#include "backend_fixture.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_test_support/log_capture.hpp"
#include "tovrin_test_support/wait.hpp"

namespace backend_test {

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


TEST(BackendShared, ReservationsPerBackEndAndWhileRestarting) {
  Harness h;
  auto life = std::make_shared<be::ProcessLifecycle>();
  NativeBackend main_backend(be::make_main_channel(h.settings(nullptr), life));
  NativeBackend dev_backend(be::make_nightly_channel(h.settings(nullptr), life));
  Shared& main = *be::TestProbe::shared(main_backend);
  Shared& dev = *be::TestProbe::shared(dev_backend);

  EXPECT_EQ(main.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  EXPECT_EQ(main.reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Busy);
  // The nightly back end keys its jobs apart, so the same app may run there too.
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
  NativeBackend window_side(h.settings(nullptr), true);
  const auto& backend = be::TestProbe::shared(window_side);
  ASSERT_EQ(backend->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  const int wakes = h.window.wakes();
  {
    be::JobGuard guard(be::job_lease(backend), "lumetto");
    guard.set_final_event(ev::DeveloperBuildFinished{std::string("ok"), "lumetto", proto::NightlyJob::Install});
    EXPECT_TRUE(window_side.has_active_jobs());
    EXPECT_TRUE(window_side.poll().empty());
  }
  // The window is told.
  EXPECT_EQ(h.window.wakes(), wakes + 1);
  const auto events = window_side.poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(window_side.has_active_jobs());
  EXPECT_TRUE(window_side.poll().empty());
  EXPECT_EQ(backend->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
}

// The nightly channel keeps its own view of the options it offers by: every change of the kinds
// reaches it, and only a switch of nightly builds makes the lookup's results stale.
TEST(BackendShared, TheDeveloperLookupFollowsTheOptions) {
  be::developer_channel::NightlyLookup lookup;
  auto seen = [&] {
    return lookup.read([](const be::developer_channel::NightlyView& view) {
      return std::tuple{view.enabled, view.preferred_kinds, view.lookup.invalidations};
    });
  };
  proto::BackendOptions options;
  options.preferred_kinds = {PackageKind::PortableZip};
  const struct {
    const char* step;
    bool on;
    std::vector<PackageKind> kinds;
    std::uint64_t invalidations;
  } steps[] = {
      {"kinds while off", false, {PackageKind::PortableZip}, 0},
      {"switched on", true, {PackageKind::PortableZip}, 1},
      {"other kinds", true, {PackageKind::Dmg}, 1},
      {"the same again", true, {PackageKind::Dmg}, 1},
      {"switched off", false, {PackageKind::Dmg}, 2},
  };
  for (const auto& step : steps) {
    options.nightly_enabled = step.on;
    options.preferred_kinds = step.kinds;
    lookup.configure(options);
    EXPECT_EQ(seen(), std::tuple(step.on, step.kinds, step.invalidations)) << step.step;
    EXPECT_EQ(lookup.enabled(), step.on) << step.step;
  }
}

TEST(BackendShared, DownloadSizesFollowTheirInvalidations) {
  Harness h;
  Shared s(h.settings(nullptr), be::main_plans(), nullptr);
  auto size = [&](const std::string& app) {
    return be::TestProbe::releases(s).size_of(app).value();
  };
  auto sized = [&](const std::string& app) {
    return be::TestProbe::releases(s).size_of(app).has_value();
  };
  s.invalidate_download_size("lumetto");
  EXPECT_EQ(size("lumetto").generation, 1u);
  EXPECT_FALSE(size("lumetto").kind);

  s.store_detected("nodric", std::nullopt);
  EXPECT_FALSE(sized("nodric"));
  s.store_detected("nodric", bundle("1.0.0"));
  s.store_detected("nodric", bundle("1.0.0"));
  EXPECT_EQ(size("nodric").generation, 1u);
  s.store_detected("nodric", std::nullopt);
  EXPECT_EQ(size("nodric").generation, 2u);

  s.store_latest("nodric", release_of("nodric", "1.0.0"));
  s.store_latest("nodric", release_of("nodric", "1.0.0"));
  EXPECT_EQ(size("nodric").generation, 3u);
}

TEST(BackendShared, SystemKindsAreProbedAtMostOnceAMinute) {
  Harness h;
  Shared s(h.settings(nullptr), be::main_plans(), nullptr);
  EXPECT_TRUE(s.last_system_kinds().kinds.empty());
  EXPECT_EQ(s.system_kinds().kinds, std::vector{PackageKind::Dmg});
  const auto stamp = *be::TestProbe::kinds(s).probed_at();
  h.clock.monotonic += 30;
  s.system_kinds();
  EXPECT_EQ(*be::TestProbe::kinds(s).probed_at(), stamp);
  h.clock.monotonic += 30;
  s.system_kinds();
  EXPECT_EQ(*be::TestProbe::kinds(s).probed_at(), stamp + 60);
}

// A window that keeps its own lock while it talks to the back end and takes it again when woken,
// as an event loop may: the back end must never wake it while holding a lock of its own.
TEST(BackendShared, TheWindowIsWokenWithNoLockOfTheBackEndHeld) {
  CatalogSite site;
  site.publish(catalog_for_all("1.0.0"));
  Harness h;
  auto ui = std::make_shared<std::recursive_mutex>();
  be::Settings settings = h.settings(&site);
  settings.wake = [ui, wake = settings.wake] {
    std::lock_guard lock(*ui);
    wake();
  };
  {
    std::lock_guard lock(h.installed_mutex);
    h.installed_apps["lumetto"] = bundle("1.0.0");
  }
  NativeBackend backend(std::move(settings));
  be::TestProbe::shared(backend)->store_latest("lumetto", release_of("lumetto", "1.1.0"));
  const std::string last(TovrinApp::all().back().id);
  {
    std::lock_guard lock(*ui);
    backend.send(cmd::DetectAll{});
    backend.send(cmd::Configure{});
    backend.send(cmd::Check{true});
  }
  // The detection, the replanning and the check each report every app; meanwhile the window
  // keeps asking.
  int rounds = 0;
  bool checked = false;
  tovrin_test_support::wait_until(
      [&] {
        std::lock_guard lock(*ui);
        for (const auto& e : backend.poll()) {
          const auto* kept = std::get_if<ev::DownloadKept>(&e);
          if (kept && kept->app == last) ++rounds;
          checked = checked || std::holds_alternative<ev::CheckFinished>(e);
        }
        backend.send(cmd::Cancel{"nodric"});
        backend.send(cmd::Pause{"lumetto"});
        (void)backend.download_size("lumetto");
        return rounds >= 3 && checked;
      },
      [](bool done) { return done; }, std::chrono::seconds(20), std::chrono::milliseconds(1));
  EXPECT_EQ(rounds, 3);
  EXPECT_TRUE(checked);
  settle(backend);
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
  EXPECT_EQ(plan(rc, options).error().text,
            "the selected version isn't available yet. Check for updates before installing.");
  options.prereleases = true;
  EXPECT_TRUE(plan(rc, options));
  EXPECT_EQ(plan(nightly, options).error().text,
            "Nightly builds use the separate developer channel; the stable copy was left unchanged.");

  options.versions["lumetto"] = proto::Pinned{"v1.3.0"};
  EXPECT_FALSE(plan(stable, options));
  options.versions["lumetto"] = proto::Pinned{"v1.4.0"};
  EXPECT_TRUE(plan(stable, options));

  EXPECT_EQ(be::install_plan(app, std::nullopt, mac, {}, std::nullopt, std::nullopt, std::nullopt).error().text,
            "the selected release hasn't been found yet. Check for updates first.");
  Release other = stable;
  other.assets[0].name = "lumetto-1.4.0-windows-x64.msi";
  EXPECT_EQ(plan(other, {}).error().text, "Lumetto 1.4.0 has no download for macOS");
  // A download the job would refuse before fetching it is refused by the plan, so the window never
  // offers it; one without a listed size is not refused (its answer bounds it).
  Release unchecked = stable;
  unchecked.assets[0].sha256.reset();
  EXPECT_EQ(plan(unchecked, {}).error().text,
            "the release publishes no checksum for lumetto-1.4.0-macos-arm64.dmg, so it can't be verified and wasn't "
            "installed. Try again later, or report it on GitHub.");
  unchecked.assets.push_back({"SHA256SUMS.txt", 0, "https://github.com/wendmoor/lumetto/releases/download/v1.4.0/"
                                                   "SHA256SUMS.txt", std::nullopt});
  unchecked.assets[0].size = 0;
  EXPECT_TRUE(plan(unchecked, {}));

  // A copy a package manager looks after is refused with a sentence, or quietly for the report.
  Installed managed = bundle("1.0.0");
  managed.origin = palevo_launcher_core::status::Origin::Outside;
  EXPECT_NE(be::install_plan(app, stable, mac, {}, managed, std::nullopt, std::nullopt).error().text, "");
  EXPECT_EQ(be::install_plan(app, stable, mac, {}, managed, std::nullopt, be::SystemKinds{{PackageKind::Dmg}, false})
                .error(),
            be::PlanError(be::PlanErrorKind::ManagedElsewhere, ""));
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
  EXPECT_EQ(done.outcome, proto::AnswerOrigin::NoRequest);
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
  EXPECT_EQ(be::TestProbe::catalog_pacing(*be::TestProbe::shared(*backend)).failed_fetches(), 1u);
  EXPECT_EQ(h.window.all<ev::CheckFinished>().back().outcome, proto::AnswerOrigin::Api);

  // Four minutes later the code host is not asked again: the answers are remembered.
  h.source->reset_counts();
  h.clock.now += 240;
  backend->send(cmd::Check{false});
  ASSERT_TRUE(finished());
  EXPECT_EQ(h.source->count("latest"), 0);
  EXPECT_EQ(h.source->count("cached"), static_cast<int>(TovrinApp::all().size()) + 1);
}

// The warnings the back end's threads wrote since the last call, in order.
std::vector<std::string> taken(tovrin_test_support::LogCapture& warnings) {
  std::vector<std::string> out;
  for (auto& line : warnings.take()) out.push_back(std::move(line.message));
  return out;
}

std::string lumetto_latest(Window& window) {
  for (const auto& l : window.all<ev::Latest>())
    if (l.app == "lumetto") {
      const auto* found = std::get_if<proto::LatestRelease::Found>(&l.latest.value);
      return found ? found->release.tag : fmt::format("(answer {} from source {})", l.latest.value.index(),
                                                      static_cast<int>(l.source));
    }
  return "(no answer)";
}

// An attacker on the path, or a stale mirror, serves an older catalog that the maker did sign, or
// another document of the maker's: it is refused, the newer catalog stays in force through checks
// and restarts, and "feed.json" keeps it.
TEST_F(CheckTest, AnOlderSignedCatalogNeverTakesTheNewerOnesPlace) {
  tovrin_test_support::LogCapture warnings(tovrin_log::Level::Warn);
  site.publish(catalog_for_all("1.1.0", "2027-01-15T08:00:30Z"));
  backend->send(cmd::Check{true});
  ASSERT_TRUE(finished());
  EXPECT_EQ(lumetto_latest(h.window), "v1.1.0");
  const std::string kept = tovrin_test_support::read_file(h.dir / "cache" / "feed.json");

  const struct {
    std::string document;
    std::string warning;
  } stale[] = {
      {catalog_for_all("1.0.0", "2027-01-15T07:00:00Z"),
       "the signed catalog of 2027-01-15T07:00:00Z is older than the one of 2027-01-15T08:00:30Z already accepted, "
       "so it was refused"},
      {catalog_for_all("1.0.0", "2027-01-15T08:00:30Z"),
       "the signed catalog of 2027-01-15T08:00:30Z differs from the one of the same time already accepted, so it "
       "was refused"},
      // The announcements, signed with the same key, served at the catalog's address.
      {"[[announcements]]\nid = \"welcome\"\ntitle = \"Hello\"\n", ""},
  };
  for (const auto& c : stale) {
    site.publish(c.document);
    taken(warnings);
    h.window.forget();
    h.clock.now += 600;  // past the feed throttle's hold after a success or a failure
    const int before = site.requests.load();
    backend->send(cmd::Check{true});
    ASSERT_TRUE(finished());
    EXPECT_EQ(site.requests.load() - before, 2);  // one attempt: the same stale copy is not asked for again
    EXPECT_EQ(lumetto_latest(h.window), "v1.1.0");
    EXPECT_EQ(tovrin_test_support::read_file(h.dir / "cache" / "feed.json"), kept);
    const auto lines = taken(warnings);
    if (!c.warning.empty()) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.warning), lines.end()) << c.warning;
    }
  }

  site.publish(stale[1].document);
  // After a restart the older one is refused again. A first check whose catalog failed asks the
  // code host, as it does when the site is down; the older release is never offered.
  settle(*backend);
  h.window.forget();
  h.source->latest_answers["wendmoor/lumetto"] =
      proto::LatestRelease{proto::LatestRelease::Found{release_of("lumetto", "1.1.0")}};
  backend = std::make_unique<NativeBackend>(h.settings(&site));
  h.clock.now += 1200;  // past the saved back-off of three failures
  backend->send(cmd::Check{true});
  ASSERT_TRUE(finished());
  EXPECT_EQ(lumetto_latest(h.window), "v1.1.0");
  EXPECT_EQ(tovrin_test_support::read_file(h.dir / "cache" / "feed.json"), kept);
  EXPECT_EQ(taken(warnings), std::vector<std::string>{stale[1].warning});
  settle(*backend);
}

}  // namespace

}  // namespace backend_test
