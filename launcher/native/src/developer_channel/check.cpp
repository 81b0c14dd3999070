// A check, stage by stage: the schedule decides and records which lookups are due and the status
// stage tells every app's status; the worker fetches the signed catalog once, then for each due app
// selects what the catalog says of its build and publishes it, and ends with the put-back lookups
// saved and the check's end told.

#include "developer_channel/check.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "backend/plan.hpp"
#include "developer_channel/fetch.hpp"
#include "developer_channel/publish.hpp"
#include "developer_channel/schedule.hpp"
#include "developer_channel/select.hpp"
#include "developer_channel/status.hpp"
#include "developer_channel/view.hpp"

namespace palevo_launcher_native::backend::developer_channel {

namespace ev = protocol::events;

namespace {

constexpr std::string_view NO_SECURE_NIGHTLY = "Secure Nightly connections are unavailable.";

// What the worker's lookups came to.
struct Looked {
  // Some due app's build was listed or omitted by the catalog.
  bool answered = false;
  // Some due app waits for a later check, its lookup put back as it was.
  bool put_back = false;
};

// The due apps, in start order: each one's build selected from the catalog and published, then its
// download reported. Stops once the check is no longer wanted.
Looked look_up_due(const NightlyCheckTask& task, const NightlyCatalog& catalog) {
  const NightlyServices& s = *task.services;
  Looked looked;
  for (const AppView& due : task.due) {
    NightlySelected selected = select_nightly_build(task, catalog, due);
    if (selected.answered) looked.answered = true;
    if (selected.step == NightlySelected::Step::Stop) break;
    if (selected.step == NightlySelected::Step::PutBack) looked.put_back = true;
    if (selected.step != NightlySelected::Step::Publish) continue;
    if (publish_nightly_result(std::move(selected), s)) report_partial(*due.app, s.apps, s.jobs, s.events);
  }
  return looked;
}

// Saves the lookups put back (or every one, without a client), then tells every app's offer and
// status as they stand.
void save_put_back(const NightlyCheckTask& task) {
  const NightlyServices& s = *task.services;
  const bool reported = s.jobs.publishing([&] {
    return s.lookup.write([&](NightlyView& view) {
      if (!view.current(task.generation)) return false;
      auto saved = view.lookup.save_schedule(task.paths);
      if (!saved) {
        s.events.append(ev::DeveloperBuildProblem{
            task.notice_app,
            fmt::format("Could not persist deferred Nightly scheduling: {}", saved.error().message())});
        return true;
      }
      if (*saved) s.events.append(ev::DeveloperBuildProblem{task.notice_app, std::nullopt});
      const InstallContext install{s.apps, s.apps.kinds.last()};
      for (AppView& seen : nightly_app_views(task.apps, task.platform, view, s.now(), &install)) {
        const std::string id(seen.app->id);
        s.events.append(ev::Installable{id, seen.installable}, ev::DeveloperBuildStatus{std::move(seen.status), id});
      }
      return true;
    });
  });
  if (reported) s.wake();
}

// The check's end, with the later of a server's retry time and the pacing's hold-off.
void finish_check(const NightlyServices& s, bool answered) {
  std::optional<std::int64_t> until;
  std::int64_t at = 0;
  s.lookup.read([&](const NightlyView& view) {
    const nightly_lookup::State& lookup = view.lookup;
    at = s.now();
    const auto backoff = lookup.backoff(at);
    std::optional<std::int64_t> not_before;
    if (lookup.not_before && *lookup.not_before > at) not_before = lookup.not_before;
    if (backoff && not_before) until = std::max(*backoff, *not_before);
    else until = backoff ? backoff : not_before;
  });
  // A listing that was not read leaves the window with what it kept.
  s.emit(ev::CheckFinished{until, at, answered ? protocol::AnswerOrigin::NoRequest : protocol::AnswerOrigin::Cache});
}

}  // namespace

void NightlyCheckLease::release() {
  if (!services_) return;
  const NightlyLease services = std::exchange(services_, nullptr);
  services->lookup.write([](NightlyView& view) {
    view.lookup.cycle_open = false;
    view.lookup.cycle.clear();
  });
  services->runs.check_running.store(false);
}

void check_nightly_at(const NightlyLease& lease, bool manual, std::int64_t now) {
  const NightlyServices& s = *lease;
  // The schedule and the status stage at one moment, under the job lock and the lookup's lock: the
  // status told is that of the lookups as the schedule left them.
  Schedule schedule = s.jobs.publishing([&] {
    return s.lookup.write([&](NightlyView& view) {
      Schedule scheduled = schedule_nightly_check(lease, view, manual, now);
      if (scheduled.scheduled != Scheduled::Off) tell_nightly_status(scheduled.views, s.events);
      return scheduled;
    });
  });
  switch (schedule.scheduled) {
    case Scheduled::Off: return;
    case Scheduled::Idle: s.wake(); return;
    case Scheduled::Refused:
      s.wake();
      for (const TovrinApp& app : schedule.task.apps) report_installable(app, s.apps, s.jobs, s.events);
      return;
    case Scheduled::Started: break;
  }
  s.runs.check_running.exchange(true);
  s.wake();
  auto task = std::make_shared<NightlyCheckTask>(std::move(schedule.task));
  s.spawn([task] { run_nightly_check(std::move(*task)); });
}

void run_nightly_check(NightlyCheckTask task) {
  NightlyCheckLease lease(task.services);
  const NightlyServices& s = *task.services;
  s.emit(ev::CheckStarted{});
  const NightlyCatalog catalog = fetch_nightly_catalog(task);
  if (!task.client && s.lookup.current(task.generation))
    s.emit(ev::Notify{protocol::Tone::Error, std::string(NO_SECURE_NIGHTLY), task.notice_app});
  const Looked looked = look_up_due(task, catalog);
  if ((!task.client || looked.put_back) && s.lookup.current(task.generation)) save_put_back(task);
  lease.release();
  finish_check(s, looked.answered);
}

}  // namespace palevo_launcher_native::backend::developer_channel
