#pragma once
// The apps registry "apps.json": the list of suite apps, with the commands that start their MCP
// servers, that the launcher writes and the gateway reads and runs.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrin_ai_agents {

inline constexpr std::string_view FILE_NAME = "apps.json";
inline constexpr std::uint64_t MAX_FILE_BYTES = 1'048'576;
inline constexpr std::size_t MAX_APPS = 64;
inline constexpr std::size_t MAX_ARGS = 32;

struct RawEntry {
  std::string id;
  std::string name;
  std::string command;
  std::optional<std::vector<std::string>> args;
};

struct AppsFile {
  std::uint32_t version = 0;
  std::vector<RawEntry> apps;
};

struct AppEntry {
  std::string id;
  std::string name;
  std::filesystem::path command;
  std::vector<std::string> args;
  bool operator==(const AppEntry&) const = default;
};

struct LoadedApps {
  std::vector<AppEntry> apps;
  std::vector<std::string> notes;
};

struct NoFile {};

// TOVRIN_MCP_DIR when set and not empty, else "Library/Application Support/Palevo/mcp" in the home folder.
std::optional<std::filesystem::path> agents_dir();
std::optional<std::string_view> known_name(std::string_view id);

std::expected<LoadedApps, std::string> parse(std::string_view bytes);
// No file, the loaded apps, or an error sentence.
std::variant<NoFile, LoadedApps, std::string> load(const std::filesystem::path& folder);
bool switched_on_in(const std::filesystem::path& folder);
bool switched_on();

std::string to_json(const std::vector<AppEntry>& apps);
std::expected<void, std::string> write(const std::filesystem::path& folder, const std::vector<AppEntry>& apps);
std::expected<void, std::string> remove(const std::filesystem::path& folder);

}  // namespace tovrin_ai_agents
