#pragma once
// The state a back end's window calls and worker threads share, and the small operations on it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <palevo_launcher_core/feed.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>

#include "backend/state.hpp"
#include "palevo_launcher_native/backend.hpp"
#include "palevo_launcher_native/feed_throttle.hpp"
#include "palevo_launcher_native/manifest.hpp"
#include "palevo_launcher_native/nightly.hpp"
#include "palevo_launcher_native/nightly_lookup.hpp"

namespace palevo_launcher_native::backend {

// Both back ends of the process see the same one.
struct ProcessLifecycle {
  std::mutex jobs_mutex;
  std::unordered_map<std::string, SharedStop> jobs;  // job key → token
  std::mutex revisions_mutex;
  std::unordered_map<std::string, std::uint64_t> revisions;
  std::atomic<bool> restarting{false};
};

// The tasks handed to the spawner that have not ended, or were dropped without running.
class TaskCount {
 public:
  // Held by a task until it ends or is dropped.
  std::shared_ptr<void> enter() const;
  bool wait_idle(std::chrono::milliseconds limit) const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
  };
  // A task may outlive the shared state it was spawned from.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

enum class Reservation : std::uint8_t { Reserved = 0, Busy = 1, Restarting = 2 };

struct SystemKinds {
  std::vector<PackageKind> kinds;
  bool arch_packages = false;
};

// Lock order, outermost first; a thread holding one of these takes only locks listed after it:
//   1. partial_lock, job_lock, lifecycle->jobs_mutex, jobs, lifecycle->revisions_mutex;
//   2. options, then lookup, then developer_listings;
//   3. detected, then releases;
//   4. events_mutex, always innermost.
// The agents lock comes before events_mutex. Every other lock (kinds, manifest, asked apps,
// screenshots, launcher release, catalog pacing, check timing) may be taken under the locks of 1
// but is held alone. The wake callback runs with no lock of the back end held: workers append
// their events, release every lock, then wake.
struct Shared;
struct PlannedDownload;

// What differs between the channels below their commands, fixed when the shared state is made.
struct ChannelPlans {
  std::optional<PlannedDownload> (*planned_download)(const TovrinApp&, Shared&, const BackendOptions&);
  std::optional<Event> (*installable_event)(const TovrinApp&, Shared&, const std::optional<SystemKinds>&);
  // The installable report probes the system's package kinds for every app, or only for an app
  // with an installed copy; detection probes them for a copy it finds.
  bool kinds_for_every_app = false;
  bool kinds_on_detection = false;
  // Both back ends reserve jobs in one process-wide table; the developer channel's keys differ.
  std::string_view job_key_prefix;
  // Developer jobs count revisions, so a late discard can tell a job touched the app since.
  bool counts_job_revisions = false;
};
const ChannelPlans& main_plans();
const ChannelPlans& developer_plans();

struct Shared {
  Shared(Settings settings, bool developer, std::shared_ptr<ProcessLifecycle> lifecycle);

  // --- fixed at construction ---
  Settings settings;
  const bool developer;
  const ChannelPlans* plans;
  std::shared_ptr<ProcessLifecycle> lifecycle;

  TaskCount tasks;

  // --- events ---
  std::mutex events_mutex;
  std::vector<Event> events;

  // --- jobs ---
  std::mutex job_lock;
  std::mutex partial_lock;
  Guarded<JobTable> jobs;
  std::atomic<bool> check_running{false};
  std::atomic<bool> detection_running{false};
  std::atomic<bool> repeat_requested{false};
  std::atomic<bool> all_answered{false};

  // --- caches ---
  // The package kinds this system installs, and when they were probed (monotonic seconds).
  Guarded<std::optional<std::pair<std::int64_t, SystemKinds>>> kinds_cache;
  Guarded<Releases> releases;
  // The installed copy found for each app.
  Guarded<std::unordered_map<std::string, Installed>> detected;
  Guarded<AskedApps> asked;
  // The apps whose pictures are being fetched.
  Guarded<std::set<std::string>> screenshots;
  // The newer launcher release the sweep found, and its repository.
  Guarded<std::optional<std::pair<Release, std::string>>> launcher_release;
  std::once_flag install_facts_once;
  std::atomic<bool> install_facts_ready{false};
  std::optional<SelfUpdate::Install> launcher_install;
  bool self_updating = false;

  // --- settings and channel state ---
  Guarded<BackendOptions> options;
  Guarded<manifest::Manifest> manifest;
  // The developer channel's lookup state; only the developer back end loads it.
  Guarded<nightly_lookup::State> lookup;
  Guarded<DeveloperListings> developer_listings;
  Guarded<CheckTiming> check_timing;
  Guarded<CatalogPacing> catalog_pacing;

  // --- operations ---
  std::string job_key(std::string_view app) const;
  Reservation reserve_job(std::string_view app, SharedStop token);
  std::uint64_t job_revision(std::string_view app);
  void emit(Event event);
  void emit_all(std::optional<Event> first, Event second);
  void wake() const;
  void store_latest(std::string_view app, const Release& release);
  // Forgets the app's latest release; its download size becomes unknown when there was one.
  void forget_latest(std::string_view app);
  void store_detected(std::string_view app, std::optional<Installed> installed);
  bool has_copy(const TovrinApp& app) const;
  SystemKinds system_kinds();
  SystemKinds last_system_kinds();
  void invalidate_download_size(std::string_view app);
  void invalidate_all_download_sizes();

  std::int64_t now() const;
  BackendOptions options_copy() const;
  manifest::Manifest manifest_copy() const;
  std::optional<Installed> detected_copy(std::string_view app) const;
  std::optional<Release> latest_copy(std::string_view app) const;
  // Runs the task on a new thread through the spawner.
  void spawn(std::function<void()> task) const;
  // The launcher's own install facts, computed on first use.
  void compute_install_facts();
  const http::Http* client() const { return settings.client ? &*settings.client : nullptr; }
  std::filesystem::path manifest_path() const { return settings.paths.data / "installed.json"; }
};

// Releases the job's entries on every way out of the job.
class JobGuard {
 public:
  JobGuard(std::shared_ptr<Shared> shared, std::string app) : shared_(std::move(shared)), app_(std::move(app)) {}
  JobGuard(JobGuard&&) = default;
  JobGuard& operator=(JobGuard&&) = delete;
  ~JobGuard();

  void set_final_event(Event event) { final_event_ = std::move(event); }
  const std::string& app() const { return app_; }
  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
  std::string app_;
  std::optional<Event> final_event_;
};

// Clears a busy flag when dropped.
class BusyGuard {
 public:
  explicit BusyGuard(std::atomic<bool>& flag) : flag_(&flag) {}
  BusyGuard(BusyGuard&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  BusyGuard& operator=(BusyGuard&&) = delete;
  ~BusyGuard() {
    if (flag_) flag_->store(false);
  }

 private:
  std::atomic<bool>* flag_;
};

// --- the release catalog (catalog.cpp) ---
struct CatalogPhase {
  std::optional<palevo_launcher_core::feed::Feed> feed;
  std::int64_t recheck_interval = 300;
  bool feed_answers = false;
};
CatalogPhase catalog_phase(Shared& shared, bool prereleases);

// One attempt at the signed catalog and its signature.
struct Fetched {
  palevo_launcher_core::feed::Feed feed;
  std::string catalog;
  std::string signature;
};
struct AttemptFailed {
  std::string message;
  std::optional<std::int64_t> retry_after;
  bool stale = false;  // verified, but older than the catalog already accepted
};
struct AttemptRefused {
  std::optional<std::int64_t> retry_after;
};
using Attempt = std::variant<Fetched, AttemptFailed, AttemptRefused>;
using FetchFn = std::function<std::expected<std::optional<std::string>, http::FetchError>(const std::string&,
                                                                                          std::uint64_t)>;
Attempt signed_feed(const FetchFn& fetch, const std::string& url,
                    const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);
// Saves a fetched catalog into "feed.json" in the cache folder; a catalog older than the one
// already accepted fails as stale and leaves the kept one in force.
Attempt keep_fetched(const std::filesystem::path& cache, Fetched fetched, const Shared& shared);
// The text of a "feed.json" as the signed catalog it holds; nothing for any other form.
std::optional<palevo_launcher_core::feed::Feed> verified_feed_cache(
    std::string_view text, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

// --- the sweep (sweep.cpp) ---
struct SweepEnv {
  std::shared_ptr<Shared> shared;
  BackendOptions options;
  std::optional<palevo_launcher_core::feed::Feed> feed;
  std::int64_t now = 0;
  bool counted = false;
  std::int64_t recheck_interval = 300;
  bool feed_answers = false;
  paths::Paths paths;

  std::mutex work_mutex;
  std::vector<const TovrinApp*> work;
  std::mutex outcomes_mutex;
  std::vector<source::Origin> outcomes;
};
void sweep_body(SweepEnv& env);
RequestPriority github_priority(std::string_view app, const VersionTrack& track, Shared& shared, bool counted);
std::optional<Release> feed_if_newer(const std::optional<palevo_launcher_core::feed::Feed>& feed, const TovrinApp& app,
                                     bool prereleases, std::int64_t now, const std::optional<LatestRelease>& other);
// The main channel's answers; the developer channel publishes its own (nightly_publish.cpp).
void publish_latest(const TovrinApp& app, LatestRelease answer, bool code_host, Shared& shared);
// The launcher's own record, as the sweep and the release listing know it.
const TovrinApp& launcher_app();
// The apps a check goes over: the table apps (on FreeBSD without "palevo").
std::vector<const TovrinApp*> checked_apps(Os os);
VersionTrack track_of(const BackendOptions& options, std::string_view app);

// --- install plans (plan.cpp) ---
struct InstallPlan {
  Release release;
  Asset asset;
  Platform platform;
  PackageKind kind;
};
struct PlannedDownload {
  std::filesystem::path file;
  PackageKind kind;
  std::uint64_t size = 0;
};
[[nodiscard]]
std::expected<InstallPlan, std::string> install_plan(const TovrinApp& app, const std::optional<Release>& release,
                                                     Platform platform, const BackendOptions& options,
                                                     const std::optional<Installed>& copy,
                                                     const std::optional<manifest::Record>& record,
                                                     const std::optional<SystemKinds>& kinds);
std::optional<std::pair<Asset, PackageKind>> planned_asset_on(const TovrinApp& app, const Release& release,
                                                              Platform platform, const BackendOptions& options,
                                                              const std::optional<Installed>& copy,
                                                              const std::optional<manifest::Record>& record,
                                                              const std::optional<SystemKinds>& kinds);
std::optional<std::string> managed_elsewhere(const TovrinApp& app, const std::optional<Installed>& copy);
std::optional<PlannedDownload> planned_download(const TovrinApp& app, Shared& shared, const BackendOptions& options);
std::optional<Event> installable_event(const TovrinApp& app, Shared& shared, const std::optional<SystemKinds>& kinds);
void report_installable(const TovrinApp& app, Shared& shared);
void report_partial(const TovrinApp& app, Shared& shared);

// --- the developer channel (developer.cpp) ---
// Makes a running developer-builds check discard its results.
void invalidate_lookup_state(Shared& shared);

// The one developer build an install would take: equal selections name the same build, package
// and lookup generation, so a selection made before an invalidation never matches a later one.
struct NightlySelection {
  Release release;
  Asset asset;
  std::uint64_t generation = 0;
  PackageKind kind = PackageKind::Dmg;
  bool operator==(const NightlySelection&) const = default;
};

// One lookup's outcome and the lookup generation it was made under.
struct NightlyResult {
  nightly_lookup::Outcome outcome;
  std::uint64_t generation = 0;
  bool from_maker_api = false;  // else from the code host
};

// Differences and sums of Unix times that stop at the limits instead of wrapping.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
inline std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// --- developer-build status (nightly_status.cpp) ---
std::vector<TovrinApp> nightly_apps_on(Os os);
// The official table apps without the launcher (and without "palevo" on FreeBSD); copies, since
// the hosted catalog may replace the table while a check runs.
std::vector<TovrinApp> nightly_apps(const Shared& shared);
// The caller holds the lookup-state mutex.
protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Shared& shared, Os os, Arch arch,
                                                  const nightly_lookup::State& state, bool enabled, std::int64_t now);
// Every developer-build app's status, in one batch and one wake-up.
void replay_nightly_status(Shared& shared);
// The channel's cached signed catalog, verified again; nothing when anything is amiss.
std::optional<palevo_launcher_core::feed::Feed> load_signed_nightly_feed(
    const paths::Paths& channel, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

// --- selection and offers (nightly_select.cpp) ---
// The package of a listed build for this system, pointing into `release`.
[[nodiscard]] std::expected<std::pair<const Asset*, PackageKind>, std::string> listed_nightly_package(
    const TovrinApp& app, const Release& release, Os os, Arch arch, const std::vector<PackageKind>& preferred,
    const std::optional<Installed>& copy, const std::optional<manifest::Record>& record, const SystemKinds& kinds);
// The caller holds the options and lookup-state mutexes.
[[nodiscard]]
std::expected<NightlySelection, std::string> nightly_selection_impl(const TovrinApp& app, Shared& shared, Os os,
                                                                    Arch arch, const BackendOptions& options,
                                                                    const nightly_lookup::State& state,
                                                                    bool retry_check);
// Takes the options and lookup-state mutexes itself.
[[nodiscard]]
std::expected<NightlySelection, std::string> selected_nightly(const TovrinApp& app, Shared& shared, Os os, Arch arch);
// The caller holds the lookup-state mutex.
bool nightly_offer_ready(const TovrinApp& app, Shared& shared, Os os, Arch arch, const nightly_lookup::State& state,
                         std::int64_t now);
// Takes its own locks one at a time; the caller may hold the options and lookup-state mutexes.
bool nightly_installable(const TovrinApp& app, Shared& shared, std::optional<Os> os, Arch arch,
                         const std::vector<PackageKind>& preferred, const SystemKinds& kinds, bool offer_ready);

// --- the developer-builds check (nightly_check.cpp) ---
// Held by the check worker from its first step: when it goes, the check is over.
class NightlyCheckLease {
 public:
  explicit NightlyCheckLease(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  NightlyCheckLease(NightlyCheckLease&& other) noexcept = default;
  NightlyCheckLease& operator=(NightlyCheckLease&&) = delete;
  ~NightlyCheckLease() { release(); }
  void release();

 private:
  std::shared_ptr<Shared> shared_;
};

// What the check hands to its worker.
struct NightlyCheckTask {
  paths::Paths paths;
  std::optional<http::Http> client;
  std::shared_ptr<Shared> shared;
  std::string notice_app;
  std::uint64_t generation = 0;
  std::int64_t now = 0;
  Platform platform;
  std::vector<TovrinApp> apps;
  std::vector<std::string> due;
};

// Decides which lookups are due and starts the worker on them; never makes a request itself.
void check_nightly_at(const std::shared_ptr<Shared>& shared, bool manual, std::int64_t now);
void run_nightly_check(NightlyCheckTask task);

// --- result publication (nightly_publish.cpp) ---
// Records one lookup's outcome and tells the window, unless it is no longer wanted; true when it
// published.
bool publish_nightly_result(const TovrinApp& app, Os os, Arch arch, NightlyResult result,
                            const std::optional<NightlySelection>& selection, std::uint8_t stop_state, Shared& shared,
                            const paths::Paths& paths);

// --- developer-build detection and replay (nightly_detection.cpp) ---
struct NightlyDetectionSnapshot {
  std::optional<manifest::Record> record;
  std::uint64_t revision = 0;
  bool busy = false;
};
// Installed, not installed (none), or why the owned copy can't be confirmed.
using NightlyDetection = std::expected<std::optional<Installed>, std::string>;
NightlyDetectionSnapshot nightly_detection_snapshot(Shared& shared, const TovrinApp& app);
// False, publishing nothing, when a job touched the app since the snapshot.
bool publish_nightly_detection_result(const TovrinApp& app, const NightlyDetectionSnapshot& snapshot,
                                      NightlyDetection result, Shared& shared, Os os, Arch arch);
void detect_nightly_records(const std::shared_ptr<Shared>& shared);
// What the cached signed catalog lists, replayed at start without a request.
void replay_nightly(const std::shared_ptr<Shared>& shared);

}  // namespace palevo_launcher_native::backend
