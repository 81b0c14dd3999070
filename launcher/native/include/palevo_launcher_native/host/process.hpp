#pragma once
// Running the platform's tools: a bounded runner that captures output, and the operations that
// start programs, files and links without capturing them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_error/error.hpp"
#include "tovrin_tool_paths/tool_paths.hpp"
#include "tovrin_update/process.hpp"

namespace palevo_launcher_native::process {

// A program to start, not yet started.
struct Command {
  std::string program;  // a path, or a bare name looked up on the search path
  std::vector<std::string> args;
  // Changes to the inherited environment, in order: a value sets, none removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::optional<std::filesystem::path> cwd;

  explicit Command(std::string program_) : program(std::move(program_)) {}
  Command& arg(std::string a) {
    args.push_back(std::move(a));
    return *this;
  }
  Command& set_env(std::string key, std::string value) {
    env.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  Command& remove_env(std::string key) {
    env.emplace_back(std::move(key), std::nullopt);
    return *this;
  }
};

using RunOutput = tovrin_update::process::RunOutput;

inline constexpr std::size_t OUTPUT_CAP = 8'388'608;
inline constexpr std::size_t DISCARD_CHUNK = 8'192;
inline constexpr std::chrono::milliseconds POLL_INTERVAL{15};

inline constexpr std::string_view APPIMAGE_LEAKS[] = {
    "LD_LIBRARY_PATH", "LD_PRELOAD", "APPDIR",  "APPIMAGE",   "ARGV0",          "OWD",
    "GDK_PIXBUF_MODULE_FILE", "GIO_MODULE_DIR", "GTK_PATH", "PYTHONHOME", "QT_PLUGIN_PATH"};

using Limit = std::chrono::nanoseconds;

enum class ErrorKind {
  Start,        // the program could not be started
  TimedOut,     // it had not finished, or its output was still coming, at the limit
  Failed,       // it ran and reported failure: the text is its error output or its exit status
  ExitedEarly,  // a launched program exited while its startup was watched
  Unobserved,   // its startup could not be watched
};
using Error = tovrin_error::Error<ErrorKind>;

// Runs to the end or to the limit; the child and whatever it started are killed at the limit.
[[nodiscard]] std::expected<RunOutput, Error> run_command_with_output(Command command, std::string_view program,
                                                                      Limit limit);
[[nodiscard]] std::expected<RunOutput, Error> run_with_output(std::string_view program,
                                                              const std::vector<std::string>& args, Limit limit);
[[nodiscard]] std::expected<std::string, Error> output_result(std::string_view program, const RunOutput& output);
[[nodiscard]] std::expected<std::string, Error> run(std::string_view program, const std::vector<std::string>& args,
                                                    Limit limit);

// Reads a pipe to its end, keeping at most OUTPUT_CAP bytes; closes it. A negative descriptor
// yields nothing.
std::string read_all(int fd);

// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 6 (SIGABRT) (core dumped)".
using tovrin_update::process::status_text;

void clean_appimage_env(Command& command);
bool in_sandbox();
Command binary_command(const std::filesystem::path& binary, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env);
Command flatpak_command();
std::vector<std::string> env_args(const std::vector<std::pair<std::string, std::string>>& env);

// --- Opening and launching.

inline constexpr std::chrono::milliseconds OPEN_WATCH{1500};
inline constexpr std::chrono::milliseconds OPEN_POLL{25};
inline constexpr std::chrono::milliseconds LAUNCH_WATCH{1000};
inline constexpr std::chrono::milliseconds LAUNCH_POLL{15};
inline constexpr std::chrono::seconds PROCESS_QUERY_LIMIT{5};
inline constexpr std::chrono::seconds QUIT_SCRIPT_LIMIT{20};
inline constexpr std::chrono::seconds REOPEN_LIMIT{10};

inline constexpr std::string_view CLAUDE_RESTART_SCRIPT =
    "if application \"Claude\" is running then\n"
    "  tell application \"Claude\" to quit\n"
    "  repeat 50 times\n"
    "    if application \"Claude\" is not running then exit repeat\n"
    "    delay 0.2\n"
    "  end repeat\n"
    "end if";

inline constexpr std::string_view DISCORD_BUNDLES[] = {"Discord.app", "Discord Canary.app", "Discord PTB.app",
                                                       "Discord Development.app"};
inline constexpr std::string_view DISCORD_SCHEME_MARKER = "<string>discord</string>";
inline constexpr std::string_view SYSTEM_APPLICATIONS = "/Applications";

extern std::atomic<bool> DETECTION_STARTED;
extern std::atomic<bool> DISCORD_HANDLER_DETECTED;

// Starts with null standard streams; a detached thread reaps the child.
[[nodiscard]] std::expected<void, Error> spawn_detached(Command command);

using tovrin_tool_paths::ToolPaths;

Command opener(std::string_view target, const ToolPaths& tools = ToolPaths::platform_default());
[[nodiscard]] std::expected<void, Error> reveal(const std::filesystem::path& path,
                                                const ToolPaths& tools = ToolPaths::platform_default());
[[nodiscard]] std::expected<void, Error> open_app(const std::filesystem::path& app,
                                                  const std::vector<std::string>& args,
                                                  const ToolPaths& tools = ToolPaths::platform_default());
// Returns at once; the fallback is opened when the primary fails within OPEN_WATCH.
void open_url_with_fallback(std::string primary, std::string fallback,
                            const ToolPaths& tools = ToolPaths::platform_default());
// The blocking body of open_url_with_fallback: whether the opener reported success.
bool open_and_wait_success(Command command, std::string_view target);
[[nodiscard]] std::expected<void, Error> launch_binary(const std::filesystem::path& binary,
                                                       const std::vector<std::string>& args);
bool is_running(std::string_view name);
// The pgrep pattern that matches `name` literally.
std::string pgrep_pattern(std::string_view name);
[[nodiscard]] std::expected<void, Error> restart_claude_desktop(const ToolPaths& tools = ToolPaths::platform_default());

// The folders searched for the chat app: the system app folder, then ~/Applications.
std::vector<std::filesystem::path> discord_folders(const std::filesystem::path& system_applications);
// Whether a chat-app bundle in `folders` registers the link scheme.
bool discord_handler_present(const std::vector<std::filesystem::path>& folders);
void ensure_discord_detection_started(std::filesystem::path system_applications = SYSTEM_APPLICATIONS);

}  // namespace palevo_launcher_native::process

namespace palevo_launcher_native::packages {
// The Flatpak option that selects an installation.
std::string flatpak_scope(const std::optional<std::string>& scope);
}  // namespace palevo_launcher_native::packages

namespace palevo_launcher_native {
// Wall-clock Unix seconds; 0 before the epoch.
std::int64_t now();
std::int64_t unix_seconds(std::chrono::system_clock::time_point t);
}  // namespace palevo_launcher_native
