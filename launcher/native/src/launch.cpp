#include "palevo_launcher_native/launch.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "internal/format_code.hpp"
#include "palevo_launcher_native/process.hpp"
#include "tovrin_update/pins.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace fs = std::filesystem;

namespace palevo_launcher_native::install {
namespace {

// A name with a stem and the extension "app".
bool bundle_name(const fs::path& location) {
  const fs::path name = location.filename();
  return name.extension() == ".app" && !name.stem().empty() && name.stem() != ".";
}

}  // namespace

LaunchSettings LaunchSettings::current() {
  return LaunchSettings{tovrin_tool_paths::ToolPaths::platform_default(), tovrin_update::pins::Pins::default_path()};
}

std::expected<void, Error> launch(const palevo_launcher_core::catalog::TovrinApp& app,
                                  const palevo_launcher_core::status::Installed& installed,
                                  const std::vector<std::string>& args) {
  return launch(app, installed, args, LaunchSettings::current());
}

std::expected<void, Error> launch(const palevo_launcher_core::catalog::TovrinApp& app,
                                  const palevo_launcher_core::status::Installed& installed,
                                  const std::vector<std::string>& args, const LaunchSettings& settings) {
  std::vector<std::pair<std::string, std::string>> env;
  if (settings.pins) env.emplace_back(std::string(PINS_VARIABLE), tovrin_i18n::utf8::lossy(settings.pins->native()));

  auto started = [&](std::expected<void, process::Error> result) -> std::expected<void, Error> {
    if (!result)
      return std::unexpected(
          Error(ErrorKind::Start, fmt::format("Couldn't open {}: {}", app.name, result.error().message())));
    return {};
  };
  const fs::path location = installed.location;
  if (const package_formats::PackageFormat* format = package_formats::of_origin(installed.origin))
    if (const auto open = package_formats::code_of(*format).open)
      return started(open(app, installed, args, env, settings.tools));
  if (bundle_name(location)) return started(process::open_app(location, args, settings.tools));
  std::error_code ec;
  if (location.is_absolute() && fs::exists(fs::status(location, ec)))
    return started(process::spawn_detached(process::binary_command(location, args, env)));
  return std::unexpected(
      Error(ErrorKind::Missing, fmt::format("{} isn't where it was installed ({})", app.name, installed.location)));
}

}  // namespace palevo_launcher_native::install
