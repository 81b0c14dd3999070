/*
 * Drives the nightly back end from its creation by the ordinary one through checks, pacing,
 * selection, refusals and replay after a restart. Some tests open both back ends, send commands
 * and read the answers from the polled events, which gather in the harness window. Others start
 * nothing and put records and listings straight into the shared view before asking the decision
 * functions. The time those decisions use comes from the harness clock or an argument, so limits
 * are tested to the second. Nightly builds must be switched on before a check does anything, and
 * tests with running tasks let the back end settle before they read the last events.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "backend/jobs.hpp"
#include "developer_channel/check.hpp"
#include "developer_channel/view.hpp"
#include "backend_fixture.hpp"

namespace backend_nightly_test {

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


// The nightly back end is a second NativeBackend made by the main one. It gives no further context
// of its own, which keeps the nesting to one level.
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

  // The commands the nightly channel has no use for produce nothing at all.
  for (proto::Command c : {proto::Command(cmd::UpdateLauncher{}), proto::Command(cmd::ListReleases{"lumetto"}),
                           proto::Command(cmd::AddDesktopShortcut{"lumetto"}),
                           proto::Command(cmd::SetDownloadOrder{{"lumetto"}}), proto::Command(cmd::RefreshAgents{})})
    developer->send(std::move(c));
  // Waiting for the tasks first gives the missing events below their meaning; polled earlier, a
  // late answer would go unnoticed.
  ASSERT_TRUE(h.tasks.wait_idle());
  for (const auto& e : developer->poll()) {
    EXPECT_FALSE(std::holds_alternative<ev::Releases>(e));
    EXPECT_FALSE(std::holds_alternative<ev::Notify>(e));
    EXPECT_FALSE(std::holds_alternative<ev::Finished>(e));
  }

  // Both back ends share one job table for the launcher's restart, under their own keys.
  auto& dev = dynamic_cast<NativeBackend&>(*developer);
  // Reserves under the plain app id through the nightly back end, and the shared table stores it
  // as nightly:lumetto. That prefix is why the nightly side counts an active job and the main one
  // does not.
  ASSERT_EQ(be::TestProbe::shared(dev)->reserve_job("lumetto", std::make_shared<be::Stop>()), Reservation::Reserved);
  EXPECT_TRUE(developer->has_active_jobs());
  EXPECT_FALSE(main.has_active_jobs());
  // The main back end's keys have no prefix, so it sees the nightly job under its full key.
  EXPECT_TRUE(be::TestProbe::shared(main)->jobs.snapshot("nightly:lumetto").busy);
  be::Shared& dev_state = *be::TestProbe::shared(dev);
  // No worker stands behind this reservation, so the test gives it back itself before settling.
  dev_state.jobs.release("lumetto", dev_state.events, std::nullopt);
  settle(dev);
}

// When the channel's folders cannot be used the caller still gets a back end, not null. It answers
// commands with events that keep the window informed and creates nothing on disk.
TEST(DeveloperChannel, UnusableFoldersGiveABackEndThatOnlyRefuses) {
  Harness h;
  std::filesystem::create_directories(h.dir / "elsewhere");
  std::filesystem::create_directories(h.dir / "data");
  // A link in place of the channel's folder is what makes the storage unusable. Following it would
  // create v1 inside elsewhere, which the last check rules out.
  std::filesystem::create_directory_symlink(h.dir / "elsewhere", h.dir / "data" / "pre-release");
  NativeBackend main(h.settings(nullptr));
  // Read before the context is made, because the warning is queued during its creation and the
  // window must be woken to fetch it.
  const int wakes = h.window.wakes();
  auto refused = main.nightly_context();
  ASSERT_TRUE(refused);
  EXPECT_GT(h.window.wakes(), wakes);
  auto* r = dynamic_cast<be::RefusedNightlyBackend*>(refused.get());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->message().starts_with("Developer build storage is unavailable: "));
  EXPECT_TRUE(r->message().ends_with("Fix the folders and restart the launcher to try again."));
  EXPECT_EQ(refused->capabilities(), (proto::Capabilities{"Show", false, false, false}));

  const auto apps = be::nightly_app_ids(Os::MacOs);
  auto first = refused->poll();
  EXPECT_EQ(first.size(), apps.size() * 3);  // warning, offer, status
  EXPECT_TRUE(refused->poll().empty());

  refused->send(cmd::DetectAll{});
  EXPECT_EQ(refused->poll().size(), apps.size() * 2);  // the warning is not repeated
  refused->send(cmd::Configure{});
  EXPECT_TRUE(refused->poll().empty());
  refused->send(cmd::Check{true});
  // A check against the refusing back end still ends with CheckFinished as its last event, so
  // whoever waits for the end of a check gets it.
  auto checked = refused->poll();
  ASSERT_FALSE(checked.empty());
  const auto* done = std::get_if<ev::CheckFinished>(&checked.back());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->outcome, proto::AnswerOrigin::Cache);
  // Nothing of the nightly channel was made.
  EXPECT_FALSE(std::filesystem::exists(h.dir / "elsewhere" / "v1"));
}

}  // namespace

namespace {

// Walks through the refusals in the order that the state allows them: first with nightly builds
// off, then switched on but with no verified listing. None of them may leave a job behind.
TEST(DeveloperChannel, JobRequestsAreRefusedWithTheChannelsReasons) {
  Harness h;
  NativeBackend main(h.settings(nullptr));
  auto developer = main.nightly_context();
  ASSERT_TRUE(developer);
  // Sends one command and returns the reason of the next refusal event. If none comes within five
  // seconds the result is the word none, which matches no expected text and fails the comparison.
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
  // Nightly builds are still off here, yet the request for a particular version gets its own
  // reason instead of the one about the switch.
  EXPECT_EQ(refusal(cmd::InstallVersion{"lumetto", "v1", std::nullopt}),
            "Nightly cannot replace a Stable/custom path or join a shared installer batch.");
  // Removing and starting do not depend on the switch; what they lack is a recorded nightly copy.
  EXPECT_EQ(refusal(cmd::Uninstall{"lumetto"}), "No owned nightly copy is recorded.");
  EXPECT_EQ(refusal(cmd::Launch{"lumetto", {}}), "No owned nightly copy is recorded.");
  proto::BackendOptions on;
  on.nightly_enabled = true;
  developer->send(cmd::Configure{on});
  // Nothing is selected until a nightly check has verified a listed build.
  EXPECT_EQ(refusal(cmd::Install{"lumetto"}),
            "The Developer Builds catalog selection is stale or unavailable. Refresh before installing.");
  EXPECT_FALSE(developer->has_active_jobs());
  settle(dynamic_cast<NativeBackend&>(*developer));
  // The replanning that the new options started is over before the harness goes.
  const auto replanned = [](const proto::Event& e) {
    const auto* kept = std::get_if<ev::DownloadKept>(&e);
    // The event for the table's last app is taken as the end of the planning.
    return kept && kept->app == TovrinApp::all().back().id;
  };
  // The refusal calls above may already have polled the event into the window's list. Waiting for
  // it again would then time out, so the list is searched first.
  if (std::none_of(h.window.seen.begin(), h.window.seen.end(), replanned)) {
    EXPECT_TRUE(h.window.wait_for(*developer, replanned));
  }
}

}  // namespace

// --- the nightly channel's check, status, selection, detection and replay ---

namespace {

namespace nl = palevo_launcher_native::nightly_lookup;

constexpr std::string_view NIGHTLY_TAG = "v1.5.0-nightly.20270115.1.2.gabcdef012345";
// The tag without its leading v, the form used in package names. The two constants have to change
// together.
constexpr std::string_view NIGHTLY_VERSION = "1.5.0-nightly.20270115.1.2.gabcdef012345";

// Every table app with a stable release; Lumetto alone also lists a nightly build, so the
// catalog accounts for every other app without one.
std::string developer_catalog() {
  // GENERATED_TEXT dates the document, and a replay later takes that moment as the time at which
  // the build was listed.
  std::string doc = fmt::format(
      "generated_at = \"{}\"\n[launcher]\nrepo = \"wendmoor/palevo-launcher\"\n"
      "[launcher.releases.stable]\ntag = \"palevo-v0.0.1\"\n",
      GENERATED_TEXT);
  for (const auto& app : TovrinApp::all()) {
    const std::string name = fmt::format("{}-1.4.0-macos-arm64.dmg", app.id);
    doc += fmt::format(
        "\n[[apps]]\nid = \"{}\"\nrepo = \"{}\"\n[apps.releases.stable]\ntag = \"v1.4.0\"\n"
        "[[apps.releases.stable.assets]]\nname = \"{}\"\nsize_bytes = 4\n"
        "download_url = \"https://github.com/{}/releases/download/v1.4.0/{}\"\nsha256 = \"{}\"\n",
        app.id, app.repo, name, app.repo, name, std::string(64, 'a'));
    // TOML attaches the nightly tables to the most recent apps entry, so they must be appended
    // before the loop goes on to the next app.
    if (app.id != "lumetto") continue;
    const std::string base = fmt::format("https://github.com/{}/releases/download/{}/", app.repo, NIGHTLY_TAG);
    const std::string zip = fmt::format("lumetto-{}-macos-aarch64-nightly.zip", NIGHTLY_VERSION);
    // The metadata file comes first and the package second, the same order as in lumetto_nightly.
    doc += fmt::format(
        "[apps.releases.nightly]\ntag = \"{}\"\nprerelease = true\npublished_at = \"2027-01-15T07:00:00Z\"\n"
        "[[apps.releases.nightly.assets]]\nname = \"NIGHTLY.json\"\nsize_bytes = 900\ndownload_url = \"{}NIGHTLY.json\"\n"
        "sha256 = \"{}\"\n"
        "[[apps.releases.nightly.assets]]\nname = \"{}\"\nsize_bytes = 9000\ndownload_url = \"{}{}\"\nsha256 = \"{}\"\n",
        NIGHTLY_TAG, base, std::string(64, 'b'), zip, base, zip, std::string(64, 'c'));
  }
  return doc;
}

// The listed Lumetto nightly build, as the catalog gives it.
Release lumetto_nightly() {
  // Built by hand so that a decision can be tested without parsing a catalog. The package sits at
  // index 1, where the selection tests look for its name and take away its digest.
  Release r;
  r.tag = std::string(NIGHTLY_TAG);
  r.version = palevo_launcher_core::version::parse(NIGHTLY_VERSION);
  r.prerelease = true;
  const std::string base = fmt::format("https://github.com/wendmoor/lumetto/releases/download/{}/", NIGHTLY_TAG);
  const std::string zip = fmt::format("lumetto-{}-macos-aarch64-nightly.zip", NIGHTLY_VERSION);
  r.assets.push_back({"NIGHTLY.json", 900, base + "NIGHTLY.json", std::string(64, 'b')});
  r.assets.push_back({zip, 9000, base + zip, std::string(64, 'c')});
  return r;
}

// Refers to the table's own entry, so a test can compare addresses with the app in a view.
const TovrinApp& lumetto() { return *TovrinApp::by_id("lumetto"); }

// Makes missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the file is complete when this returns, and binary mode keeps the bytes as given.
void put(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}
std::string lumetto_key() { return nl::key(lumetto(), Os::MacOs, Arch::Arm64); }

// Tasks the back end would start, held until the test runs or drops them.
struct HeldTasks {
  // Guards tasks: the spawn callback appends, size reads and the Developer's destructor clears,
  // each under this lock.
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
  std::size_t size() {
    std::lock_guard lock(mutex);
    return tasks.size();
  }
};

// A main back end and the nightly one it makes, on the harness's folders and clock. The harness is
// declared first and so is destroyed last, after both back ends.
struct Developer {
  Harness h;
  std::shared_ptr<HeldTasks> held = std::make_shared<HeldTasks>();
  std::unique_ptr<NativeBackend> main;
  std::unique_ptr<proto::Backend> backend;

  // With `hold`, nothing the back ends start runs by itself.
  void open(CatalogSite* site, bool hold) {
    be::Settings s = h.settings(site);
    if (site) s.catalog_site = site->server.url("/");
    if (hold)
      s.spawn = [held = held](std::function<void()> task) {
        std::lock_guard lock(held->mutex);
        held->tasks.push_back(std::move(task));
      };
    // The nightly back end is made from the main one, so the spawn setting has to be in place
    // before this point for it to hold both sides' tasks.
    main = std::make_unique<NativeBackend>(std::move(s));
    backend = main->nightly_context();
    ASSERT_TRUE(dynamic_cast<NativeBackend*>(backend.get()));
  }
  // The cast throws if the context is a refusing back end, so this may be used after an open that
  // found usable folders.
  NativeBackend& dev() { return dynamic_cast<NativeBackend&>(*backend); }
  Shared& shared() { return *be::TestProbe::shared(dev()); }
  dc::NightlyState& nightly() { return be::TestProbe::nightly(dev()); }
  dc::NightlyLease lease() { return be::TestProbe::nightly_lease(dev()); }
  std::filesystem::path data() { return h.dir / "data" / "pre-release" / "v1"; }
  std::filesystem::path cache() { return h.dir / "cache" / "pre-release" / "v1"; }

  // A restart on the same folders: only the cached state speaks.
  void reopen(CatalogSite* site) {
    // Running work has to finish before its back end goes. The nightly one is dropped before the
    // main one that made it, and the window forgets the old events so that later ones can be told
    // to come from the restart.
    if (backend) settle(dev());
    backend.reset();
    main.reset();
    h.window.forget();
    open(site, false);
  }
  // Searches the events that the window has gathered. Those still queued in the back end are not
  // seen until a poll has added them, which is why tests poll into the window first.
  template <class E>
  std::optional<E> last_for(std::string_view app) {
    std::optional<E> found;
    for (const auto& e : h.window.all<E>())
      if (e.app == app) found = e;
    return found;
  }
  // Switching on also begins a check by itself while the loaded state still calls for one. Tests
  // that want a schedule of their own therefore follow this with begun, which closes that check.
  void switch_on() {
    proto::BackendOptions on;
    on.nightly_enabled = true;
    backend->send(cmd::Configure{on});
  }
  // The keys the running check began with; then the check is over.
  std::set<std::string> begun() {
    std::set<std::string> keys;
    const bool open = nightly().lookup.read([&](const dc::NightlyView& view) {
      for (const auto& [key, before] : view.lookup.cycle) keys.insert(key);
      return view.lookup.cycle_open;
    });
    // A closed cycle counts as nothing begun, whatever keys it still holds. For an open one the
    // release below is needed, because a further check is left alone while a cycle is open.
    if (!open) return {};
    dc::NightlyCheckLease(lease()).release();
    return keys;
  }
  // What the lookup holds now, copied.
  nl::State lookup() {
    // Returning by value lets a test look at the state after the read is over and alter its copy
    // without touching the back end.
    return nightly().lookup.read([](const dc::NightlyView& view) { return view.lookup; });
  }
  // Applies f to the live lookup within one write, so a change of several fields arrives as a
  // whole. It saves nothing to disk itself.
  template <class F>
  void change_lookup(F&& f) {
    nightly().lookup.write([&](dc::NightlyView& view) { f(view.lookup); });
  }
  // Runs the schedule decision on the calling thread at a given time, so that limits can be tried
  // without moving the harness clock.
  void check_at(bool manual, std::int64_t now) { dc::check_nightly_at(lease(), manual, now); }
  // Gives every nightly app the same last attempt, creating a record where there is none. Clearing
  // recheck_all matters as much: while it is set everything is due and the intervals never come
  // into play.
  void attempted_all_at(std::int64_t t) {
    nightly().lookup.write([&](dc::NightlyView& view) {
      for (const auto& id : be::nightly_app_ids(Os::MacOs))
        view.lookup.records[nl::key(*TovrinApp::by_id(id), Os::MacOs, Arch::Arm64)].attempted_at = t;
      view.lookup.recheck_all = false;
    });
  }
  ~Developer() {
    // Settling is skipped while tasks are held, since they will not run and the wait could not be
    // satisfied.
    if (backend && !held->size()) settle(dev());
    // Held tasks keep the state they were given alive.
    std::lock_guard lock(held->mutex);
    held->tasks.clear();
  }
};

// A set, so that comparisons with the keys of a check do not depend on the order of the apps.
std::set<std::string> all_keys() {
  std::set<std::string> keys;
  for (const auto& id : be::nightly_app_ids(Os::MacOs))
    keys.insert(nl::key(*TovrinApp::by_id(id), Os::MacOs, Arch::Arm64));
  return keys;
}

// A nightly back end's shared state with nothing started, for the pure decisions.
struct DeveloperState {
  Harness h;
  std::unique_ptr<NativeBackend> backend;
  std::shared_ptr<Shared> shared;
  dc::NightlyState* nightly = nullptr;
  std::int64_t now = 0;
  // Builds the nightly back end without a main one, which is why the channel's paths are derived
  // here. The empty spawn drops whatever the constructor would start, so the view changes only
  // through the test.
  DeveloperState() {
    be::Settings s = h.settings(nullptr);
    s.paths =
        palevo_launcher_native::paths::Paths::for_channel(s.paths, palevo_launcher_native::paths::Channel::Nightly);
    s.spawn = [](std::function<void()>) {};
    backend = std::make_unique<NativeBackend>(std::move(s), true);
    shared = be::TestProbe::shared(*backend);
    nightly = &be::TestProbe::nightly(*backend);
    switched(true);
    // Taken once; the records, the listings and the decisions all reckon from this same second.
    now = h.clock.now.load();
  }
  // Nothing runs beside these decisions, so the tests may keep what they change.
  dc::NightlyView& view() {
    // The spelled-out return type is needed: without it the lambda would return a copy, and
    // changes made through view would be lost.
    return nightly->lookup.write([](dc::NightlyView& v) -> dc::NightlyView& { return v; });
  }
  void switched(bool on) { view().enabled = on; }
  // Creates an empty record if the key has none, so merely calling this after the records were
  // cleared brings one back.
  nl::Record& record() { return view().lookup.records[lumetto_key()]; }
  // Replaces an earlier listing of the app. A plain insert would keep the old one, and a repeated
  // set-up would silently test stale data.
  void listed(Release release, std::int64_t at) {
    view().listings.listings.insert_or_assign("lumetto", nl::Listing{std::move(release), at});
  }
  // The switch is an argument of its own and is not read from the view, so status(false) shows the
  // switched-off answer with the view left as it is.
  proto::NightlyStatus status(bool on = true) {
    return nightly->lookup.read([&](const dc::NightlyView& v) {
      return dc::nightly_status_with_state(lumetto(), Os::MacOs, Arch::Arm64, v, on, now);
    });
  }
  // Turns a selection into one comparable string: the word selected on success, otherwise the text
  // a user would see. Without retry_check a pending server deadline is passed over.
  std::string refusal(bool retry_check = true) {
    auto r = nightly->lookup.read([&](const dc::NightlyView& v) {
      return dc::nightly_selection_impl(lumetto(), shared->app_services(), Os::MacOs, Arch::Arm64, v, retry_check);
    });
    return r ? std::string("selected") : r.error().text;
  }
  bool ready() {
    return nightly->lookup.read(
        [&](const dc::NightlyView& v) { return dc::nightly_offer_ready(lumetto(), Os::MacOs, Arch::Arm64, v, now); });
  }
  // The offer is worked out in a read of its own that is over before the second read begins, and
  // then passed in as a finished answer.
  bool installable() {
    const bool offer = ready();
    return nightly->lookup.read([&](const dc::NightlyView& v) {
      return dc::nightly_installable(lumetto(), shared->app_services(), Os::MacOs, Arch::Arm64, v, {}, offer);
    });
  }
  // The app's view as a stage makes it, with what an install reckons with.
  dc::AppView app_view(bool complete = true) {
    // The services and the install context are locals that live until the view is made, because
    // the context goes in by address. They are gathered before the read starts.
    const be::AppServices services = shared->app_services();
    const dc::InstallContext install{services, {}};
    return nightly->lookup.read([&](const dc::NightlyView& v) {
      return dc::nightly_app_view(lumetto(), {Os::MacOs, Arch::Arm64}, v, now, &install, complete);
    });
  }
};

TEST(DeveloperStatus, FreshnessFollowsTheLookupAndTheListing) {
  {
    // A complete lookup that found nothing stays fresh for two hours.
    DeveloperState st;
    // The first two fields are attempted_at and verified_at, and the last is complete. With no tag
    // the answer lasts 7199 seconds past verification: now - 7199 + 7199 is now, the last fresh
    // second.
    st.record() = {st.now - 7199, st.now - 7199, {}, {}, {}, {}, true};
    EXPECT_FALSE(st.status().outdated);
    EXPECT_EQ(st.status().outdated_after, st.now);
    EXPECT_TRUE(st.status(false).outdated);
    st.record().verified_at = st.now - 7200;
    EXPECT_TRUE(st.status().outdated);
  }
  {
    DeveloperState st;
    // With a tag the lookup itself holds for almost six hours, so the listing's two hours are the
    // nearer limit: listed at now - 3600, it ends at now + 3600.
    st.record() = {st.now - 3600, st.now - 3600, {}, nl::VerificationRetry{"v1.0.0-nightly.1", st.now + 99},
                   std::string(NIGHTLY_TAG), {}, true};
    st.listed(lumetto_nightly(), st.now - 3600);
    auto status = st.status();
    EXPECT_FALSE(status.outdated);
    EXPECT_EQ(status.outdated_before, st.now - 3600);
    EXPECT_EQ(status.outdated_after, st.now + 3600);  // the listing's end comes before the lookup's
    EXPECT_FALSE(status.failed_until);                // a retry for another build doesn't show
    st.record().verification = nl::VerificationRetry{std::string(NIGHTLY_TAG), st.now + 99};
    EXPECT_EQ(st.status().failed_until, st.now + 99);
    // A listing is still good at an age of 7200 seconds, so 7201 is the first age that makes the
    // status outdated.
    st.listed(lumetto_nightly(), st.now - 7201);
    EXPECT_TRUE(st.status().outdated);
    Release other = lumetto_nightly();
    // The listing is ten seconds old, but its tag is not the one in the record. Freshness needs
    // both to speak of the same build.
    other.tag = "v1.5.0-nightly.20270116.1.2.gabcdef012345";
    st.listed(other, st.now - 10);
    EXPECT_TRUE(st.status().outdated);
  }
}

TEST(DeveloperSelection, OnlyACurrentMatchingListingIsSelected) {
  DeveloperState st;
  // Sets both ages to the oldest that are still accepted, 21599 seconds since verification and
  // 7200 since listing. One second more on either side is then enough for a case to be refused.
  auto current = [&] {
    st.record() = {st.now - 10, st.now - 21599, {}, {}, std::string(NIGHTLY_TAG), {}, true};
    st.listed(lumetto_nightly(), st.now - 7200);
  };
  current();
  auto chosen = dc::selected_nightly(lumetto(), st.nightly->lookup, st.shared->app_services(), Os::MacOs, Arch::Arm64);
  ASSERT_TRUE(chosen) << chosen.error();
  // The package is chosen, not NIGHTLY.json, which stands before it in the list.
  EXPECT_EQ(chosen->asset.name, lumetto_nightly().assets[1].name);
  EXPECT_EQ(chosen->kind, PackageKind::PortableZip);
  EXPECT_TRUE(st.ready());
  EXPECT_TRUE(st.installable());  // no record: a fresh install

  // One reason for refusal: change spoils a single thing in an otherwise selectable state, and
  // refusal is the exact text expected for it.
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string refusal;
  };
  const std::string stale =
      "The Developer Builds catalog selection is stale or unavailable. Refresh before installing.";
  const std::string no_listing = "No current signed catalog build is available. Refresh before installing.";
  const std::vector<Case> cases{
      {"switched off", [&] { st.switched(false); },
       "Developer build installs and updates are off. Retained copies and data are kept."},
      {"verified six hours ago", [&] { st.record().verified_at = st.now - 21600; }, stale},
      {"verified in the future", [&] { st.record().verified_at = st.now + 1; }, stale},
      {"incomplete", [&] { st.record().complete = false; }, stale},
      {"no record", [&] { st.view().lookup.records.clear(); }, stale},
      {"listed too long ago", [&] { st.listed(lumetto_nightly(), st.now - 7201); }, no_listing},
      {"listed in the future", [&] { st.listed(lumetto_nightly(), st.now + 1); }, no_listing},
      {"not listed", [&] { st.view().listings.listings.clear(); }, no_listing},
      {"another build recorded", [&] { st.record().tag = "v1.5.0-nightly.20270114.1.2.gabcdef012345"; },
       "The cached Developer Build does not match the last catalog check. Refresh before installing."},
      {"server retry pending", [&] { st.record().verification = nl::VerificationRetry{std::string(NIGHTLY_TAG), st.now + 5}; },
       "Verification of this Developer Build is waiting for the server\u2019s retry deadline. Refreshing the catalog "
       "does not bypass that wait."},
      {"no digest", [&] {
         // Without a digest the package does not count as compatible, so the refusal speaks of a
         // missing package and not of a missing checksum.
         Release r = lumetto_nightly();
         r.assets[1].sha256.reset();
         st.listed(r, st.now - 10);
       },
       "The catalog has no compatible separate-profile package for this system. Refresh before installing."},
  };
  for (const Case& c : cases) {
    // Renews the record and the listing, which the previous case may have removed or aged. It does
    // not touch the switch, so that is set again separately, and both must precede the change.
    current();
    st.switched(true);
    c.change();
    EXPECT_EQ(st.refusal(), c.refusal) << c.name;
  }

  // The planning ignores a pending server retry; a retry for another build blocks nothing.
  current();
  st.record().verification = nl::VerificationRetry{std::string(NIGHTLY_TAG), st.now + 5};
  EXPECT_EQ(st.refusal(false), "selected");
  st.record().verification = nl::VerificationRetry{"v1.4.0-nightly.1", st.now + 5};
  EXPECT_EQ(st.refusal(), "selected");

  // A recorded copy the detection can't see is not offered; an invalidation changes the selection.
  current();
  palevo_launcher_native::manifest::Manifest recorded;
  recorded.apps["lumetto"] = palevo_launcher_native::manifest::Record{};
  // The manifest now records a copy while no detection has reported one. That blocks the offer,
  // whereas an app with no record at all counts as a fresh install.
  st.shared->records.replace(recorded);
  EXPECT_FALSE(st.installable());
  st.shared->records.replace({});
  const auto before =
      dc::selected_nightly(lumetto(), st.nightly->lookup, st.shared->app_services(), Os::MacOs, Arch::Arm64);
  // The state is set up again right after the invalidation, so both selections see the same build
  // and times. They must still differ, which lets a job notice that its selection is from before.
  st.view().lookup.invalidate();
  current();
  const auto after =
      dc::selected_nightly(lumetto(), st.nightly->lookup, st.shared->app_services(), Os::MacOs, Arch::Arm64);
  ASSERT_TRUE(before && after);
  EXPECT_NE(*before, *after);
}

// The app's view each stage makes once says what each reading of the view says, in every state the
// selection tells apart; a result that did not complete offers nothing and is outdated.
TEST(DeveloperView, AnAppsViewSaysWhatEachReadingSays) {
  DeveloperState st;
  const std::vector<std::pair<std::string, std::function<void()>>> states{
      {"current", [] {}},
      {"switched off", [&] { st.switched(false); }},
      {"verified six hours ago", [&] { st.record().verified_at = st.now - 21600; }},
      {"incomplete", [&] { st.record().complete = false; }},
      {"no record", [&] { st.view().lookup.records.clear(); }},
      {"not listed", [&] { st.view().listings.listings.clear(); }},
      {"another build recorded", [&] { st.record().tag = "v1.5.0-nightly.20270114.1.2.gabcdef012345"; }},
      {"a failed lookup", [&] { st.record().message = "Nightly resource answered HTTP 503"; }},
  };
  for (const auto& [name, change] : states) {
    // Each state starts from the same selectable record and listing, so a change does not carry
    // over into the next one.
    st.record() = {st.now - 10, st.now - 21599, {}, {}, std::string(NIGHTLY_TAG), {}, true};
    st.listed(lumetto_nightly(), st.now - 7200);
    st.switched(true);
    change();
    // Read after the change, since one of the states turns the switch off. The view has to combine
    // the switch with the offer itself, while ready and installable are joined with it here.
    const bool on = st.view().enabled;
    const dc::AppView seen = st.app_view();
    EXPECT_EQ(seen.app, &lumetto()) << name;
    EXPECT_EQ(seen.key, lumetto_key()) << name;
    EXPECT_EQ(seen.status, st.status(on)) << name;
    EXPECT_EQ(seen.offered, on && st.ready()) << name;
    EXPECT_EQ(seen.installable, on && st.installable()) << name;
    // The same data marked as incomplete must come out outdated and without an offer, even in the
    // state where everything is current.
    const dc::AppView failed = st.app_view(false);
    EXPECT_TRUE(failed.status.outdated) << name;
    EXPECT_FALSE(failed.offered || failed.installable) << name;
  }
}

// A check tells every app's status as its schedule leaves the lookups: the ones it began are
// outdated and offer nothing until their results, the others as they stood.
TEST(DeveloperCheck, TheStatusToldAsACheckBeginsIsThatOfTheLookupsItBegan) {
  Developer d;
  d.open(nullptr, true);
  d.switch_on();
  // Closes the check that switching on began; the one under test would otherwise be left alone.
  d.begun();
  const std::int64_t t0 = d.h.clock.now.load();
  d.attempted_all_at(t0);
  // Lumetto's build verified and listed, but never looked up by a check: due, though fresh until now.
  d.change_lookup([&](nl::State& lookup) {
    // With attempts stamped t0 and answers marked complete, none of the other apps is due, which
    // leaves Lumetto as the single lookup of this check.
    for (auto& [key, record] : lookup.records) record.complete = true;
    // The first field, the last attempt, is empty. That alone makes the lookup due, although the
    // build was verified ten seconds ago.
    lookup.records[lumetto_key()] = {{}, t0 - 10, {}, {}, std::string(NIGHTLY_TAG), {}, true};
  });
  d.nightly().lookup.write([&](dc::NightlyView& view) {
    view.listings.listings.insert_or_assign("lumetto", nl::Listing{lumetto_nightly(), t0 - 10});
    EXPECT_FALSE(dc::nightly_status_with_state(lumetto(), Os::MacOs, Arch::Arm64, view, true, t0).outdated);
  });
  // Drops the events from switching on, so the statuses collected below come from the check
  // itself.
  d.backend->poll();
  d.check_at(false, t0);
  const auto events = d.backend->poll();
  const std::set<std::string> due{lumetto_key()};
  ASSERT_EQ(d.begun(), due);
  std::map<std::string, proto::NightlyStatus> told;
  std::set<std::string> unoffered;
  for (const auto& e : events) {
    if (const auto* status = std::get_if<ev::DeveloperBuildStatus>(&e)) told[status->app] = status->status;
    if (const auto* offer = std::get_if<ev::Installable>(&e); offer && !offer->installable)
      unoffered.insert(offer->app);
  }
  // The check tells the status of every nightly app, although it looks up a single one.
  ASSERT_EQ(told.size(), all_keys().size());
  EXPECT_TRUE(told.at("lumetto").outdated);
  EXPECT_FALSE(unoffered.contains("lumetto"));
  // The others as the lookups hold them, the check's cycle closed or not.
  d.nightly().lookup.read([&](const dc::NightlyView& view) {
    for (const auto& id : be::nightly_app_ids(Os::MacOs)) {
      if (id == "lumetto") continue;
      EXPECT_EQ(told.at(id),
                dc::nightly_status_with_state(*TovrinApp::by_id(id), Os::MacOs, Arch::Arm64, view, true, t0))
          << id;
    }
  });
}

// Tries each interval one second before its limit and at it: a minute for manual checks, an hour
// for automatic checks of a recorded app and six hours for the others.
TEST(DeveloperSchedule, IntervalsDecideWhichLookupsAreDue) {
  Developer d;
  d.open(nullptr, true);
  const std::int64_t t0 = d.h.clock.now.load();

  // Switched off, a check changes nothing.
  d.check_at(true, t0);
  // The check was a manual one, so being asked for by hand does not get round the switch.
  EXPECT_TRUE(d.begun().empty());

  // The first check after the state was loaded looks everything up and saves that it began.
  d.switch_on();
  EXPECT_EQ(d.begun(), all_keys());
  EXPECT_TRUE(std::filesystem::exists(d.data() / "nightly-checks-v1.json"));

  d.attempted_all_at(t0);
  {
    palevo_launcher_native::manifest::Manifest recorded;
    // A record in the manifest is enough to put Lumetto on the shorter automatic interval; no copy
    // has to exist on disk.
    recorded.apps["lumetto"] = palevo_launcher_native::manifest::Record{};
    d.shared().records.replace(std::move(recorded));
  }
  struct Case {
    bool manual;
    std::int64_t after;
    std::set<std::string> due;
  };
  const std::set<std::string> none;
  const std::set<std::string> installed{lumetto_key()};
  // For example, an automatic check after 3600 seconds begins Lumetto alone, and at 21600 the rest
  // join it. A manual check makes no such difference: nothing at 59 seconds, everything at 60.
  for (const Case& c : {Case{false, 3599, none}, Case{false, 3600, installed}, Case{true, 59, none},
                        Case{true, 60, all_keys()}, Case{false, 21599, installed}, Case{false, 21600, all_keys()}}) {
    d.check_at(c.manual, t0 + c.after);
    EXPECT_EQ(d.begun(), c.due) << (c.manual ? "manual" : "automatic") << " after " << c.after << " s";
    // Beginning a lookup stamps its attempt, so the stamps go back to t0 before the next case
    // reckons from there.
    d.attempted_all_at(t0);
  }

  // A check already running is left alone.
  d.check_at(true, t0 + 60);
  // The cycle is deliberately left open here, as begun has not been called yet. An unchanged
  // number of held tasks shows that the second check started nothing.
  const std::size_t started = d.held->size();
  d.check_at(true, t0 + 60);
  EXPECT_EQ(d.held->size(), started);
  EXPECT_EQ(d.begun(), all_keys());
}

TEST(DeveloperSchedule, ServerRetryTimesHoldEveryCheckAndPacingOnlyAutomaticOnes) {
  Developer d;
  d.open(nullptr, true);
  d.switch_on();
  d.begun();
  const std::int64_t t0 = d.h.clock.now.load();
  // Far beyond the longest interval of 21600 seconds, so by age alone everything is due and
  // whatever holds a check back is the value set next.
  d.attempted_all_at(t0 - 100'000);

  // The general hold-off lies 50 seconds ahead. It stops the automatic check, and the manual one
  // at the same second begins every lookup.
  d.change_lookup([&](nl::State& lookup) { lookup.not_before = t0 + 50; });
  d.check_at(false, t0);
  EXPECT_TRUE(d.begun().empty());
  d.check_at(true, t0);
  EXPECT_EQ(d.begun(), all_keys());

  d.attempted_all_at(t0 - 100'000);
  // A retry time on this one record keeps the whole manual check from beginning, the other apps
  // included.
  d.change_lookup([&](nl::State& lookup) { lookup.records[lumetto_key()].retry_at = t0 + 10; });
  d.check_at(true, t0);
  EXPECT_TRUE(d.begun().empty());
  // Once the retry time has passed, the key follows its interval again.
  d.check_at(true, t0 + 11);
  EXPECT_EQ(d.begun(), all_keys());
}

// A state file that could not be read blocks all checks until a readable one is back. Going on
// with an empty schedule would forget the waiting times that the file held.
TEST(DeveloperSchedule, AnUnreadableScheduleIsRepairedBeforeAnyCheckBegins) {
  Developer d;
  std::filesystem::create_directories(d.data());
  // Cut off in the middle of the list and written before opening, because the state is read when
  // the back end is made.
  put(d.data() / "nightly-checks-v1.json", "{\"records\": [");
  d.open(nullptr, true);
  auto problems = [&] {
    std::vector<std::optional<std::string>> seen;
    for (const auto& e : d.backend->poll())
      if (const auto* p = std::get_if<ev::DeveloperBuildProblem>(&e)) seen.push_back(p->problem);
    return seen;
  };
  // Discards the events of the opening, so that exactly one problem is left to be counted after
  // switching on.
  problems();
  d.switch_on();
  auto seen = problems();
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0]);
  EXPECT_TRUE(seen[0]->starts_with("Nightly scheduling metadata is unavailable: ")) << *seen[0];
  EXPECT_TRUE(d.begun().empty());

  // Deleting the damaged file does not count as a repair: absence after an unreadable state is
  // reported as a problem of its own.
  std::filesystem::remove(d.data() / "nightly-checks-v1.json");
  d.check_at(true, d.h.clock.now.load());
  seen = problems();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Nightly scheduling metadata is unavailable: Previously unreadable Nightly scheduling metadata "
                     "is now absent; restore a valid file.");
  EXPECT_TRUE(d.begun().empty());

  // An empty but valid state is enough. The next check reads it, withdraws the warning once, tells
  // the offers again and begins every lookup.
  put(d.data() / "nightly-checks-v1.json", "{\"records\":{}}");
  d.check_at(true, d.h.clock.now.load());
  const auto events = d.backend->poll();
  std::size_t offers = 0;
  std::size_t cleared = 0;
  for (const auto& e : events) {
    if (std::holds_alternative<ev::Installable>(e)) ++offers;
    // A problem event without text means that the warning is withdrawn; those with a text add
    // nothing to the count.
    if (const auto* p = std::get_if<ev::DeveloperBuildProblem>(&e)) cleared += !p->problem.has_value();
  }
  EXPECT_GE(offers, all_keys().size());
  EXPECT_EQ(cleared, 1u);
  EXPECT_EQ(d.begun(), all_keys());
}

TEST(DeveloperSchedule, AScheduleThatCannotBeSavedStartsNothingAndSaysSo) {
  Developer d;
  d.open(nullptr, true);
  // A folder where the file belongs makes every save fail.
  std::filesystem::create_directories(d.data() / "nightly-checks-v1.json" / "x");
  // Switching on would begin the first check, which has to save its schedule before it starts any
  // work.
  d.switch_on();
  EXPECT_TRUE(d.begun().empty());
  std::optional<std::string> problem;
  for (const auto& e : d.backend->poll())
    if (const auto* p = std::get_if<ev::DeveloperBuildProblem>(&e)) problem = p->problem;
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->starts_with("Could not persist Nightly scheduling metadata: ")) << *problem;
  nl::State lookup = d.lookup();
  EXPECT_FALSE(lookup.cycle_open);
  // The attempt that was to be saved is taken back, so the record equals an empty one and the
  // lookup is still due next time.
  EXPECT_TRUE(lookup.records.at(lumetto_key()) == nl::Record{});
}

// Follows one catalog through a fetch, a check with nothing due, two paced checks without and with
// the cached copy, a missing catalog and a restart. The stages build on each other: request counts
// add up, and the times are measured from t0.
TEST(DeveloperCheck, ACheckFetchesTheSignedCatalogOnceAndLaterChecksPaceThemselves) {
  CatalogSite site;
  site.publish(developer_catalog());
  Developer d;
  d.open(&site, false);
  d.switch_on();
  ASSERT_TRUE(d.h.window.wait_for_kind<ev::CheckFinished>(*d.backend));
  settle(d.dev());
  // The first fetch makes two requests. The count must stay at two through the paced checks and
  // rises to three when the site answers 404.
  EXPECT_EQ(site.requests.load(), 2);
  EXPECT_EQ(d.h.window.all<ev::CheckStarted>().size(), 1u);
  EXPECT_EQ(d.h.window.all<ev::CheckFinished>().back().outcome, proto::AnswerOrigin::NoRequest);
  EXPECT_TRUE(std::filesystem::exists(d.cache() / "feed.json"));
  // CheckFinished need not be the last event, so what came in while settling is added to the
  // window by hand.
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  // The listed build is offered; an app the catalog accounts for without one is known to have none.
  auto offered = [&](std::string_view app) {
    const auto offer = d.last_for<ev::Installable>(app);
    return offer && offer->installable;
  };
  // Tells three cases apart: no Latest event for the app at all, an event without a release, and
  // the tag of a listed build.
  auto listed = [&](std::string_view app) -> std::string {
    const auto latest = d.last_for<ev::Latest>(app);
    if (!latest) return "nothing";
    const auto* found = std::get_if<proto::LatestRelease::Found>(&latest->latest.value);
    return found ? found->release.tag : "no build";
  };
  const std::string other = be::nightly_app_ids(Os::MacOs).back();
  EXPECT_TRUE(offered("lumetto"));
  EXPECT_EQ(listed("lumetto"), NIGHTLY_TAG);
  EXPECT_FALSE(d.last_for<ev::DeveloperBuildStatus>("lumetto")->status.outdated);
  EXPECT_FALSE(offered(other));
  EXPECT_EQ(listed(other), "no build");
  EXPECT_FALSE(d.last_for<ev::DeveloperBuildStatus>(other)->status.outdated);
  // The clock has not moved since the first check, so this is also the time of its request, from
  // which the pacing is reckoned.
  const std::int64_t t0 = d.h.clock.now.load();
  {
    nl::State lookup = d.lookup();
    EXPECT_FALSE(lookup.recheck_all);
    EXPECT_FALSE(lookup.cycle_open);
    EXPECT_EQ(lookup.records[lumetto_key()].attempted_at, t0);
  }

  // Half a minute later nothing is due: no request, only the statuses again.
  d.h.clock.now += 30;
  // Forgetting the earlier events makes the counts below those of this check alone. At 30 seconds
  // it lies within the manual interval of 60.
  d.h.window.forget();
  d.backend->send(cmd::Check{true});
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  EXPECT_TRUE(d.h.window.all<ev::CheckStarted>().empty());
  EXPECT_EQ(d.h.window.all<ev::DeveloperBuildStatus>().size(), all_keys().size());
  EXPECT_EQ(site.requests.load(), 2);

  // Due again but within the catalog's pacing and with no cached copy: every lookup is put back
  // as it was, and the schedule is saved.
  std::filesystem::rename(d.cache() / "feed.json", d.cache() / "feed.json.away");
  nl::Record before;
  // recheck_all makes everything due although only 30 seconds have passed, so the check begins and
  // meets the catalog's own pacing. The record is copied in the same write, to compare once the
  // lookups are put back.
  d.change_lookup([&](nl::State& lookup) {
    lookup.recheck_all = true;
    before = lookup.records[lumetto_key()];
  });
  d.h.window.forget();
  d.backend->send(cmd::Check{true});
  ASSERT_TRUE(d.h.window.wait_for_kind<ev::CheckFinished>(*d.backend));
  settle(d.dev());
  EXPECT_EQ(site.requests.load(), 2);
  EXPECT_EQ(d.h.window.all<ev::CheckFinished>().back().outcome, proto::AnswerOrigin::Cache);
  EXPECT_EQ(d.h.window.all<ev::CheckFinished>().back().retry_at, t0 + 60);
  EXPECT_TRUE(d.h.window.all<ev::Latest>().empty());
  {
    nl::State lookup = d.lookup();
    EXPECT_EQ(lookup.records[lumetto_key()], before);
  }
  // Loaded from disk, because beginning the check had already saved the new attempts. The restored
  // record must be saved over them, or a restart would believe that the lookups were made.
  const auto saved = nl::State::load(palevo_launcher_native::paths::Paths{d.data(), d.cache()});
  EXPECT_EQ(saved.records.at(lumetto_key()), before);
  std::filesystem::rename(d.cache() / "feed.json.away", d.cache() / "feed.json");

  // Due again but within the catalog's pacing: the cached copy answers and the hold-off is kept.
  d.change_lookup([&](nl::State& lookup) { lookup.recheck_all = true; });
  d.backend->send(cmd::Check{true});
  ASSERT_TRUE(d.h.window.wait_for_kind<ev::CheckFinished>(*d.backend));
  settle(d.dev());
  EXPECT_EQ(site.requests.load(), 2);
  const auto finished = d.h.window.all<ev::CheckFinished>().back();
  EXPECT_EQ(finished.outcome, proto::AnswerOrigin::NoRequest);
  EXPECT_EQ(finished.retry_at, t0 + 60);
  {
    nl::State lookup = d.lookup();
    // The first request at t0 plus 60 seconds; the cached answer must not push the hold-off
    // further out.
    EXPECT_EQ(lookup.not_before, t0 + 60);
  }

  // A minute after the first request a manual check asks again; a missing catalog falls back to
  // the cached one.
  d.h.clock.now = t0 + 61;
  // The clock stands one second past the hold-off at t0 + 60, so the request does go out. It is a
  // single one this time, as the catalog itself is missing.
  site.status = 404;
  d.h.window.forget();
  d.backend->send(cmd::Check{true});
  ASSERT_TRUE(d.h.window.wait_for_kind<ev::CheckFinished>(*d.backend));
  settle(d.dev());
  EXPECT_EQ(site.requests.load(), 3);
  EXPECT_EQ(d.h.window.all<ev::CheckFinished>().back().outcome, proto::AnswerOrigin::NoRequest);

  // After a restart the listed build and its status are back at once, without a request; the
  // offer waits for the window's options.
  d.reopen(&site);
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  EXPECT_EQ(site.requests.load(), 3);
  EXPECT_FALSE(offered("lumetto"));
  EXPECT_EQ(listed("lumetto"), NIGHTLY_TAG);
  ASSERT_TRUE(d.last_for<ev::DeveloperBuildStatus>("lumetto"));
  // The time of the 404 check, read back from the saved schedule: an attempt counts even when the
  // cached catalog had to answer.
  EXPECT_EQ(d.last_for<ev::DeveloperBuildStatus>("lumetto")->status.last_attempt, t0 + 61);
  EXPECT_TRUE(d.h.window.all<ev::CheckStarted>().empty());
}

// With no catalog site in the settings there is nothing to connect with. The check still finishes,
// tells the user once under the first app's name and leaves the lookups as if they had not begun.
TEST(DeveloperCheck, WithoutSecureConnectionsEveryLookupIsPutBack) {
  Developer d;
  d.open(nullptr, false);
  d.switch_on();
  ASSERT_TRUE(d.h.window.wait_for_kind<ev::CheckFinished>(*d.backend));
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  const auto notes = d.h.window.all<ev::Notify>();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front().text, "Secure Nightly connections are unavailable.");
  EXPECT_EQ(notes.front().app, be::nightly_app_ids(Os::MacOs).front());
  EXPECT_EQ(d.h.window.all<ev::CheckFinished>().back().outcome, proto::AnswerOrigin::Cache);
  nl::State lookup = d.lookup();
  // No attempt is recorded, so the interval does not run and the lookup is due again as soon as a
  // check is asked for.
  EXPECT_FALSE(lookup.records[lumetto_key()].attempted_at);
  EXPECT_TRUE(std::filesystem::exists(d.data() / "nightly-checks-v1.json"));
}

TEST(DeveloperReplay, StartUpReplaysTheCachedSignedCatalogWithoutARequest) {
  CatalogSite site;
  const std::string doc = developer_catalog();
  Developer d;
  std::filesystem::create_directories(d.cache());
  // Has to be on disk before the back end opens, since the replay belongs to its start. The
  // signature is by the site's own key, the one the harness is set up to accept.
  put(d.cache() / "feed.json", be::encode(be::SignedFeedCache{doc, site.key.sign(doc)}));
  d.open(&site, false);
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  EXPECT_EQ(site.requests.load(), 0);

  // Lumetto's three events arrive together: offer, listed build, status.
  const auto& seen = d.h.window.seen;
  const auto first = std::find_if(seen.begin(), seen.end(), [](const proto::Event& e) {
    const auto* l = std::get_if<ev::Latest>(&e);
    return l && l->app == "lumetto";
  });
  // These guard the steps to the neighbouring events below: without them, first - 1 or first + 1
  // could leave the list.
  ASSERT_NE(first, seen.end());
  ASSERT_NE(first, seen.begin());
  ASSERT_NE(first + 1, seen.end());
  EXPECT_TRUE(std::holds_alternative<ev::Installable>(*(first - 1)));
  EXPECT_TRUE(std::holds_alternative<ev::DeveloperBuildStatus>(*(first + 1)));
  const auto* found = std::get_if<proto::LatestRelease::Found>(&std::get<ev::Latest>(*first).latest.value);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->release.tag, NIGHTLY_TAG);
  {
    // The listing takes the time at which the catalog was generated, not that of the replay, so a
    // restart does not make an old build look freshly listed.
    const std::int64_t listed_at = d.nightly().lookup.read(
        [](const dc::NightlyView& view) { return view.listings.listings.at("lumetto").listed_at; });
    EXPECT_EQ(listed_at, GENERATED_AT);
  }
  // Every other app is accounted for without a nightly build.
  for (const auto& latest : d.h.window.all<ev::Latest>())
    if (latest.app != "lumetto") {
      EXPECT_TRUE(std::holds_alternative<proto::LatestRelease::NoRelease>(latest.latest.value)) << latest.app;
    }
}

// The same document as in the replay above, signed with another key. Its content alone is not
// enough: the signature is checked again on reading, and no Latest event may result.
TEST(DeveloperReplay, AForgedCacheReplaysNothing) {
  CatalogSite site;
  const std::string doc = developer_catalog();
  palevo_launcher_core::fixtures::SigningKey other;
  Developer d;
  std::filesystem::create_directories(d.cache());
  put(d.cache() / "feed.json", be::encode(be::SignedFeedCache{doc, other.sign(doc)}));
  d.open(&site, false);
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);
  EXPECT_TRUE(d.h.window.all<ev::Latest>().empty());
}

// The manifest is saved before the back end opens and names a copy that was never created on disk.
// Detection has to report the app as not installed and say so with an error, yet keep the record.
TEST(DeveloperDetection, ARecordWhoseCopyIsGoneIsReportedAsNotInstalled) {
  Developer d;
  std::filesystem::create_directories(d.data());
  palevo_launcher_native::manifest::Manifest m;
  palevo_launcher_native::manifest::Record r;
  r.version = std::string(NIGHTLY_VERSION);
  r.kind = PackageKind::PortableZip;
  // Lies inside the channel's own apps folder, but nothing is put there, so the record is all that
  // is left of the copy.
  r.path = d.data() / "apps" / "lumetto" / "Lumetto Nightly.app";
  m.apps["lumetto"] = r;
  ASSERT_TRUE(m.save(d.data() / "installed.json"));
  d.open(nullptr, false);
  settle(d.dev());
  for (const auto& e : d.backend->poll()) d.h.window.seen.push_back(e);

  std::optional<ev::Detected> detected;
  for (const auto& e : d.h.window.all<ev::Detected>())
    if (e.app == "lumetto") detected = e;
  ASSERT_TRUE(detected);
  EXPECT_FALSE(detected->installed);
  bool told = false;
  // Each notice has to concern Lumetto, and at least one must have the error tone; the wording is
  // left open.
  for (const auto& n : d.h.window.all<ev::Notify>()) {
    EXPECT_EQ(n.app, "lumetto") << n.text;
    told = told || (n.app == "lumetto" && n.tone == proto::Tone::Error);
  }
  EXPECT_TRUE(told);
  // The record was read from the channel's own files.
  EXPECT_TRUE(d.shared().records.has_record("lumetto"));
}


}  // namespace

}  // namespace backend_nightly_test
