// The main channel: the apps' stable copies, the launcher's own update and the AI agents.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <tovrin_log/log.hpp>

#include "backend/agents_work.hpp"
#include "backend/plan.hpp"
#include "channels/channel.hpp"
#include "main_channel/check.hpp"
#include "main_channel/state.hpp"
#include "main_channel/sweep.hpp"
#include "palevo_launcher_native/install/downloads.hpp"

namespace palevo_launcher_native::backend {

namespace ev = protocol::events;
namespace mc = main_channel;

namespace {

// The restart gate waits just under ten minutes for other installs (one may sit at a password
// prompt), then gives up and names the apps still installing.
constexpr std::chrono::seconds RESTART_GATE_WAIT{599};
// A version list up to a quarter hour old serves: opening the versions menu again costs no request.
constexpr std::int64_t VERSIONS_MAX_AGE = 900;

// Reports a failure as the end of the app's job even where no job was ever reserved, so refusals
// reach the window the same way as failed work.
void finish_with(Shared& s, std::string_view app, std::string failure) {
  s.emit(ev::Finished{std::unexpected(protocol::Failure(protocol::FailureKind::Failed, std::move(failure))),
                      std::string(app)});
}

// Holds copies of all that the update needs, so a later check that replaces the kept release can't
// change an update already under way.
struct LauncherJob {
  Release release;
  std::string repo;
  SelfUpdate::Install install;
  Platform platform;
};

// Gives a job only when the install is known and updates itself, a release is kept, and that
// release has something this install can use on this platform. Both capabilities() and the
// UpdateLauncher handler ask here, so what the window offers and what the command accepts rest on
// the same test.
std::optional<LauncherJob> launcher_update_job(mc::MainState& state) {
  const Shared& s = state.shared;
  const SelfUpdate::Install* install = state.install_facts.install();
  if (!install || !state.install_facts.self_updating()) return std::nullopt;
  std::optional<std::pair<Release, std::string>> kept = state.launcher_release.copy();
  if (!kept) return std::nullopt;
  // A missing installs_from function counts as no, so the update is refused rather than tried
  // blindly.
  if (!s.settings.self_update.installs_from ||
      !s.settings.self_update.installs_from(*install, kept->first, s.settings.platform))
    return std::nullopt;
  return LauncherJob{std::move(kept->first), std::move(kept->second), *install, s.settings.platform};
}

// Polls until no other job stands in the way of a restart. It ends in one of three ways: the
// restart is claimed, the wait runs out with a Busy answer that names the apps, or the user's
// pause or cancel stops the loop.
std::expected<void, tovrin_update::self_update::NotReady> restart_gate(const JobServices& s,
                                                                        const std::shared_ptr<Stop>& stop) {
  using tovrin_update::self_update::NotReady;
  using tovrin_update::self_update::NotReadyKind;
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps a change of the system time from cutting the wait short or drawing it
  // out.
  const auto start = Clock::now();
  bool first = true;
  while (stop->running()) {
    const auto busy = s.jobs.begin_restart(palevo_launcher_core::catalog::LAUNCHER_APP_ID);
    // No list of busy apps means the restart is now claimed. launcher_worker gives the claim back
    // with end_restart if the update fails afterwards.
    if (!busy) return {};
    std::vector<std::string> names;
    for (std::string_view id : *busy) {
      // Nightly jobs carry a prefix on the app's id. It must come off before the catalog lookup,
      // or each nightly install would be named "another app".
      if (id.starts_with(NIGHTLY_KEY_PREFIX)) id.remove_prefix(NIGHTLY_KEY_PREFIX.size());
      const TovrinApp* app = TovrinApp::by_id(id);
      names.emplace_back(app ? std::string(app->name) : std::string("another app"));
    }
    // Tested only after a failed claim, so a restart that becomes possible late is still taken
    // before the wait is given up. The names are sorted first because std::unique drops only
    // neighbours: B, A, B becomes A, B.
    if (Clock::now() - start > RESTART_GATE_WAIT) {
      std::sort(names.begin(), names.end());
      names.erase(std::unique(names.begin(), names.end()), names.end());
      // Counts names, not jobs. The stable and nightly installs of one app make two jobs but one
      // name, and the message then reads "was" and "it".
      const bool one = names.size() == 1;
      return std::unexpected(NotReady(
          NotReadyKind::Busy,
          fmt::format("Palevo Launcher didn't restart to update: {} {} still installing. Answer or close any password "
                      "prompt, let {} finish or cancel {}, then press Update and restart again.",
                      fmt::join(names, ", "), one ? "was" : "were", one ? "it" : "them", one ? "it" : "them")));
    }
    // The waiting phase is told once, not on each pass of a loop that runs about ten times a
    // second.
    if (first) {
      first = false;
      s.emit(ev::Progress{protocol::JobPhase{protocol::JobPhase::WaitingForInstall{}},
                          std::string(palevo_launcher_core::catalog::LAUNCHER_APP_ID)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Reached only once the stop is no longer running. Should check() report no halt by now, the
  // wait counts as paused, so the caller gets an error and never takes this path for a claimed
  // restart.
  const auto halt = stop->check();
  const auto why = halt ? tovrin_update::http::Halt::Paused : halt.error();
  return std::unexpected(NotReady(why == tovrin_update::http::Halt::Paused ? NotReadyKind::Paused : NotReadyKind::Cancelled,
                                  std::string(tovrin_update::http::words(why))));
}

// Owns the launcher's job from reservation to its last event. Every path sets the result, releases
// the guard and then emits exactly one closing event: LauncherUpdated on success, Finished with
// the failure otherwise.
void launcher_worker(JobGuard guard, std::shared_ptr<Stop> stop, LauncherJob job) {
  // The lease outlives the guard: the last event is emitted once the guard is gone.
  const JobLease lease = guard.lease();
  const JobServices& s = *lease;
  const Settings& settings = s.apps.settings;
  const std::string id(palevo_launcher_core::catalog::LAUNCHER_APP_ID);
  std::expected<void, protocol::Failure> result;
  if (!s.client()) {
    result = std::unexpected(protocol::Failure(protocol::FailureKind::Failed, std::string(NO_SECURE_CONNECTIONS_HERE)));
    s.jobs.end_restart();
  } else {
    auto progress = progress_throttle(s.events, settings, id);
    // Handed to the updater, which calls it when it is ready for the restart. It holds s and stop
    // by reference, so it may be used only until update() returns.
    auto gate = [&s, &stop] { return restart_gate(s, stop); };
    if (auto updated = settings.self_update.update(job.install, job.release, job.repo, job.platform, settings.paths,
                                                   settings.tools, stop, progress, gate);
        !updated) {
      // An update the user paused or cancelled ends as that, whichever step it was at.
      protocol::FailureKind kind = protocol::FailureKind::Failed;
      // The stop decides the kind and the updater's error gives the text. A download that breaks
      // off because the user pressed Pause therefore ends as paused, not as failed.
      if (const auto halt = stop->check(); !halt) kind = stopped_job(halt.error()).kind;
      result = std::unexpected(protocol::Failure(kind, std::move(updated.error().text)));
    }
    // Only a failure gives the restart claim back. After a success it stays held.
    if (!result) s.jobs.end_restart();
  }
  { JobGuard done = std::move(guard); }
  // The guard is gone by now, so whoever answers this event with a new request doesn't run into
  // the old job.
  if (result)
    s.emit(ev::LauncherUpdated{});
  else
    s.emit(ev::Finished{std::unexpected(result.error()), id});
}

// The feed may name another repository for the app than the catalog does, and then the feed's
// wins. Without a feed the catalog's repository is used.
ReleaseQuery release_query(const TovrinApp& app, const std::optional<palevo_launcher_core::feed::Feed>& feed) {
  const std::string repo = feed ? feed->repo_for(app) : std::string(app.repo);
  ReleaseQuery q = ReleaseQuery::for_app(app, repo);
  q.repo = repo;
  return q;
}

class MainChannel final : public Channel {
 public:
  // The base gets a pointer to the shared part that keeps the whole MainState alive, so a lease on
  // the services is a lease on everything around them. The base is initialised first, while
  // `state` is still set; only then is it moved into state_.
  explicit MainChannel(std::shared_ptr<mc::MainState> state)
      : Channel(std::shared_ptr<Shared>(state, &state->shared)), state_(std::move(state)) {}

  std::unique_ptr<protocol::Backend> nightly_context() override {
    return make_nightly_context(shared_->settings, shared_->lifecycle);
  }
  bool nightly_available() override { return false; }
  protocol::Capabilities capabilities() override;
  void replay_cache() override;
  void check(bool manual) override { mc::start_check(mc::main_lease(state_), manual); }
  std::optional<PackageKind> launcher_kind() override {
    const SelfUpdate::Install* install = state_->install_facts.install();
    if (!install) return std::nullopt;
    return tovrin_update::self_update::package_kind(*install);
  }
  void detect_all() override { start_detection(check_lease(shared_), detect_apps); }

 protected:
  using Channel::on;
  void on(const cmd::ListReleases& c) override;
  // A developer build asked of this channel is answered with a failure rather than dropped, so the
  // window isn't left waiting.
  void on(const cmd::InstallDeveloperBuild& c) override {
    finish_with(*shared_, c.app, std::string(protocol::NIGHTLY_ONLY_INSTALL));
  }
  void on(const cmd::UpdateApps& c) override;
  void on(const cmd::Launch& c) override;
  void on(const cmd::Reveal& c) override;
  void on(const cmd::AddDesktopShortcut& c) override;
  void on(const cmd::UpdateLauncher& c) override;
  // The order is kept in the process's lifecycle, which a nightly back end opened from this
  // channel shares. That is why this channel alone acts on the command.
  void on(const cmd::SetDownloadOrder& c) override { shared_->lifecycle->downloads.set_order(c.apps); }
  void on(const cmd::RefreshAgents& c) override { agents(c); }
  void on(const cmd::SetAgentsEnabled& c) override { agents(c); }
  void on(const cmd::SetAgentClient& c) override { agents(c); }
  void on(const cmd::RestartAgentClient& c) override { agents(c); }

  std::optional<Job> reserve(std::string_view app, Work work) override {
    return reserve_job(job_lease(shared_), app, std::move(work), main_job_steps(), run_main_job);
  }
  void cancel_idle(const std::string& app, std::uint64_t revision) override;
  BackendOptions normalised(const BackendOptions& asked) const override {
    return protocol::normalise_main_options(asked, TovrinApp::all());
  }
  // The limit goes to the shared lifecycle as well, and no limit is passed on as 0.
  void options_changed(const BackendOptions&, const BackendOptions& after) override {
    const auto limit = after.download_limit();
    shared_->lifecycle->downloads.set_limit(limit ? *limit : 0);
  }
  bool recheck_is_manual() const override { return true; }

 private:
  // Takes the whole Command so that the four agent commands share one path; agents_worker tells
  // them apart. The worker owns its copy, since the caller's command is gone by the time it runs.
  void agents(Command command) {
    shared_->spawn([services = job_lease(shared_), command = std::move(command)] {
      agents_worker(services->apps.records, services->apps.settings, services->events, command);
    });
  }

  std::shared_ptr<mc::MainState> state_;
};

}  // namespace

protocol::Capabilities MainChannel::capabilities() {
  Shared& s = *shared_;
  protocol::Capabilities c;
  c.reveal_label = reveal_label(s.settings.platform.os);
  c.installs = true;
  // Not fixed for the life of the channel: it is false until a release of the launcher is kept,
  // and can turn true after a check.
  c.launcher_updates = launcher_update_job(*state_).has_value();
  c.desktop_shortcuts = s.settings.platform.os == Os::Windows;
  return c;
}

// Publishes the last known answer for each checked app, taking the first that exists: the feed's
// prerelease when the options allow it, the feed's stable answer, then the code host's cached one.
// An app with none of these gets no event.
void MainChannel::replay_cache() {
  Shared& s = *shared_;
  const BackendOptions options = s.current_options();
  const auto feed = load_feed(s.settings.paths.cache, s.settings.catalog_key);
  const std::int64_t now = s.now();
  const AppServices services = s.app_services();
  auto publish = [&](const TovrinApp& app, LatestRelease latest, bool code_host) {
    mc::publish_latest(app, std::move(latest), code_host, services, s.jobs, s.events);
  };
  for (const TovrinApp* app : checked_apps(s.settings.platform.os)) {
    if (feed) {
      std::optional<Release> r;
      if (options.prereleases) r = feed->answer_prerelease(*app, now);
      // An allowed prerelease that the feed doesn't have falls through to the stable answer, so
      // the app isn't left without one.
      if (r) {
        publish(*app, LatestRelease{LatestRelease::Found{std::move(*r)}}, false);
        continue;
      }
      const auto a = feed->answer(*app, now);
      if (a.kind == palevo_launcher_core::feed::FeedAnswer::Kind::Found) {
        publish(*app, LatestRelease{LatestRelease::Found{*a.release}}, false);
        continue;
      }
      // That the app has no stable release is an answer too and ends the search. Other kinds
      // without a release go on to the code host's cache.
      if (a.kind == palevo_launcher_core::feed::FeedAnswer::Kind::NoStableRelease) {
        publish(*app, LatestRelease{LatestRelease::NoRelease{}}, false);
        continue;
      }
    }
    if (!s.settings.source) continue;
    std::optional<LatestRelease> cached = s.settings.source->cached(release_query(*app, feed), options.prereleases);
    if (cached) publish(*app, std::move(*cached), true);
  }
  if (s.settings.load_notices) {
    if (auto notices = s.settings.load_notices(nullptr, s.settings.paths, now))
      s.emit(ev::Notices{std::move(*notices)});
  }
}

void MainChannel::on(const cmd::ListReleases& c) {
  Shared& s = *shared_;
  // The launcher has an entry of its own, chosen by its id, so its versions can be listed like an
  // app's.
  const TovrinApp* app =
      c.app == palevo_launcher_core::catalog::LAUNCHER_APP_ID ? &mc::launcher_app() : TovrinApp::by_id(c.app);
  if (!app) return;
  auto source = s.settings.source;
  // The feed is read and the query built before the spawn, so the worker needs only its own copies
  // of the source, query and id.
  const auto feed = load_feed(s.settings.paths.cache, s.settings.catalog_key);
  ReleaseQuery query = release_query(*app, feed);
  s.spawn([services = job_lease(shared_), source, query, id = std::string(app->id)] {
    // Starts out as the failure for a missing source and is replaced once a source has been asked.
    // A known app thus gets one Releases event whatever happens.
    std::expected<std::vector<Release>, std::string> result = std::unexpected(std::string(NO_SECURE_CONNECTIONS_HERE));
    if (source) {
      auto listed = source->versions_within(query, VERSIONS_MAX_AGE);
      result = listed ? std::expected<std::vector<Release>, std::string>(std::move(*listed))
                      : std::unexpected(std::move(listed.error().text));
    }
    services->emit(ev::Releases{id, std::move(result)});
  });
}

void MainChannel::on(const cmd::UpdateApps& c) {
  Shared& s = *shared_;
  // Unknown ids are dropped first, and then just the apps that idle_of returns are started, so an
  // update of all apps doesn't ask for a second job where one is running.
  std::vector<std::string> known;
  for (const std::string& id : c.apps)
    if (TovrinApp::by_id(id)) known.push_back(id);
  start_all(s.jobs.idle_of(known));
}

void MainChannel::on(const cmd::Launch& c) {
  Shared& s = *shared_;
  const TovrinApp* app = TovrinApp::by_id(c.app);
  if (!app) return;
  const auto copy = s.detected_copy(c.app);
  // Only a detected copy can be started. A successful launch emits nothing here; a missing copy or
  // a failed start ends as a Finished failure.
  if (!copy) {
    finish_with(s, c.app, protocol::not_installed(app->name));
    return;
  }
  if (auto started = s.settings.actions.launch(*app, *copy, c.args); !started)
    finish_with(s, c.app, started.error().text);
}

void MainChannel::on(const cmd::Reveal& c) {
  Shared& s = *shared_;
  const auto copy = s.detected_copy(c.app);
  if (!copy) return;
  std::optional<std::string> failure;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as there
  // and can be shown. The error code form keeps an unreadable folder from throwing; it becomes the
  // same failure as a missing file.
  const auto status = std::filesystem::symlink_status(copy->location, ec);
  if (ec || !std::filesystem::exists(status))
    failure = std::string(protocol::NOT_A_LOCAL_FILE);
  else if (auto shown = s.settings.actions.reveal(copy->location); !shown) failure = std::move(shown.error().text);
  if (failure) finish_with(s, c.app, protocol::couldnt_show(*failure));
}

void MainChannel::on(const cmd::AddDesktopShortcut& c) {
  Shared& s = *shared_;
  const TovrinApp* app = TovrinApp::by_id(c.app);
  if (!app) return;
  if (!s.detected_copy(c.app)) {
    s.emit(ev::Notify{protocol::Tone::Error, protocol::not_installed(app->name), c.app});
    return;
  }
  s.spawn([services = job_lease(shared_), id = c.app] {
    services->emit(ev::Notify{protocol::Tone::Error,
                            protocol::couldnt_create_shortcut("desktop shortcuts are only supported on Windows"), id});
  });
}

void MainChannel::on(const cmd::UpdateLauncher&) {
  Shared& s = *shared_;
  const std::string id(palevo_launcher_core::catalog::LAUNCHER_APP_ID);
  auto refuse = [&] { finish_with(s, id, std::string(protocol::CANNOT_SELF_UPDATE)); };
  // An unknown install is refused aloud, while a launcher with no release found is passed over in
  // silence: there is nothing to update to. Only with both present is the full test made, and its
  // failure refused.
  if (!state_->install_facts.install()) return refuse();
  if (!state_->launcher_release.found()) return;
  auto job = launcher_update_job(*state_);
  if (!job) return refuse();
  auto token = std::make_shared<Stop>();
  // The guard below is made only after the reservation succeeds. Made earlier, it could end a job
  // that belongs to someone else. A second press during an update stops here without an event.
  if (s.reserve_job(id, token) != Reservation::Reserved) return;
  // Kept behind a shared pointer so that the closure can be copied without copying the guard. The
  // worker moves the guard and the job out, so the task may run only once.
  auto task = std::make_shared<std::tuple<JobGuard, std::shared_ptr<Stop>, LauncherJob>>(
      JobGuard(job_lease(shared_), id), token, std::move(*job));
  s.spawn([task] {
    launcher_worker(std::move(std::get<0>(*task)), std::get<1>(*task), std::move(std::get<2>(*task)));
  });
}

// The revision isn't needed here, because the discard happens at once and not on a worker. The
// events go out even when no download was planned or the app is unknown, so the window clears
// whatever partial download it still shows.
void MainChannel::cancel_idle(const std::string& app_id, std::uint64_t) {
  Shared& s = *shared_;
  if (const TovrinApp* app = TovrinApp::by_id(app_id)) {
    // The file is worked out from the current options, so this is the partial download that an
    // install started now would have continued.
    if (auto planned = planned_download(*app, s.app_services(), s.current_options())) http::discard(planned->file, planned->size);
  }
  s.emit_all(ev::PartialDownload{app_id, std::nullopt}, ev::DownloadKept{app_id, false});
}

std::unique_ptr<Channel> make_main_channel(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle) {
  return std::make_unique<MainChannel>(std::make_shared<mc::MainState>(std::move(settings), std::move(lifecycle)));
}

}  // namespace palevo_launcher_native::backend
