// Jobs: preparation and reservation, the install, update and downgrade job, removal, and the
// completion that refreshes the app's state and reports exactly one final event.

#include <fmt/format.h>

#include <chrono>
#include <expected>

#include <palevo_launcher_core/rollback.hpp>
#include <palevo_launcher_core/version.hpp>
#include <tovrin_log/log.hpp>

#include "backend/jobs.hpp"
#include "backend/plan.hpp"
#include "backend/sweep.hpp"
#include "install/format.hpp"
#include "palevo_launcher_native/install/downloads.hpp"

namespace palevo_launcher_native::backend {

namespace version = palevo_launcher_core::version;

namespace {

constexpr std::string_view RESTARTING =
    "Palevo Launcher is restarting to finish its update. Try again once it's back.";

std::string_view kind_text(const Work& work) {
  switch (work.value.index()) {
    case 0: return "install";
    case 1: return "replace";
    case 2: return "uninstall";
    case 3: return "open";
    default: return "version";
  }
}

bool installs(const Work& work) {
  return std::holds_alternative<work::Install>(work.value) || std::holds_alternative<work::Replace>(work.value) ||
         std::holds_alternative<work::Version>(work.value);
}

std::string version_text(const std::optional<Installed>& copy) {
  return copy && copy->version ? copy->version->to_string() : std::string();
}

bool is_chosen_downgrade(const VersionTrack& track, const Release& release, const std::optional<Installed>& installed,
                         const std::optional<std::string>& chosen) {
  const bool explicit_choice =
      (chosen && *chosen == release.tag) || (track.pinned() && track.pinned()->version == release.tag);
  if (!explicit_choice || !installed || !installed->version || !release.version) return false;
  return version::compare_precedence(*installed->version, *release.version) > 0;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool recorded_copy(const std::optional<manifest::InstalledRelease>& kept, const std::optional<Installed>& installed) {
  if (!kept || !installed) return false;
  const auto* format = tovrin_platform_names::format_found_as(installed->origin);
  if (format == nullptr || !format->restore_point) return false;
  if (!ascii_iequal(installed->location, kept->package)) return false;
  const auto parsed = version::parse(kept->version);
  if (!parsed || !installed->version || !installed->version->pre.empty()) return false;
  return parsed->major == installed->version->major && parsed->minor == installed->version->minor &&
         parsed->patch == installed->version->patch;
}

void remember_put_back(InstallRecords& records, std::string_view app, const Release& release,
                       const std::filesystem::path& path) {
  if (!release.version) return;
  records.remember_put_back(app, {release.tag, release.version->to_string(), path.string()});
}

struct PutBack {
  std::optional<std::pair<Release, Asset>> release;
  bool downgrade = false;
};

std::expected<PutBack, std::string> downgrade_previous(Job& job, const InstallPlan& plan, const VersionTrack& track,
                                                       const std::optional<std::string>& chosen,
                                                       const std::optional<std::string>& accepted) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  const TovrinApp& app = *job.app;
  const bool recorded = recorded_copy(s.apps.records.put_back(app.id), job.detected);
  if (!is_chosen_downgrade(track, plan.release, job.detected, chosen)) return PutBack{};
  const std::string installed = version_text(job.detected);
  auto cannot_find = [&](std::string_view why) {
    return std::unexpected(
        fmt::format("couldn't find {} {} to put back if going back fails ({}), so nothing was changed.", app.name,
                    installed, why));
  };
  if (!settings.source) return cannot_find(NO_SECURE_CONNECTIONS_HERE);
  const auto feed = load_feed(settings.paths.cache, settings.catalog_key);
  const std::string repo = feed ? feed->repo_for(app) : std::string(app.repo);
  ReleaseQuery query = ReleaseQuery::for_app(app, repo);
  query.repo = repo;
  auto releases = settings.source->versions(query);
  if (!releases) return cannot_find(releases.error().text);
  const auto point = palevo_launcher_core::rollback::restore_point(*releases, *job.detected, plan.release, recorded);
  if (!point)
    return std::unexpected(fmt::format(
        "{} {} isn't published any more, so it couldn't be put back if going back fails. Nothing was changed.",
        app.name, installed));
  const Release& candidate = *point->release;
  auto asset = planned_asset_on(app, candidate, plan.platform, job.options, job.detected, job.record, std::nullopt);
  if (!asset || asset->second != plan.kind)
    return std::unexpected(fmt::format("{} {} has no matching download to put back, so nothing was changed.", app.name,
                                       candidate.version_label()));
  if (point->kind == palevo_launcher_core::rollback::RestorePoint::Kind::Fallback &&
      !(accepted && *accepted == candidate.tag)) {
    s.emit(protocol::events::ConfirmGoBack{std::string(app.id), installed, plan.release.tag, candidate.tag});
    return std::unexpected(protocol::go_back_waits(app.name, installed));
  }
  return PutBack{std::pair{candidate, std::move(asset->first)}, true};
}

// A job that would change the install record is refused before it changes anything while the
// record can't be saved: an app removed or installed unrecorded would be back or gone at the next
// start. The first job after the record is kept aside again clears the window's notice.
std::optional<std::string> unrecordable(Job& job) {
  const JobServices& s = job.guard.services();
  switch (s.apps.records.before_change()) {
    case InstallRecords::Saving::Ready: return std::nullopt;
    case InstallRecords::Saving::Freed:
      job.record = s.apps.records.record(job.app->id);
      s.emit(protocol::events::InstallRecordProblem{});
      return std::nullopt;
    case InstallRecords::Saving::Blocked: break;
  }
  return s.apps.records.problem();
}

// The plan's format replaces the copy found in place, so the copy is its own put-back.
bool same_kind(const InstallPlan& plan, const std::optional<Installed>& copy,
               const std::optional<manifest::Record>& record) {
  return copy && package_formats::of(plan.kind).own_copy(*copy, record);
}

JobOutcome run_install(Job& job) {
  const JobServices& s = job.guard.services();
  const Settings& settings = s.apps.settings;
  const TovrinApp& app = *job.app;
  if (auto refused = unrecordable(job)) return job_failed(std::move(*refused));
  if (auto sentence = managed_elsewhere(app, job.detected)) return job_failed(*sentence);
  const auto latest = s.apps.releases.latest(app.id);
  auto plan = install_plan(app, latest, settings.platform, job.options, job.detected, job.record, std::nullopt);
  if (!plan) return job_failed(std::move(plan.error().text));
  const auto* version_work = std::get_if<work::Version>(&job.work.value);
  if (version_work && plan->release.tag != version_work->tag)
    return job_failed(fmt::format(
        "{} {} isn't the version to install any more, so nothing was changed. Choose the version again.", app.name,
        version_work->tag));
  if (!s.client()) return job_failed(std::string(NO_SECURE_CONNECTIONS_HERE));
  const VersionTrack track = track_of(job.options, app.id);
  const std::optional<std::string> chosen = version_work ? std::optional(version_work->tag) : std::nullopt;
  PutBack put_back;
  if (same_kind(*plan, job.detected, job.record)) {
    put_back.downgrade = is_chosen_downgrade(track, plan->release, job.detected, chosen);
  } else {
    auto decided = downgrade_previous(job, *plan, track, chosen, version_work ? version_work->put_back : std::nullopt);
    if (!decided) return job_failed(decided.error());
    put_back = std::move(*decided);
  }
  const auto occupied = settings.actions.occupied
                            ? settings.actions.occupied(app, plan->kind, job.detected, job.record,
                                                        job.options.install_locations, settings.paths)
                            : std::expected<std::optional<std::filesystem::path>, install::Error>(std::nullopt);
  if (!occupied) return job_failed(occupied.error().text);
  std::optional<std::filesystem::path> approved;
  if (*occupied) {
    const auto* replace = std::get_if<work::Replace>(&job.work.value);
    if (!replace || replace->path != (*occupied)->string()) {
      s.emit(protocol::events::ConfirmReplace{std::string(app.id), (*occupied)->string()});
      return job_failed(protocol::already_exists((*occupied)->string()));
    }
    approved = *occupied;
  }

  install::Request request{.app = app,
                           .release = plan->release,
                           .asset = plan->asset,
                           .kind = plan->kind,
                           .current = job.detected,
                           .entry = job.record,
                           .pre_download = {}};
  install::Job road;
  road.going_back = put_back.downgrade;
  if (put_back.release) {
    road.older_release = put_back.release->first;
    road.older_asset = put_back.release->second;
  }
  road.http = s.client();
  road.paths = settings.paths;
  road.stop = job.stop.get();
  road.progress = progress_throttle(s.events, settings, std::string(app.id));
  road.locations = job.options.install_locations;
  road.replace_approved = approved;
  road.replace_consent = approved.has_value();
  road.environment.tools = settings.tools;
  if (job.place) road.queue.emplace(std::move(*job.place));
  job.place.reset();
  std::string id(app.id);
  InstallResult result =
      settings.actions.install
          ? settings.actions.install(std::move(request), road)
          : InstallResult{std::unexpected(install::JobError(install::JobKind::Unavailable,
                                                            std::string(NO_SECURE_CONNECTIONS_HERE))),
                          {}};
  if (!result.result) {
    if (result.put_back_path && put_back.release)
      remember_put_back(s.apps.records, app.id, put_back.release->first, *result.put_back_path);
    return std::unexpected(job_failure(std::move(result.result.error())));
  }
  s.apps.records.settle_install(id, *result.result);
  return installed_text(app, change_of(job.detected, plan->release), plan->release);
}

JobOutcome run_uninstall(Job& job) {
  const JobServices& s = job.guard.services();
  const TovrinApp& app = *job.app;
  if (auto refused = unrecordable(job)) return job_failed(std::move(*refused));
  s.emit(protocol::events::Progress{protocol::JobPhase{protocol::JobPhase::Removing{}}, std::string(app.id)});
  if (!job.detected) return job_failed(protocol::not_installed(app.name));
  if (auto removed = s.apps.settings.actions.uninstall(app, *job.detected); !removed)
    return job_failed(removed.error().text);
  s.apps.records.forget(app.id);
  return fmt::format("{} was removed", app.name);
}

}  // namespace

Change change_of(const std::optional<Installed>& before, const Release& release) {
  if (!before) return Change::Installed;
  if (before->version && release.version && version::compare_precedence(*before->version, *release.version) > 0)
    return Change::WentBack;
  return Change::Updated;
}

std::string installed_text(const TovrinApp& app, Change change, const Release& release) {
  const std::string_view what = change == Change::Installed  ? "installed:"
                                : change == Change::WentBack ? "went back to"
                                                             : "updated to";
  return fmt::format("{} {} {}", app.name, what, release.version_label());
}

std::function<void(const protocol::JobPhase&)> progress_throttle(EventQueue& events, const Settings& settings,
                                                                std::string app) {
  using Clock = std::chrono::steady_clock;
  auto last = std::make_shared<Clock::time_point>(Clock::now() - std::chrono::seconds(1));
  return [&events, &settings, app = std::move(app), last](const protocol::JobPhase& phase) {
    const auto now = Clock::now();
    if (const auto* d = std::get_if<protocol::JobPhase::Downloading>(&phase.value);
        d && d->done != 0 && d->done != d->total) {
      if (now < *last || now - *last < std::chrono::milliseconds(50)) return;
    }
    *last = now;
    events.append(protocol::events::Progress{phase, app});
    wake_window(settings);
  };
}

std::optional<Job> reserve_job(const JobLease& services, std::string_view app_id, Work work, const JobSteps& steps,
                               std::optional<NightlySelection> selection) {
  const JobServices& s = *services;
  const TovrinApp* app = TovrinApp::by_id(app_id);
  if (!app) return std::nullopt;
  if (!app->offered_on(s.apps.settings.platform.os)) return std::nullopt;
  tovrin_log::info(LOG_TARGET, "{}: starting {} job", app->name, kind_text(work));
  auto token = std::make_shared<Stop>();
  switch (s.jobs.reserve(app->id, token)) {
    case Reservation::Reserved: break;
    case Reservation::Busy: return std::nullopt;
    case Reservation::Restarting:
      s.emit(steps.refused(std::string(app->id), std::string(RESTARTING), work));
      return std::nullopt;
  }
  std::optional<Job> job(std::in_place, Job{JobGuard(services, std::string(app->id)), &steps, app, std::move(work),
                                            token, s.apps.options.copy(), std::nullopt, std::nullopt, std::nullopt,
                                            std::move(selection)});
  if (installs(job->work)) job->place.emplace(s.jobs.lifecycle()->downloads.join(std::string(app->id)));
  return job;
}

void start_job(Job reserved) {
  const JobLease owner = reserved.guard.lease();
  // The spawner takes a copyable task; the job itself moves once onto the worker.
  auto held = std::make_shared<Job>(std::move(reserved));
  owner->spawn([held] {
    Job job = std::move(*held);
    // The job's lease outlives its guard: the final event is emitted once the guard is gone.
    const JobLease lease = job.guard.lease();
    const JobServices& s = *lease;
    const AppServices& services = s.apps;
    const TovrinApp& app = *job.app;
    job.detected = services.detected.copy_of(app.id);
    job.record = services.records.record(app.id);
    JobOutcome outcome = job.steps->run(job);
    const bool downloads = !std::holds_alternative<work::Open>(job.work.value) &&
                           !std::holds_alternative<work::Uninstall>(job.work.value);
    // A download that paused itself for want of progress, while nobody paused the job.
    if (downloads && !outcome && outcome.error().kind == protocol::FailureKind::Paused &&
        job.stop->state() == Stop::State::Running)
      outcome = std::unexpected(
          protocol::Failure(protocol::FailureKind::Stalled, std::string(protocol::CONNECTION_KEEPS_DROPPING)));
    job.place.reset();
    if (!outcome) tovrin_log::info(LOG_TARGET, "{}: {}", app.name, outcome.error().text);
    std::optional<Installed> fresh = job.steps->found(app, services.settings, services.records.copy());
    services.releases.invalidate_size(app.id);
    publish_detected(app, std::move(fresh), services, s.jobs, s.events);
    report_partial(app, services, s.jobs, s.events);
    Event final_event = job.steps->final_event(std::move(outcome), std::string(app.id), job.work);
    if (job.steps->final_with_release) {
      job.guard.set_final_event(std::move(final_event));
      { JobGuard done = std::move(job.guard); }
      return;
    }
    { JobGuard done = std::move(job.guard); }
    s.emit(std::move(final_event));
  });
}

std::unexpected<protocol::Failure> job_failed(std::string sentence) {
  return std::unexpected(protocol::Failure(protocol::FailureKind::Failed, std::move(sentence)));
}

protocol::Failure stopped_job(tovrin_update::http::Halt halt) {
  return protocol::Failure(
      halt == tovrin_update::http::Halt::Paused ? protocol::FailureKind::Paused : protocol::FailureKind::Cancelled,
      std::string(tovrin_update::http::words(halt)));
}

protocol::Failure job_failure(install::JobError failure) {
  using Kind = protocol::FailureKind;
  switch (failure.kind) {
    case install::JobKind::Paused: return protocol::Failure(Kind::Paused, std::move(failure.text));
    case install::JobKind::Cancelled: return protocol::Failure(Kind::Cancelled, std::move(failure.text));
    case install::JobKind::InstallCancelled: return protocol::Failure(Kind::InstallCancelled, std::move(failure.text));
    case install::JobKind::Destination:
    case install::JobKind::Busy:
    case install::JobKind::Unavailable:
    case install::JobKind::Mismatch:
    case install::JobKind::Download:
    case install::JobKind::Install: break;
  }
  return protocol::Failure(Kind::Failed, std::move(failure.text));
}

const JobSteps& main_job_steps() {
  static const JobSteps steps{
      .run = [](Job& job) { return std::holds_alternative<work::Uninstall>(job.work.value) ? run_uninstall(job)
                                                                                          : run_install(job); },
      .found = [](const TovrinApp& app, const Settings& settings,
                  const manifest::Manifest& snapshot) -> std::optional<Installed> {
        return settings.detect ? settings.detect(app, snapshot) : std::nullopt;
      },
      .final_event = [](JobOutcome outcome, std::string app, const Work&) -> Event {
        return protocol::events::Finished{std::move(outcome), std::move(app)};
      },
      .final_with_release = false,
      .refused = [](std::string app, std::string reason, const Work&) -> Event {
        return protocol::events::Finished{std::unexpected(protocol::Failure(protocol::FailureKind::Failed, std::move(reason))),
                                          std::move(app)};
      },
  };
  return steps;
}

}  // namespace palevo_launcher_native::backend
