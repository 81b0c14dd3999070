#pragma once
// The window's options as a back end last received them. The service takes no other lock; a change
// that other state follows (the nightly channel's switch, download sizes) is passed on by the caller
// once the options are replaced.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

// The track the options follow for the app: the launcher's own, or the app's chosen version.
inline VersionTrack track_of(const BackendOptions& options, std::string_view app) {
  if (app == palevo_launcher_core::catalog::LAUNCHER_APP_ID) return options.launcher_version;
  const auto it = options.versions.find(std::string(app));
  return it == options.versions.end() ? VersionTrack{} : it->second;
}

class Options {
 public:
  BackendOptions copy() const {
    std::lock_guard lock(mutex_);
    return options_;
  }
  // Returns the options the new ones replace.
  BackendOptions replace(BackendOptions next) {
    std::lock_guard lock(mutex_);
    return std::exchange(options_, std::move(next));
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  BackendOptions options_;
};

}  // namespace palevo_launcher_native::backend
