#pragma once
// The publish stage: one lookup's result made the back end's — recorded in the lookup state and the
// listings, and told to the window — unless it is no longer wanted.

#include <cstdint>
#include <optional>

#include "developer_channel/select.hpp"
#include "developer_channel/state.hpp"

namespace palevo_launcher_native::backend::developer_channel {

// Records one lookup's outcome and tells the window, unless it is no longer wanted; true when it
// published.
bool publish_nightly_result(const TovrinApp& app, Os os, Arch arch, NightlyResult result,
                            const std::optional<NightlySelection>& selection, Stop::State stop_state,
                            const NightlyServices& services, const paths::Paths& paths);

}  // namespace palevo_launcher_native::backend::developer_channel
