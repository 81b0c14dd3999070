#pragma once
// The status stage: every app's developer-build status told to the window in one batch — when it
// was looked up and verified, until when that holds, and whether it must be refreshed before an
// install — as a check begins and as the back end starts.

#include <cstdint>
#include <functional>

#include "backend/event_queue.hpp"
#include "developer_channel/lookup.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Queues every nightly app's status in one batch; the caller wakes the window.
void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events);

}  // namespace palevo_launcher_native::backend::developer_channel
