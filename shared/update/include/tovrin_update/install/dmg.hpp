#pragma once
// Installing an app bundle from a disk image: attach, copy into place with a backup, detach.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <tovrin_tool_paths/tool_paths.hpp>

#include "tovrin_update/app.hpp"
#include "tovrin_update/install/macos.hpp"
#include "tovrin_update/paths.hpp"
#include "tovrin_update/version.hpp"

namespace tovrin_update::install::macos {

struct Target {
  std::filesystem::path path;
  bool exact = false;  // install at exactly this path
};

struct Signing {
  std::optional<std::string> team;
  std::optional<version::Version> version;
  bool refuse_while_running = false;
};

struct Installed {
  std::string path;
  std::optional<version::Version> version;
};

// The tools and the wait between attach attempts.
struct Tools {
  tovrin_tool_paths::ToolPaths paths = tovrin_tool_paths::ToolPaths::platform_default();
  std::function<void(std::chrono::seconds)> sleep = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
  // renameat2(2) in the current folder by default: 0, or -1 with errno.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags)> rename;
};

// The bundle at `bundle` when it is a readable bundle of `app`.
std::optional<Installed> read_bundle(const app::App& app, const std::filesystem::path& bundle);

// Copies "{name}.app" from the attached image at `mount` into place; the installed bundle's path.
Outcome copy_app(const app::App& app, const std::filesystem::path& mount, const std::optional<Target>& target,
                 const std::optional<std::filesystem::path>& folder, bool force, const Signing& signing,
                 const Reporter& reporter, const Tools& tools = {});

Outcome install_dmg(const app::App& app, const std::filesystem::path& image, const std::optional<Target>& target,
                    const std::optional<std::filesystem::path>& folder, bool force, const paths::Paths& paths,
                    const Signing& signing, const Reporter& reporter, const Tools& tools = {});

// Whether the disk-image tool lists an attachment mounted at `mount`.
bool attached_at(const std::filesystem::path& mount, const tovrin_tool_paths::ToolPaths& tools);

// Detaches attachments of `image` that have no mounted volume.
std::expected<void, Error> detach_unmounted(const std::filesystem::path& image,
                                            const tovrin_tool_paths::ToolPaths& tools);

}  // namespace tovrin_update::install::macos
