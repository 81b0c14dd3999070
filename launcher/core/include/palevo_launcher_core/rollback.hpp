#pragma once
// The release a downgrade can come back to if it fails.

#include <optional>
#include <vector>

#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_core/status.hpp"

namespace palevo_launcher_core::rollback {

struct RestorePoint {
  enum class Kind { Exact, Fallback };
  Kind kind;
  const release::Release* release;  // one of the given list

  bool operator==(const RestorePoint&) const = default;
};

std::optional<RestorePoint> restore_point(const std::vector<release::Release>& releases,
                                          const status::Installed& installed, const release::Release& target,
                                          bool no_fallback);

}  // namespace palevo_launcher_core::rollback
