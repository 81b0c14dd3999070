#pragma once
// Starting installed suite apps the way they were installed.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/status.hpp"
#include "palevo_launcher_native/install/install_error.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"

namespace palevo_launcher_native::install {

// The variable that tells a started app where the suite's version pins file lies.
inline constexpr std::string_view PINS_VARIABLE = "TOVRIN_VERSIONS_FILE";

struct LaunchSettings {
  tovrin_tool_paths::ToolPaths tools = tovrin_tool_paths::ToolPaths::platform_default();
  // None: no pins file, so no variable.
  std::optional<std::filesystem::path> pins;

  // The platform's tools and the pins file where the update library keeps it.
  static LaunchSettings current();
};

// Returns once the app was started; it does not wait for it.
[[nodiscard]] std::expected<void, Error> launch(const palevo_launcher_core::catalog::TovrinApp& app,
                                                const palevo_launcher_core::status::Installed& installed,
                                                const std::vector<std::string>& args);
[[nodiscard]] std::expected<void, Error> launch(const palevo_launcher_core::catalog::TovrinApp& app,
                                                const palevo_launcher_core::status::Installed& installed,
                                                const std::vector<std::string>& args, const LaunchSettings& settings);

}  // namespace palevo_launcher_native::install
