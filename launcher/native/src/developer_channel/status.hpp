#pragma once
// The status stage: every app's developer-build status told to the window in one batch — when it
// was looked up and verified, until when that holds, and whether it must be refreshed before an
// install — as a check begins and as the back end starts.

#include <cstdint>
#include <functional>
#include <vector>

#include "backend/event_queue.hpp"
#include "developer_channel/lookup.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Queues the status of every app of `views` in one batch, under the lookup's lock the views were
// made under, so that the batch lands in the order of the state it reports; the caller wakes the
// window.
void tell_nightly_status(const std::vector<AppView>& views, EventQueue& events);
// Every nightly app's view as the lookup holds it now, told as above.
void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events);

}  // namespace palevo_launcher_native::backend::developer_channel
