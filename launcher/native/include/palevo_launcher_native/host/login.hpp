#pragma once
// Starting the launcher at login, hidden: a launch agent on macOS, an XDG autostart entry on a
// Linux desktop.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::login {

inline constexpr std::string_view LABEL = "ai.brevant.palevo-launcher";

enum class Form {
  LaunchAgent,   // ~/Library/LaunchAgents/LABEL.plist
  XdgAutostart,  // $XDG_CONFIG_HOME/autostart/LABEL.desktop (~/.config by default)
};

// The form the running platform reads at login.
Form native_form();

enum class ErrorKind {
  NoHome,     // neither the home folder nor an absolute XDG_CONFIG_HOME is known
  Remove,     // the entry could not be removed
  NoProgram,  // the running program's path is unknown
  Write,      // the entry could not be written
};
using Error = tovrin_error::Error<ErrorKind>;

[[nodiscard]] std::expected<std::filesystem::path, Error> agent(Form form = native_form());
bool is_enabled(Form form = native_form());
[[nodiscard]] std::expected<void, Error> set_enabled(bool on, Form form = native_form());

// "/usr/bin/open", "-a", BUNDLE, "--args", "--hidden" from inside an app bundle, else the
// program itself and "--hidden".
std::vector<std::string> program_arguments(const std::filesystem::path& program);
std::string escape_xml(std::string_view text);
std::string plist_text(const std::vector<std::string>& arguments);
std::string desktop_entry_text(const std::vector<std::string>& arguments);

}  // namespace palevo_launcher_native::login
