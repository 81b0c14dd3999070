#pragma once
// The state a back end's window calls and worker threads share, and the small operations on it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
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

#include "backend/app_services.hpp"
#include "backend/detected_copies.hpp"
#include "backend/event_queue.hpp"
#include "backend/install_records.hpp"
#include "backend/lock_rank.hpp"
#include "backend/options.hpp"
#include "backend/pacing.hpp"
#include "backend/picture_fetches.hpp"
#include "backend/releases.hpp"
#include "backend/running_jobs.hpp"
#include "backend/state.hpp"
#include "backend/system_kinds.hpp"
#include "palevo_launcher_native/backend.hpp"
#include "source/feed_throttle.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"

namespace palevo_launcher_native::backend {

// The tasks handed to the spawner that have not ended, or were dropped without running.
class TaskCount {
 public:
  // Held by a task until it ends or is dropped.
  std::shared_ptr<void> enter() const;
  bool wait_idle(std::chrono::milliseconds limit) const;

 private:
  struct State {
    RankedMutex<LockRank::Leaf> mutex;
    std::condition_variable_any changed;
    int running = 0;
  };
  // A task may outlive the shared state it was spawned from.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What jobs and detections read and publish through: what is known of each app, the jobs service,
// the events and the spawner. Each member is a service of the back end with its own lock; a worker
// holds the bundle through a lease (below), which keeps the back end that owns them alive.
struct JobServices {
  AppServices apps;
  RunningJobs& jobs;
  EventQueue& events;
  const TaskCount& tasks;

  void emit(Event event) const;
  void emit_all(std::optional<Event> first, Event second) const;
  void wake() const { wake_window(apps.settings); }
  std::int64_t now() const { return apps.now(); }
  const http::Http* client() const { return apps.settings.client ? &*apps.settings.client : nullptr; }
  // Runs the task on a new thread through the spawner.
  void spawn(std::function<void()> task) const;
};

// What the checks of either channel (and the start of a detection) read on top: the runs and the
// catalog's pacing.
struct CheckServices : JobServices {
  CheckRuns& runs;
  CatalogPacing& catalog_pacing;
};

// A worker's hold on the services it reads: it shares the ownership of the back end, so they stay
// alive until the worker ends, and reaches nothing else.
using JobLease = std::shared_ptr<const JobServices>;
using CheckLease = std::shared_ptr<const CheckServices>;

// Lock order: every service's lock carries its rank (lock_rank.hpp), outermost first the jobs
// service's locks, the developer channel's lookup (which its own state holds), detected copies,
// releases, and last the leaves, each held alone. A thread takes only locks ranked after those it
// holds, so the closures the jobs service and the lookup run under their locks reach only the
// services ranked after them; a debug build stops at the first lock taken out of order. The wake
// callback runs with no lock of the back end held (a debug build checks that too): workers append
// their events, release every lock, then wake.
//
// The shared state owns the services; each part is handed the ones it reads, and each worker a
// lease on them.
struct Shared {
  // `plans` are those of the channel that makes the state.
  Shared(Settings settings, const ChannelPlans& plans, std::shared_ptr<ProcessLifecycle> lifecycle);
  // `workers` refers to the members beside it.
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // --- fixed at construction ---
  Settings settings;
  const bool nightly_channel;
  const ChannelPlans* plans;
  std::shared_ptr<ProcessLifecycle> lifecycle;

  TaskCount tasks;

  // --- events ---
  EventQueue events;

  // --- jobs and checks ---
  RunningJobs jobs;
  CheckRuns runs;
  // The signed catalog's pacing, handed to the catalog phases of either channel.
  CatalogPacing catalog_pacing;

  // --- what is known of each app ---
  Options options;
  ReleaseCache releases;
  SystemKindsCache kinds_cache;
  DetectedCopies detected;
  InstallRecords records;

  // --- the window's pictures ---
  PictureFetches screenshots;

  // --- the services above, as the workers are handed them ---
  const CheckServices workers;

  // --- operations ---
  AppServices app_services() const { return workers.apps; }
  std::string job_key(std::string_view app) const;
  Reservation reserve_job(std::string_view app, std::shared_ptr<Stop> token);
  std::uint64_t job_revision(std::string_view app);
  void emit(Event event) { workers.emit(std::move(event)); }
  void emit_all(std::optional<Event> first, Event second) { workers.emit_all(std::move(first), std::move(second)); }
  void wake() const { wake_window(settings); }
  void store_latest(std::string_view app, const Release& release);
  // Forgets the app's latest release; its download size becomes unknown when there was one.
  void forget_latest(std::string_view app);
  void store_detected(std::string_view app, std::optional<Installed> installed);
  bool has_copy(const TovrinApp& app) const;
  SystemKinds system_kinds() { return kinds_cache.probe(settings.monotonic_seconds()); }
  SystemKinds last_system_kinds() { return kinds_cache.last(); }
  void invalidate_download_size(std::string_view app);
  void invalidate_all_download_sizes();

  std::int64_t now() const;
  std::optional<Installed> detected_copy(std::string_view app) const;
  std::optional<Release> latest_copy(std::string_view app) const;
  // The known download's kind and size.
  std::optional<std::pair<PackageKind, std::uint64_t>> download_size(std::string_view app) const {
    return releases.download_size(app);
  }
  // The window's options as last configured.
  BackendOptions current_options() const { return options.copy(); }
  // Runs the task on a new thread through the spawner.
  void spawn(std::function<void()> task) const { workers.spawn(std::move(task)); }
  const http::Http* client() const { return workers.client(); }
};

// The leases on a back end's services; each keeps `owner` alive while it is held.
inline JobLease job_lease(const std::shared_ptr<Shared>& owner) { return JobLease(owner, &owner->workers); }
inline CheckLease check_lease(const std::shared_ptr<Shared>& owner) { return CheckLease(owner, &owner->workers); }

// Releases the job's entries on every way out of the job.
class JobGuard {
 public:
  JobGuard(JobLease services, std::string app) : services_(std::move(services)), app_(std::move(app)) {}
  JobGuard(JobGuard&&) = default;
  JobGuard& operator=(JobGuard&&) = delete;
  ~JobGuard();

  void set_final_event(Event event) { final_event_ = std::move(event); }
  const std::string& app() const { return app_; }
  // What the job reads; valid while the guard holds its lease.
  const JobServices& services() const { return *services_; }
  const JobLease& lease() const { return services_; }

 private:
  JobLease services_;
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

}  // namespace palevo_launcher_native::backend
