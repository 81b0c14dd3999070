#pragma once
// What the assistive readers of the window tests share: the output of a tool they run, a node's
// state, the page harness started with its accessibility bridge and ended with the reader, and the
// harness's window once the X server has it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_test_support/wait.hpp>

extern char** environ;

namespace reader_kit {

// What a tool printed, its arguments quoted for the shell.
inline std::string run(const std::vector<std::string>& argv) {
  std::string cmd;
  for (const auto& a : argv) cmd += "'" + a + "' ";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
  }
  return text;
}

inline bool has_state(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  if (set == nullptr) return false;
  const bool has = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return has;
}

// The page harness on a scenario with its bridge on the bus, its standard output to `printed` when
// given; ended with this object.
class Harness {
 public:
  Harness(const char* program, const char* scenario, const char* printed = nullptr) {
    char atspi_flag[] = "--atspi";
    char* args[] = {const_cast<char*>(program), const_cast<char*>(scenario), atspi_flag, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (printed != nullptr) posix_spawn_file_actions_addopen(&actions, 1, printed, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, program, &actions, nullptr, args, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Harness() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

// The id of the X window titled `title`, waited for; none when it never came.
inline std::optional<std::string> window_titled(const std::string& title) {
  const auto found = tovrin_test_support::wait_until(
      [&] {
        const std::string id = run({"xdotool", "search", "--name", "^" + title + "$"});
        return id.substr(0, id.find('\n'));
      },
      [](const std::string& id) { return !id.empty(); }, std::chrono::seconds(10));
  if (!found) return std::nullopt;
  return found.last;
}

}  // namespace reader_kit
