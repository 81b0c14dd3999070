#pragma once
// Updating the running launcher to a release: choose, check, download and verify the file, then
// hand it to the replacement step for this kind of installation.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin_tool_paths/tool_paths.hpp"
#include "tovrin_update/app.hpp"
#include "tovrin_update/http.hpp"
#include "tovrin_update/paths.hpp"
#include "tovrin_update/platform.hpp"
#include "tovrin_update/protocol.hpp"
#include "tovrin_update/release.hpp"
#include "tovrin_update/self_update/detect.hpp"
#include "tovrin_update/self_update/records.hpp"

namespace tovrin_update::self_update {

inline constexpr std::string_view DOWNLOAD_RECORD = "self-update-download.txt";

// The maker's code-signing team identifier a new bundle must carry (a build setting).
std::string_view expected_team();

using Progress = std::function<void(const protocol::JobPhase&)>;
// Why the caller won't let the running launcher be replaced yet.
enum class NotReadyKind {
  Busy,       // other installs still run
  Paused,     // the job was paused while it waited
  Cancelled,  // the job was cancelled while it waited
};
using NotReady = tovrin_error::Error<NotReadyKind>;
using Ready = std::function<std::expected<void, NotReady>()>;

// Never replaces anything before the download is verified and `ready` agreed. On success the
// restart starts the new launcher once this process has exited. A disk image is opened, checked
// and its bundle started again with the macOS tools of `tools`.
Scheduled prepare_update_with_options(const app::App& app, const Install& install, const release::Release& release,
                                      platform::Os os, platform::Arch arch, const http::Http& http,
                                      const paths::Paths& paths, const std::shared_ptr<http::Stop>& stop,
                                      const Progress& progress, const Ready& ready,
                                      std::optional<std::string_view> built_in_version = std::nullopt,
                                      const tovrin_tool_paths::ToolPaths& tools =
                                          tovrin_tool_paths::ToolPaths::platform_default());

}  // namespace tovrin_update::self_update
