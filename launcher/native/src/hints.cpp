/*
 * Finds programs on a search path and words the update advice for a package that pacman manages.
 * The shorter overload of each function reads PATH from the environment and passes it to the
 * longer one, which works on the values it is given. The hint looks for paru first, then yay, and
 * names the first one found.
 */
#include "palevo_launcher_native/hints.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace palevo_launcher_native::install {
namespace {

// An unset PATH gives nullopt, which ends a search at once; a set but empty one still makes which
// look in the current folder.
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
    std::string_view part = rest.substr(0, colon);
    // An empty part stands for the current folder, so "/a::/b" tries /a, then ".", then /b.
    std::filesystem::path candidate = std::filesystem::path(part.empty() ? "." : std::string(part)) / std::string(name);
    std::error_code ec;
    // Links are followed. A failed status call gives a type other than regular, so the search
    // moves on to the next part.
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
  if (which("paru", search_path)) {
    command = fmt::format("paru -S {}", package);
  } else if (which("yay", search_path)) {
    command = fmt::format("yay -S {}", package);
  } else {
    command = fmt::format("your AUR helper (for example: yay -S {})", package);
  }
  if (repository)
    return fmt::format("{} was installed from the {} repository or the AUR ({}). Update it with {} or sudo pacman -Syu",
                       app.name, *repository, package, command);
  return fmt::format("{} was installed from the AUR ({}). Update it with {}", app.name, package, command);
}

}  // namespace palevo_launcher_native::install
