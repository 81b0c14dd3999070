#pragma once
// Which of a back end's runs are going and how often it may ask the signed catalog. Each service
// owns its state and its lock and takes no other lock; the caller reads the clock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "backend/lock_rank.hpp"
#include "source/feed_throttle.hpp"

namespace palevo_launcher_native::backend {

// Which of a back end's runs are going, and what the last sweep learnt; each flag stands alone.
struct CheckRuns {
  std::atomic<bool> check_running{false};
  std::atomic<bool> detection_running{false};
  // A manual check came too soon after the last counted one: it asks nothing afresh, but the
  // sweep still answers it as the user's.
  std::atomic<bool> repeat_requested{false};
  // Every app had an answer after a sweep.
  std::atomic<bool> all_answered{false};
};

// How often the signed catalog may be asked, and how its fetches went.
class CatalogPacing {
 public:
  explicit CatalogPacing(feed_throttle::FeedThrottle throttle) : throttle_(std::move(throttle)) {}

  // Seconds to wait before the next request at `now`.
  std::uint64_t wait(std::int64_t now) const {
    std::lock_guard lock(mutex_);
    return throttle_.wait(now);
  }
  // Records a request at `now` unless the catalog must still be left alone; true when recorded.
  bool begin_request(std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (throttle_.wait(now) != 0) return false;
    throttle_.record_request(now);
    return true;
  }
  void finished(const feed_throttle::Outcome& outcome, std::int64_t now, double jitter) {
    std::lock_guard lock(mutex_);
    throttle_.finished(outcome, now, jitter);
  }

  // How a catalog phase ended, and what the fetches before it say.
  enum class End : std::uint8_t { Fetched, Failed, HeldOff };
  struct Record {
    std::uint32_t failed_fetches = 0;
    std::optional<std::int64_t> last_fetch;  // the last fetch that succeeded
  };
  // Counts the phase's end at `now`; returns the record as the phase leaves it.
  Record settle(End end, std::int64_t now) {
    std::lock_guard lock(mutex_);
    switch (end) {
      case End::Fetched:
        record_.failed_fetches = 0;
        record_.last_fetch = now;
        break;
      case End::Failed:
        if (record_.failed_fetches != UINT32_MAX) ++record_.failed_fetches;
        break;
      case End::HeldOff:
        break;
    }
    return record_;
  }
  std::uint32_t failed_fetches() const {
    std::lock_guard lock(mutex_);
    return record_.failed_fetches;
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  feed_throttle::FeedThrottle throttle_;
  Record record_;
};

}  // namespace palevo_launcher_native::backend
