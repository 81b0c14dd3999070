#pragma once
// Putting app bundles in place and taking them away again.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "palevo_launcher_core/version.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/install/detect.hpp"
#include "palevo_launcher_native/install/install_error.hpp"
#include "tovrin_update/install/dmg.hpp"

namespace palevo_launcher_native::install {

// Success when a new file can be made and removed in `folder`, else the system's error.
[[nodiscard]] std::expected<void, Error> write_probe(const std::filesystem::path& folder);

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::install::macos {

// "/Applications" when it is writable, else the home folder's; none without a home folder.
std::optional<std::filesystem::path> default_applications_dir();
std::optional<std::filesystem::path> default_applications_dir(const detect::Roots& roots);

enum class ErrorKind {
  NoHome,    // the home folder is unknown
  NotAnApp,  // the path names no item
  Trash,     // the item could not be moved to the Trash
};
using Error = tovrin_error::Error<ErrorKind>;

// Renames `path` into home + ".Trash"; an item already there under that name is never replaced. A
// Trash that is a link, another user's, or writable by others is refused and nothing moves.
[[nodiscard]] std::expected<void, Error> move_to_trash(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, Error> move_to_trash(const std::filesystem::path& path,
                                                       const std::optional<std::filesystem::path>& home);

// What an installed copy must prove: the publisher's team, and the release's version when known.
struct Check {
  std::optional<std::string> team;
  std::optional<palevo_launcher_core::version::Version> expected;
};

// The tools the install runs and where it looks for homes; the defaults are the platform's.
struct Environment {
  tovrin_update::install::macos::Runner run = tovrin_update::install::macos::process_runner();
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();
  detect::Roots roots = detect::Roots::current();
};

using InstallError = tovrin_update::install::macos::Error;

// Installs the app bundle of a verified disk image with the one disk-image installer: over the
// detected bundle, else into the install folder, else the default one. The installed bundle's path.
[[nodiscard]] std::expected<std::filesystem::path, InstallError> install_dmg(
    const detect::TovrinApp& app, const std::filesystem::path& image, const std::optional<detect::Installed>& current,
    const std::optional<std::filesystem::path>& install_folder,
    const std::optional<std::filesystem::path>& replace_approved, const paths::Paths& paths, const Check& check,
    const Environment& env = {});

}  // namespace palevo_launcher_native::install::macos
