#pragma once
// The gateway's registration files: the AI clients' JSON configuration files, and the copy of the
// gateway program that their entries point at.

#include "palevo_launcher_core/protocol.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tovrin_atomic {
class AtomicFs;
}

namespace palevo_launcher_native::agents {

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
// Writes a configuration object back in place: members keep their order, the file its mode, and
// a link at the path is written through. Creates the folder when missing.
std::expected<void, std::string> write_config(const std::filesystem::path& path, const nlohmann::ordered_json& object);

// The gateway program shipped beside the launcher (or named by PALEVO_LAUNCHER_GATEWAY_PATH).
std::optional<std::filesystem::path> locate_gateway();
std::filesystem::path gateway_copy(const std::filesystem::path& agents_dir);

struct InstalledGateway {
  std::filesystem::path path;
  // Set when the copy could not be refreshed and the earlier copy stays in use.
  std::optional<std::string> kept_earlier_copy;
};
std::expected<InstalledGateway, std::string> install_gateway(const std::filesystem::path& source,
                                                             const std::filesystem::path& agents_dir);
std::expected<InstalledGateway, std::string> install_gateway(const std::filesystem::path& source,
                                                             const std::filesystem::path& agents_dir,
                                                             tovrin_atomic::AtomicFs& fs);

}  // namespace palevo_launcher_native::agents
