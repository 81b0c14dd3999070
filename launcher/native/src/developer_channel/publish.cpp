// Publication of one nightly lookup's outcome: the lookup state, the listings and caches,
// and the window's events change together, or not at all when the result is no longer wanted.

#include "developer_channel/publish.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "developer_channel/times.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace {

namespace outcome = nightly_lookup::outcome;

constexpr std::int64_t OMISSION_WINDOW = 7200;

// Runs under the job lock and the lookup's lock, so that scheduling, a switch of nightly builds
// and other publications see this one whole or not at all.
bool publish_locked(const TovrinApp& app, const std::string& key, NightlyResult result, const NightlyServices& s,
                    const SystemKinds& kinds, NightlyView& view) {
  const AppServices& services = s.apps;
  const Platform platform = services.settings.platform;
  const std::optional<NightlySelection>& selection = result.selection;
  nightly_lookup::State& lookup = view.lookup;
  if (!view.current(result.generation)) return false;

  nightly_lookup::Outcome found = std::move(result.outcome);
  if (selection) {
    if (result.stop_state != Stop::State::Running) return false;
    auto fresh = nightly_selection_impl(app, services, platform.os, platform.arch, view, true);
    if (!fresh || !(*fresh == *selection)) return false;
    // A job's failure concerns the very build it was asked to install.
    if (const auto* failed = std::get_if<outcome::Failed>(&found))
      found = outcome::Unverified{failed->retry_at.has_value(), failed->retry_at.value_or(0), failed->message,
                                  selection->release.tag};
  }

  const std::int64_t now = std::max<std::int64_t>(0, services.now());
  if (const auto* absent = std::get_if<outcome::Absent>(&found)) {
    const std::int64_t age = saturating_sub(now, absent->at);
    if (age < 0 || age >= OMISSION_WINDOW)
      found = outcome::Failed{std::nullopt, "The signed catalog omission expired before publication."};
  }

  const nightly_lookup::Records before = lookup.records;
  nightly_lookup::Record updated = lookup.outcome(key, now, found);
  const auto saved = lookup.save_schedule(services.settings.paths);
  std::optional<Event> cleared;
  if (saved && *saved) cleared = protocol::events::DeveloperBuildProblem{std::string(app.id), std::nullopt};
  if (!saved) {
    // The state keeps what it had on disk, plus a server's retry deadline for the build.
    lookup.records = before;
    if (updated.verification) lookup.records[key].verification = updated.verification;
    const std::string message = fmt::format("Could not persist Nightly result metadata: {}", saved.error().message());
    lookup.outcome(key, now, outcome::Failed{updated.retry_at, message});
    updated = lookup.record(key);
    found = outcome::Failed{updated.retry_at, message};
  }

  const std::string id(app.id);
  std::optional<LatestRelease> latest;
  bool complete = updated.complete;
  if (const auto* verified = std::get_if<outcome::Verified>(&found)) {
    view.listings.listings.insert_or_assign(id, verified->listing);
    view.listings.verified.erase(id);
    services.releases.store_latest(id, verified->listing.release);
    latest = LatestRelease{LatestRelease::Found{verified->listing.release}};
  } else if (std::holds_alternative<outcome::Absent>(found)) {
    view.listings.listings.erase(id);
    view.listings.verified.erase(id);
    services.releases.forget_latest(id);
    latest = LatestRelease{LatestRelease::NoRelease{}};
  } else if (const auto* failed = std::get_if<outcome::Failed>(&found)) {
    complete = false;
    if (!selection) latest = LatestRelease{LatestRelease::Failed{failed->message}};
  }

  const InstallContext install{services, kinds};
  AppView after = nightly_app_view(app, platform, view, now, &install, complete);

  std::optional<Event> latest_event;
  if (latest)
    latest_event = protocol::events::Latest{std::move(*latest), id,
                                            result.from_maker_api ? protocol::Source::MakerApi
                                                                  : protocol::Source::CodeHost};
  s.events.append(std::move(cleared), protocol::events::Installable{id, after.installable}, std::move(latest_event),
                  protocol::events::DeveloperBuildStatus{std::move(after.status), id});
  return true;
}

}  // namespace

bool publish_nightly_result(NightlySelected selected, const NightlyServices& services) {
  const SystemKinds kinds = services.apps.system_kinds();
  const AppView& due = *selected.view;
  const bool published = services.jobs.publishing([&] {
    return services.lookup.write([&](NightlyView& view) {
      return publish_locked(*due.app, due.key, std::move(selected.result), services, kinds, view);
    });
  });
  // The window is woken once every lock is released.
  if (published) services.wake();
  return published;
}

}  // namespace palevo_launcher_native::backend::developer_channel
