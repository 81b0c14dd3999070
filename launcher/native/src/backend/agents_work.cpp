// The AI-agents state: read after each detection and after each agents command.

#include "backend/agents_work.hpp"

#include <mutex>

#include "backend/app_services.hpp"
#include "agents/agents.hpp"
#include "palevo_launcher_native/host/process.hpp"

namespace palevo_launcher_native::backend {

namespace ev = protocol::events;

namespace {

// One agents change at a time, process-wide: the agents' files are shared by every back end.
RankedMutex<LockRank::AgentsWork> MCP_WORK;

std::vector<agents::InstalledApp> detected_apps(const InstallRecords& records, const Settings& settings) {
  const manifest::Manifest snapshot = records.copy();
  return agents::installed_apps(palevo_launcher_core::catalog::builtin_apps(), [&](const TovrinApp& app) {
    return settings.detect ? settings.detect(app, snapshot) : std::nullopt;
  });
}

// Queued under the agents lock so that states arrive in the order they were read; the wake comes
// after it.
void queue_agents(EventQueue& events, const std::vector<agents::InstalledApp>& apps,
                  std::optional<std::string> failure) {
  auto state = agents::state(apps);
  std::optional<Event> failed;
  if (failure) failed = ev::AgentsFailed{std::move(*failure)};
  events.append(std::move(failed), ev::Agents{std::move(state)});
}

}  // namespace

void publish_agents(const InstallRecords& records, const Settings& settings, EventQueue& events) {
  std::lock_guard work(MCP_WORK);
  queue_agents(events, detected_apps(records, settings), std::nullopt);
}

void agents_worker(const InstallRecords& records, const Settings& settings, EventQueue& events, Command command) {
  std::unique_lock work(MCP_WORK);
  const auto apps = detected_apps(records, settings);
  std::expected<void, std::string> done;
  if (const auto* on = std::get_if<protocol::commands::SetAgentsEnabled>(&command)) {
    if (auto set = agents::set_enabled(on->enabled, apps); !set) done = std::unexpected(std::move(set.error().text));
  } else if (const auto* client = std::get_if<protocol::commands::SetAgentClient>(&command)) {
    if (auto set = agents::set_client(client->client, client->enabled); !set)
      done = std::unexpected(std::move(set.error().text));
  } else if (const auto* restart = std::get_if<protocol::commands::RestartAgentClient>(&command)) {
    if (restart->client == protocol::McpClient::ClaudeDesktop) {
      if (auto restarted = process::restart_claude_desktop(); !restarted)
        done = std::unexpected(restarted.error().text);
    } else {
      done = std::unexpected(protocol::cannot_restart_client(protocol::display_name(restart->client)));
    }
  }
  queue_agents(events, apps, done ? std::nullopt : std::optional(done.error()));
  work.unlock();
  wake_window(settings);
}

}  // namespace palevo_launcher_native::backend
