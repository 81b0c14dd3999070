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
  if (recheck_all && !r.retry_at) return true;
  if (r.retry_at && now < *r.retry_at) return false;
  if (const auto it = fresh_until.find(key); it != fresh_until.end() && now > it->second) {
    if (!r.attempted_at) return true;
    if (*r.attempted_at <= it->second && saturating_sub(now, *r.attempted_at) > MANUAL_GAP - 1) return true;
  }
  if (!r.attempted_at) return true;
  if (now < *r.attempted_at) return true;
  const std::int64_t gap = manual ? MANUAL_GAP : installed ? INSTALLED_INTERVAL : OTHER_INTERVAL;
  return saturating_sub(now, *r.attempted_at) >= gap;
}

// Every app's offer with the given view, as one batch.
void push_installable(const std::vector<TovrinApp>& apps, const AppServices& services, const NightlyView& view,
                      std::vector<Event>& batch) {
  const Platform p = services.settings.platform;
  const SystemKinds kinds = services.kinds.last();
  for (const TovrinApp& app : apps) {
    const bool ready = nightly_offer_ready(app, p.os, p.arch, view, services.now());
    batch.emplace_back(
        ev::Installable{std::string(app.id), nightly_installable(app, services, p.os, p.arch, view, kinds, ready)});
  }
}

}  // namespace

Schedule schedule_nightly_check(const NightlyLease& lease, bool manual, std::int64_t now) {
  const NightlyServices& s = *lease;
  const Settings& settings = s.apps.settings;
  const Platform platform = settings.platform;
  const paths::Paths& channel = settings.paths;
  Schedule schedule;
  NightlyCheckTask& task = schedule.task;
  const std::vector<TovrinApp>& apps = task.apps = nightly_apps_on(platform.os);
  std::vector<std::string> keys;
  keys.reserve(apps.size());
  for (const TovrinApp& app : apps) keys.push_back(nightly_lookup::key(app, platform.os, platform.arch));
  const std::string& notice = task.notice_app =
      apps.empty() ? std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID) : std::string(apps.front().id);
  task.paths = channel;
  task.platform = platform;
  task.now = now;
  std::set<std::string> installed;
  {
    const manifest::Manifest records = s.apps.records.copy();
    for (std::size_t i = 0; i < apps.size(); ++i)
      if (records.apps.contains(std::string(apps[i].id))) installed.insert(keys[i]);
  }

  // Events are appended under the locks; the caller wakes the window once every lock is released.
  auto decide = [&](NightlyView& view) {
    if (!view.enabled) return Scheduled::Off;
    nightly_lookup::State& state = view.lookup;
    const bool had_load_error = state.load_error.has_value();
    const bool had_save_failure = state.save_failed;

    // Nothing begins while the file can't be trusted; the window learns why.
    auto unavailable = [&](std::string_view error) {
      s.events.append(
          ev::DeveloperBuildProblem{notice, fmt::format("Nightly scheduling metadata is unavailable: {}", error)});
      return Scheduled::Refused;
    };

    if (state.load_error) {
      std::optional<std::string> failure;
      auto read = nightly_lookup::State::read_metadata(channel);
      if (!read) {
        failure = read.error().text;
      } else if (std::holds_alternative<nightly_lookup::NoFile>(*read)) {
        failure = std::string(NOW_ABSENT);
      } else {
        state.records = std::move(std::get<nightly_lookup::Records>(*read));
        state.load_error.reset();
        // Results recorded before an invalidation are no longer current.
        if (state.invalidations != 0)
          for (auto& [key, record] : state.records) record.complete = false;
      }
      if (failure) {
        state.load_error = cut(*failure);
        return unavailable(*failure);
      }
    }
    if (state.save_failed) {
      if (auto saved = state.save_schedule(channel); !saved) return unavailable(saved.error().text);
    }
    if (had_load_error || had_save_failure) {
      std::vector<Event> batch;
      push_installable(apps, s.apps, view, batch);
      batch.emplace_back(ev::DeveloperBuildProblem{notice, std::nullopt});
      s.events.append(std::move(batch));
    }

    std::map<std::string, std::int64_t> fresh_until;
    for (std::size_t i = 0; i < apps.size(); ++i) {
      const auto status = nightly_status_with_state(apps[i], platform.os, platform.arch, view, true, now);
      if (status.outdated_after) fresh_until[keys[i]] = *status.outdated_after;
    }
    if (state.cycle_open || state.load_error || state.save_failed) return Scheduled::Idle;

    const std::set<std::string> listed(keys.begin(), keys.end());
    std::erase_if(state.records, [&](const auto& entry) { return !listed.contains(entry.first); });

    if (state.backoff(now) || (!manual && state.not_before && now < *state.not_before)) return Scheduled::Idle;
    std::vector<std::string> chosen;
    for (const std::string& key : keys)
      if (due(state.record(key), key, now, manual, state.recheck_all, installed.contains(key), fresh_until))
        chosen.push_back(key);
    auto order = [&](const std::string& key) {
      const auto it = state.records.find(key);
      const std::optional<std::int64_t> attempted = it == state.records.end() ? std::nullopt : it->second.attempted_at;
      // Never attempted sorts before any attempt.
      return std::tuple{!installed.contains(key), attempted.has_value(), attempted.value_or(0), key};
    };
    std::stable_sort(chosen.begin(), chosen.end(),
                     [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
    if (chosen.size() > MAX_DUE) chosen.resize(MAX_DUE);
    if (chosen.empty()) return Scheduled::Idle;

    state.cycle.clear();
    for (const std::string& key : chosen) {
      nightly_lookup::Record& record = state.records[key];
      state.cycle[key] = {record.attempted_at, record.complete};
      record.complete = false;
    }
    state.cycle_open = true;
    if (auto saved = state.save_schedule(channel); !saved) {
      for (const std::string& key : chosen) state.defer(key);
      state.cycle_open = false;
      state.cycle.clear();
      s.events.append(ev::DeveloperBuildProblem{
          notice, fmt::format("Could not persist Nightly scheduling metadata: {}", saved.error().message())});
      return Scheduled::Refused;
    }
    task.due = std::move(chosen);
    task.generation = state.invalidations;
    task.client = settings.client;
    task.services = lease;
    return Scheduled::Started;
  };
  schedule.scheduled = s.jobs.publishing([&] { return s.lookup.write(decide); });
  return schedule;
}

}  // namespace palevo_launcher_native::backend::developer_channel
