#pragma once
// The apps whose pictures are being fetched: one fetch per app at a time. The service takes no
// other lock.

#include <set>
#include <string>
#include <string_view>

#include "backend/lock_rank.hpp"

namespace palevo_launcher_native::backend {

class PictureFetches {
 public:
  // Marks the app's fetch as started; false when one already runs.
  bool begin(std::string_view app) {
    std::lock_guard lock(mutex_);
    return busy_.insert(std::string(app)).second;
  }
  void end(std::string_view app) {
    std::lock_guard lock(mutex_);
    busy_.erase(std::string(app));
  }
  bool running(std::string_view app) const {
    std::lock_guard lock(mutex_);
    return busy_.contains(std::string(app));
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  std::set<std::string, std::less<>> busy_;
};

}  // namespace palevo_launcher_native::backend
