#include "developer_channel/status.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "developer_channel/apps.hpp"
#include "developer_channel/times.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace {

constexpr std::int64_t EMPTY_WINDOW = 7200;
constexpr std::int64_t TAGGED_WINDOW = 21600;

}  // namespace

protocol::NightlyStatus nightly_status_with_state(const TovrinApp& app, Os os, Arch arch, const NightlyView& view,
                                                  bool enabled, std::int64_t now) {
  const nightly_lookup::Record record = view.lookup.record(nightly_lookup::key(app, os, arch));
  const std::optional<nightly_lookup::Listing> listing = view.listing(app.id);
  bool fresh = false;
  if (listing) {
    const std::int64_t age = saturating_sub(now, listing->listed_at);
    fresh = record.tag && *record.tag == listing->release.tag && age >= 0 && age <= LISTING_FRESH;
  } else {
    // The last complete lookup found nothing.
    fresh = record.complete && !record.retry_at && !record.tag && !record.message;
  }
  const std::int64_t window = record.tag ? TAGGED_WINDOW : EMPTY_WINDOW;
  const bool recent = record.complete && record.verified_at && now >= *record.verified_at &&
                      saturating_sub(now, *record.verified_at) < window;

  protocol::NightlyStatus status;
  status.last_attempt = record.attempted_at;
  status.last_verified = record.verified_at;
  status.retry_at = record.retry_at;
  if (record.verification && record.tag && record.verification->tag == *record.tag)
    status.failed_until = record.verification->until;
  if (listing) status.outdated_before = listing->listed_at;
  std::optional<std::int64_t> verified_until;
  if (record.verified_at) verified_until = saturating_add(saturating_add(*record.verified_at, window), -1);
  if (listing) {
    const std::int64_t listed_until = saturating_add(listing->listed_at, LISTING_FRESH);
    status.outdated_after = verified_until ? std::min(listed_until, *verified_until) : listed_until;
  } else {
    status.outdated_after = verified_until;
  }
  status.problem = record.message;
  status.outdated = !(enabled && fresh && recent);
  return status;
}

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
