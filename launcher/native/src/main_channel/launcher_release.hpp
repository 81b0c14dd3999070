#pragma once
// The newer launcher release the sweep found, and its repository, and how the running launcher is
// installed. The services take no other lock.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend::main_channel {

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

// The running launcher's install and whether it updates itself, read once on first use: the sweep
// reads them when it offers a launcher update, and they hold until the launcher restarts.
class InstallFacts {
 public:
  void compute(const SelfUpdate& self_update) {
    std::call_once(once_, [&] {
      install_ = self_update.current ? self_update.current() : std::nullopt;
      self_updating_ = self_update.is_self_updating && self_update.is_self_updating();
      ready_.store(true);
    });
  }
  // None until computed, or when the launcher's install isn't known.
  const SelfUpdate::Install* install() const {
    if (!ready_.load() || !install_) return nullptr;
    return &*install_;
  }
  bool self_updating() const { return ready_.load() && self_updating_; }

 private:
  std::once_flag once_;
  std::atomic<bool> ready_{false};
  std::optional<SelfUpdate::Install> install_;
  bool self_updating_ = false;
};

}  // namespace palevo_launcher_native::backend::main_channel
