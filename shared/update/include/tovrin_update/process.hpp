#pragma once
// Runs outside programs with a time limit, reading their output on threads so that a chatty
// program never blocks, and starts programs detached for the relaunch.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_update::process {

// Each output stream keeps at most this many bytes; the rest is read and dropped.
inline constexpr std::size_t MAX_OUTPUT_BYTES = 8 * 1024 * 1024;
inline constexpr std::string_view PGREP = "/usr/bin/pgrep";

using Limit = std::chrono::nanoseconds;

// A program, its arguments and changes to the inherited environment.
struct Command {
  std::string program;
  std::vector<std::string> args;
  // In order; none removes the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env_changes;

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

std::expected<std::string, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                            Limit limit);
RunOutcome run_detailed(const std::string& program, const std::vector<std::string>& args, Limit limit);
// `name` stands for the program in messages.
RunOutcome run_command_detailed(Command command, std::string_view name, Limit limit);

// Whether a process runs whose full command line matches `path` (pgrep's exit 0 or 1).
std::expected<bool, std::string> running(const std::filesystem::path& path, std::string_view pgrep = PGREP);
// The pattern `running` hands to pgrep.
std::string escape_pattern(std::string_view path);

// Starts the command with null standard streams and returns once it has started; a thread
// collects the child when it ends.
std::expected<void, std::string> spawn_detached(Command command);

// Inside an AppImage, removes the variables its runtime sets from the command's environment.
void clean_appimage_env(Command& command);

// Reads a pipe to its end, keeping at most MAX_OUTPUT_BYTES; closes it. A negative fd reads nothing.
std::string read_all(int fd);

}  // namespace tovrin_update::process
