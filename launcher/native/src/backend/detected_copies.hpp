#pragma once
// The installed copy detection last found for each app. A changed copy makes the app's download
// size unknown in the same step, so the service is handed the releases it changes; it takes no
// other lock.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/lock_rank.hpp"
#include "backend/releases.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

class DetectedCopies {
 public:
  // Keeps what detection found for the app (none: no copy); the app's download size becomes
  // unknown in `releases` when that changed.
  void store(std::string_view app, std::optional<Installed> installed, ReleaseCache& releases) {
    std::lock_guard lock(mutex_);
    const auto it = found_.find(std::string(app));
    if (it != found_.end()) {
      if (installed) {
        if (it->second == *installed) return;
        it->second = std::move(*installed);
      } else {
        found_.erase(it);
      }
      releases.invalidate_size(app);
    } else if (installed) {
      found_.emplace(std::string(app), std::move(*installed));
      releases.invalidate_size(app);
    }
  }
  bool has(std::string_view app) const {
    std::lock_guard lock(mutex_);
    return found_.contains(std::string(app));
  }
  std::optional<Installed> copy_of(std::string_view app) const {
    std::lock_guard lock(mutex_);
    const auto it = found_.find(std::string(app));
    if (it == found_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable RankedMutex<LockRank::Detected> mutex_;
  std::unordered_map<std::string, Installed> found_;
};

}  // namespace palevo_launcher_native::backend
