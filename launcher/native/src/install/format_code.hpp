#pragma once
// A package format's own steps, as its row in the list of formats (package_formats.cpp) points to
// them. Each format with steps of its own defines them in a file of its own beside the list
// (format_*.cpp); everything else calls them through `Format` (install/format.hpp), which gives
// an empty step its default.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install/format.hpp"
#include "palevo_launcher_native/host/process.hpp"
#include "palevo_launcher_native/install/install_request.hpp"

namespace palevo_launcher_native::package_formats {

// An empty step takes the default that `Format` gives.
struct FormatCode {
  bool (*offers)(const TovrinApp& app) = nullptr;
  bool (*held_elsewhere)(const TovrinApp& app, const Installed& copy) = nullptr;
  std::optional<std::string> (*hint)(const TovrinApp& app, const Installed& copy, bool override_hints,
                                     const std::optional<std::string>& search_path) = nullptr;
  std::optional<std::string> (*refuses)(const TovrinApp& app, const Installed& copy) = nullptr;
  std::optional<std::filesystem::path> (*replacing)(const Installed& copy,
                                                    const std::optional<manifest::Record>& entry) = nullptr;
  // The folder's own check is the format's installer's.
  std::filesystem::path (*into_chosen)(const TovrinApp& app, const std::filesystem::path& folder) = nullptr;
  std::vector<std::filesystem::path> (*in_the_way)(const TovrinApp& app,
                                                   const std::optional<std::filesystem::path>& chosen,
                                                   const paths::Paths& paths) = nullptr;
  bool (*own_copy)(const Installed& copy, const std::optional<manifest::Record>& entry) = nullptr;
  bool (*goes_back)(const install::Request& request, const install::Job& job) = nullptr;
  install::Result<manifest::Record> (*install)(const install::Request& request, install::Job& job,
                                               const Fetched& fetched) = nullptr;
  std::expected<void, process::Error> (*open)(const TovrinApp& app, const Installed& copy,
                                              const std::vector<std::string>& args, const Environment& env,
                                              const tovrin_tool_paths::ToolPaths& tools) = nullptr;
  std::expected<void, install::Error> (*remove)(const TovrinApp& app, const Installed& copy,
                                                const std::optional<std::filesystem::path>& home) = nullptr;
};

// Moves the copy to the Trash, as the launcher removes the copies it may.
std::expected<void, install::Error> to_trash(const TovrinApp& app, const Installed& copy,
                                             const std::optional<std::filesystem::path>& home);

}  // namespace palevo_launcher_native::package_formats
