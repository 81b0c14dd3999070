#pragma once
// The back end's state, one group per concern. Each group owns its mutex and is reached only
// through `read` and `write`, whose closure runs with the lock held: a lock can't be forgotten, and
// no group is locked longer than one closure.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "backend/lock_rank.hpp"
#include "palevo_launcher_native/backend.hpp"
#include "source/feed_throttle.hpp"

namespace palevo_launcher_native::backend {

// A value and the lock of rank `Rank` that guards it.
template <LockRank Rank, class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  template <class F>
  decltype(auto) read(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(std::as_const(value_));
  }
  template <class F>
  decltype(auto) write(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  T copy() const {
    return read([](const T& value) { return value; });
  }

 private:
  mutable RankedMutex<Rank> mutex_;
  T value_{};
};

}  // namespace palevo_launcher_native::backend
