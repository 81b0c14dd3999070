#pragma once
// The status stage: what the window is told of each app's developer build — when it was looked up
// and verified, until when that holds, and whether it must be refreshed before an install.

#include <cstdint>
#include <functional>

#include "backend/event_queue.hpp"
#include "backend/lookup.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Reads the view the caller holds under the lookup's lock; `enabled` stands for the view's switch.
protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Os os, Arch arch, const NightlyView& view,
                                                  bool enabled, std::int64_t now);
// Queues every nightly app's status in one batch; the caller wakes the window.
void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events);

}  // namespace palevo_launcher_native::backend::developer_channel
