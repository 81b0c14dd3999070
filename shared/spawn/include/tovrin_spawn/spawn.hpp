#pragma once
// Starting a program directly, never through a shell: its arguments stay arguments. The standard
// streams, the environment, the folder and the signals it starts with are the caller's choice.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_spawn {

// One of the child's standard streams: this process's own, "/dev/null", or a descriptor of ours.
struct Stream {
  enum class Kind : std::uint8_t { Inherit, Null, Fd };
  Kind kind = Kind::Inherit;
  int fd = -1;

  static Stream inherit() { return {}; }
  static Stream null() { return {Kind::Null, -1}; }
  static Stream from(int fd) { return {Kind::Fd, fd}; }
};

struct Spawn {
  std::string program;
  std::vector<std::string> args;  // after the program's own name
  // A program name without a slash is looked up in PATH.
  bool search_path = false;
  // None: this process's environment.
  std::optional<std::vector<std::string>> environment;
  // None: this process's folder.
  std::optional<std::string> folder;
  Stream in, out, err;
  // The child starts with no signal blocked and SIGPIPE, SIGINT, SIGTERM and SIGQUIT at their
  // defaults, whatever this process set.
  bool default_signals = false;
  // The child leads a process group of its own.
  bool own_group = false;
};

// The child's process id, or the error number the system gave.
std::expected<pid_t, int> spawn(const Spawn& what);

// Waits for the child through interruptions; its wait status.
int wait(pid_t pid);

}  // namespace tovrin_spawn
