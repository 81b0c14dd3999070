#pragma once
// Nightly status: the apps of the channel and what the window is told of each.

#include <functional>
#include <optional>
#include <vector>

#include <palevo_launcher_core/feed.hpp>
#include <palevo_launcher_core/hosted_catalog.hpp>

#include "backend/nightly_lookup.hpp"
#include "backend/event_queue.hpp"
#include "palevo_launcher_native/host/paths.hpp"

namespace palevo_launcher_native::backend {

// The official table apps offered on `os`, without the launcher; copies, since
// the hosted catalog may replace the table while a check runs.
std::vector<TovrinApp> nightly_apps_on(Os os);
// Reads the view the caller holds under the lookup's lock; `enabled` stands for the view's switch.
protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Os os, Arch arch, const NightlyView& view,
                                                  bool enabled, std::int64_t now);
// Queues every nightly app's status in one batch; the caller wakes the window.
void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events);
// The channel's cached signed catalog, verified again; nothing when anything is amiss.
std::optional<palevo_launcher_core::feed::Feed> load_signed_nightly_feed(
    const paths::Paths& channel, const std::optional<palevo_launcher_core::hosted_catalog::PublicKey>& key);

}  // namespace palevo_launcher_native::backend
