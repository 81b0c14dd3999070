#pragma once
// Putting app bundles in place and taking them away again.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "palevo_launcher_core/version.hpp"
#include "palevo_launcher_native/detect.hpp"
#include "palevo_launcher_native/install_error.hpp"
#include "palevo_launcher_native/macos_verify.hpp"
#include "palevo_launcher_native/paths.hpp"

namespace palevo_launcher_native::install {

// Success when a new file can be made and removed in `folder`, else the system's error.
[[nodiscard]] std::expected<void, Error> write_probe(const std::filesystem::path& folder);

}  // namespace palevo_launcher_native::install

namespace palevo_launcher_native::install::macos {

// "/Applications" when it is writable, else the home folder's; none without a home folder.
std::optional<std::filesystem::path> default_applications_dir();
std::optional<std::filesystem::path> default_applications_dir(const detect::Roots& roots);

enum class ErrorKind {
  NoHome,      // the home folder is unknown
  NotAnApp,    // the path names no item
  Trash,       // the item could not be moved to the Trash
  Swap,        // the new copy could not take the old one's place
  Unverified,  // no signing team was given, or the copy's signature, policy or version failed
  Image,       // the disk image could not be opened
  NoApp,       // the disk image holds no copy of the app
  Folder,      // the install folder could not be made
  Foreign,     // something the launcher didn't install is in the way
  Stage,       // the app could not be copied out of the image
};
using Error = palevo_launcher_native::Error<ErrorKind>;

// Renames `path` into home + ".Trash"; an item already there under that name is never replaced.
[[nodiscard]] std::expected<void, Error> move_to_trash(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, Error> move_to_trash(const std::filesystem::path& path,
                                                       const std::optional<std::filesystem::path>& home);

// Whether a staged copy's version answers for the release's expected one.
bool version_accepted(const std::optional<palevo_launcher_core::version::Version>& staged,
                      const palevo_launcher_core::version::Version& expected);

// Puts `staged` at `target`. Where the system can exchange two names at once, a crash at any
// point leaves either the old or the new copy at `target`; elsewhere the old copy is moved aside
// into a backup folder and restored when the new one cannot be put in place.
[[nodiscard]] std::expected<void, Error> swap_into_place(const std::filesystem::path& staged,
                                                         const std::filesystem::path& target);

// What an installed copy must prove: the publisher's team, and the release's version when known.
struct Check {
  std::optional<std::string> team;
  std::optional<palevo_launcher_core::version::Version> expected;
};

// The tools the install runs and where it looks for homes; the defaults are the platform's.
struct Environment {
  macos_verify::Runner run = process::run_with_output;
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();
  detect::Roots roots = detect::Roots::current();
};

// Verifies the staged copy and puts it at `target`.
[[nodiscard]] std::expected<void, Error> check_and_swap(const detect::TovrinApp& app,
                                                        const std::filesystem::path& staged,
                                                        const std::filesystem::path& target,
                                                        const detect::Installed& staged_state, const Check& check,
                                                        const Environment& env = {});

// Detaches the image mounted at `mount`; the outcome is not reported.
void detach(const std::filesystem::path& mount, const Environment& env = {});

// Installs the app bundle of a verified disk image; the installed bundle's path.
[[nodiscard]] std::expected<std::filesystem::path, Error> install_dmg(
    const detect::TovrinApp& app, const std::filesystem::path& image, const std::optional<detect::Installed>& current,
    const std::optional<std::filesystem::path>& install_folder,
    const std::optional<std::filesystem::path>& replace_approved, const paths::Paths& paths, const Check& check,
    const Environment& env = {});

}  // namespace palevo_launcher_native::install::macos
