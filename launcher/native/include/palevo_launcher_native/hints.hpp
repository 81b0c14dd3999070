#pragma once
// Hints for installations that a package manager looks after.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "palevo_launcher_core/catalog.hpp"

namespace palevo_launcher_native::install {

// The first regular file called `name` on PATH; an empty entry is the current folder.
std::optional<std::filesystem::path> which(std::string_view name);
std::optional<std::filesystem::path> which(std::string_view name, const std::optional<std::string>& search_path);

std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository);
std::string pacman_update_hint(const palevo_launcher_core::catalog::TovrinApp& app, std::string_view package,
                               const std::optional<std::string>& repository,
                               const std::optional<std::string>& search_path);

}  // namespace palevo_launcher_native::install
