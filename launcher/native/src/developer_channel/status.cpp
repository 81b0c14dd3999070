/*
 * Turns app views into window events: a status for each view, preceded by an Installable of false
 * when nothing is left to offer, all appended at once. The replay makes its views and queues their
 * events within one lookup read.
 */
#include "developer_channel/status.hpp"

#include <string>
#include <utility>
#include <vector>

#include "developer_channel/apps.hpp"

namespace palevo_launcher_native::backend::developer_channel {

void tell_nightly_status(const std::vector<AppView>& views, EventQueue& events) {
  std::vector<Event> batch;
  // Two slots per view cover the most one can add, so three views reserve six.
  batch.reserve(views.size() * 2);
  for (const AppView& seen : views) {
    const nightly_lookup::Record& record = seen.record;
    // A fresh lookup that found nothing leaves nothing to offer.
    if (!seen.status.outdated && record.complete && !record.tag && !record.message && !record.retry_at)
      batch.emplace_back(protocol::events::Installable{std::string(seen.app->id), false});
    batch.emplace_back(protocol::events::DeveloperBuildStatus{seen.status, std::string(seen.app->id)});
  }
  events.append(std::move(batch));
}

void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events) {
  // Declared outside the read because the views hold pointers into this vector.
  const std::vector<TovrinApp> apps = nightly_apps_on(platform.os);
  lookup.read(
      [&](const NightlyView& view) { tell_nightly_status(nightly_app_views(apps, platform, view, clock()), events); });
}

}  // namespace palevo_launcher_native::backend::developer_channel
