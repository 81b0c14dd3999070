// The developer-builds channel: a second back end on the channel's own folders.

#include <fmt/format.h>

#include <tovrin_log/log.hpp>

#include "backend/jobs.hpp"
#include "palevo_launcher_native/agents.hpp"
#include "palevo_launcher_native/github_budget.hpp"
#include "palevo_launcher_native/http.hpp"
#include "palevo_launcher_native/nightly_profile.hpp"
#include "palevo_launcher_native/process.hpp"

namespace palevo_launcher_native::backend {

namespace ev = protocol::events;

std::vector<std::string> developer_app_ids(Os os) {
  std::vector<std::string> ids;
  for (const TovrinApp& app : nightly_apps_on(os)) ids.emplace_back(app.id);
  return ids;
}

RefusedNightlyBackend::RefusedNightlyBackend(std::string message, std::function<void()> wake, Platform platform,
                                             std::function<std::int64_t()> clock)
    : message_(std::move(message)),
      apps_(developer_app_ids(platform.os)),
      wake_(std::move(wake)),
      platform_(platform),
      clock_(clock ? std::move(clock) : [] { return protocol::unix_now(); }) {}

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

bool RefusedNightlyBackend::nightly_available() {
  return nightly_profile::new_installs_available(platform_.os, platform_.arch);
}

void RefusedNightlyBackend::send(Command command) {
  if (std::holds_alternative<protocol::commands::Check>(command)) {
    const std::int64_t now = clock_();
    report(now);
    for (const std::string& app : apps_)
      events_.emplace_back(ev::Latest{LatestRelease{LatestRelease::Failed{message_}}, app, protocol::Source::CodeHost});
    events_.emplace_back(ev::CheckFinished{std::nullopt, now, 3});
  } else if (!std::holds_alternative<protocol::commands::Configure>(command) &&
             !std::holds_alternative<protocol::commands::SetDownloadOrder>(command)) {
    report(std::nullopt);
  }
  if (wake_) wake_();
}

std::vector<Event> RefusedNightlyBackend::poll() { return std::exchange(events_, {}); }

protocol::Capabilities RefusedNightlyBackend::capabilities() {
  return protocol::Capabilities{protocol::REFUSED_REVEAL_LABEL, false, false, false};
}

std::int64_t RefusedNightlyBackend::now() { return clock_(); }

std::unique_ptr<protocol::Backend> make_nightly_context(const std::shared_ptr<Shared>& shared) {
  const Shared& s = *shared;
  const paths::Paths channel = paths::Paths::for_channel(s.settings.paths, paths::Channel::Developer);
  if (auto valid = nightly_profile::validate_paths(channel); !valid) {
    auto refused = std::make_unique<RefusedNightlyBackend>(
        fmt::format("Developer build storage is unavailable: {} Existing copies and data were not opened or changed. "
                    "Fix the folders and restart the launcher to try again.",
                    valid.error()),
        s.settings.wake, s.settings.platform, s.settings.clock);
    refused->report(std::nullopt);
    return refused;
  }
  Settings settings = s.settings;
  settings.paths = channel;
  settings.source.reset();
  settings.pins.reset();
  // The developer channel spends from a smaller budget of its own.
  if (settings.client)
    settings.client = http::Http::with_budget(
        settings.client->clone(),
        github_budget::GitHubBudget::load(channel.cache / "github-budget.json", github_budget::DEVELOPER_LIMIT));
  else
    tovrin_log::error(LOG_TARGET, "HTTPS unavailable: {}", NO_SECURE_CONNECTIONS);
  // One wake callback for the window, whichever back end reports.
  settings.wake = [parent = s.settings.wake] {
    if (parent) parent();
  };
  auto developer = std::make_shared<Shared>(std::move(settings), true, s.lifecycle);
  developer->lookup = nightly_lookup::State::load(channel);
  auto backend = std::make_unique<NativeBackend>(std::move(developer));
  backend->replay_cache();
  replay_nightly_status(*backend->shared());
  backend->detect_all();
  return backend;
}

void invalidate_lookup_state(Shared& shared) {
  std::lock_guard lock(shared.lookup_mutex);
  shared.lookup.invalidate();
}

void developer_reveal(const std::shared_ptr<Shared>& shared, std::string app) {
  shared->emit(protocol::events::DeveloperBuildRevealFailed{std::move(app), "No owned nightly copy is recorded."});
}

void discard_task(const std::shared_ptr<Shared>& shared, std::string app, std::filesystem::path planned,
                  std::uint64_t size, std::uint64_t revision) {
  Shared& s = *shared;
  {
    std::lock_guard partial(s.partial_lock);
    std::lock_guard life(s.lifecycle->jobs_mutex);
    std::lock_guard own(s.jobs_mutex);
    if (s.jobs.contains(app) || s.lifecycle->jobs.contains(s.job_key(app)) || s.job_revision(app) != revision) return;
    http::discard(planned, size);
    std::lock_guard sizes(s.sizes_mutex);
    const auto it = s.sizes.find(app);
    if (it == s.sizes.end() || !it->second.planned || it->second.planned->first != planned ||
        it->second.planned->second != size)
      return;
    it->second.planned.reset();
    std::lock_guard events(s.events_mutex);
    s.events.push_back(protocol::events::PartialDownload{app, std::nullopt});
    s.events.push_back(protocol::events::DownloadKept{app, false});
  }
  s.wake();
}

std::mutex MCP_WORK;

std::vector<agents::InstalledApp> detected_apps(Shared& shared) {
  const manifest::Manifest snapshot = shared.manifest_copy();
  return agents::installed_apps(palevo_launcher_core::catalog::builtin_apps(), [&](const TovrinApp& app) {
    return shared.settings.detect ? shared.settings.detect(app, snapshot) : std::nullopt;
  });
}

// Queued under the agents lock so that states arrive in the order they were read; the wake comes
// after it.
void queue_agents(Shared& shared, const std::vector<agents::InstalledApp>& apps,
                  std::optional<std::string> failure) {
  auto state = agents::state(apps);
  std::lock_guard events(shared.events_mutex);
  if (failure) shared.events.push_back(ev::AgentsFailed{std::move(*failure)});
  shared.events.push_back(ev::Agents{std::move(state)});
}

void publish_agents(Shared& shared) {
  {
    std::lock_guard work(MCP_WORK);
    queue_agents(shared, detected_apps(shared), std::nullopt);
  }
  shared.wake();
}

void agents_worker(const std::shared_ptr<Shared>& shared, Command command) {
  Shared& s = *shared;
  std::unique_lock work(MCP_WORK);
  const auto apps = detected_apps(s);
  std::expected<void, std::string> done;
  if (const auto* on = std::get_if<protocol::commands::SetAgentsEnabled>(&command)) {
    done = agents::set_enabled(on->enabled, apps);
  } else if (const auto* client = std::get_if<protocol::commands::SetAgentClient>(&command)) {
    done = agents::set_client(client->client, client->enabled);
  } else if (const auto* restart = std::get_if<protocol::commands::RestartAgentClient>(&command)) {
    if (restart->client == protocol::McpClient::ClaudeDesktop) {
      if (auto restarted = process::restart_claude_desktop(); !restarted) done = std::unexpected(restarted.error());
    } else {
      done = std::unexpected(protocol::cannot_restart_client(protocol::display_name(restart->client)));
    }
  }
  queue_agents(s, apps, done ? std::nullopt : std::optional(done.error()));
  work.unlock();
  s.wake();
}

}  // namespace palevo_launcher_native::backend
