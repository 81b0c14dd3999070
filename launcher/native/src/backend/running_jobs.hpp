#pragma once
// A back end's running jobs, by app, beside the process-wide table both back ends reserve in. Its
// locks, outermost first: the partial downloads' lock, the publication lock, the process table's,
// its own, the revisions'. It takes no lock of another service; only the closures it runs do.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/event_queue.hpp"
#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"
#include "palevo_launcher_native/install/downloads.hpp"

namespace palevo_launcher_native::backend {

// Both back ends of the process see the same one.
struct ProcessLifecycle {
  RankedMutex<LockRank::ProcessJobs> jobs_mutex;
  std::unordered_map<std::string, std::shared_ptr<Stop>> jobs;  // job key → token
  RankedMutex<LockRank::JobRevisions> revisions_mutex;
  std::unordered_map<std::string, std::uint64_t> revisions;
  std::atomic<bool> restarting{false};
  // Release downloads of either back end wait their turn here.
  downloads::Downloads downloads;
};

enum class Reservation : std::uint8_t { Reserved = 0, Busy = 1, Restarting = 2 };

class RunningJobs {
 public:
  // `prefix` keeps this back end's keys apart in the process table; a back end that counts
  // revisions lets a late discard tell a job touched the app since.
  RunningJobs(std::shared_ptr<ProcessLifecycle> lifecycle, std::string_view prefix, bool counts_revisions)
      : lifecycle_(std::move(lifecycle)), prefix_(prefix), counts_revisions_(counts_revisions) {}

  const std::shared_ptr<ProcessLifecycle>& lifecycle() const { return lifecycle_; }
  std::string key(std::string_view app) const { return prefix_ + std::string(app); }

  // Runs `f` under the partial downloads' lock: the step that settles what an app's install would
  // download, and the discard of a partial download, happen one at a time.
  template <class F>
  decltype(auto) with_partials(F&& f) {
    std::lock_guard lock(partials_);
    return std::forward<F>(f)();
  }
  // Runs `f` under the publication lock: a job's start and end, its cancel, and every step that
  // publishes what depends on them happen one at a time.
  template <class F>
  decltype(auto) publishing(F&& f) {
    std::lock_guard lock(publication_);
    return std::forward<F>(f)();
  }

  Reservation reserve(std::string_view app, std::shared_ptr<Stop> token);
  // Ends the app's job; `final` joins the events in the same step, so the window never sees the
  // job's end while it still counts as running.
  void release(std::string_view app, EventQueue& events, std::optional<Event> final);
  std::uint64_t revision(std::string_view app) const;

  bool any() const;
  bool running(std::string_view app) const;
  // The ids among `apps` with no job of this back end, in order and without repeats.
  std::vector<std::string> idle_of(const std::vector<std::string>& apps) const;
  void pause(std::string_view app);
  // Cancels the app's job here, or under this back end's key in the process table; true when
  // there was one. `revision` is the app's revision at that moment.
  bool cancel(std::string_view app, std::uint64_t& revision);

  // What a job-free step saw before it worked on the app.
  struct Snapshot {
    std::uint64_t revision = 0;
    bool busy = false;
  };
  Snapshot snapshot(std::string_view app) const;
  // Runs `f` only while no job holds the app and none started since `revision`; the process
  // table stays locked meanwhile, so no job can start under `f`. True when `f` ran.
  template <class F>
  bool while_idle(std::string_view app, std::uint64_t revision, F&& f) {
    std::lock_guard life(lifecycle_->jobs_mutex);
    if (lifecycle_->jobs.contains(key(app)) || this->revision(app) != revision) return false;
    std::forward<F>(f)();
    return true;
  }

  // Starts the launcher's restart when no job of either back end but the launcher's own runs;
  // otherwise returns the keys of the jobs that do.
  std::optional<std::vector<std::string>> begin_restart(std::string_view launcher_key);
  void end_restart() { lifecycle_->restarting.store(false); }

 private:
  const std::shared_ptr<ProcessLifecycle> lifecycle_;
  const std::string prefix_;
  const bool counts_revisions_;
  RankedMutex<LockRank::JobPartials> partials_;
  RankedMutex<LockRank::JobPublication> publication_;
  mutable RankedMutex<LockRank::OwnJobs> mutex_;
  std::unordered_map<std::string, std::shared_ptr<Stop>> own_;
};

}  // namespace palevo_launcher_native::backend
