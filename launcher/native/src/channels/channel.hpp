#pragma once
// The two back ends over the shared services: the main channel (the apps' stable copies, the
// launcher's own update, the AI agents) and the nightly channel (the apps' nightly builds).
// Each answers the window's calls and every command with one handler of its own; what both do
// alike lives in the base.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/jobs.hpp"

namespace palevo_launcher_native::backend {

namespace developer_channel {
struct NightlyState;
}

namespace cmd = protocol::commands;

// A channel owns the state of the back end it answers for, made from its settings: the services both
// channels share, with what the channel keeps beside them. Its commands reach every service, and it
// replaces the options. The workers it starts hold only a lease on the services they read.
class Channel {
 public:
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  virtual ~Channel() = default;

  void handle(Command command);

  virtual std::unique_ptr<protocol::Backend> nightly_context() = 0;
  virtual bool nightly_available() = 0;
  virtual protocol::Capabilities capabilities() = 0;
  virtual void replay_cache() = 0;
  virtual void check(bool manual) = 0;
  virtual void detect_all() = 0;
  // How the running launcher was installed, as the channel that updates it knows.
  virtual std::optional<PackageKind> launcher_kind() = 0;

 protected:
  // `shared`: the shared services of the channel's state, which it owns.
  explicit Channel(std::shared_ptr<Shared> shared);

  // Alike in both channels.
  void on(const cmd::Check& c) { check(c.forced); }
  void on(const cmd::DetectAll&) { detect_all(); }
  void on(const cmd::Install& c);
  void on(const cmd::InstallReplacing& c);
  void on(const cmd::InstallVersion& c);
  void on(const cmd::Uninstall& c);
  void on(const cmd::Pause& c);
  void on(const cmd::Cancel& c);
  void on(const cmd::FetchScreenshots& c);
  void on(const cmd::Configure& c);

  // Each channel its own way.
  virtual void on(const cmd::ListReleases& c) = 0;
  virtual void on(const cmd::InstallDeveloperBuild& c) = 0;
  virtual void on(const cmd::UpdateApps& c) = 0;
  virtual void on(const cmd::Launch& c) = 0;
  virtual void on(const cmd::Reveal& c) = 0;
  virtual void on(const cmd::AddDesktopShortcut& c) = 0;
  virtual void on(const cmd::UpdateLauncher& c) = 0;
  virtual void on(const cmd::SetDownloadOrder& c) = 0;
  virtual void on(const cmd::RefreshAgents& c) = 0;
  virtual void on(const cmd::SetAgentsEnabled& c) = 0;
  virtual void on(const cmd::SetAgentClient& c) = 0;
  virtual void on(const cmd::RestartAgentClient& c) = 0;

  // Refuses with an event, or reserves the app's job (reserve_job) with the channel's steps.
  virtual std::optional<Job> reserve(std::string_view app, Work work) = 0;
  // After a cancel that found no running job for the app.
  virtual void cancel_idle(const std::string& app, std::uint64_t revision) = 0;
  // Options as the channel keeps them.
  virtual BackendOptions normalised(const BackendOptions& asked) const = 0;
  // Runs once the new options have replaced the old ones, before anything is planned with them.
  virtual void options_changed(const BackendOptions& before, const BackendOptions& after) = 0;
  // Whether changed options make the check that follows a manual one.
  virtual bool recheck_is_manual() const = 0;

  void start(std::string_view app, Work work) {
    if (auto job = reserve(app, std::move(work))) start_job(std::move(*job));
  }
  // Every app's job is reserved, its lease and cancel token taken, before any of them starts.
  void start_all(const std::vector<std::string>& apps) {
    std::vector<Job> jobs;
    for (const std::string& id : apps)
      if (auto job = reserve(id, Work{work::Install{}})) jobs.push_back(std::move(*job));
    for (Job& job : jobs) start_job(std::move(job));
  }

  std::shared_ptr<Shared> shared_;

 private:
  // The back end the window holds answers its reads from the same state.
  friend class NativeBackend;
};

// "Show in Finder" and its kin.
std::string_view reveal_label(Os os);

// Each channel on a state of its own, made from the settings; `lifecycle` is the process's, shared
// with its other back end, and none makes one of its own.
std::unique_ptr<Channel> make_main_channel(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle);
std::unique_ptr<Channel> make_nightly_channel(Settings settings, std::shared_ptr<ProcessLifecycle> lifecycle);
// The developer channel's own state, when `channel` is the developer channel; none for the main one.
developer_channel::NightlyState* nightly_state(Channel& channel);

// A new nightly back end on the channel's own folders, or the refusal standing in for it;
// it shares the process's lifecycle with the main back end.
std::unique_ptr<protocol::Backend> make_nightly_context(const Settings& main_settings,
                                                        const std::shared_ptr<ProcessLifecycle>& lifecycle);

}  // namespace palevo_launcher_native::backend
