/*
 * Opens an installed app by choosing the format that matches the copy's origin and handing it the
 * arguments, environment and tool paths. The shorter overload fills in the platform's default
 * settings; the longer one takes them from the caller, so a different pins file or set of tools
 * can be used.
 */
#include "palevo_launcher_native/install/launch.hpp"

#include <string>

#include <tovrin_i18n/utf8.hpp>

#include "install/format.hpp"
#include "tovrin_update/pins.hpp"

namespace palevo_launcher_native::install {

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
  package_formats::Environment env;
  // With no pins path the variable isn't added at all. The path is converted lossily, so
  // characters that aren't valid Unicode are replaced rather than stopping the launch.
  if (settings.pins) env.emplace_back(std::string(PINS_VARIABLE), tovrin_i18n::utf8::lossy(settings.pins->native()));
  return package_formats::of_origin(installed.origin).open(app, installed, args, env, settings.tools);
}

}  // namespace palevo_launcher_native::install
