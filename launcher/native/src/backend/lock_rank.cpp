/*
 * In debug builds, counts for each thread how many locks of each rank it holds and reports a lock
 * taken out of order. Acquire checks and then counts up, release counts down, so the two must be
 * paired on one thread. The violation handler is shared by the whole process. With NDEBUG defined
 * nothing is counted, and a handler is stored but not called.
 */
#include "backend/lock_rank.hpp"

#include <array>
#include <atomic>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>

namespace palevo_launcher_native::backend {

namespace {

constexpr std::string_view TARGET = "palevo_launcher_native::backend::lock_rank";
// Leaf must stay the last rank: it is 10, which gives 11 counters, and a rank placed after it
// would index past the array.
constexpr std::size_t RANKS = static_cast<std::size_t>(LockRank::Leaf) + 1;

std::atomic<lock_order::Violation> handler{nullptr};

#ifndef NDEBUG
[[noreturn]] void abort_on_violation(LockRank held, LockRank taken) {
  tovrin_log::fatal(TARGET,
                    fmt::format("a thread holding a {} lock took a {} lock", rank_name(held), rank_name(taken)));
}

// How many locks of each rank the thread holds; locks may be released in any order.
thread_local std::array<std::uint32_t, RANKS> held{};
#endif

}  // namespace

std::string_view rank_name(LockRank rank) {
  switch (rank) {
    case LockRank::Wake: return "wake";
    case LockRank::AgentsWork: return "agents work";
    case LockRank::JobPartials: return "partial downloads";
    case LockRank::JobPublication: return "job publication";
    case LockRank::ProcessJobs: return "process jobs";
    case LockRank::OwnJobs: return "own jobs";
    case LockRank::JobRevisions: return "job revisions";
    case LockRank::Lookup: return "developer lookup";
    case LockRank::Detected: return "detected copies";
    case LockRank::Releases: return "releases";
    case LockRank::Leaf: return "leaf";
  }
  return "unknown";
}

namespace lock_order {

Violation on_violation(Violation next) { return handler.exchange(next); }

#ifndef NDEBUG
// With Detected (8) held, a request for OwnJobs (5) tests 10, 9 and 8 and reports there; one for
// Releases (9) tests 10 and 9 and passes.
void check(LockRank rank) {
  // The latest rank held decides: a lock of the same rank or an earlier one is out of order.
  for (std::size_t r = RANKS; r-- > static_cast<std::size_t>(rank);) {
    if (held[r] != 0) {
      const Violation report = handler.load();
      (report ? report : abort_on_violation)(static_cast<LockRank>(r), rank);
      break;
    }
  }
}

void acquire(LockRank rank) {
  // A handler that returns lets the lock go ahead, and it is still counted, so the later release
  // stays balanced.
  check(rank);
  ++held[static_cast<std::size_t>(rank)];
}

void release(LockRank rank) { --held[static_cast<std::size_t>(rank)]; }

bool holds_any() {
  for (const std::uint32_t n : held)
    if (n != 0) return true;
  return false;
}
#else
void check(LockRank) {}
void acquire(LockRank) {}
void release(LockRank) {}
bool holds_any() { return false; }
#endif

}  // namespace lock_order

}  // namespace palevo_launcher_native::backend
