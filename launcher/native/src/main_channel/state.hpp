#pragma once
// The main channel's own state beside the services both channels share: what its sweeps asked the
// code host, the launcher's own release and install, when its checks ran, and the services its
// check is handed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "backend/lock_rank.hpp"
#include "backend/shared.hpp"
#include "main_channel/asked_apps.hpp"
#include "main_channel/launcher_release.hpp"

namespace palevo_launcher_native::backend::main_channel {

// Automatic checks keep their gap after the last completed one, and a manual check counts only so
// often.
class CheckTiming {
 public:
  // Whether an automatic check at `now` comes within `gap` seconds of the last completed one.
  bool too_soon(std::int64_t now, std::int64_t gap) const {
    std::lock_guard lock(mutex_);
    return last_check_ && now - *last_check_ < gap;
  }
  // Counts a manual check at `now` unless one was counted within `gap` seconds; true when counted.
  bool count_manual(std::int64_t now, std::uint64_t gap) {
    std::lock_guard lock(mutex_);
    if (last_counted_manual_ && static_cast<std::uint64_t>(now - *last_counted_manual_) <= gap) return false;
    last_counted_manual_ = now;
    return true;
  }
  void completed(std::int64_t at) {
    std::lock_guard lock(mutex_);
    last_check_ = at;
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  std::optional<std::int64_t> last_check_;
  std::optional<std::int64_t> last_counted_manual_;
};

// What the main channel's check reads: the shared services, and the channel's own beside them.
struct MainServices : CheckServices {
  CheckTiming& timing;
  AskedApps& asked;
  LauncherRelease& launcher_release;
  InstallFacts& install_facts;
};
// A check's hold on them; like a lease on the shared services, it keeps the state that owns them alive.
using MainLease = std::shared_ptr<const MainServices>;

struct MainState {
  MainState(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle)
      : shared(std::move(settings), main_plans(), std::move(lifecycle)),
        workers{shared.workers, timing, asked, launcher_release, install_facts} {}
  // `workers` refers to the members beside it.
  MainState(const MainState&) = delete;
  MainState& operator=(const MainState&) = delete;

  Shared shared;
  CheckTiming timing;
  AskedApps asked;
  LauncherRelease launcher_release;
  InstallFacts install_facts;
  const MainServices workers;
};

inline MainLease main_lease(const std::shared_ptr<MainState>& owner) { return MainLease(owner, &owner->workers); }

}  // namespace palevo_launcher_native::backend::main_channel
