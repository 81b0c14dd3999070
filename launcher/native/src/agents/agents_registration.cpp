// Turning the AI-agents integration on and off, adding the gateway to AI clients, and the state
// the settings page shows.

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include <tovrin_flags/store.hpp>

#include "agents/agents.hpp"

namespace palevo_launcher_native::agents {

namespace fs = std::filesystem;
using palevo_launcher_core::protocol::McpAgents;
using palevo_launcher_core::protocol::McpClientState;

// Client entries name the gateway copy in the agents folder, not the program it is copied from, so
// adding, removing and the registered check all compare against the one gateway_copy path.
// set_enabled, set_client when adding, and state hold this mutex while they touch the registry and
// the copy; it is not recursive, so the helpers they call under it must not take it again. Client
// files change through register_in and unregister_in, which read the whole object, edit one member
// and write it back. The app list runs from installed_apps, with cli_path_for finding each
// command-line program, through app_entries into the registry.
std::mutex LOCK;

namespace {

// registered() looks under mcp_config::SERVER_NAME, so the two must stay equal or an added entry
// would show as not registered.
constexpr std::string_view SERVER = "Palevo";
constexpr std::string_view FLAG = "AI-MCP";
constexpr std::string_view FLAG_OFF = "the AI-MCP feature flag is off (Palevo/flags.toml or TOVRIN_FLAGS)";
constexpr std::string_view NO_GATEWAY = "the Tovrin gateway (tovrin-ai-mcp) is not installed beside the launcher";
constexpr std::string_view NO_AGENTS_DIR = "couldn't find the per-user configuration folder";

// A flag with no value counts as off.
bool flag_on() { return tovrin_flags::store::load().lookup(FLAG).value_or(false); }

// The error_code overload keeps a missing or unreachable path from throwing: it is simply false. A
// link to a regular file counts as regular.
bool regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

std::expected<void, Error> register_in(const fs::path& config, const fs::path& gateway) {
  // Stays empty when the file is missing, so the first registration creates a file holding just
  // this entry.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  ConfigRead read = read_config(config);
  if (const auto* refused = std::get_if<Refused>(&read))
    return std::unexpected(Error(ErrorKind::Unreadable, refused->reason));
  if (auto* found = std::get_if<Found>(&read)) object = std::move(found->object);
  if (!object.contains("mcpServers")) object["mcpServers"] = nlohmann::ordered_json::object();
  auto& servers = object["mcpServers"];
  // A present member of another type, null included, ends here as Foreign, before anything is
  // written.
  if (!servers.is_object())
    return std::unexpected(
        Error(ErrorKind::Foreign,
              fmt::format("`mcpServers` in {} is not an object; the launcher leaves it unchanged", config.string())));
  // contains comes first because operator[] would insert a null entry under a name that is absent.
  if (servers.contains(SERVER) && !ours(servers[std::string(SERVER)], gateway))
    return std::unexpected(
        Error(ErrorKind::Foreign, fmt::format("{} already has its own `{}` entry; the launcher leaves it unchanged. "
                                              "Rename or remove it to add the launcher's",
                                              config.string(), SERVER)));
  // An entry that passed ours() is rewritten in the standard form: an empty "env" goes, and a
  // command such as "/a//b" becomes the gateway's own spelling "/a/b".
  servers[std::string(SERVER)] = entry_for(gateway);
  return write_config(config, object);
}

std::expected<void, Error> unregister_in(const fs::path& config, const fs::path& gateway) {
  ConfigRead read = read_config(config);
  // Nothing to take out is success, and no file is created for it.
  if (std::holds_alternative<Missing>(read)) return {};
  if (const auto* refused = std::get_if<Refused>(&read))
    return std::unexpected(Error(ErrorKind::Unreadable, refused->reason));
  nlohmann::ordered_json object = std::move(std::get<Found>(read).object);
  if (!object.contains("mcpServers") || !object["mcpServers"].is_object()) return {};
  auto& servers = object["mcpServers"];
  // An entry that isn't the launcher's also counts as success here, whereas register_in reports it
  // as Foreign.
  if (!servers.contains(SERVER) || !ours(servers[std::string(SERVER)], gateway)) return {};
  servers.erase(std::string(SERVER));
  return write_config(config, object);
}

std::expected<void, Error> set_enabled(bool on, const std::vector<InstalledApp>& apps) {
  const auto dir = tovrin_ai_agents::agents_dir();
  if (!dir) return std::unexpected(Error(ErrorKind::NoAgentsFolder, std::string(NO_AGENTS_DIR)));
  std::lock_guard lock(LOCK);
  if (on) {
    if (!flag_on()) return std::unexpected(Error(ErrorKind::FeatureOff, std::string(FLAG_OFF)));
    const auto source = locate_gateway();
    if (!source) return std::unexpected(Error(ErrorKind::NoGateway, std::string(NO_GATEWAY)));
    if (auto installed = install_gateway(*source, *dir); !installed)
      return std::unexpected(std::move(installed.error()));
    if (auto written = tovrin_ai_agents::write(*dir, app_entries(apps)); !written)
      return std::unexpected(Error(ErrorKind::Write, std::move(written.error())));
    return {};
  }
  // Switching off doesn't ask for the flag, so it still works once the flag is off. Each step runs
  // even if an earlier one failed, and the first error is the one returned.
  std::optional<Error> first;
  if (auto removed = tovrin_ai_agents::remove(*dir); !removed) first = Error(ErrorKind::Write, removed.error());
  const fs::path copy = gateway_copy(*dir);
  for (McpClient client : palevo_launcher_core::protocol::ALL_MCP_CLIENTS) {
    const auto paths = client_paths(client);
    if (!paths) continue;
    if (auto out = unregister_in(paths->config, copy); !out && !first) first = out.error();
  }
  std::error_code ec;
  // Comes after the clients' entries are dealt with, since those name this path. The result is
  // ignored, so a copy that was never installed is no error.
  fs::remove(copy, ec);
  if (first) return std::unexpected(*first);
  return {};
}

std::expected<void, Error> set_client(McpClient client, bool add) {
  const auto paths = client_paths(client);
  if (!paths) return std::unexpected(Error(ErrorKind::NoHome, "couldn't find the home folder"));
  const auto dir = tovrin_ai_agents::agents_dir();
  if (!dir) return std::unexpected(Error(ErrorKind::NoAgentsFolder, std::string(NO_AGENTS_DIR)));
  const fs::path copy = gateway_copy(*dir);
  // Taking an entry out needs neither the flag, the switch nor a gateway program.
  if (!add) return unregister_in(paths->config, copy);
  if (!flag_on()) return std::unexpected(Error(ErrorKind::FeatureOff, std::string(FLAG_OFF)));
  std::lock_guard lock(LOCK);
  if (!tovrin_ai_agents::switched_on_in(*dir))
    return std::unexpected(Error(ErrorKind::SwitchedOff, "turn on \"Let AI agents use Tovrin apps\" first"));
  fs::path gateway;
  // An install that kept an earlier copy still counts as installed. With no source program to copy
  // from, a copy already in place is enough to register.
  if (const auto source = locate_gateway()) {
    auto installed = install_gateway(*source, *dir);
    if (!installed) return std::unexpected(std::move(installed.error()));
    gateway = installed->path;
  } else if (regular(copy)) {
    gateway = copy;
  } else {
    return std::unexpected(Error(ErrorKind::NoGateway, std::string(NO_GATEWAY)));
  }
  return register_in(paths->config, gateway);
}

McpAgents state(const std::vector<InstalledApp>& apps) {
  McpAgents out;
  out.feature_on = flag_on();
  const auto dir = tovrin_ai_agents::agents_dir();
  {
    std::lock_guard lock(LOCK);
    // Both results below are dropped: enabled reports the switch, not whether the refresh worked.
    if (dir && out.feature_on && tovrin_ai_agents::switched_on_in(*dir)) {
      (void)tovrin_ai_agents::write(*dir, app_entries(apps));
      if (const auto source = locate_gateway()) (void)install_gateway(*source, *dir);
      out.enabled = true;
    }
  }
  for (McpClient client : palevo_launcher_core::protocol::ALL_MCP_CLIENTS) {
    McpClientState line;
    line.name = std::string(palevo_launcher_core::protocol::display_name(client));
    line.client = client;
    line.restartable = client == McpClient::ClaudeDesktop;
    if (const auto paths = client_paths(client)) {
      std::error_code ec;
      // Either sign is enough: a client whose folder is absent but whose configuration file exists
      // is still present.
      line.present = fs::is_directory(paths->folder, ec) || regular(paths->config);
      line.registered = dir && registered(paths->config, gateway_copy(*dir));
    }
    out.clients.push_back(std::move(line));
  }
  // Checked on disk, because the refresh above may have left no copy.
  if (out.enabled && dir && regular(gateway_copy(*dir))) out.gateway = gateway_copy(*dir).string();
  out.gateway_found = locate_gateway().has_value();
  // Must keep the same test as app_entries, so that the count matches what the registry gets.
  for (const InstalledApp& app : apps)
    if (app.cli && app.cli->string().starts_with('/')) ++out.apps;
  return out;
}

std::optional<fs::path> cli_path_for(std::string_view location, const palevo_launcher_core::catalog::TovrinApp& app) {
  const fs::path folder = fs::path(location).parent_path();
  // A bare name such as "notes" has no parent; going on would search the working directory.
  if (folder.empty()) return std::nullopt;
  std::vector<std::string_view> names{app.id};
  names.insert(names.end(), app.former_ids.begin(), app.former_ids.end());
  // The current id wins over former ones. For id "notes" once called "memo", the order is
  // notes-cli, notes-cli.exe, memo-cli, memo-cli.exe.
  for (std::string_view name : names) {
    for (std::string_view suffix : {"", ".exe"}) {
      const fs::path candidate = folder / fmt::format("{}-cli{}", name, suffix);
      if (regular(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

std::vector<InstalledApp> installed_apps(std::span<const palevo_launcher_core::catalog::TovrinApp> apps,
                                         const Detection& detect) {
  std::vector<InstalledApp> out;
  for (const auto& app : apps) {
    const auto found = detect(app);
    if (!found) continue;
    // An app without a command-line program is kept with an empty cli; app_entries leaves it out
    // later.
    out.push_back({std::string(app.id), std::string(app.name), found->location, cli_path_for(found->location, app)});
  }
  return out;
}

// Only absolute paths enter the registry; a relative cli is skipped without an error.
std::vector<tovrin_ai_agents::AppEntry> app_entries(const std::vector<InstalledApp>& apps) {
  std::vector<tovrin_ai_agents::AppEntry> out;
  for (const InstalledApp& app : apps)
    if (app.cli && app.cli->string().starts_with('/')) out.push_back({app.id, app.name, *app.cli, {"mcp"}});
  return out;
}

}  // namespace palevo_launcher_native::agents
