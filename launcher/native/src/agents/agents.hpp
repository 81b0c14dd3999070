#pragma once
// The gateway's registration files: the AI clients' JSON configuration files, and the copy of the
// gateway program that their entries point at.

#include "palevo_launcher_core/protocol.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include <tovrin_ai_agents/registry.hpp>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/status.hpp"
#include "tovrin_error/error.hpp"
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovrin_atomic {
class AtomicFs;
}

namespace palevo_launcher_native::agents {

enum class ErrorKind {
  NoHome,          // the home folder is unknown
  NoAgentsFolder,  // the agents folder is unknown
  FeatureOff,      // the AI-MCP feature flag is off
  SwitchedOff,     // agents are switched off, so no client is added
  NoGateway,       // no gateway program was found
  Unreadable,      // a client's configuration or the gateway could not be read
  Foreign,         // the configuration holds something the launcher leaves alone
  Write,           // a configuration, the agents registry or the gateway copy could not be written
};
using Error = tovrin_error::Error<ErrorKind>;

using palevo_launcher_core::protocol::McpClient;

inline constexpr std::uint64_t MAX_CONFIG_BYTES = 67'108'864;

// The configuration file and the folder whose presence says the client is installed.
struct ClientPaths {
  std::filesystem::path config;
  std::filesystem::path folder;
};
std::optional<ClientPaths> client_paths(McpClient client);
std::optional<std::filesystem::path> claude_desktop_dir();

struct Missing {};
struct Found {
  nlohmann::ordered_json object;
};
struct Refused {
  std::string reason;
};
using ConfigRead = std::variant<Missing, Found, Refused>;

ConfigRead read_config(const std::filesystem::path& path);
// The launcher's own entry for this gateway, exactly as it writes it.
bool ours(const nlohmann::ordered_json& entry, const std::filesystem::path& gateway);
bool registered(const std::filesystem::path& config, const std::filesystem::path& gateway);
// The entry the launcher writes under "mcpServers" › "Palevo".
nlohmann::ordered_json entry_for(const std::filesystem::path& gateway);
// Writes a configuration object back in place: every member kept, keys in byte order at every
// level, two spaces of indent and no final newline; the file keeps its mode, and a link at the
// path is written through. Creates the folder when missing.
[[nodiscard]] std::expected<void, Error> write_config(const std::filesystem::path& path,
                                                      const nlohmann::ordered_json& object);

// The gateway program shipped beside the launcher (or named by PALEVO_LAUNCHER_GATEWAY_PATH).
std::optional<std::filesystem::path> locate_gateway();
std::filesystem::path gateway_copy(const std::filesystem::path& agents_dir);

struct InstalledGateway {
  std::filesystem::path path;
  // Set when the copy could not be refreshed and the earlier copy stays in use.
  std::optional<std::string> kept_earlier_copy;
};
[[nodiscard]] std::expected<InstalledGateway, Error> install_gateway(const std::filesystem::path& source,
                                                                     const std::filesystem::path& agents_dir);
[[nodiscard]] std::expected<InstalledGateway, Error> install_gateway(const std::filesystem::path& source,
                                                                     const std::filesystem::path& agents_dir,
                                                                     tovrin_atomic::AtomicFs& fs);

// --- the registration operations the back end runs for the settings page ---

// Guards the agents folder: the apps registry and the gateway copy.
extern std::mutex LOCK;

struct InstalledApp {
  std::string id;
  std::string name;
  std::string location;
  std::optional<std::filesystem::path> cli;
  bool operator==(const InstalledApp&) const = default;
};

// Adds the launcher's gateway entry to a client file, or takes it out again; another program's
// entry of the same name is never touched.
[[nodiscard]] std::expected<void, Error> register_in(const std::filesystem::path& config,
                                                     const std::filesystem::path& gateway);
[[nodiscard]] std::expected<void, Error> unregister_in(const std::filesystem::path& config,
                                                       const std::filesystem::path& gateway);

[[nodiscard]] std::expected<void, Error> set_enabled(bool on, const std::vector<InstalledApp>& apps);
[[nodiscard]] std::expected<void, Error> set_client(McpClient client, bool add);
// What the settings page shows; refreshes the registry and the gateway copy while switched on.
palevo_launcher_core::protocol::McpAgents state(const std::vector<InstalledApp>& apps);

using Detection = std::function<std::optional<palevo_launcher_core::status::Installed>(
    const palevo_launcher_core::catalog::TovrinApp&)>;
std::vector<InstalledApp> installed_apps(std::span<const palevo_launcher_core::catalog::TovrinApp> apps,
                                         const Detection& detect);
// "{id}-cli" (or ".exe") beside the installed app, for the id and its former ids.
std::optional<std::filesystem::path> cli_path_for(std::string_view location,
                                                  const palevo_launcher_core::catalog::TovrinApp& app);
std::vector<tovrin_ai_agents::AppEntry> app_entries(const std::vector<InstalledApp>& apps);

}  // namespace palevo_launcher_native::agents
