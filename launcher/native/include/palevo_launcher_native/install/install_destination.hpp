#pragma once
// Where an install puts the app and what stands in the way there; which package kinds it tries, in
// order, and how a copy is removed.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "palevo_launcher_native/install/install_error.hpp"
#include "palevo_launcher_native/manifest/manifest.hpp"

namespace palevo_launcher_native::install {

using palevo_launcher_core::platform::PackageKind;

// An installed copy keeps its own kind; otherwise the user's preferred kinds come first, then the
// platform's remaining ones. Empty when the app must be updated elsewhere.
std::vector<PackageKind> choose_kinds_on(const palevo_launcher_core::catalog::TovrinApp& app,
                                         const std::optional<palevo_launcher_core::status::Installed>& current,
                                         const std::optional<manifest::Record>& entry,
                                         std::span<const PackageKind> preferred, std::span<const PackageKind> platform,
                                         bool admits_arch);

// What the system around an install is like; the defaults are this process's.
struct Host {
  bool sandboxed = false;
  std::optional<std::filesystem::path> home;

  static Host current();
};

// The folder to install into; none where the platform's default place applies.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, Error> destination(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const Host& host = Host::current());

// What a fresh install would overwrite, when something is already there.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, Error> occupied(
    const palevo_launcher_core::catalog::TovrinApp& app, PackageKind kind,
    const std::optional<palevo_launcher_core::status::Installed>& current, const std::optional<manifest::Record>& entry,
    const palevo_launcher_core::protocol::InstallLocations& locations, const paths::Paths& paths,
    const Host& host = Host::current());

// Takes an installed app away, to the Trash where the launcher may; the others are refused with why.
using RunningCheck = std::function<bool(std::string_view location)>;
[[nodiscard]] std::expected<void, Error> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                                   const palevo_launcher_core::status::Installed& current);
[[nodiscard]] std::expected<void, Error> uninstall(const palevo_launcher_core::catalog::TovrinApp& app,
                                                   const palevo_launcher_core::status::Installed& current,
                                                   const RunningCheck& is_running,
                                                   const std::optional<std::filesystem::path>& home);

}  // namespace palevo_launcher_native::install
