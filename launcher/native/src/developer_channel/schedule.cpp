/*
 * Picks the nightly lookups a check should make and records them as begun before a worker gets
 * them. The lookup state is first repaired if an earlier load or save failed, then each app's view
 * is built once and used for the events, the choice of due apps and the task. The chosen keys
 * become the state's cycle, which holds what each record was before, and while that cycle is open
 * a further check ends as idle. The begun state has to reach disk before the check counts as
 * started; if it can't be saved, the keys are deferred and the cycle is closed again.
 */
#include "developer_channel/schedule.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "developer_channel/apps.hpp"
#include "developer_channel/times.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace ev = protocol::events;

namespace {

constexpr std::size_t MAX_DUE = 64;
// Seconds between two automatic lookups of one app: an hour when it is installed, six hours when
// it is not.
constexpr std::int64_t INSTALLED_INTERVAL = 3600;
constexpr std::int64_t OTHER_INTERVAL = 21600;
constexpr std::int64_t MANUAL_GAP = 60;
constexpr std::string_view NOW_ABSENT =
    "Previously unreadable Nightly scheduling metadata is now absent; restore a valid file.";

std::string cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), nightly_lookup::SHOWN_MESSAGE)));
}

bool due(const nightly_lookup::Record& r, const std::string& key, std::int64_t now, bool manual, bool recheck_all,
         bool installed, const std::map<std::string, std::int64_t>& fresh_until) {
  // A recheck of everything passes over the intervals but not over a retry time: a record that has
  // one falls through to the rules below.
  if (recheck_all && !r.retry_at) return true;
  if (r.retry_at && now < *r.retry_at) return false;
  // A status that has become outdated makes its app due before the interval is over. Attempted at
  // 1000, outdated after 1500, now 1600: the attempt is older than the deadline and 600 s have
  // passed, so it is due, though an installed app would otherwise wait until 4600.
  if (const auto it = fresh_until.find(key); it != fresh_until.end() && now > it->second) {
    if (!r.attempted_at) return true;
    // In whole seconds this means at least 60: a gap of 59 is not due, 60 is. An attempt made
    // after the deadline doesn't count here and waits for its interval.
    if (*r.attempted_at <= it->second && saturating_sub(now, *r.attempted_at) > MANUAL_GAP - 1) return true;
  }
  if (!r.attempted_at) return true;
  // An attempt in the future means the clock was set back; without this line the app would wait
  // until the clock had caught up with it.
  if (now < *r.attempted_at) return true;
  const std::int64_t gap = manual ? MANUAL_GAP : installed ? INSTALLED_INTERVAL : OTHER_INTERVAL;
  return saturating_sub(now, *r.attempted_at) >= gap;
}

}  // namespace

Schedule schedule_nightly_check(const NightlyLease& lease, NightlyView& view, bool manual, std::int64_t now) {
  const NightlyServices& s = *lease;
  const Settings& settings = s.apps.settings;
  const Platform platform = settings.platform;
  const paths::Paths& channel = settings.paths;
  Schedule schedule;
  NightlyCheckTask& task = schedule.task;
  // The app list, the notice's app and later the views are references into the schedule that is
  // returned, so what the steps below read is what the caller gets.
  const std::vector<TovrinApp>& apps = task.apps = nightly_apps_on(platform.os);
  const std::string& notice = task.notice_app =
      apps.empty() ? std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID) : std::string(apps.front().id);
  task.paths = channel;
  task.platform = platform;
  task.now = now;

  // Events are appended under the locks; the caller wakes the window once every lock is released.
  auto decide = [&]() {
    if (!view.enabled) return Scheduled::Off;
    nightly_lookup::State& state = view.lookup;
    // Both flags are read before the repair, which changes the state they come from; they decide
    // later whether the window must be told of a recovery.
    const bool had_load_error = state.load_error.has_value();
    const bool had_save_failure = state.save_failed;

    // Nothing begins while the file can't be trusted; the window learns why, and every app's view.
    auto unavailable = [&](std::string_view error) {
      s.events.append(
          ev::DeveloperBuildProblem{notice, fmt::format("Nightly scheduling metadata is unavailable: {}", error)});
      schedule.views = nightly_app_views(apps, platform, view, now);
      return Scheduled::Refused;
    };

    if (state.load_error) {
      std::optional<std::string> failure;
      auto read = nightly_lookup::State::read_metadata(channel);
      if (!read) {
        failure = read.error().text;
      } else if (std::holds_alternative<nightly_lookup::NoFile>(*read)) {
        // A file that was unreadable and is now gone counts as a failure, not as an empty state,
        // so the check stays refused until a valid file is back.
        failure = std::string(NOW_ABSENT);
      } else {
        state.records = std::move(std::get<nightly_lookup::Records>(*read));
        state.load_error.reset();
        // Results recorded before an invalidation are no longer current.
        if (state.invalidations != 0)
          for (auto& [key, record] : state.records) record.complete = false;
      }
      if (failure) {
        // The state keeps a shortened message while the window is sent the whole one.
        state.load_error = cut(*failure);
        return unavailable(*failure);
      }
    }
    if (state.save_failed) {
      if (auto saved = state.save_schedule(channel); !saved) return unavailable(saved.error().text);
    }
    // Every app's view, once: what the repaired state offers, how long each status holds, and what
    // the status stage tells.
    const bool repaired = had_load_error || had_save_failure;
    std::optional<InstallContext> install;
    if (repaired) install.emplace(s.apps, s.apps.kinds.last());
    std::vector<AppView>& views = schedule.views =
        nightly_app_views(apps, platform, view, now, install ? &*install : nullptr);
    if (repaired) {
      std::vector<Event> batch;
      for (const AppView& seen : views)
        batch.emplace_back(ev::Installable{std::string(seen.app->id), seen.installable});
      // A problem event without a message takes back the notice shown earlier under the same app.
      batch.emplace_back(ev::DeveloperBuildProblem{notice, std::nullopt});
      s.events.append(std::move(batch));
    }

    std::map<std::string, std::int64_t> fresh_until;
    for (const AppView& seen : views)
      if (seen.status.outdated_after) fresh_until[seen.key] = *seen.status.outdated_after;
    if (state.cycle_open || state.load_error || state.save_failed) return Scheduled::Idle;

    // Installed apps are gathered by lookup key, because the due test and the sort go by key while
    // the manifest goes by app id.
    std::set<std::string> installed;
    {
      const manifest::Manifest records = s.apps.records.copy();
      for (const AppView& seen : views)
        if (records.apps.contains(std::string(seen.app->id))) installed.insert(seen.key);
    }
    std::set<std::string> listed;
    for (const AppView& seen : views) listed.insert(seen.key);
    // Records of apps that are not on this platform's list are dropped; an open cycle has returned
    // above, so none of its records can be lost here.
    std::erase_if(state.records, [&](const auto& entry) { return !listed.contains(entry.first); });

    // The backoff holds manual checks too, while the not-before time holds automatic ones alone.
    if (state.backoff(now) || (!manual && state.not_before && now < *state.not_before)) return Scheduled::Idle;
    std::vector<AppView*> chosen;
    for (AppView& seen : views)
      if (due(seen.record, seen.key, now, manual, state.recheck_all, installed.contains(seen.key), fresh_until))
        chosen.push_back(&seen);
    auto order = [&](const AppView* seen) {
      const std::optional<std::int64_t> attempted = seen->record.attempted_at;
      // Never attempted sorts before any attempt.
      return std::tuple{!installed.contains(seen->key), attempted.has_value(), attempted.value_or(0), seen->key};
    };
    std::stable_sort(chosen.begin(), chosen.end(),
                     [&](const AppView* a, const AppView* b) { return order(a) < order(b); });
    if (chosen.size() > MAX_DUE) chosen.resize(MAX_DUE);
    if (chosen.empty()) return Scheduled::Idle;

    state.cycle.clear();
    for (const AppView* seen : chosen) {
      nightly_lookup::Record& record = state.records[seen->key];
      // The attempt time and complete flag are kept before the flag is cleared, so that a deferred
      // lookup has its earlier values to go back to.
      state.cycle[seen->key] = {record.attempted_at, record.complete};
      record.complete = false;
    }
    state.cycle_open = true;
    if (auto saved = state.save_schedule(channel); !saved) {
      // The keys are deferred while their cycle entries still exist; then the cycle is closed, or
      // every later check would end as idle.
      for (const AppView* seen : chosen) state.defer(seen->key);
      state.cycle_open = false;
      state.cycle.clear();
      s.events.append(ev::DeveloperBuildProblem{
          notice, fmt::format("Could not persist Nightly scheduling metadata: {}", saved.error().message())});
      return Scheduled::Refused;
    }
    // Begun, a lookup is incomplete until its result: nothing is offered meanwhile, and its status
    // is outdated.
    for (AppView* seen : chosen) {
      seen->record.complete = false;
      seen->status.outdated = true;
      seen->offered = seen->installable = false;
      task.due.push_back(*seen);
    }
    // Taken under the lookup's lock; the later stages compare it with the current generation and
    // drop results begun before an invalidation.
    task.generation = state.invalidations;
    task.client = settings.client;
    task.services = lease;
    return Scheduled::Started;
  };
  schedule.scheduled = decide();
  return schedule;
}

}  // namespace palevo_launcher_native::backend::developer_channel
