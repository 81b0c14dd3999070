#include "developer_channel/status.hpp"

#include <string>
#include <utility>
#include <vector>

#include "developer_channel/apps.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

void replay_nightly_status(const NightlyLookup& lookup, Platform platform, const std::function<std::int64_t()>& clock,
                           EventQueue& events) {
  const std::vector<TovrinApp> apps = nightly_apps_on(platform.os);
  lookup.read([&](const NightlyView& view) {
    const std::int64_t now = clock();
    std::vector<Event> batch;
    batch.reserve(apps.size() * 2);
    for (const TovrinApp& app : apps) {
      protocol::NightlyStatus status =
          nightly_status_with_state(app, platform.os, platform.arch, view, view.enabled, now);
      const nightly_lookup::Record record = view.lookup.record(nightly_lookup::key(app, platform.os, platform.arch));
      // A fresh lookup that found nothing leaves nothing to offer.
      if (!status.outdated && record.complete && !record.tag && !record.message && !record.retry_at)
        batch.emplace_back(protocol::events::Installable{std::string(app.id), false});
      batch.emplace_back(protocol::events::DeveloperBuildStatus{std::move(status), std::string(app.id)});
    }
    // Appended under the lock, so the batch lands in the order of the state it reports.
    events.append(std::move(batch));
  });
}

}  // namespace palevo_launcher_native::backend::developer_channel
