#pragma once
// Installing an app bundle from a disk image: attach it privately, copy the bundle beside its place,
// verify the copy, swap it in with a backup, detach. The one installer of every app the launcher puts
// in place, its own new copy included; the caller says which app, where, and what it agreed to.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tovrin_tool_paths/tool_paths.hpp>

#include "tovrin_update/install/macos.hpp"
#include "tovrin_update/version.hpp"

namespace tovrin_update::install::macos {

// The launcher's own word, which its temporary folders beside an app carry: ".palevo-launcher-…".
inline constexpr std::string_view OWNER = "palevo-launcher";

// An app as its bundles show it.
struct Bundle {
  std::string id;                        // the app's id, which names its mount folders
  std::vector<std::string> names;        // file names without ".app", in the order they are looked for
  std::vector<std::string> identifiers;  // the identifiers that make a bundle the app's, the current one first
};

struct BundleFacts {
  std::filesystem::path path;
  std::optional<std::string> version;  // "{name}Version" for each name, then the standard keys
};

// The bundle at `path` when it is a readable bundle of the app.
std::optional<BundleFacts> read_bundle(const Bundle& app, const std::filesystem::path& path);

// A bundle's version stands for the expected one: the same major, minor and patch, and the same
// pre-release unless the bundle has none. Build metadata is not compared.
bool version_accepted(const std::optional<version::Version>& bundle, const version::Version& expected);

struct Request {
  Bundle app;
  std::filesystem::path image;
  std::filesystem::path cache;  // holds the mount folder
  // Exactly this path when given (the copy that is replaced); else `folder` and the bundle's own
  // file name in the image.
  std::optional<std::filesystem::path> target;
  std::filesystem::path folder;
  // An occupied destination the user agreed to replace; no other destination may be occupied by
  // anything but a bundle of the app.
  std::optional<std::filesystem::path> replace_approved;
  std::optional<std::string> team;  // required: the copy must be signed by it
  std::optional<version::Version> version;
  bool refuse_while_running = false;
};

// The tools, the wait between attach attempts and the renames of the swap.
struct Tools {
  tovrin_tool_paths::ToolPaths paths = tovrin_tool_paths::ToolPaths::platform_default();
  std::function<void(std::chrono::seconds)> sleep = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
  // renameat2(2) in the current folder by default: 0, or -1 with errno.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags)> rename;
  Runner run = process_runner();  // the checking tools
};

// The installed bundle's path as shown. A reporter with a stop waits for the process's one turn of
// signature checks and is cancelled by it.
Outcome install_dmg(const Request& request, const Reporter& reporter, const Tools& tools = {});

// Puts `staged` at `destination`, in one exchange where the file system can, else with the old copy
// in a backup folder beside it that is put back when the new copy can't take its place.
std::expected<void, Error> swap_into_place(const std::filesystem::path& staged, const std::filesystem::path& destination,
                                           const Tools& tools = {});

// Whether the disk-image tool lists an attachment mounted at `mount`.
bool attached_at(const std::filesystem::path& mount, const tovrin_tool_paths::ToolPaths& tools);

// Detaches attachments of `image` that have no mounted volume.
std::expected<void, Error> detach_unmounted(const std::filesystem::path& image,
                                            const tovrin_tool_paths::ToolPaths& tools);

}  // namespace tovrin_update::install::macos
