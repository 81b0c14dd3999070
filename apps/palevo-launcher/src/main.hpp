#pragma once
// The launcher program's whole life: logging, the command line, one launcher per account, the log
// file, the back end, the launcher object and the window run. Returns the exit status.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
class Context;
}
namespace palevo_launcher_native::backend {
struct Settings;
}
namespace palevo_launcher_native::paths {
struct Paths;
}
namespace palevo_launcher_ui::fonts {
class FontsTab;
}

namespace palevo_launcher_app {

inline constexpr std::string_view SECOND_LAUNCH =
    "Palevo Launcher: another launcher already holds this account's instance port and was asked to show its "
    "window; exiting.";

// What the command line asks for.
struct CommandLine {
  bool version = false;
  bool hidden = false;
};
// Arguments that are not UTF-8 are dropped with a warning; the switches are matched exactly.
CommandLine read_command_line(const std::vector<std::string>& args);

// The folder the back end keeps its files in when the per-user folders can't be found: this
// account's own folder in the temporary folder, else a fresh one made there.
std::filesystem::path temporary_home(const std::filesystem::path& temp, unsigned uid);

// Where the process reaches the world; the defaults are the system's own. Tests hand in their own
// folders and endpoints.
struct Options {
  // The program's arguments after its name, byte for byte.
  std::vector<std::string> args;
  // The launcher's folders; none: the system's.
  std::function<std::optional<palevo_launcher_native::paths::Paths>()> folders;
  // The storage file; none: the system's.
  std::optional<std::filesystem::path> storage;
  // Where the account's instance token lives; none: HOME.
  std::optional<std::filesystem::path> home;
  std::optional<std::uint16_t> instance_port;
  // A last say over the back end's parts (endpoints, tools) before it is built.
  std::function<void(palevo_launcher_native::backend::Settings&)> backend;
  // A last say over the window's context before a window opens (a test build's plugins).
  std::function<void(const gui::Context&)> context;
  // The font manager's holder; the user's font store over the process-wide catalog when none.
  std::function<palevo_launcher_ui::fonts::FontsTab()> fonts_tab;
};

int run(Options options);

}  // namespace palevo_launcher_app
