/*
 * Filters links and hands accepted ones to the desktop: open checks a URL with allowed, then gives
 * the caller's spawner an argument vector of xdg-open and the URL, while spawn_detached starts
 * such a vector without waiting for it to end.
 */
#include "gui_sdl/links.hpp"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <thread>

#include <tovrin_log/log.hpp>
#include <tovrin_spawn/spawn.hpp>


namespace gui_sdl::links {

namespace {
const tovrin_log::Logger LOG{"gui_sdl::links"};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

bool allowed(std::string_view url, std::string_view app_scheme) {
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses spaces and ASCII control bytes anywhere in the URL; bytes from 0x80 up pass.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = url.substr(0, colon);
  if (std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) return false;
  for (const char c : scheme) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string s = lower(scheme);
  if (s == "http" || s == "https") {
    return url.substr(colon + 1).starts_with("//") && url.size() > colon + 3;
  }
  // An empty app_scheme leaves only http and https.
  return !app_scheme.empty() && s == lower(app_scheme) && url.size() > colon + 1;
}

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  const tovrin_spawn::Spawn what{.program = argv[0],
                                 .args = {argv.begin() + 1, argv.end()},
                                 .search_path = true,
                                 .in = tovrin_spawn::Stream::null()};
  const auto pid = tovrin_spawn::spawn(what);
  if (!pid) {
    LOG.warn("cannot start {}: {}", argv[0], std::strerror(pid.error()));
    return false;
  }
  // The thread copies the pid because it may outlive this call; true means started, not succeeded.
  std::thread([pid = *pid] { tovrin_spawn::wait(pid); }).detach();
  return true;
}

bool open(std::string_view url, std::string_view app_scheme, const Spawner& spawner) {
  if (!allowed(url, app_scheme)) {
    LOG.warn("not opening a link of a kind this application does not open");
    return false;
  }
  return spawner({"xdg-open", std::string(url)});
}

}  // namespace gui_sdl::links
