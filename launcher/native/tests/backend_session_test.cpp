#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <thread>

#include "backend/jobs.hpp"
#include "backend_fixture.hpp"
#include "palevo_launcher_native/self_update/self_update.hpp"

namespace backend_session_test {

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


// An installer that reports its phases and waits at a gate, honouring pause and cancel as the
// real one does.
struct GateInstaller {
  // Held by the actions while they note a call or look at the gate, because they run on the back
  // end's threads.
  std::mutex mutex;
  std::condition_variable opened;
  // Open from the start, so installs run straight through unless a test calls close().
  bool open = true;
  std::vector<std::pair<std::string, bool>> calls;  // app, downgrade
  std::vector<std::string> removed;                 // apps whose copy was removed
  // Keeps the last tag it was given; an install without an older release leaves it as it was.
  std::optional<std::string> put_back_tag;
  // The answer of the occupied action for an app with neither a copy nor a record; empty means
  // that nothing is in the way.
  std::optional<std::filesystem::path> occupied_path;
  // Overwritten by each install, unlike put_back_tag.
  std::optional<std::filesystem::path> replaced;
  // How the next installs fail, as the installer tells it.
  std::optional<palevo_launcher_native::install::JobError> failure;

  // Holds the installs that reach the gate from now on.
  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    // Wakes all of them, as installs of several apps may be waiting.
    opened.notify_all();
  }

  // The actions keep a pointer to this object, so it must outlive the back end they are given to.
  be::SystemActions actions() {
    be::SystemActions i;
    i.install = [this](palevo_launcher_native::install::Request r,
                       palevo_launcher_native::install::Job& j) -> be::InstallResult {
      // Reported before the gate, so a test that has seen this phase with the gate closed knows
      // that the job is running and can't have finished.
      j.progress(proto::JobPhase{proto::JobPhase::Downloading{0, 4}});
      {
        std::unique_lock lock(mutex);
        calls.emplace_back(std::string(r.app.id), j.going_back);
        if (j.older_release) put_back_tag = j.older_release->tag;
        replaced = j.replace_approved;
        // Comes before the gate, so it applies with the gate closed too. It stays set, and later
        // installs fail the same way until a test changes it.
        if (failure) return {std::unexpected(*failure), std::nullopt};
        while (!open) {
          // Pause and cancel are looked at only while the gate is closed; with the gate open the
          // install runs to its end.
          if (auto stopped = j.stop->check(); !stopped)
            return {std::unexpected(palevo_launcher_native::install::JobError(
                        stopped.error() == tovrin_update::http::Halt::Paused
                            ? palevo_launcher_native::install::JobKind::Paused
                            : palevo_launcher_native::install::JobKind::Cancelled,
                        std::string(tovrin_update::http::words(stopped.error())))),
                    std::nullopt};
          // Pause and cancel don't notify this condition, so the wait ends every 10 ms to look at
          // them again. It gives up the mutex meanwhile, which lets release() in.
          opened.wait_for(lock, std::chrono::milliseconds(10));
        }
      }
      // The mutex is free again here, so the progress callback never runs under it.
      j.progress(proto::JobPhase{proto::JobPhase::Downloading{4, 4}});
      j.progress(proto::JobPhase{proto::JobPhase::Installing{}});
      // Made from the request alone: Lumetto at 1.0.0 gives version "1.0.0" and the path
      // "/Applications/Lumetto.app". No file is put there.
      palevo_launcher_native::manifest::Record record;
      record.version = r.release.version_label();
      record.kind = r.kind;
      record.path = "/Applications/" + std::string(r.app.name) + ".app";
      return {std::optional(record), std::nullopt};
    };
    // Only notes the app and reports success. Detection goes on finding the copy until the test
    // takes it out of installed_apps.
    i.uninstall = [this](const TovrinApp& app,
                         const Installed&) -> std::expected<void, palevo_launcher_native::install::Error> {
      std::lock_guard lock(mutex);
      removed.emplace_back(app.id);
      return {};
    };
    i.launch = [](const TovrinApp&, const Installed&,
                  const std::vector<std::string>&) -> std::expected<void, palevo_launcher_native::install::Error> {
      return {};
    };
    i.reveal = [](const std::filesystem::path&) -> std::expected<void, palevo_launcher_native::process::Error> {
      return {};
    };
    i.occupied = [this](const TovrinApp&, PackageKind, const std::optional<Installed>& copy,
                        const std::optional<palevo_launcher_native::manifest::Record>& record,
                        const proto::InstallLocations&, const palevo_launcher_native::paths::Paths&)
        -> std::expected<std::optional<std::filesystem::path>, palevo_launcher_native::install::Error> {
      std::lock_guard lock(mutex);
      // With a copy or a record the folder counts as the app's own, so there is nothing to ask the
      // user about.
      if (copy || record) return std::nullopt;
      return occupied_path;
    };
    return i;
  }
};

// Makes a predicate for wait_for that accepts an event of type E for one app; E needs a member
// named app. The name is captured by value, so the predicate doesn't depend on the caller's
// string.
template <class E>
auto finished_for(std::string app) {
  return [app](const proto::Event& e) {
    const auto* f = std::get_if<E>(&e);
    return f && f->app == app;
  };
}

// The site, the harness and the installer are declared before the back end and so destroyed after
// it, as its settings refer to them.
struct SessionTest : ::testing::Test {
  CatalogSite site;
  Harness h;
  GateInstaller gate;
  std::unique_ptr<NativeBackend> backend;
  // Atomic because the update runs on a thread of the back end while the test reads it.
  std::atomic<int> updates{0};

  void SetUp() override {
    const std::string doc = catalog_for_all("1.0.0");
    // The same text goes to the site and, with its signature, into the cache file, so both ways
    // lead to the same versions.
    site.publish(doc);
    // The cache a previous run left behind.
    h.dir.write("cache/feed.json", be::encode({doc, site.key.sign(doc)}));
    // The settings are made after the cache file is written, so the back end can't start without
    // it.
    be::Settings s = h.settings(&site);
    s.actions = gate.actions();
    // Presents the running launcher as an installed macOS app that may update itself, whatever the
    // tests really run as.
    s.self_update.current = [] { return std::optional<be::SelfUpdate::Install>(tovrin_update::self_update::MacApp{}); };
    s.self_update.is_self_updating = [] { return true; };
    // Lower than the 1.0.0 of the catalog, so a check finds a launcher update to offer.
    s.self_update.current_version = [] { return palevo_launcher_core::version::parse("0.0.0"); };
    s.self_update.just_updated_to = [](const auto&, const auto&) { return false; };
    s.self_update.installs_from = [](const auto&, const auto&, auto) { return true; };
    s.self_update.update = [this](const auto&, const Release&, std::string_view, auto, const auto&, const auto&,
                                  const auto&, const auto&, const tovrin_update::self_update::Ready& ready)
        -> std::expected<void, palevo_launcher_native::self_update::Error> {
      // Counted before ready is asked, so an update that is then refused counts as well.
      ++updates;
      namespace update = palevo_launcher_native::self_update;
      // Here gate is the answer of ready and not the fixture's installer. A refusal comes back as
      // a Prepare error with its text unchanged.
      if (auto gate = ready(); !gate) return std::unexpected(update::Error(update::ErrorKind::Prepare, gate.error().text));
      return {};
    };
    backend = std::make_unique<NativeBackend>(std::move(s));
  }
  // Lets the work of the back end end before the installer and the folders it uses are destroyed.
  void TearDown() override { settle(*backend); }

  // The app's next job outcome not yet taken, in the order they were reported.
  proto::Outcome outcome_of(const std::string& app) {
    // Each app has its own place in the list of events, so taking one app's outcome doesn't use up
    // another's.
    std::size_t& from = taken[app];
    // After forget() the list may be shorter than the remembered place; reading then starts at the
    // front again.
    if (from > h.window.seen.size()) from = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      while (from < h.window.seen.size()) {
        // The place moves on before the event is judged, so no event is looked at twice and a
        // second call finds the next outcome.
        const auto* f = std::get_if<ev::Finished>(&h.window.seen[from++]);
        if (f && f->app == app) return f->outcome;
      }
      // Only brings in new events; its result is dropped because the loop above finds the outcome
      // itself. The short limit leads back to that loop until the 20 seconds are over.
      h.window.wait_for(*backend, finished_for<ev::Finished>(app), std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    ADD_FAILURE() << "no outcome for " << app;
    // A failure no test expects, so the caller's own comparison fails too and there is still an
    // error to read.
    return failed(proto::FailureKind::Failed, "no outcome");
  }
  static proto::Outcome failed(proto::FailureKind kind, std::string text) {
    return std::unexpected(proto::Failure(kind, std::move(text)));
  }
  std::map<std::string, std::size_t> taken;

  // Changes only what the next detection will find; the back end doesn't know of the copy until it
  // detects again.
  void installed(const std::string& app, std::string_view version, palevo_launcher_core::status::Origin origin) {
    Installed i = bundle(version);
    i.origin = origin;
    // Detection reads the same map from another thread.
    std::lock_guard lock(h.installed_mutex);
    h.installed_apps[app] = i;
  }
};

TEST_F(SessionTest, StartUpReplaysTheCacheWithoutARequest) {
  // Older than the 1.0.0 in the catalog, so this app has an update that can be installed.
  installed("nodric", "0.9.0", palevo_launcher_core::status::Origin::AppBundle);
  backend->replay_cache();
  backend->detect_all();
  // Detection has reached the end once the last app of the table is reported.
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* d = std::get_if<ev::Detected>(&e);
    return d && d->app == TovrinApp::all().back().id;
  }));
  // Neither the site nor the release source was asked, so what follows came from the cache file.
  EXPECT_EQ(site.requests.load(), 0);
  EXPECT_EQ(h.source->count("latest") + h.source->count("cached"), 0);
  EXPECT_EQ(h.window.all<ev::Latest>().size(), TovrinApp::all().size());
  const auto installable = h.window.all<ev::Installable>();
  ASSERT_FALSE(installable.empty());
  EXPECT_EQ(installable.back().app, "nodric");
  EXPECT_TRUE(installable.back().installable);
  ASSERT_TRUE(h.window.wait_for(*backend, finished_for<ev::DownloadKept>("nodric")));
  // The size is known from the cached catalog alone, before anything is downloaded.
  EXPECT_EQ(backend->download_size("nodric"), std::pair(PackageKind::Dmg, std::uint64_t{4}));
}

TEST_F(SessionTest, AnInstallThatPausedItselfEndsAsAConnectionThatKeepsDropping) {
  using Kind = palevo_launcher_native::install::JobKind;
  backend->replay_cache();
  // Each row pairs what the installer reports with what the window must be told.
  const struct {
    Kind kind;
    std::string said;
    proto::FailureKind ended;
    std::string shown;
  } cases[] = {
      {Kind::Paused, "paused", proto::FailureKind::Stalled, std::string(proto::CONNECTION_KEEPS_DROPPING)},
      // The kind decides, not the words.
      {Kind::Download, "paused", proto::FailureKind::Failed, "paused"},
      {Kind::Cancelled, "cancelled", proto::FailureKind::Cancelled, "cancelled"},
      {Kind::InstallCancelled, "install cancelled", proto::FailureKind::InstallCancelled, "install cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    // Replaced in each round. This is safe to do because outcome_of has waited for the job of the
    // round before.
    gate.failure = palevo_launcher_native::install::JobError(c.kind, c.said);
    backend->send(cmd::Install{"lumetto"});
    // In the first row no Pause was sent, so a job that says it paused is shown as stalled, with
    // the text for a connection that keeps dropping.
    EXPECT_EQ(outcome_of("lumetto"), failed(c.ended, c.shown));
  }
}

TEST_F(SessionTest, InstallPauseResumeCancelAndRemove) {
  backend->replay_cache();
  // Closed before the install is sent, so the job can't end before the pause arrives.
  gate.close();
  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  EXPECT_TRUE(backend->has_active_jobs());
  // A second request for the same app while its job runs is dropped.
  backend->send(cmd::Install{"lumetto"});
  backend->send(cmd::Pause{"lumetto"});
  // The window asked for this pause, so it is reported as Paused and not as Stalled.
  EXPECT_EQ(outcome_of("lumetto"), failed(proto::FailureKind::Paused, "paused"));
  EXPECT_FALSE(backend->has_active_jobs());
  // Only the first request reached the installer.
  EXPECT_EQ(gate.calls.size(), 1u);

  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  backend->send(cmd::Cancel{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), failed(proto::FailureKind::Cancelled, "cancelled"));

  // The gate opens before the third install, which therefore runs to its end.
  gate.release();
  backend->send(cmd::Install{"lumetto"});
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::string("Lumetto installed: 1.0.0")));
  // Read from the file and not from the back end, so this shows that the record was saved.
  const auto saved = palevo_launcher_native::manifest::Manifest::load(h.dir / "data" / "installed.json");
  ASSERT_TRUE(saved.apps.contains("lumetto"));
  EXPECT_EQ(saved.apps.at("lumetto").version, "1.0.0");

  installed("lumetto", "1.0.0", palevo_launcher_core::status::Origin::AppBundle);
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
  // The first attempt ends as a failure that names the folder, and the question to the user comes
  // as an event of its own.
  EXPECT_EQ(outcome_of("lumetto"), failed(proto::FailureKind::Failed, proto::already_exists(path)));
  const auto consent = h.window.all<ev::ConfirmReplace>();
  ASSERT_EQ(consent.size(), 1u);
  EXPECT_EQ(consent[0].path, path);
  // The folder was found occupied before the installer was called.
  EXPECT_TRUE(gate.calls.empty());

  // The answer repeats the path that the user was asked about.
  backend->send(cmd::InstallReplacing{"lumetto", path});
  EXPECT_TRUE(outcome_of("lumetto").has_value());
  // The approved path reached the installer through the job.
  EXPECT_EQ(gate.replaced, gate.occupied_path);
}

TEST_F(SessionTest, GoingBackNeedsConsentForAnUnpublishedPutBackPoint) {
  // The installed 1.2.0 is no longer published; its release candidate is the nearest point to come
  // back to.
  installed("nodric", "1.2.0", palevo_launcher_core::status::Origin::WindowsInstaller);
  Release rc = release_of("nodric", "1.2.0-rc.1");
  // The flag is set by hand; the test relies on it and not on the version text alone.
  rc.prerelease = true;
  // Leaves out 1.2.0, so the installed version has no release to return to.
  h.source->version_lists["wendmoor/nodric"] = {release_of("nodric", "1.0.0"), rc};
  backend->replay_cache();
  backend->detect_all();
  ASSERT_TRUE(h.window.wait_for(*backend, finished_for<ev::DownloadKept>("nodric")));

  // No put-back point is named, so this counts as asked without consent.
  backend->send(cmd::InstallVersion{"nodric", "v1.0.0", std::nullopt});
  const auto refused = outcome_of("nodric");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "Nodric 1.2.0 isn't published, so going back waits for your answer. Nothing was changed.");
  const auto consent = h.window.all<ev::ConfirmGoBack>();
  ASSERT_EQ(consent.size(), 1u);
  EXPECT_EQ(consent[0].installed, "1.2.0");
  EXPECT_EQ(consent[0].chosen, "v1.0.0");
  // The candidate is offered because it is the nearest release below the installed 1.2.0; 1.0.0 is
  // the one to be installed.
  EXPECT_EQ(consent[0].fallback, "v1.2.0-rc.1");

  // Consent is given by naming the offered tag.
  backend->send(cmd::InstallVersion{"nodric", "v1.0.0", std::string("v1.2.0-rc.1")});
  EXPECT_EQ(outcome_of("nodric"), proto::Outcome(std::string("Nodric went back to 1.0.0")));
  ASSERT_EQ(gate.calls.size(), 1u);
  // The second value is going_back, which tells a downgrade from an ordinary install.
  EXPECT_TRUE(gate.calls[0].second);
  EXPECT_EQ(gate.put_back_tag, "v1.2.0-rc.1");

  // A tag that is not the release the back end knows is refused before anything happens.
  backend->send(cmd::InstallVersion{"nodric", "v0.5.0", std::nullopt});
  // The text names the tag as it was asked for, because no known release belongs to it.
  EXPECT_EQ(outcome_of("nodric").error().text,
            "Nodric v0.5.0 isn't the version to install any more, so nothing was changed. Choose the version again.");
}

TEST_F(SessionTest, TheLauncherUpdateWaitsBehindARunningInstall) {
  // The launcher's own release has to be known first; the check brings it in from the site.
  backend->send(cmd::Check{true});
  ASSERT_TRUE(h.window.wait_for_kind<ev::LauncherUpdate>(*backend));
  ASSERT_TRUE(h.window.wait_for_kind<ev::CheckFinished>(*backend));
  EXPECT_TRUE(backend->capabilities().launcher_updates);
  EXPECT_EQ(backend->launcher_kind(), PackageKind::Dmg);

  gate.close();
  backend->send(cmd::Install{"lumetto"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Progress>(*backend));
  backend->send(cmd::UpdateLauncher{});
  // The launcher's progress arrives under its own id among that of the other jobs, so both the app
  // and the phase are checked.
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* p = std::get_if<ev::Progress>(&e);
    return p && p->app == "palevo-launcher" &&
           std::holds_alternative<proto::JobPhase::WaitingForInstall>(p->phase.value);
  }));
  // A second launcher update while the first waits produces nothing.
  backend->send(cmd::UpdateLauncher{});
  // Lets the install end, which is what the launcher update was waiting for.
  gate.release();
  ASSERT_TRUE(h.window.wait_for_kind<ev::LauncherUpdated>(*backend));
  // One update although two were asked for.
  EXPECT_EQ(updates.load(), 1);
  // The waiting update did not disturb the install it waited for.
  EXPECT_EQ(outcome_of("lumetto"), proto::Outcome(std::string("Lumetto installed: 1.0.0")));

  // The launcher is about to restart: no new job starts.
  backend->send(cmd::Install{"nodric"});
  EXPECT_EQ(outcome_of("nodric").error().text,
            "Palevo Launcher is restarting to finish its update. Try again once it's back.");
}

TEST_F(SessionTest, CommandsTheOrdinaryBackEndRefuses) {
  backend->send(cmd::InstallDeveloperBuild{"lumetto", release_of("lumetto", "1.0.0")});
  EXPECT_EQ(outcome_of("lumetto").error().text, proto::NIGHTLY_ONLY_INSTALL);
  backend->send(cmd::Launch{"lumetto", {}});
  // Nothing has been detected in this test, so there is no copy to start.
  EXPECT_EQ(outcome_of("lumetto").error().text, "Lumetto isn't installed");
  // Unlike in the test above, no check was sent first.
  backend->send(cmd::UpdateLauncher{});
  EXPECT_EQ(outcome_of("palevo-launcher").error().text, proto::CANNOT_SELF_UPDATE);
  backend->send(cmd::ListReleases{"palevo-launcher"});
  ASSERT_TRUE(h.window.wait_for_kind<ev::Releases>(*backend));
  EXPECT_EQ(h.window.all<ev::Releases>()[0].app, "palevo-launcher");
}

// The window asks for everything at once while the check, the detection, the replanning and jobs
// share the state; each still ends and reports, with nothing lost.
TEST_F(SessionTest, EverythingAtOnce) {
  installed("nodric", "0.9.0", palevo_launcher_core::status::Origin::AppBundle);
  backend->replay_cache();
  proto::BackendOptions prereleases;
  prereleases.prereleases = true;
  std::vector<std::thread> senders;
  senders.emplace_back([&] { backend->send(cmd::Check{true}); });
  senders.emplace_back([&] { backend->send(cmd::DetectAll{}); });
  senders.emplace_back([&] { backend->send(cmd::Configure{prereleases}); });
  senders.emplace_back([&] { backend->send(cmd::Install{"lumetto"}); });
  // Overlaps with the install of lumetto. Which of the two starts that job depends on the threads,
  // so the test asks only that it ends well.
  senders.emplace_back([&] { backend->send(cmd::UpdateApps{{"nodric", "lumetto"}}); });
  senders.emplace_back([&] { backend->send(cmd::ListReleases{"nodric"}); });
  senders.emplace_back([&] {
    // Reads the state again and again while the others change it, and pauses an app that no one
    // here installs.
    for (int i = 0; i < 20; ++i) {
      (void)backend->download_size("nodric");
      (void)backend->has_active_jobs();
      backend->send(cmd::Pause{"cinvara"});
    }
  });
  // Means only that the commands were sent; the jobs may still be running, so the outcomes are
  // waited for next.
  for (auto& t : senders) t.join();

  EXPECT_TRUE(outcome_of("lumetto").has_value());
  EXPECT_TRUE(outcome_of("nodric").has_value());
  settle(*backend);
  // Collects the events that were reported after the last wait, so the counts below see all of
  // them.
  for (auto& e : backend->poll()) h.window.seen.push_back(std::move(e));
  EXPECT_FALSE(h.window.all<ev::CheckFinished>().empty());
  EXPECT_EQ(h.window.all<ev::Releases>().size(), 1u);
  // A set, because detection may report an app more than once; what matters is that none is left
  // out.
  std::set<std::string> detected;
  for (const auto& d : h.window.all<ev::Detected>()) detected.insert(d.app);
  EXPECT_EQ(detected.size(), TovrinApp::all().size());
  std::set<std::string> reported;
  for (const auto& p : h.window.all<ev::PartialDownload>()) reported.insert(p.app);
  EXPECT_EQ(reported.size(), TovrinApp::all().size());
  EXPECT_EQ(backend->download_size("nodric"), std::pair(PackageKind::Dmg, std::uint64_t{4}));
}

// The install record is damaged and every name to keep it aside under is taken, so it stays where it
// is and nothing may be saved over it.
struct DamagedRecordTest : SessionTest {
  // Two entries can be read and the third can't, as its version is a number, so the file is
  // damaged but not empty of records.
  static constexpr std::string_view DAMAGED =
      R"({"apps": {"cinvara": {"version": "2.0.0", "kind": "Dmg", "path": "/Applications/Cinvara.app", )"
      R"("installed_at": 5}, "nodric": {"version": "0.9.0", "kind": "Dmg", "path": "/Applications/Nodric.app", )"
      R"("installed_at": 5}, "broken": {"version": 1}}})";

  std::filesystem::path file() const { return h.dir / "data" / "installed.json"; }
  // 1 gives "data/installed.json.damaged" and 42 gives "data/installed.json.damaged.42".
  static std::string aside_name(int n) {
    return n == 1 ? std::string("data/installed.json.damaged") : "data/installed.json.damaged." + std::to_string(n);
  }
  std::filesystem::path aside(int n) const { return h.dir / aside_name(n); }

  void SetUp() override {
    // Written before the base set-up, because the back end reads its records when it starts.
    h.dir.write("data/installed.json", DAMAGED);
    // Each copy holds its own number, so a test can tell whether one of them was written over.
    for (int n = 1; n <= 99; ++n) h.dir.write(aside_name(n), std::to_string(n));
    SessionTest::SetUp();
  }

  // What the window last heard of the record's problem, once it has heard anything.
  std::optional<std::string> problem_told() {
    for (auto& e : backend->poll()) h.window.seen.push_back(std::move(e));
    // Waits only if nothing was heard yet, so a problem already reported is answered at once.
    if (h.window.all<ev::InstallRecordProblem>().empty()) {
      const bool heard = h.window.wait_for_kind<ev::InstallRecordProblem>(*backend);
      EXPECT_TRUE(heard) << "the window was never told of the install record";
    }
    const auto told = h.window.all<ev::InstallRecordProblem>();
    // The last report counts. An empty answer normally means that the problem was cleared; if
    // nothing was ever heard, the check above has failed already.
    return told.empty() ? std::nullopt : told.back().problem;
  }

  // A later start of the launcher on the same folders: what its records hold, and whether the
  // window is told at once that they can't be saved.
  std::pair<palevo_launcher_native::manifest::Manifest, bool> restart() {
    be::Settings s = h.settings(&site);
    s.actions = gate.actions();
    NativeBackend later(std::move(s));
    // Copied before the back end settles, so it shows what was read at the start.
    const auto held = be::TestProbe::shared(later)->records.copy();
    bool told = false;
    // Polled straight after construction, because the window must learn of the problem without
    // sending a command.
    for (const auto& e : later.poll()) told = told || std::holds_alternative<ev::InstallRecordProblem>(e);
    // Its work ends before the local back end is destroyed.
    settle(later);
    return {held, told};
  }
};

// Removing or installing an app the record can't hold is refused before anything is done, with the
// sentence the window shows as its lasting notice, so no job reports a change that a later start
// would not read. Once a name to keep the file aside under is free, the next job keeps it aside,
// clears the notice, and what it changes is saved over what still read of the damaged file.
TEST_F(DamagedRecordTest, NoJobChangesAnAppUntilTheDamagedRecordIsKeptAside) {
  const std::string sentence = proto::install_record_damaged(file().string());
  EXPECT_EQ(problem_told(), sentence);
  backend->replay_cache();
  installed("cinvara", "2.0.0", palevo_launcher_core::status::Origin::AppBundle);
  installed("nodric", "0.9.0", palevo_launcher_core::status::Origin::AppBundle);
  // The copies must be known first; otherwise the removal could be refused for want of one and not
  // because of the record.
  backend->send(cmd::DetectAll{});
  ASSERT_TRUE(h.window.wait_for(*backend, [](const proto::Event& e) {
    const auto* d = std::get_if<ev::Detected>(&e);
    return d && d->app == "nodric" && d->installed;
  }));

  // Covers a removal, a first install, an install over a copy, a chosen version and an update of
  // several apps.
  const struct {
    proto::Command command;
    std::string app;
  } refused[] = {{cmd::Uninstall{"cinvara"}, "cinvara"},
                 {cmd::Install{"lumetto"}, "lumetto"},
                 {cmd::Install{"nodric"}, "nodric"},
                 {cmd::InstallVersion{"nodric", "v1.0.0", std::nullopt}, "nodric"},
                 {cmd::UpdateApps{{"nodric"}}, "nodric"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.command.index());
    backend->send(c.command);
    const proto::Outcome outcome = outcome_of(c.app);
    // Compares the full sentence, so a refusal for some other reason doesn't pass.
    EXPECT_EQ(outcome, failed(proto::FailureKind::Failed, sentence))
        << (outcome ? "reported done: " + *outcome : outcome.error().text);
  }
  // The installer was not reached, so no app changed either.
  EXPECT_TRUE(gate.removed.empty());
  EXPECT_TRUE(gate.calls.empty());
  EXPECT_EQ(tovrin_test_support::read_file(file()), DAMAGED);
  // None of the older copies was given up to make room.
  EXPECT_EQ(tovrin_test_support::read_file(aside(42)), "42");
  const auto [held, told] = restart();
  EXPECT_TRUE(told);
  // cinvara and nodric; the entry that can't be read is not among them.
  EXPECT_EQ(held.apps.size(), 2u) << "nothing was removed, and the record still says so";
  EXPECT_TRUE(held.apps.contains("cinvara"));

  // The user clears one of the kept copies.
  std::filesystem::remove(aside(42));
  // Drops the earlier report, so problem_told() has to hear a new one after the next job.
  h.window.forget();
  backend->send(cmd::Uninstall{"cinvara"});
  EXPECT_EQ(outcome_of("cinvara"), proto::Outcome(std::string("Cinvara was removed")));
  // Empty now: the job that found the free name also took the notice away.
  EXPECT_EQ(problem_told(), std::nullopt);
  EXPECT_EQ(gate.removed, std::vector<std::string>{"cinvara"});
  // The damaged text was moved whole to the freed name, including the entry that could not be
  // read.
  EXPECT_EQ(tovrin_test_support::read_file(aside(42)), DAMAGED);
  backend->send(cmd::Install{"lumetto"});
  EXPECT_TRUE(outcome_of("lumetto").has_value());

  // Holds three steps at once: cinvara removed, lumetto added, and nodric carried over from the
  // damaged file.
  const auto saved = palevo_launcher_native::manifest::Manifest::load(file());
  EXPECT_FALSE(saved.apps.contains("cinvara"));
  EXPECT_TRUE(saved.apps.contains("lumetto"));
  EXPECT_EQ(saved.apps.at("nodric").version, "0.9.0") << "what still read of the damaged file is kept";
  const auto [again, told_again] = restart();
  EXPECT_FALSE(told_again);
  // A later start reads the same records as the file holds, and has no problem to report.
  EXPECT_EQ(again, saved);
}

}  // namespace

}  // namespace backend_session_test
