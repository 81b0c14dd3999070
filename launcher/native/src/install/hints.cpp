/*
 * Works out whether something other than the launcher looks after an installed copy, and words the
 * advice shown in that case. The short overloads read PATH and pass it to the longer ones, so a
 * caller can also supply its own search path. The verdict comes from the package format that the
 * copy's origin maps to; the pacman functions supply the wording and the repository name.
 * pacman_repository is the one function here that itself starts a program.
 */
#include "install/hints.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "install/format.hpp"
#include "palevo_launcher_native/host/process.hpp"

namespace palevo_launcher_native::install {
namespace {

// An unset PATH gives nullopt, and which() then finds nothing. A PATH set to the empty string is
// kept and searched as one empty entry. The text is copied because a later change to the
// environment may invalidate the pointer from getenv.
std::optional<std::string> path_variable() {
  const char* value = std::getenv("PATH");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::filesystem::path> which(std::string_view name) { return which(name, path_variable()); }

std::optional<std::filesystem::path> which(std::string_view name, const std::optional<std::string>& search_path) {
  if (!search_path) return std::nullopt;
  std::string_view rest = *search_path;
  for (;;) {
    auto colon = rest.find(':');
    // "/usr/bin::/opt" gives "/usr/bin", "" and "/opt" in turn. Without a colon left, find returns
    // npos and substr takes the whole remainder, so the last entry is still tried before the loop
    // ends.
    std::string_view part = rest.substr(0, colon);
    std::filesystem::path candidate = std::filesystem::path(part.empty() ? "." : std::string(part)) / std::string(name);
    // With an error code, a missing or unreadable folder doesn't throw and the search goes on.
    // status follows links, so a link to a regular file matches.
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::status(candidate, ec))) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository) {
  return pacman_update_hint(app, package, repository, path_variable());
}

std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository,
                               const std::optional<std::string>& search_path) {
  std::string command;
  // paru wins when both helpers are present. With neither, the text names a yay command as an
  // example, so the sentence below stays complete.
  if (which("paru", search_path)) {
    command = fmt::format("paru -S {}", package);
  } else if (which("yay", search_path)) {
    command = fmt::format("yay -S {}", package);
  } else {
    command = fmt::format("your AUR helper (for example: yay -S {})", package);
  }
  // A known repository means the copy may have come from either source, so the pacman command is
  // offered beside the helper's. Without one, just the AUR route is named.
  if (repository)
    return fmt::format("{} was installed from the {} repository or the AUR ({}). Update it with {} or sudo pacman -Syu",
                       app.name, *repository, package, command);
  return fmt::format("{} was installed from the AUR ({}). Update it with {}", app.name, package, command);
}

namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view SPACE = " \t\r\n\f\v";
  // The result is a view into `text` and lives no longer than it. For "  extra " the first
  // position is 2 and the last is 6, so substr(2, 5) gives "extra".
  auto first = text.find_first_not_of(SPACE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

}  // namespace

std::optional<std::string> pacman_repository(const std::filesystem::path& pacman, std::string_view package) {
  process::Command command{pacman.string()};
  // "--" ends the options, so a package name that starts with a dash is still read as a name.
  command.arg("-Si").arg("--").arg(std::string(package));
  process::clean_appimage_env(command);
  // pacman translates its field labels; the C locale keeps them in English, or the comparison with
  // "Repository" would fail.
  command.set_env("LC_ALL", "C");
  auto output = process::run_command_with_output(std::move(command), pacman.string(), std::chrono::seconds(5));
  if (!output || !output->success) return std::nullopt;
  std::string_view rest = output->stdout_text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    auto colon = line.find(':');
    // "Repository      : extra" splits at the first colon and trims to "Repository" and "extra".
    // The first line with that label decides, even if its value is empty.
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Repository") continue;
    auto value = trim(line.substr(colon + 1));
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                                             const palevo_launcher_core::status::Installed& installed,
                                             bool override_hints) {
  return managed_elsewhere(app, installed, override_hints, path_variable());
}

std::optional<std::string> managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                                             const palevo_launcher_core::status::Installed& installed,
                                             bool override_hints, const std::optional<std::string>& search_path) {
  return package_formats::of_origin(installed.origin).hint(app, installed, override_hints, search_path);
}

bool is_managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                          const palevo_launcher_core::status::Installed& installed) {
  const package_formats::Format format = package_formats::of_origin(installed.origin);
  // facts() can be null, so it is tested before `outside` is read. held_elsewhere then answers for
  // formats where it depends on the app and the copy.
  return (format.facts() != nullptr && format.facts()->outside) || format.held_elsewhere(app, installed);
}

}  // namespace palevo_launcher_native::install
