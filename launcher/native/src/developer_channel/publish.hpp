#pragma once
// The publish stage: one lookup's result made the back end's — recorded in the lookup state and the
// listings, and told to the window — unless it is no longer wanted.

#include "developer_channel/select.hpp"
#include "developer_channel/state.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Records the select's result for its app and tells the window the app's view after it, unless it is
// no longer wanted; true when it published.
bool publish_nightly_result(NightlySelected selected, const NightlyServices& services);

}  // namespace palevo_launcher_native::backend::developer_channel
