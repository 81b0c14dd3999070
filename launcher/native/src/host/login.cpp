/*
 * Turns starting the launcher at login on and off by writing or removing one per-user file, either
 * a LaunchAgent plist or an XDG autostart entry. agent picks the place for the given form,
 * is_enabled looks for a file there without reading it, and set_enabled removes the file or builds
 * its text from the program's path. Both texts pass --hidden to the program.
 */
#include "palevo_launcher_native/host/login.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "palevo_launcher_native/host/paths.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::login {
namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so a path is never built on an empty base.
std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

std::string text_of(const fs::path& p) { return tovrin_i18n::utf8::lossy(p.native()); }

// The last extension has to be exactly "app": "Foo.app" passes, while "Foo.App" and a bare ".app"
// don't.
bool is_bundle_name(const fs::path& p) {
  const std::string name = p.filename().native();
  auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "app") == 0;
}

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped, then
// the key file's own escapes on top.
std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // This pass has to follow the quoting because it doubles the backslashes added there: $ becomes
  // \$ and then \\$, and a single backslash ends up as four. A percent sign is doubled so it isn't
  // taken for a field code.
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '%': out += "%%"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

Form native_form() {
#if defined(__APPLE__)
  return Form::LaunchAgent;
#else
  return Form::XdgAutostart;
#endif
}

std::expected<fs::path, Error> agent(Form form) {
  auto home = env_path("HOME");
  if (form == Form::XdgAutostart) {
    auto config = env_path("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of .config under HOME. With an absolute one,
    // HOME may be missing.
    if (config && config->is_absolute()) return *config / "autostart" / fmt::format("{}.desktop", LABEL);
    if (!home) return std::unexpected(Error(ErrorKind::NoHome, "no home folder"));
    return *home / ".config/autostart" / fmt::format("{}.desktop", LABEL);
  }
  if (!home) return std::unexpected(Error(ErrorKind::NoHome, "no home folder"));
  return *home / "Library/LaunchAgents" / fmt::format("{}.plist", LABEL);
}

bool is_enabled(Form form) {
  auto path = agent(form);
  if (!path) return false;
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link still counts as enabled.
  return fs::symlink_status(*path, ec).type() != fs::file_type::not_found && !ec;
}

// Climbs from the program to the nearest bundle around it and starts that through open:
// /Applications/X.app/Contents/MacOS/x gives open -a /Applications/X.app. A program outside a
// bundle is started directly.
std::vector<std::string> program_arguments(const fs::path& program) {
  for (fs::path p = program;; p = p.parent_path()) {
    if (is_bundle_name(p)) return {"/usr/bin/open", "-a", text_of(p), "--args", "--hidden"};
    // The root is its own parent and a bare relative name has an empty one; without these stops
    // the climb would not end.
    if (!p.has_relative_path() || p.parent_path() == p || p.parent_path().empty()) break;
  }
  return {text_of(program), "--hidden"};
}

// Quotes stay as they are, which is enough for element text but not for an attribute value.
std::string escape_xml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string plist_text(const std::vector<std::string>& arguments) {
  std::string args;
  for (const auto& a : arguments) args += fmt::format("    <string>{}</string>\n", escape_xml(a));
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n"
      "  <key>Label</key>\n"
      "  <string>{}</string>\n"
      "  <key>ProgramArguments</key>\n"
      "  <array>\n"
      "{}"
      "  </array>\n"
      "  <key>RunAtLoad</key>\n"
      "  <true/>\n"
      "</dict>\n"
      "</plist>\n",
      LABEL, args);
}

std::string desktop_entry_text(const std::vector<std::string>& arguments) {
  std::string exec;
  for (const auto& a : arguments) {
    if (!exec.empty()) exec += ' ';
    // Each argument carries its own quotes, so a space inside a path doesn't split it.
    exec += exec_argument(a);
  }
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Palevo Launcher\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      exec);
}

std::expected<void, Error> set_enabled(bool on, Form form) {
  auto path = agent(form);
  if (!path) return std::unexpected(path.error());
  if (!on) {
    std::error_code ec;
    // Removing a file that isn't there is no error, so turning it off twice succeeds.
    fs::remove(*path, ec);
    if (ec)
      return std::unexpected(Error(ErrorKind::Remove, fmt::format("couldn't remove {} ({})", path->string(), ec.message())));
    return {};
  }
  fs::path program;
  // Inside an AppImage the running executable lies in a temporary mount that is gone after exit.
  // APPIMAGE names the image file itself, which can still be started at the next login.
  if (const char* appimage = std::getenv("APPIMAGE")) {
    program = appimage;
  } else if (auto exe = paths::current_exe()) {
    program = *exe;
  } else {
    return std::unexpected(Error(ErrorKind::NoProgram, fmt::format("couldn't find this program ({})",
                                                                    "the running program's path is unknown")));
  }
  const auto text = form == Form::LaunchAgent ? plist_text(program_arguments(program))
                                              : desktop_entry_text({text_of(program), "--hidden"});
  if (auto written = paths::write_atomic(*path, std::string_view(text)); !written)
    return std::unexpected(Error(ErrorKind::Write, std::move(written.error().text)));
  return {};
}

}  // namespace palevo_launcher_native::login
