#pragma once
// The package kinds this system installs, as last probed. A probe is good for a minute of the
// monotonic clock; the service takes no other lock.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "backend/lock_rank.hpp"
#include "install/format.hpp"
#include "palevo_launcher_native/backend.hpp"

namespace palevo_launcher_native::backend {

struct SystemKinds {
  std::vector<PackageKind> kinds;
  bool arch_packages = false;
};

class SystemKindsCache {
 public:
  // The kinds probed within the last minute before `now` (monotonic seconds); none when a probe is
  // due. A clock that went back makes no probe due.
  std::optional<SystemKinds> fresh(std::int64_t now) const {
    std::lock_guard lock(mutex_);
    if (probe_ && (now - probe_->first <= 59 || now < probe_->first)) return probe_->second;
    return std::nullopt;
  }
  void store(std::int64_t at, SystemKinds kinds) {
    std::lock_guard lock(mutex_);
    probe_ = std::pair{at, std::move(kinds)};
  }
  // The kinds probed within the last minute before `now`, or a new probe at `now`.
  SystemKinds probe(std::int64_t now) {
    if (auto kinds = fresh(now)) return *std::move(kinds);
    // The formats with an installer here, whatever the host: the Mac's disk images.
    SystemKinds computed{package_formats::installable_kinds(), false};
    store(now, computed);
    return computed;
  }
  // The last probe's kinds, however old; none probed yet is empty.
  SystemKinds last() const {
    std::lock_guard lock(mutex_);
    return probe_ ? probe_->second : SystemKinds{};
  }
  // When the last probe ran.
  std::optional<std::int64_t> probed_at() const {
    std::lock_guard lock(mutex_);
    if (!probe_) return std::nullopt;
    return probe_->first;
  }

 private:
  mutable RankedMutex<LockRank::Leaf> mutex_;
  std::optional<std::pair<std::int64_t, SystemKinds>> probe_;
};

}  // namespace palevo_launcher_native::backend
