#include "gui_sdl/links.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <thread>

#include <tovrin_log/log.hpp>

extern char** environ;

namespace gui_sdl::links {

namespace {
const tovrin_log::Logger LOG{"gui_sdl::links"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

bool allowed(std::string_view url, std::string_view app_scheme) {
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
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
  return !app_scheme.empty() && s == lower(app_scheme) && url.size() > colon + 1;
}

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    LOG.warn("cannot start {}: {}", argv[0], std::strerror(rc));
    return false;
  }
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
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
