#pragma once
// The newer launcher release the sweep found, and its repository. The service takes no other lock.

#include <optional>
#include <string>
#include <utility>

#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

class LauncherRelease {
 public:
  void store(Release release, std::string repo) {
    std::lock_guard lock(mutex_);
    found_ = std::pair{std::move(release), std::move(repo)};
  }
  std::optional<std::pair<Release, std::string>> copy() const {
    std::lock_guard lock(mutex_);
    return found_;
  }
  bool found() const {
    std::lock_guard lock(mutex_);
    return found_.has_value();
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  std::optional<std::pair<Release, std::string>> found_;
};

}  // namespace palevo_launcher_native::backend
