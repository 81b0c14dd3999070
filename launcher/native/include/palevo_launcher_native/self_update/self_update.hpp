#pragma once
// The bridge to the self-update library: the launcher's types in, the launcher's job phases out.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "palevo_launcher_core/platform.hpp"
#include "palevo_launcher_core/protocol.hpp"
#include "palevo_launcher_core/release.hpp"
#include "palevo_launcher_native/host/paths.hpp"
#include "tovrin_error/error.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"
#include "tovrin_update/app.hpp"
#include "tovrin_update/http.hpp"
#include "tovrin_update/paths.hpp"
#include "tovrin_update/platform.hpp"
#include "tovrin_update/protocol.hpp"
#include "tovrin_update/release.hpp"
#include "tovrin_update/self_update/detect.hpp"
#include "tovrin_update/self_update/prepare.hpp"
#include "tovrin_update/stop.hpp"

namespace palevo_launcher_native::self_update {

using palevo_launcher_core::platform::Arch;
using palevo_launcher_core::platform::Os;
using palevo_launcher_core::platform::PackageKind;
using tovrin_update::self_update::Install;

inline constexpr std::string_view PRODUCT_ID = "palevo-launcher";
inline constexpr std::string_view USER_AGENT = "Palevo-Launcher/SelfUpdate";

// The launcher as the library knows it.
tovrin_update::app::App product();
tovrin_update::paths::Paths library_paths(const paths::Paths& paths);

// The package kind whose release file replaces the running launcher.
using tovrin_update::self_update::package_kind;
palevo_launcher_core::protocol::JobPhase job_phase(const tovrin_update::protocol::JobPhase& phase);

// How the running launcher was installed; none when it can't tell.
std::optional<Install> current();
bool is_self_updating();

// The text of a failed earlier self-update, once.
std::optional<std::string> take_failure(const paths::Paths& paths);
bool installs_from(const Install& install, const palevo_launcher_core::release::Release& release, Os os, Arch arch);
bool just_updated_to(const paths::Paths& paths, const palevo_launcher_core::release::Release& release);
tovrin_update::release::Release to_update_release(const palevo_launcher_core::release::Release& release,
                                                  std::string_view repository);

using Progress = std::function<void(const palevo_launcher_core::protocol::JobPhase&)>;
// Called once the new launcher is verified and before it is put in place; an error ends the update.
using Wait = tovrin_update::self_update::Ready;

// Who the update talks to and which version it replaces; the defaults are the build's own.
struct Settings {
  tovrin_update::http::Options http{.user_agent = std::string(USER_AGENT)};
  std::string version = current_version();
  // The macOS tools a disk image is opened and checked with, and the new bundle started by.
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();

  static std::string current_version();
};

enum class ErrorKind {
  Prepare,  // the new launcher could not be fetched, checked or made ready
  Replace,  // the ready launcher could not take the running one's place
};
using Error = tovrin_error::Error<ErrorKind>;

[[nodiscard]] std::expected<void, Error> update(const Install& install,
                                                const palevo_launcher_core::release::Release& release,
                                                std::string_view repository, Os os, Arch arch,
                                                const paths::Paths& paths,
                                                const std::shared_ptr<tovrin_update::http::Stop>& cancel, const Progress& progress,
                                                const Wait& wait, const Settings& settings = {});

}  // namespace palevo_launcher_native::self_update
