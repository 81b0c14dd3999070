// The update check: the catalog phase, the announcements, the sweep over four threads and the
// summary event.

#include <algorithm>
#include <exception>
#include <thread>

#include <tovrin_log/log.hpp>

#include "backend/plan.hpp"
#include "main_channel/check.hpp"
#include "main_channel/release_catalog.hpp"
#include "main_channel/sweep.hpp"

namespace palevo_launcher_native::backend::main_channel {

namespace {

// Automatic checks keep four minutes between completed checks: the window may ask as often as it
// likes and the code host is asked at most that often.
constexpr std::int64_t AUTOMATIC_GAP = 240;
// A manual check counts (asks the code host afresh) only when more than 119 s passed since the
// last one that did: pressing Check twice in a row spends the budget once.
constexpr std::uint64_t COUNTED_GAP = 119;
// Enough to overlap the code host's round trips without spending its budget in a burst.
constexpr int SWEEP_THREADS = 4;

void load_hosted(const JobServices& s) {
  const Settings& settings = s.apps.settings;
  if (settings.load_hosted_catalog) settings.load_hosted_catalog(settings.paths, s.client());
}

void check_worker(MainLease lease, BackendOptions options, bool counted, BusyGuard running) {
  const MainServices& s = *lease;
  const Settings& settings = s.apps.settings;
  s.emit(protocol::events::CheckStarted{});
  load_hosted(s);
  s.emit(protocol::events::AppsChanged{});
  CatalogPhase phase = catalog_phase(settings, s.catalog_pacing, s.runs.all_answered.load(), options.prereleases);

  if (settings.load_notices) {
    s.spawn([services = JobLease(lease)] {
      const Settings& own = services->apps.settings;
      auto notices = own.load_notices(services->client(), own.paths, services->now());
      if (notices) services->emit(protocol::events::Notices{std::move(*notices)});
    });
  }

  const AppServices& services = s.apps;
  SweepEnv env{.services = services,
               .jobs = s.jobs,
               .events = s.events,
               .asked = s.asked,
               .runs = s.runs,
               .launcher_release = s.launcher_release,
               .install_facts = s.install_facts,
               .options = options,
               .feed = std::move(phase.feed),
               .now = s.now(),
               .counted = counted,
               .recheck_interval = phase.recheck_interval,
               .feed_answers = phase.feed_answers,
               .paths = settings.paths};
  const auto apps = checked_apps(settings.platform.os);
  env.work = apps;
  env.work.push_back(&launcher_app());

  std::atomic<bool> failed{false};
  {
    std::vector<std::jthread> threads;
    threads.reserve(SWEEP_THREADS);
    for (int i = 0; i < SWEEP_THREADS; ++i) {
      threads.emplace_back([&env, &failed] {
        try {
          sweep_body(env);
        } catch (const std::exception& e) {
          tovrin_log::error(LOG_TARGET, "release sweep stopped: {}", e.what());
          failed.store(true);
        }
      });
    }
  }
  source::AnswerOrigin worst = source::AnswerOrigin::NoRequest;
  if (!failed.load()) {
    settings.source->save();
    if (s.asked.all_answered(apps)) s.runs.all_answered.store(true);
    for (const TovrinApp* app : apps) report_partial(*app, services, s.jobs, s.events);
    for (source::AnswerOrigin o : env.outcomes) worst = std::max(worst, o);
  } else {
    tovrin_log::error(LOG_TARGET, "a release sweep thread failed; the check ends as failed");
    // The window still learns that the check is over; its failure shows as the worst outcome.
    worst = source::AnswerOrigin::Cache;
  }
  const std::int64_t at = s.now();
  if (!failed.load()) s.timing.completed(at);
  std::optional<std::int64_t> until;
  // Answers from the pages or the cache mean the API went unused: the window learns until when
  // the code host limits it.
  if (worst >= source::AnswerOrigin::Pages) until = settings.source->rate_limited_until();
  { BusyGuard done = std::move(running); }
  s.emit(protocol::events::CheckFinished{until, at, worst});
}

}  // namespace

void start_check(const MainLease& lease, bool manual) {
  const MainServices& s = *lease;
  const Settings& settings = s.apps.settings;
  if (!settings.source || !settings.client) {
    load_hosted(s);
    s.emit(protocol::events::AppsChanged{});
    for (const TovrinApp* app : checked_apps(settings.platform.os))
      s.emit(protocol::events::Latest{LatestRelease{LatestRelease::Failed{std::string(NO_SECURE_CONNECTIONS)}},
                                      std::string(app->id), protocol::Source::CodeHost});
    return;
  }
  const std::int64_t now = s.now();
  if (!manual && s.timing.too_soon(now, AUTOMATIC_GAP)) return;
  if (s.runs.check_running.exchange(true)) return;
  BusyGuard running(s.runs.check_running);
  bool counted = false;
  if (manual) {
    counted = s.timing.count_manual(now, COUNTED_GAP);
  }
  s.runs.repeat_requested.store(manual && !counted);
  BackendOptions options = s.apps.options.copy();
  auto task = [lease, options = std::move(options), counted, running = std::move(running)]() mutable {
    check_worker(lease, std::move(options), counted, std::move(running));
  };
  auto boxed = std::make_shared<decltype(task)>(std::move(task));
  s.spawn([boxed] { (*boxed)(); });
}

}  // namespace palevo_launcher_native::backend::main_channel
