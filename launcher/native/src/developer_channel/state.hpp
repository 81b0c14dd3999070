#pragma once
// The developer channel's own state beside the services both channels share: its lookup, the plans
// the shared reports read from it, and the services its runs are handed.

#include <memory>

#include "backend/shared.hpp"
#include "developer_channel/lookup.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// What the channel's checks and jobs read: the shared services, and the channel's lookup.
struct NightlyServices : CheckServices {
  NightlyLookup& lookup;
};
// A run's hold on them; like a lease on the shared services, it keeps the state that owns them alive.
using NightlyLease = std::shared_ptr<const NightlyServices>;

struct NightlyState {
  NightlyState(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle)
      : plans(lookup), shared(std::move(settings), plans, std::move(lifecycle)), workers{shared.workers, lookup} {}
  // `plans` and `workers` refer to the members beside them.
  NightlyState(const NightlyState&) = delete;
  NightlyState& operator=(const NightlyState&) = delete;

  NightlyLookup lookup;
  const NightlyPlans plans;
  Shared shared;
  const NightlyServices workers;
};

inline NightlyLease nightly_lease(const std::shared_ptr<NightlyState>& owner) {
  return NightlyLease(owner, &owner->workers);
}

}  // namespace palevo_launcher_native::backend::developer_channel
