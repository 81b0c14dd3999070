#pragma once
// Hints for installations that a package manager looks after.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/status.hpp"

namespace palevo_launcher_native::install {

// The first regular file called `name` on PATH; an empty entry is the current folder.
std::optional<std::filesystem::path> which(std::string_view name);
std::optional<std::filesystem::path> which(std::string_view name, const std::optional<std::string>& search_path);

std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository);
std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository,
                               const std::optional<std::string>& search_path);

// The sentence shown instead of an install or update button when a package manager or the user's
// own tools look after the copy; none when the launcher may manage it. `override_hints` switches
// the Flatpak and Arch hints off.
std::optional<std::string> managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                                             const palevo_launcher_core::status::Installed& installed,
                                             bool override_hints);
std::optional<std::string> managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                                             const palevo_launcher_core::status::Installed& installed,
                                             bool override_hints, const std::optional<std::string>& search_path);

// Whether managed_elsewhere gives a hint, without running any program.
bool is_managed_elsewhere(const palevo_launcher_core::catalog::TovrinApp& app,
                          const palevo_launcher_core::status::Installed& installed);

// The repository pacman names for an installed package; none when it can't tell.
std::optional<std::string> pacman_repository(const std::filesystem::path& pacman, std::string_view package);

}  // namespace palevo_launcher_native::install
