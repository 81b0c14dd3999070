// The developer channel: a second back end on the channel's own folders, whose commands start the
// drivers of src/developer_channel/.

#include <fmt/format.h>

#include <algorithm>

#include <tovrin_log/log.hpp>

#include "channels/channel.hpp"
#include "developer_channel/check.hpp"
#include "developer_channel/install.hpp"
#include "developer_channel/jobs.hpp"
#include "developer_channel/open.hpp"
#include "developer_channel/removal.hpp"
#include "developer_channel/startup.hpp"
#include "developer_channel/state.hpp"
#include "developer_channel/status.hpp"
#include "developer_channel/view.hpp"
#include "palevo_launcher_native/net/http.hpp"
#include "palevo_launcher_native/nightly/nightly_profile.hpp"
#include "palevo_launcher_native/source/github_api.hpp"
#include "palevo_launcher_native/source/github_budget.hpp"

namespace palevo_launcher_native::backend {

namespace ev = protocol::events;
namespace dc = developer_channel;

RefusedNightlyBackend::RefusedNightlyBackend(std::string message, std::function<void()> wake, Platform platform,
                                             std::function<std::int64_t()> clock)
    : message_(std::move(message)),
      apps_(nightly_app_ids(platform.os)),
      wake_(std::move(wake)),
      platform_(platform),
      clock_(clock ? std::move(clock) : [] { return protocol::unix_now(); }) {}

// Tells every nightly app the same problem and marks it as not installable. The error notice goes
// out only with the first report, so later commands refresh the status without showing it again.
// `at` is the time of a check, or none when nothing was looked up.
void RefusedNightlyBackend::report(std::optional<std::int64_t> at) {
  const bool first = !reported_;
  reported_ = true;
  for (const std::string& app : apps_) {
    if (first) events_.emplace_back(ev::Notify{protocol::Tone::Error, message_, app});
    events_.emplace_back(ev::Installable{app, false});
    protocol::NightlyStatus status;
    status.last_attempt = at;
    status.problem = message_;
    status.outdated = true;
    events_.emplace_back(ev::DeveloperBuildStatus{std::move(status), app});
  }
  if (wake_) wake_();
}

// Answers for the platform and not for the broken folders, so the window can still offer the
// nightly view and show there why it is refused.
bool RefusedNightlyBackend::nightly_available() {
  return nightly_profile::new_installs_available(platform_.os, platform_.arch);
}

// A check gets the full set of answers, a failed Latest for each app and a CheckFinished, so the
// window's check comes to an end. Configure and SetDownloadOrder change nothing here and bring no
// report; any other command repeats the refusal.
void RefusedNightlyBackend::send(Command command) {
  if (std::holds_alternative<protocol::commands::Check>(command)) {
    // Read once, so the status and the end of the check carry the same time.
    const std::int64_t now = clock_();
    report(now);
    for (const std::string& app : apps_)
      events_.emplace_back(ev::Latest{LatestRelease{LatestRelease::Failed{message_}}, app, protocol::Source::CodeHost});
    events_.emplace_back(ev::CheckFinished{std::nullopt, now, protocol::AnswerOrigin::Cache});
  } else if (!std::holds_alternative<protocol::commands::Configure>(command) &&
             !std::holds_alternative<protocol::commands::SetDownloadOrder>(command)) {
    report(std::nullopt);
  }
  // report() has already woken the window, but after a check more events were added since, and
  // this wake covers them.
  if (wake_) wake_();
}

// Leaves an empty queue behind, so each event is handed over once.
std::vector<Event> RefusedNightlyBackend::poll() { return std::exchange(events_, {}); }

protocol::Capabilities RefusedNightlyBackend::capabilities() {
  return protocol::Capabilities{protocol::REFUSED_REVEAL_LABEL, false, false, false};
}

std::int64_t RefusedNightlyBackend::now() { return clock_(); }

namespace {
// The back end on a nightly channel opened on the settings' folders.
std::unique_ptr<NativeBackend> open_nightly_backend(Settings settings,
                                                    const std::shared_ptr<ProcessLifecycle>& lifecycle);
}  // namespace

std::unique_ptr<protocol::Backend> make_nightly_context(const Settings& main_settings,
                                                        const std::shared_ptr<ProcessLifecycle>& lifecycle) {
  const paths::Paths channel = paths::Paths::for_channel(main_settings.paths, paths::Channel::Nightly);
  // Tested before anything in the channel's folders is opened. On failure the caller gets a back
  // end that answers every request with the reason, never a null pointer.
  if (auto valid = nightly_profile::validate_paths(channel); !valid) {
    auto refused = std::make_unique<RefusedNightlyBackend>(
        fmt::format("Developer build storage is unavailable: {} Existing copies and data were not opened or changed. "
                    "Fix the folders and restart the launcher to try again.",
                    valid.error().text),
        main_settings.wake, main_settings.platform, main_settings.clock);
    // Reported at once, so the window learns of the problem before it sends a first command.
    refused->report(std::nullopt);
    return refused;
  }
  Settings settings = main_settings;
  settings.paths = channel;
  // The main channel's release source and version choices don't carry over. With no pins set, a
  // Configure on this back end can't write to the main channel's file.
  settings.source.reset();
  settings.pins.reset();
  // The nightly channel spends from a smaller budget of its own.
  if (settings.code_host)
    settings.code_host = github_api::Api::with_budget(
        *settings.code_host,
        github_budget::GitHubBudget::load(channel.cache / "github-budget.json", github_budget::NIGHTLY_LIMIT));
  // Only logged: the back end opens all the same, since the copies already installed can be used
  // without a connection.
  if (!settings.client) tovrin_log::error(LOG_TARGET, "HTTPS unavailable: {}", NO_SECURE_CONNECTIONS);
  // One wake callback for the window, whichever back end reports.
  settings.wake = [parent = main_settings.wake] {
    if (parent) parent();
  };
  return open_nightly_backend(std::move(settings), lifecycle);
}

namespace {

// Drops the partial download of an app with no job, unless a job touched the app since the cancel.
void discard_idle_download(const JobServices& s, std::string app, std::filesystem::path planned, std::uint64_t size,
                           std::uint64_t revision) {
  // The idle test and the discard happen under the same hold, so no job can start on the file
  // between them. If the cancel gave revision 4 and the user pressed Install before this worker
  // ran, the revision has moved on and the file is kept.
  const bool discarded = s.jobs.with_partials([&] {
    return s.jobs.while_idle(app, revision, [&] {
      http::discard(planned, size);
      std::vector<Event> batch;
      batch.emplace_back(protocol::events::PartialDownload{app, std::nullopt});
      batch.emplace_back(protocol::events::DownloadKept{app, false});
      s.apps.releases.forget_planned(app, planned, size, s.events, std::move(batch));
    });
  });
  // The events went straight into the queue without a wake, so the window is woken here, after
  // both holds are released. When nothing was discarded there is nothing to tell.
  if (discarded) s.wake();
}

// The nightly channel's refusals before a job is reserved; true when the request may go on.
bool nightly_prechecks(dc::NightlyState& state, std::string_view app_id, const Work& work) {
  Shared& s = state.shared;
  auto refuse = [&](std::string reason) {
    s.emit(protocol::events::DeveloperBuildRefused{std::string(app_id), std::move(reason), dc::nightly_action(work)});
    return false;
  };
  // The order matters: the app must exist before its profile is looked up, and both hold for every
  // kind of work. What follows depends on the kind.
  const TovrinApp* app = TovrinApp::by_id(app_id);
  if (!app) return refuse("Unknown nightly app.");
  const Platform p = s.settings.platform;
  if (!nightly_profile::for_app(*app, p.os, p.arch)) return refuse(std::string(nightly_profile::NO_PROFILE));
  if (std::holds_alternative<work::Install>(work.value)) {
    // Turning the lookup off blocks installs and updates only. Opening and removing a copy go on
    // to the record test below.
    if (!state.lookup.enabled())
      return refuse("Developer build installs and updates are off. Retained copies and data are kept.");
    return true;
  }
  if (std::holds_alternative<work::Replace>(work.value) || std::holds_alternative<work::Version>(work.value))
    return refuse("Nightly cannot replace a Stable/custom path or join a shared installer batch.");
  // Just Open and Uninstall get this far. They are refused only when there is neither a record nor
  // a records file; if the file exists but shows no record for the app, the job goes ahead and
  // decides for itself.
  const bool recorded = s.records.has_record(app_id);
  std::error_code ec;
  // The job itself reads the record under the app's lease; this only spares a job with nothing to do.
  if (!recorded && !std::filesystem::is_regular_file(s.records.file(), ec))
    return refuse("No owned nightly copy is recorded.");
  return true;
}

// The driver that runs a job of the channel: an install takes the build chosen when it was asked for.
JobBody nightly_job_body(const std::shared_ptr<dc::NightlyState>& state, const Work& work,
                         std::optional<dc::NightlySelection> chosen) {
  // Whatever is neither Open nor Uninstall is run as an install. That holds because
  // nightly_prechecks has already turned Replace and Version away.
  if (std::holds_alternative<work::Open>(work.value)) return dc::run_nightly_open_job;
  if (std::holds_alternative<work::Uninstall>(work.value)) return dc::run_nightly_remove_job;
  // The closure keeps the chosen build and a lease on the state, so a check that finds a newer
  // build in the meantime doesn't change what this job installs.
  return [services = dc::nightly_lease(state), chosen = std::move(chosen)](Job& job) {
    return dc::run_nightly_install_job(job, *services, chosen);
  };
}

// The events that end or refuse the channel's jobs.
const JobSteps& nightly_job_steps() {
  // Built once and shared by every job of the channel; being static, the reference given out stays
  // valid for as long as a job may hold it.
  static const JobSteps steps{
      .found = dc::nightly_owned_copy,
      .final_event = [](JobOutcome outcome, std::string app, const Work& work) -> Event {
        return protocol::events::DeveloperBuildFinished{std::move(outcome), std::move(app), dc::nightly_action(work)};
      },
      .final_with_release = true,
      .refused = [](std::string app, std::string reason, const Work& work) -> Event {
        return protocol::events::DeveloperBuildRefused{std::move(app), std::move(reason), dc::nightly_action(work)};
      },
  };
  return steps;
}

class NightlyBackendChannel final : public Channel {
 public:
  // As in the main channel, the base's pointer owns the whole state. `state` is copied for the
  // base before it is moved into state_.
  explicit NightlyBackendChannel(std::shared_ptr<dc::NightlyState> state)
      : Channel(std::shared_ptr<Shared>(state, &state->shared)), state_(std::move(state)) {}

  dc::NightlyState& state() { return *state_; }
  // Reads the channel's lookup schedule from its folders.
  void load_lookup() { state_->lookup.load(shared_->settings.paths); }
  // The nightly builds' status as last looked up, then a wake.
  void replay_status() {
    Shared& s = *shared_;
    dc::replay_nightly_status(state_->lookup, s.settings.platform, s.settings.clock, s.events);
    s.wake();
  }

  // Nightly is the innermost back end, so there is no further one to open from it and the caller
  // must expect null.
  std::unique_ptr<protocol::Backend> nightly_context() override { return nullptr; }
  bool nightly_available() override {
    const Platform p = shared_->settings.platform;
    return nightly_profile::new_installs_available(p.os, p.arch);
  }
  protocol::Capabilities capabilities() override {
    protocol::Capabilities c;
    c.reveal_label = reveal_label(shared_->settings.platform.os);
    c.installs = true;
    c.launcher_updates = false;
    c.desktop_shortcuts = false;
    return c;
  }
  void replay_cache() override { dc::replay_nightly(state_->workers); }
  // The time is read here and passed in, so the whole check works from a single moment.
  void check(bool manual) override { dc::check_nightly_at(dc::nightly_lease(state_), manual, shared_->now()); }
  void detect_all() override { start_detection(check_lease(shared_), dc::detect_nightly_records); }
  // The developer channel never updates the launcher.
  std::optional<PackageKind> launcher_kind() override { return std::nullopt; }

 protected:
  using Channel::on;
  // The main channel's own commands mean nothing here.
  void on(const cmd::ListReleases&) override {}
  void on(const cmd::AddDesktopShortcut&) override {}
  void on(const cmd::UpdateLauncher&) override {}
  void on(const cmd::SetDownloadOrder&) override {}
  void on(const cmd::RefreshAgents&) override {}
  void on(const cmd::SetAgentsEnabled&) override {}
  void on(const cmd::SetAgentClient&) override {}
  void on(const cmd::RestartAgentClient&) override {}

  void on(const cmd::InstallDeveloperBuild& c) override {
    // Passes on the build that the window showed. A plain Install command comes through reserve()
    // without one and takes whatever build is current.
    if (auto job = reserve_expecting(c.app, Work{work::Install{}}, c.release)) start_job(std::move(*job));
  }
  void on(const cmd::UpdateApps& c) override {
    // Repeated ids are dropped while the order is kept: a, b, a becomes a, b. A second reservation
    // for the same app would run into the first.
    std::vector<std::string> kept;
    for (const std::string& id : c.apps)
      if (TovrinApp::by_id(id) && std::find(kept.begin(), kept.end(), id) == kept.end()) kept.push_back(id);
    start_all(kept);
  }
  // Opening is a job here, unlike in the main channel, so it can't overlap an install or removal
  // of the same app.
  void on(const cmd::Launch& c) override { start(c.app, Work{work::Open{c.args}}); }
  void on(const cmd::Reveal& c) override {
    shared_->emit(ev::DeveloperBuildRevealFailed{c.app, "No owned nightly copy is recorded."});
  }

  std::optional<Job> reserve(std::string_view app, Work work) override {
    return reserve_expecting(app, std::move(work), std::nullopt);
  }
  void cancel_idle(const std::string& app, std::uint64_t revision) override {
    Shared& s = *shared_;
    // The planned file is noted now, and the worker gets it with the revision, because by the time
    // it runs a new job may be using that file. With nothing planned no event is sent.
    const auto planned = s.releases.planned(app);
    if (planned)
      s.spawn([services = job_lease(shared_), app, planned = *planned, revision] {
        discard_idle_download(*services, app, planned.first, planned.second, revision);
      });
  }
  BackendOptions normalised(const BackendOptions& asked) const override {
    return protocol::normalise_nightly_options(asked, TovrinApp::all());
  }
  // Called from the Configure handler before the recheck, so that check already follows the new
  // choices.
  void options_changed(const BackendOptions&, const BackendOptions& after) override { state_->lookup.configure(after); }
  bool recheck_is_manual() const override { return false; }

 private:
  // `expected` is the nightly build the window showed.
  std::optional<Job> reserve_expecting(std::string_view app_id, Work work, const std::optional<Release>& expected) {
    Shared& s = *shared_;
    // The precheck has emitted its own refusal, so an empty result needs no further event.
    if (!nightly_prechecks(*state_, app_id, work)) return std::nullopt;
    std::optional<dc::NightlySelection> selection;
    if (std::holds_alternative<work::Install>(work.value)) {
      const Platform p = s.settings.platform;
      // Looking the app up without a null test is sound because nightly_prechecks has already
      // refused unknown ids.
      auto selected = dc::selected_nightly(*TovrinApp::by_id(app_id), state_->lookup, s.app_services(), p.os, p.arch);
      std::optional<std::string> refusal;
      if (!selected)
        refusal = std::move(selected.error().text);
      else if (expected && !(*expected == selected->release))
        refusal = "The Developer Build changed after it was shown. Review the updated build, then install it.";
      if (refusal) {
        s.emit(ev::DeveloperBuildRefused{std::string(app_id), std::move(*refusal), protocol::NightlyJob::Install});
        return std::nullopt;
      }
      selection = std::move(*selected);
    }
    // Built before the next statement, because it reads `work`, which is moved away there. For
    // Open and Uninstall the selection is empty and unused.
    JobBody body = nightly_job_body(state_, work, std::move(selection));
    return reserve_job(job_lease(shared_), app_id, std::move(work), nightly_job_steps(), std::move(body));
  }

  std::shared_ptr<dc::NightlyState> state_;
};

// The order of the steps counts. The lookup is loaded before anything replays it, the back end's
// constructor loads the install records, and detection comes last so that the cached answers reach
// the window first.
std::unique_ptr<NativeBackend> open_nightly_backend(Settings settings,
                                                    const std::shared_ptr<ProcessLifecycle>& lifecycle) {
  auto opened =
      std::make_unique<NightlyBackendChannel>(std::make_shared<dc::NightlyState>(std::move(settings), lifecycle));
  opened->load_lookup();
  // Taken before the pointer is moved into the back end. The channel itself stays where it is, so
  // the reference is good for as long as the back end lives.
  NightlyBackendChannel& channel = *opened;
  auto backend = std::make_unique<NativeBackend>(std::move(opened));
  backend->replay_cache();
  channel.replay_status();
  backend->detect_all();
  return backend;
}

}  // namespace

std::unique_ptr<Channel> make_nightly_channel(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle) {
  return std::make_unique<NightlyBackendChannel>(
      std::make_shared<dc::NightlyState>(std::move(settings), std::move(lifecycle)));
}

dc::NightlyState* nightly_state(Channel& channel) {
  // The cast gives null for a main channel, which is how the caller learns that there is no
  // nightly state.
  auto* nightly = dynamic_cast<NightlyBackendChannel*>(&channel);
  return nightly ? &nightly->state() : nullptr;
}

}  // namespace palevo_launcher_native::backend
