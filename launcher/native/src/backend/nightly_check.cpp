// The nightly check: which lookups are due, and the worker that answers them from the
// signed catalog.

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <fmt/format.h>

#include <tovrin_log/log.hpp>

#include "backend/release_catalog.hpp"
#include "backend/nightly_shared.hpp"
#include "backend/nightly_check.hpp"
#include "backend/nightly_publish.hpp"
#include "backend/nightly_select.hpp"
#include "backend/nightly_status.hpp"
#include "backend/plan.hpp"
#include "backend/shared.hpp"
#include "documents/hosted_catalog.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"

namespace palevo_launcher_native::backend {

namespace ev = protocol::events;
using palevo_launcher_core::feed::Feed;

namespace {

// Cap on the keys one check takes on. It is applied after sorting, so with 70 keys due the last 6
// keep their records untouched and can be picked by a later check.
constexpr std::size_t MAX_DUE = 64;
// Seconds between automatic lookups of an installed app. The next two gaps, for other apps and for
// a manual check, use the same unit.
constexpr std::int64_t INSTALLED_INTERVAL = 3600;
constexpr std::int64_t OTHER_INTERVAL = 21600;
constexpr std::int64_t MANUAL_GAP = 60;
// The longest pacing delay, in seconds, that the worker sleeps through: a wait of 10 is slept,
// while 11 makes it go without a request and use the feed kept on disk.
constexpr std::uint64_t LONGEST_SLEEP = 10;
constexpr std::string_view NOW_ABSENT =
    "Previously unreadable Nightly scheduling metadata is now absent; restore a valid file.";
constexpr std::string_view NO_CANDIDATE =
    "The signed Developer Builds catalog is unavailable or has no current candidate. Refresh before installing; "
    "retained copies can still be opened.";
constexpr std::string_view TURNED_OFF = "Developer build discovery was turned off.";
constexpr std::string_view UNPINNED = "catalog resources must use the pinned HTTPS website";
constexpr std::string_view NO_SECURE_NIGHTLY = "Secure Nightly connections are unavailable.";

std::string cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), nightly_lookup::SHOWN_MESSAGE)));
}

// Decides in order of precedence: a full recheck wins unless the key has a retry time, a retry
// time still ahead blocks even a manual check, and expired freshness or a missing attempt makes
// the key due. After that the elapsed gap decides.
bool due(const nightly_lookup::Record& r, const std::string& key, std::int64_t now, bool manual, bool recheck_all,
         bool installed, const std::map<std::string, std::int64_t>& fresh_until) {
  if (recheck_all && !r.retry_at) return true;
  if (r.retry_at && now < *r.retry_at) return false;
  // Freshness that ran out after the last attempt cuts the normal interval down to a minute. With
  // freshness ending at 1000 and an attempt at 990, the key is due at 1050 (60 > 59) but not at
  // 1049.
  if (const auto it = fresh_until.find(key); it != fresh_until.end() && now > it->second) {
    if (!r.attempted_at) return true;
    if (*r.attempted_at <= it->second && saturating_sub(now, *r.attempted_at) > MANUAL_GAP - 1) return true;
  }
  if (!r.attempted_at) return true;
  // An attempt dated in the future means the clock went back. Without this line the key would wait
  // until the clock caught up.
  if (now < *r.attempted_at) return true;
  // With 3000 seconds elapsed, a manual check finds the key due, while an automatic one does not,
  // whether the app is installed (3600) or not (21600).
  const std::int64_t gap = manual ? MANUAL_GAP : installed ? INSTALLED_INTERVAL : OTHER_INTERVAL;
  return saturating_sub(now, *r.attempted_at) >= gap;
}

void report_all_installable(const std::vector<TovrinApp>& apps, const JobServices& s) {
  for (const TovrinApp& app : apps) report_installable(app, s.apps, s.jobs, s.events);
}

// Every app's offer with the given view, as one batch.
void push_installable(const std::vector<TovrinApp>& apps, const AppServices& services, const NightlyView& view,
                      std::vector<Event>& batch) {
  const Platform p = services.settings.platform;
  // Read once, so that all offers in the batch rest on the same system kinds.
  const SystemKinds kinds = services.kinds.last();
  for (const TovrinApp& app : apps) {
    const bool ready = nightly_offer_ready(app, p.os, p.arch, view, services.now());
    batch.emplace_back(
        ev::Installable{std::string(app.id), nightly_installable(app, services, p.os, p.arch, view, kinds, ready)});
  }
}

// How a check's scheduling step ended.
enum class Scheduled : std::uint8_t { Off, Idle, Refused, Started };

}  // namespace

// Taking the pointer out first makes a second call return at once. The cycle is closed before the
// running flag drops, so whoever sees the flag cleared also finds the cycle closed.
void NightlyCheckLease::release() {
  if (!services_) return;
  const CheckLease services = std::exchange(services_, nullptr);
  services->apps.lookup.write([](NightlyView& view) {
    view.lookup.cycle_open = false;
    view.lookup.cycle.clear();
  });
  services->runs.check_running.store(false);
}

// Schedules in one step under the locks, then acts on the result outside them. The schedule lambda
// repairs the stored state if needed, picks the due keys, saves the opened cycle and fills the
// task; only Started hands that task to a worker.
void check_nightly_at(const CheckLease& lease, bool manual, std::int64_t now) {
  const CheckServices& s = *lease;
  const Settings& settings = s.apps.settings;
  const Platform platform = settings.platform;
  const paths::Paths& channel = settings.paths;
  std::vector<TovrinApp> apps = nightly_apps_on(platform.os);
  std::vector<std::string> keys;
  keys.reserve(apps.size());
  for (const TovrinApp& app : apps) keys.push_back(nightly_lookup::key(app, platform.os, platform.arch));
  // Problem events need an app id to hang on; the launcher's own id stands in when the platform
  // has no nightly apps.
  const std::string notice =
      apps.empty() ? std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID) : std::string(apps.front().id);
  // Holds lookup keys rather than app ids, so it can be tested directly against the keys being
  // scheduled.
  std::set<std::string> installed;
  {
    const manifest::Manifest records = s.apps.records.copy();
    for (std::size_t i = 0; i < apps.size(); ++i)
      if (records.apps.contains(std::string(apps[i].id))) installed.insert(keys[i]);
  }

  NightlyCheckTask task;
  // Events are appended under the locks; the window is woken once every lock is released.
  auto schedule = [&](NightlyView& view) {
    if (!view.enabled) return Scheduled::Off;
    nightly_lookup::State& state = view.lookup;
    // Both flags are noted before the repairs below can clear them; they tell later whether this
    // check recovered from a problem.
    const bool had_load_error = state.load_error.has_value();
    const bool had_save_failure = state.save_failed;

    // Nothing begins while the file can't be trusted; the window learns why.
    auto unavailable = [&](std::string_view error) {
      s.events.append(
          ev::DeveloperBuildProblem{notice, fmt::format("Nightly scheduling metadata is unavailable: {}", error)});
      return Scheduled::Refused;
    };

    // The file is read again on each check while the error stands, so a restored file is picked up
    // without a restart. A file that has vanished still counts as a failure and is not taken as an
    // empty schedule.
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
        // The view keeps the shortened message, while the event carries the full text.
        state.load_error = cut(*failure);
        return unavailable(*failure);
      }
    }
    // An earlier failed save has to succeed before anything new is scheduled.
    if (state.save_failed) {
      if (auto saved = state.save_schedule(channel); !saved) return unavailable(saved.error().text);
    }
    // After a recovery, offers are sent again for all apps, together with a problem event that
    // carries no message.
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
    // One cycle runs at a time. Leaving here, before the purge and the selection, keeps a second
    // check from touching records the running worker still uses.
    if (state.cycle_open || state.load_error || state.save_failed) return Scheduled::Idle;

    const std::set<std::string> listed(keys.begin(), keys.end());
    // Drops records of apps no longer offered on this platform.
    std::erase_if(state.records, [&](const auto& entry) { return !listed.contains(entry.first); });

    // A backoff stops manual checks too, but not_before only stops automatic ones: with not_before
    // at 500, a manual check at 400 goes on and an automatic one ends idle.
    if (state.backoff(now) || (!manual && state.not_before && now < *state.not_before)) return Scheduled::Idle;
    std::vector<std::string> chosen;
    for (const std::string& key : keys)
      if (due(state.record(key), key, now, manual, state.recheck_all, installed.contains(key), fresh_until))
        chosen.push_back(key);
    // Since false sorts before true, installed apps come first, then keys never attempted, then
    // the oldest attempts. The key itself breaks ties, so the order is the same on each run.
    auto order = [&](const std::string& key) {
      const auto it = state.records.find(key);
      const std::optional<std::int64_t> attempted =
          it == state.records.end() ? std::nullopt : it->second.attempted_at;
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
      // The old attempt time and completeness must be stored before complete is cleared on the
      // next line; otherwise the earlier state of a deferred key would be lost.
      state.cycle[key] = {record.attempted_at, record.complete};
      record.complete = false;
    }
    state.cycle_open = true;
    // The schedule is saved before any lookup starts. If that fails, the keys are deferred while
    // the cycle still holds their earlier state, and only then is the cycle emptied.
    if (auto saved = state.save_schedule(channel); !saved) {
      for (const std::string& key : chosen) state.defer(key);
      state.cycle_open = false;
      state.cycle.clear();
      s.events.append(ev::DeveloperBuildProblem{
          notice, fmt::format("Could not persist Nightly scheduling metadata: {}", saved.error().message())});
      return Scheduled::Refused;
    }

    task.paths = channel;
    task.client = settings.client;
    task.services = lease;
    task.notice_app = notice;
    // The worker compares this number with the live counter; a difference means its results were
    // invalidated after scheduling.
    task.generation = state.invalidations;
    task.now = now;
    task.platform = platform;
    task.apps = apps;
    task.due = std::move(chosen);
    return Scheduled::Started;
  };
  // Publishing is entered first and the lookup lock second. The worker's deferred save nests them
  // the same way; reversing one of them could deadlock.
  const Scheduled scheduled = s.jobs.publishing([&] { return s.apps.lookup.write(schedule); });
  const auto replay = [&s, platform] {
    replay_nightly_status(s.apps.lookup, platform, s.apps.settings.clock, s.events);
    s.wake();
  };

  switch (scheduled) {
    case Scheduled::Off:
      return;
    case Scheduled::Idle:
      replay();
      return;
    case Scheduled::Refused:
      replay();
      report_all_installable(apps, s);
      return;
    case Scheduled::Started:
      break;
  }
  // Set before the worker is spawned, so that a quick worker's release cannot clear the flag first
  // and leave it stuck at true.
  s.runs.check_running.exchange(true);
  replay();
  // The shared box lets the closure be copied even though the task is moved. Running it empties
  // the box, so it may run only once.
  auto boxed = std::make_shared<NightlyCheckTask>(std::move(task));
  s.spawn([boxed] { run_nightly_check(std::move(*boxed)); });
}

// Gets one feed for the whole cycle, from the site or from disk, and answers each due key from it.
// It then saves deferred keys, closes the cycle and reports the end. The view can change between
// steps, so the generation is checked again before results are written.
void run_nightly_check(NightlyCheckTask task) {
  NightlyCheckLease lease(task.services);
  // Reached through the task and not the lease, because it is still used after the lease has been
  // released.
  const CheckServices& s = *task.services;
  const Settings& settings = s.apps.settings;
  const Platform platform = task.platform;
  const AppServices& services = s.apps;
  s.emit(ev::CheckStarted{});

  // The answer can be outdated as soon as the read lock is dropped, so steps that change the view
  // repeat the test under the write lock.
  auto current = [&] {
    return services.lookup.read(
        [&](const NightlyView& view) { return view.enabled && view.lookup.invalidations == task.generation; });
  };

  std::optional<Feed> catalog;
  // held means the pacing allowed no request; fell_back means the feed has to come from disk. A
  // failed request sets only fell_back, a held one sets both, and a fresh feed sets neither.
  bool held = false;
  bool fell_back = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> next_allowed;  // (computed at, allowed at)
  const std::filesystem::path cache_file = task.paths.cache / hosted_catalog::FEED_CACHE_FILE;
  if (task.client && current() && nightly_profile::validate_paths(task.paths) &&
      nightly_profile::validate_file(cache_file)) {
    std::uint64_t wait = 0;
    wait = s.catalog_pacing.wait(s.now());
    if (wait > LONGEST_SLEEP) {
      tovrin_log::info(LOG_TARGET, "holding off the release catalog for {} s", wait);
      held = true;
    } else {
      if (wait > 0) std::this_thread::sleep_for(std::chrono::seconds(wait));
      // The pacing has the last word after the sleep and can still refuse the request.
      held = !s.catalog_pacing.begin_request(s.now());
    }
    if (!held) {
      const FetchFn fetch = [&](const std::string& url,
                                std::uint64_t cap) -> std::expected<std::optional<std::string>, http::FetchError> {
        // Tested for each file requested, so turning discovery off stops the next request even in
        // the middle of a feed.
        if (!current()) return std::unexpected(http::FetchError{std::nullopt, std::string(TURNED_OFF), false});
        services.lookup.write([](NightlyView& view) {
          if (view.lookup.cycle_open) view.lookup.recheck_all = false;
        });
        if (!url.starts_with(settings.catalog_site))
          return std::unexpected(http::FetchError{std::nullopt, std::string(UNPINNED), false});
        return http::Http::get_bytes_with(task.client->feed(), url, cap);
      };
      Attempt attempt = signed_feed(fetch, settings.catalog_url, settings.catalog_key);
      // Keeping the feed can itself turn the attempt into a failure, which is why the variant is
      // tested again below.
      if (auto* ok = std::get_if<Fetched>(&attempt)) attempt = keep_fetched(task.paths.cache, std::move(*ok), settings.catalog_key);
      if (auto* ok = std::get_if<Fetched>(&attempt)) {
        s.catalog_pacing.finished(feed_throttle::Success{}, s.now(), 0.0);
        catalog = std::move(ok->feed);
      } else {
        feed_throttle::Outcome outcome;
        auto retry = [](std::optional<std::int64_t> seconds) -> std::optional<std::uint64_t> {
          // A negative delay counts as no hint. Cast directly, -5 would become
          // 18446744073709551611 seconds.
          if (!seconds || *seconds < 0) return std::nullopt;
          return static_cast<std::uint64_t>(*seconds);
        };
        if (auto* failed = std::get_if<AttemptFailed>(&attempt)) {
          if (failed->stale)
            tovrin_log::warn(LOG_TARGET, "{}", failed->message);
          else
            tovrin_log::info(LOG_TARGET, "signed release catalog unavailable (try {}): {}", 1, failed->message);
          outcome = feed_throttle::Failure{retry(failed->retry_after)};
        } else {
          tovrin_log::warn(LOG_TARGET, "the signed release catalog asked us to slow down (HTTP 429); holding off");
          outcome = feed_throttle::Throttled{retry(std::get<AttemptRefused>(attempt).retry_after)};
        }
        s.catalog_pacing.finished(outcome, s.now(), feed_throttle::jitter());
        fell_back = true;
      }
    } else {
      fell_back = true;
    }
    if (fell_back) {
      const std::int64_t t = s.now();
      // Asked after the outcome was recorded, so the wait includes the delay that outcome caused.
      // At time 1000 with a wait of 300, the pair is (1000, 1300) and not_before becomes 1300.
      const std::uint64_t w = s.catalog_pacing.wait(t);
      const std::int64_t wait_seconds =
          w > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(w);
      next_allowed = std::pair{t, saturating_add(t, wait_seconds)};
      catalog = load_signed_nightly_feed(task.paths, settings.catalog_key);
    }
  }

  services.lookup.write([&](NightlyView& view) {
    nightly_lookup::State& state = view.lookup;
    if (fell_back && next_allowed && next_allowed->second > next_allowed->first)
      state.not_before = next_allowed->second;
    else if (catalog && !held)
      state.not_before.reset();
    if (catalog && !held && state.cycle_open) state.recheck_all = false;
  });
  if (!task.client && current())
    s.emit(ev::Notify{protocol::Tone::Error, std::string(NO_SECURE_NIGHTLY), task.notice_app});

  bool answered = false;
  bool put_back = false;
  for (const std::string& key : task.due) {
    const auto app = std::find_if(task.apps.begin(), task.apps.end(), [&](const TovrinApp& a) {
      return nightly_lookup::key(a, platform.os, platform.arch) == key;
    });
    if (app == task.apps.end()) continue;
    if (!current()) break;
    if (!task.client) {
      services.lookup.write([&](NightlyView& view) { view.lookup.defer(key); });
      continue;
    }
    std::optional<std::string> recorded;
    recorded = services.lookup.write([&](NightlyView& view) { return view.lookup.record(key).tag; });
    // Failure is the starting point; it is replaced only when the feed lists the app or can date
    // its omission.
    nightly_lookup::Outcome outcome = nightly_lookup::outcome::Failed{std::nullopt, std::string(NO_CANDIDATE)};
    if (catalog) {
      if (auto listing = nightly_lookup::catalog_listing(*catalog, *app, recorded)) {
        outcome = nightly_lookup::outcome::Verified{std::move(*listing)};
        answered = true;
      } else if (auto since = nightly_lookup::catalog_omission_time(*catalog, *app, s.now())) {
        outcome = nightly_lookup::outcome::Absent{*since};
        answered = true;
      }
    }
    enum class Step : std::uint8_t { Stale, Deferred, Publish };
    const Step step = services.lookup.write([&](NightlyView& view) {
      nightly_lookup::State& lookup = view.lookup;
      if (!view.enabled || lookup.invalidations != task.generation) return Step::Stale;
      const bool failed = std::holds_alternative<nightly_lookup::outcome::Failed>(outcome);
      if (held && failed) {
        // Held back by the pacing: the key keeps its earlier state and waits for the next check.
        lookup.defer(key);
        return Step::Deferred;
      }
      // Only a check that was not held counts as an attempt, dated with the scheduling time. An
      // answer from the kept feed during a hold is published without restarting the key's
      // interval.
      if (!held && lookup.cycle.contains(key)) {
        nightly_lookup::Record& record = lookup.records[key];
        record.attempted_at = task.now;
        record.complete = false;
      }
      return Step::Publish;
    });
    if (step == Step::Stale) break;
    if (step == Step::Deferred) {
      put_back = true;
      continue;
    }
    if (publish_nightly_result(*app, platform.os, platform.arch,
                               NightlyResult{std::move(outcome), task.generation, false}, std::nullopt,
                               Stop::State::Running, services, s.jobs, s.events, task.paths))
      report_partial(*app, services, s.jobs, s.events);
  }

  // Deferring changed only the state in memory, so it is saved here once for all keys. Each app,
  // not just the due ones, then gets its offer and status appended as one pair.
  if ((!task.client || put_back) && current()) {
    const bool reported = s.jobs.publishing([&] {
      return services.lookup.write([&](NightlyView& view) {
        if (!view.enabled || view.lookup.invalidations != task.generation) return false;
        auto saved = view.lookup.save_schedule(task.paths);
        if (!saved) {
          s.events.append(ev::DeveloperBuildProblem{
              task.notice_app,
              fmt::format("Could not persist deferred Nightly scheduling: {}", saved.error().message())});
          return true;
        }
        if (*saved) s.events.append(ev::DeveloperBuildProblem{task.notice_app, std::nullopt});
        const SystemKinds kinds = services.kinds.last();
        for (const TovrinApp& app : task.apps) {
          const std::int64_t now = s.now();
          const bool ready = nightly_offer_ready(app, platform.os, platform.arch, view, now);
          std::vector<Event> pair;
          pair.emplace_back(ev::Installable{
              std::string(app.id), nightly_installable(app, services, platform.os, platform.arch, view, kinds, ready)});
          pair.emplace_back(ev::DeveloperBuildStatus{
              nightly_status_with_state(app, platform.os, platform.arch, view, true, now), std::string(app.id)});
          s.events.append(std::move(pair));
        }
        return true;
      });
    });
    if (reported) s.wake();
  }

  // Released before the finish is announced, so a check started in response does not find the
  // cycle still open.
  lease.release();
  std::optional<std::int64_t> until;
  std::int64_t at = 0;
  services.lookup.read([&](const NightlyView& view) {
    const nightly_lookup::State& lookup = view.lookup;
    at = s.now();
    const auto backoff = lookup.backoff(at);
    std::optional<std::int64_t> not_before;
    // A time already past is ignored, and the later of the two limits wins. At 1000, a backoff of
    // 1200 and a not_before of 1500 give 1500; with a not_before of 900 the result is 1200.
    if (lookup.not_before && *lookup.not_before > at) not_before = lookup.not_before;
    if (backoff && not_before)
      until = std::max(*backoff, *not_before);
    else
      until = backoff ? backoff : not_before;
  });
  // A listing that was not read leaves the window with what it kept.
  s.emit(ev::CheckFinished{until, at, answered ? protocol::AnswerOrigin::NoRequest : protocol::AnswerOrigin::Cache});
}

}  // namespace palevo_launcher_native::backend
