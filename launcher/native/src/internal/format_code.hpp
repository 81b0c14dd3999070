#pragma once
// A package format's own steps, as its row in the list of formats points to them. Each format
// with steps of its own defines them in a file of its own beside the list
// (src/install/format_*.cpp); the install road, going back, removal and the developer builds call
// them only through the row.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "palevo_launcher_native/install_request.hpp"
#include "palevo_launcher_native/package_formats.hpp"
#include "palevo_launcher_native/process.hpp"

namespace palevo_launcher_native::package_formats {

using palevo_launcher_core::catalog::TovrinApp;
using palevo_launcher_core::status::Installed;

// A verified download ready for its format's installer.
struct Fetched {
  std::filesystem::path path;
  // The folder the install goes to; none: the format's default place.
  std::optional<std::filesystem::path> folder;
};

// Variables a started app is given, as name and value.
using Environment = std::vector<std::pair<std::string, std::string>>;

// An empty step takes the default its comment gives.
struct FormatCode {
  // Whether the app is offered in the format at all; empty: it is.
  bool (*offers)(const TovrinApp& app) = nullptr;
  // A copy found in the format that its own tools keep updating; empty: none is.
  bool (*held_elsewhere)(const TovrinApp& app, const Installed& copy) = nullptr;
  // Why an install in the format may not replace the copy found; empty: it may.
  std::optional<std::string> (*refuses)(const TovrinApp& app, const Installed& copy) = nullptr;
  // The folder an install over the copy found goes to; empty: the format's default place.
  std::optional<std::filesystem::path> (*replacing)(const Installed& copy,
                                                    const std::optional<manifest::Record>& entry) = nullptr;
  // Where a fresh install into a folder the user chose goes, that folder checked by the format's own
  // installer; empty: the folder itself, once it takes a test file.
  std::filesystem::path (*into_chosen)(const TovrinApp& app, const std::filesystem::path& folder) = nullptr;
  // What a fresh install to `chosen` (none: the default place) would overwrite; empty: nothing.
  std::vector<std::filesystem::path> (*in_the_way)(const TovrinApp& app,
                                                   const std::optional<std::filesystem::path>& chosen,
                                                   const paths::Paths& paths) = nullptr;
  // The copy found is the format's own, replaced in place, so it is its own put-back; empty: never.
  bool (*own_copy)(const Installed& copy, const std::optional<manifest::Record>& entry) = nullptr;
  // Going back from the copy found to an older release is possible; empty: never.
  bool (*goes_back)(const install::Request& request, const install::Job& job) = nullptr;
  // Puts the verified download in place; empty: the format isn't installed on this system.
  install::Result<manifest::Record> (*install)(const install::Request& request, install::Job& job,
                                               const Fetched& fetched) = nullptr;
  // Starts the copy found; empty: the bundle or program at its location.
  std::expected<void, process::Error> (*open)(const TovrinApp& app, const Installed& copy,
                                              const std::vector<std::string>& args, const Environment& env,
                                              const tovrin_tool_paths::ToolPaths& tools) = nullptr;
  // Takes the copy found away; empty: its installer does (the row's origin label names it), or,
  // without a label, it was installed outside the launcher.
  std::expected<void, install::Error> (*remove)(const TovrinApp& app, const Installed& copy,
                                                const std::optional<std::filesystem::path>& home) = nullptr;
};

const FormatCode& code_of(const PackageFormat& format);
const FormatCode& code_of(PackageKind kind);

// Moves the copy to the Trash, as the launcher removes the copies it may.
std::expected<void, install::Error> to_trash(const TovrinApp& app, const Installed& copy,
                                             const std::optional<std::filesystem::path>& home);

}  // namespace palevo_launcher_native::package_formats
