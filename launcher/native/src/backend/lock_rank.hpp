#pragma once
// The back end's lock order, held by the lock types: every lock carries its rank, and a thread may
// take a lock only when it holds none of the same or a later rank. A closure a service runs under
// its lock can then reach only services ranked after it, and a debug build stops at the first lock
// taken out of order instead of waiting for two threads to meet in a deadlock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace palevo_launcher_native::backend {

// Outermost first.
enum class LockRank : std::uint8_t {
  // Waking the window, which may take its own lock when woken and hold it while it calls the back
  // end: it comes before every lock of the back end, so it is done with none held.
  Wake,
  // The agents' registration work, one at a time in the process.
  AgentsWork,
  // The jobs service: its partial downloads, its publication, the process-wide table, its own
  // table, the process-wide revisions.
  JobPartials,
  JobPublication,
  ProcessJobs,
  OwnJobs,
  JobRevisions,
  // The nightly channel's lookup, listings and the options it offers by.
  Lookup,
  // The installed copies, then the releases and download sizes (a new copy makes a size unknown).
  Detected,
  Releases,
  // Held alone: events, options, install records, system kinds, asked apps, screenshots, the
  // launcher release, catalog pacing, check timing, the task count, a sweep's queues.
  Leaf,
};

std::string_view rank_name(LockRank rank);

namespace lock_order {

// Called, in a debug build, when a thread holding `held` goes on to take `taken`. The default logs
// both and aborts.
using Violation = void (*)(LockRank held, LockRank taken);
// Installs `handler` (none: the default) and returns the one it replaces.
Violation on_violation(Violation handler);

// The rank bookkeeping of the calling thread; debug builds only, no-ops otherwise.
void acquire(LockRank rank);
void release(LockRank rank);
// Checks that a step of `rank` may come now, as `acquire` does, without holding anything.
void check(LockRank rank);
// Whether the calling thread holds a ranked lock (debug builds; false otherwise).
bool holds_any();

}  // namespace lock_order

template <LockRank Rank>
class RankedMutex {
 public:
  static constexpr LockRank rank = Rank;

  void lock() {
    lock_order::acquire(Rank);
    mutex_.lock();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    lock_order::acquire(Rank);
    return true;
  }
  void unlock() {
    mutex_.unlock();
    lock_order::release(Rank);
  }

 private:
  std::mutex mutex_;
};

}  // namespace palevo_launcher_native::backend
