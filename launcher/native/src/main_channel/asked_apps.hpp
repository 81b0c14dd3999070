#pragma once
// What the sweeps asked the code host for, and when (by query key), and which apps have had an
// answer: together they pace the requests of the next sweep. The service takes no other lock.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/lock_rank.hpp"

namespace palevo_launcher_native::backend::main_channel {

class AskedApps {
 public:
  // Whether the code host is due to be asked for `key` at `now`: on a counted check, before
  // anything was asked, for a key never asked, or when `stale(seconds since its last ask)`.
  template <class Stale>
  bool due(const std::string& key, std::int64_t now, bool counted, Stale&& stale) const {
    std::lock_guard lock(mutex_);
    return due_locked(key, now, counted, stale);
  }
  // As `due`, and records an ask at `now` when it is.
  template <class Stale>
  bool ask_if_due(const std::string& key, std::int64_t now, bool counted, Stale&& stale) {
    std::lock_guard lock(mutex_);
    const bool ask = due_locked(key, now, counted, stale);
    if (ask) asked_[key] = now;
    return ask;
  }
  void record_ask(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    asked_[key] = now;
  }

  void answered(std::string_view app) {
    std::lock_guard lock(mutex_);
    answered_.insert(std::string(app));
  }
  // Whether every app of `apps` (anything with an `id`) has had an answer.
  template <class Apps>
  bool all_answered(const Apps& apps) const {
    std::lock_guard lock(mutex_);
    for (const auto* app : apps)
      if (!answered_.contains(std::string(app->id))) return false;
    return true;
  }

 private:
  template <class Stale>
  bool due_locked(const std::string& key, std::int64_t now, bool counted, Stale& stale) const {
    if (counted || asked_.empty()) return true;
    const auto it = asked_.find(key);
    return it == asked_.end() || stale(now - it->second);
  }

  mutable RankedMutex<LockRank::Leaf> mutex_;
  std::unordered_map<std::string, std::int64_t> asked_;
  std::set<std::string> answered_;
};

}  // namespace palevo_launcher_native::backend::main_channel
