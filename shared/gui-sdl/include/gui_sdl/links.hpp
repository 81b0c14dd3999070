#pragma once
// Opening links from the UI. Links may come from remote text (release notes), so only http, https
// and the application's own scheme are opened, and the opener gets the link as one argument.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gui_sdl::links {

// Runs a program with these arguments (the first names it) without waiting; false when it could
// not be started.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

bool allowed(std::string_view url, std::string_view app_scheme);
// The default spawner: PATH lookup, standard input from the null device, child reaped.
bool spawn_detached(const std::vector<std::string>& argv);
// Opens the link with "xdg-open" when allowed; false when refused or not started.
bool open(std::string_view url, std::string_view app_scheme, const Spawner& spawner);

}  // namespace gui_sdl::links
