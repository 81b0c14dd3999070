#pragma once
// Runs outside programs with a time limit, reading their output on threads so that a chatty
// program never blocks, and starts programs detached for the relaunch.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <sys/types.h>

#include <tovrin_atomic/io.hpp>

#include "tovrin_error/error.hpp"

namespace tovrin_update::process {

// Each output stream keeps at most this many bytes; the rest is read and dropped.
inline constexpr std::size_t MAX_OUTPUT_BYTES = 8 * 1024 * 1024;
inline constexpr std::string_view PGREP = "/usr/bin/pgrep";

using Limit = std::chrono::nanoseconds;

enum class ErrorKind {
  Exited,       // ended with a failing exit status
  Failed,       // didn't start, didn't finish in time or ended by a signal
  Start,        // it could not be started
  TimedOut,     // it had not finished, or its output was still coming, at the limit
  UnusualPath,  // a path that isn't UTF-8
};
using Error = tovrin_error::Error<ErrorKind>;

// A program, its arguments and changes to the inherited environment.
struct Command {
  std::string program;
  std::vector<std::string> args;
  // In order; none removes the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env_changes;
  std::optional<std::filesystem::path> cwd;
  // A program named without a folder is looked up on the search path.
  bool search_path = false;

  void set_env(std::string name, std::string value) { env_changes.emplace_back(std::move(name), std::move(value)); }
  void remove_env(std::string name) { env_changes.emplace_back(std::move(name), std::nullopt); }
  // The environment the child gets: the launcher's with the changes applied.
  std::vector<std::string> environment() const;
};

struct Finished {
  std::string output;  // standard output, untrimmed
  bool operator==(const Finished&) const = default;
};
struct Exited {
  std::string message;
  int code;
  bool operator==(const Exited&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
using RunOutcome = std::variant<Finished, Exited, Failed>;

// --- The one runner under both libraries' ways of starting programs.

enum class Streams { Null, Piped };

// A started child; with piped streams, the reading ends of its output and error pipes.
struct Child {
  pid_t pid = -1;
  tovrin_atomic::File out;
  tovrin_atomic::File err;
};

// Starts the command with standard input on the null device; `own_group` puts the child in a new
// process group, so that a time-out kills what it started too. The error is the system's number.
std::expected<Child, int> start(const Command& command, Streams streams, bool own_group);

// Waits for the child, repeating interrupted waits; the wait status.
int wait_blocking(pid_t pid);
// Collects the child on a thread of its own (here, when no thread can start).
void reap_in_background(pid_t pid);

// A child run to its end: its wait status and its streams' bytes (each kept to MAX_OUTPUT_BYTES).
struct Captured {
  int wait_status = 0;
  std::string out;
  std::string err;
};
struct CaptureError {
  enum class Kind {
    Start,            // `error_number` says why
    TimedOut,         // still running at the limit: killed
    OutputStillOpen,  // exited, but what it started kept its output open at the limit
  };
  Kind kind;
  int error_number = 0;
};
// Runs to the end or to the limit, reading both streams as they come on this thread.
std::expected<Captured, CaptureError> capture(const Command& command, Limit limit, bool own_group);

// A program run to its end, whatever its exit: the exit in words and both streams as text (ill-formed
// UTF-8 replaced).
struct RunOutput {
  std::string status_text;
  std::string stdout_text;
  std::string stderr_text;
  bool exited = false;
  std::uint8_t exit_code = 0;
  bool success = false;
};

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
std::string status_text(int wait_status);

// Runs to the end or to the limit; the child and whatever it started are killed at the limit. The
// error is Start or TimedOut; `name` stands for the program in its sentence.
std::expected<RunOutput, Error> run_with_output(const Command& command, std::string_view name, Limit limit);

std::expected<std::string, Error> run(const std::string& program, const std::vector<std::string>& args,
                                      Limit limit);
RunOutcome run_detailed(const std::string& program, const std::vector<std::string>& args, Limit limit);
// `name` stands for the program in messages.
RunOutcome run_command_detailed(Command command, std::string_view name, Limit limit);

// Whether a process runs whose full command line matches `path` (pgrep's exit 0 or 1).
std::expected<bool, Error> running(const std::filesystem::path& path, std::string_view pgrep = PGREP);
// The pattern `running` hands to pgrep.
std::string escape_pattern(std::string_view path);

// Starts the command with null standard streams and returns once it has started; a thread
// collects the child when it ends.
std::expected<void, Error> spawn_detached(Command command);

// Inside an AppImage, removes the variables its runtime sets from the command's environment.
void clean_appimage_env(Command& command);

// Reads a pipe to its end, keeping at most MAX_OUTPUT_BYTES; closes it. A negative fd reads nothing.
std::string read_all(int fd);

}  // namespace tovrin_update::process
