/*
 * Starts, opens and watches other programs through the runner shared with tovrin_update. A Command
 * is built first, with the variables of an AppImage taken out and flatpak-spawn put in front where
 * a sandbox has to be left. It then runs for its output under a limit, is detached, or is watched
 * for a short time to catch an early failure. Apart from that, a background scan looks once for a
 * Discord handler and leaves its answer in an atomic flag. Small helpers for Flatpak scopes and
 * clock times close the code.
 */
#include "palevo_launcher_native/host/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "tovrin_atomic/io.hpp"
#include "tovrin_log/log.hpp"
#include "tovrin_update/plist.hpp"
#include "tovrin_update/process.hpp"
#include <tovrin_i18n/utf8.hpp>


namespace palevo_launcher_native::process {
namespace fs = std::filesystem;

// The first flag lets the scan start once per process. The second stays false until the scan has
// found something, so false can also mean that no answer is there yet.
std::atomic<bool> DETECTION_STARTED{false};
std::atomic<bool> DISCORD_HANDLER_DETECTED{false};

namespace {

constexpr tovrin_log::Logger LOG{"palevo_launcher_native::process"};

using Clock = std::chrono::steady_clock;

// strerror may reuse its buffer, so the text is copied out at once.
std::string os_error(int error_number) { return std::strerror(error_number); }

namespace runner = tovrin_update::process;
using runner::reap_in_background;
using runner::Streams;
using runner::wait_blocking;

// The command in the shared runner's terms: a bare program name is looked up on the search path.
runner::Command runner_command(const Command& command) {
  return runner::Command{.program = command.program,
                         .args = command.args,
                         .env_changes = command.env,
                         .cwd = command.cwd,
                         .search_path = true};
}

// The error is an errno value, which callers turn into text with os_error.
std::expected<runner::Child, int> start(const Command& command, Streams streams, bool own_group) {
  return runner::start(runner_command(command), streams, own_group);
}

}  // namespace

std::string read_all(int fd) { return runner::read_all(fd); }

// An error here means that the program didn't start or didn't finish in time. One that ran and
// failed still gives a RunOutput, which output_result then judges.
std::expected<RunOutput, Error> run_command_with_output(Command command, std::string_view program, Limit limit) {
  auto output = runner::run_with_output(runner_command(command), program, limit);
  if (!output)
    return std::unexpected(Error(output.error().kind == runner::ErrorKind::Start ? ErrorKind::Start : ErrorKind::TimedOut,
                                 std::move(output.error().text)));
  return std::move(*output);
}

std::expected<RunOutput, Error> run_with_output(std::string_view program, const std::vector<std::string>& args,
                                                Limit limit) {
  Command command{std::string(program)};
  command.args = args;
  clean_appimage_env(command);
  return run_command_with_output(std::move(command), program, limit);
}

// On failure the trimmed stderr becomes the message, so "\n no such ref\n" gives "no such ref". If
// stderr is blank, the program's name and exit status are used instead.
std::expected<std::string, Error> output_result(std::string_view program, const RunOutput& output) {
  if (output.success) return output.stdout_text;
  std::string_view err = output.stderr_text;
  constexpr std::string_view SPACE = " \t\n\r\f\v";
  auto first = err.find_first_not_of(SPACE);
  if (first != std::string_view::npos) {
    // This finds a character for certain, because the search from the front already did.
    auto last = err.find_last_not_of(SPACE);
    return std::unexpected(Error(ErrorKind::Failed, std::string(err.substr(first, last - first + 1))));
  }
  return std::unexpected(Error(ErrorKind::Failed, fmt::format("{} failed ({})", program, output.status_text)));
}

std::expected<std::string, Error> run(std::string_view program, const std::vector<std::string>& args, Limit limit) {
  auto output = run_with_output(program, args, limit);
  if (!output) return std::unexpected(std::move(output.error()));
  return output_result(program, *output);
}

void clean_appimage_env(Command& command) {
  // Outside an AppImage the same names would be the user's own settings, so they are kept.
  if (std::getenv("APPIMAGE") == nullptr) return;
  for (auto name : APPIMAGE_LEAKS) command.remove_env(std::string(name));
}

// Either sign is enough: the variable may have been dropped from the environment, while Flatpak
// puts the file at the root of each sandbox.
bool in_sandbox() {
  if (std::getenv("FLATPAK_ID") != nullptr) return true;
  struct ::stat st{};
  return ::stat("/.flatpak-info", &st) == 0;
}

std::vector<std::string> env_args(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> out;
  for (const auto& [key, value] : env) out.push_back(fmt::format("--env={}={}", key, value));
  return out;
}

Command binary_command(const fs::path& binary, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  Command command{in_sandbox() ? std::string("flatpak-spawn") : binary.string()};
  clean_appimage_env(command);
  if (command.program == "flatpak-spawn") {
    command.arg("--host");
    // The host side doesn't take over the environment of flatpak-spawn, so variables travel as
    // --env options. They have to come before the binary, or they would be passed to it as
    // arguments.
    for (auto& a : env_args(env)) command.arg(std::move(a));
    command.arg(binary.string());
  } else if (!env.empty()) {
    command.set_env(env.front().first, env.front().second);
  }
  for (const auto& a : args) command.arg(a);
  // The program starts in its own folder. A bare name has no parent and keeps the current one.
  if (binary.has_parent_path()) command.cwd = binary.parent_path();
  return command;
}

// The result ends right where a flatpak subcommand belongs, so callers can add the same arguments
// inside and outside a sandbox.
Command flatpak_command() {
  if (in_sandbox()) {
    Command command{"flatpak-spawn"};
    clean_appimage_env(command);
    command.arg("--host").arg("flatpak");
    return command;
  }
  Command command{"flatpak"};
  clean_appimage_env(command);
  return command;
}

// --- Opening and launching.

std::expected<void, Error> spawn_detached(Command command) {
  if (auto started = runner::spawn_detached(runner_command(command)); !started)
    return std::unexpected(Error(ErrorKind::Start, std::move(started.error().text)));
  return {};
}

Command opener(std::string_view target, const ToolPaths& tools) {
  Command command{tools.path(tovrin_tool_paths::Tool::Open).string()};
  command.arg(std::string(target));
  clean_appimage_env(command);
  return command;
}

std::expected<void, Error> reveal(const fs::path& path, const ToolPaths& tools) {
  Command command{tools.path(tovrin_tool_paths::Tool::Open).string()};
  // With -R, open shows the file in its folder instead of opening it.
  command.arg("-R").arg(path.string());
  clean_appimage_env(command);
  return spawn_detached(std::move(command));
}

std::expected<void, Error> open_app(const fs::path& app, const std::vector<std::string>& args, const ToolPaths& tools) {
  Command command{tools.path(tovrin_tool_paths::Tool::Open).string()};
  command.arg(app.string());
  if (!args.empty()) {
    // What follows --args goes to the app; without it, open would take the arguments as its own.
    command.arg("--args");
    for (const auto& a : args) command.arg(a);
  }
  clean_appimage_env(command);
  return spawn_detached(std::move(command));
}

// True means that the opener exited with 0, or was still running after OPEN_WATCH. The second case
// counts as success because an opener may stay alive as long as the program it opened.
bool open_and_wait_success(Command command, std::string_view target) {
  auto started = start(command, Streams::Null, false);
  if (!started) {
    LOG.warn("couldn't start the opener for {}: {}", target, os_error(started.error()));
    return false;
  }
  const pid_t pid = started->pid;
  const auto begin = Clock::now();
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A signal only interrupted the call and says nothing about the child, so ask again. A result
    // of 0 means it is still running and falls through to the time check.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (Clock::now() - begin >= OPEN_WATCH) {
      // Once nobody waits for the child it would stay a zombie after its exit, so the reaper takes
      // it over.
      reap_in_background(pid);
      return true;
    }
    std::this_thread::sleep_for(OPEN_POLL);
  }
}

void open_url_with_fallback(std::string primary, std::string fallback, const ToolPaths& tools) {
  // The thread is detached and may outlive this call, so it owns both strings and its own copy of
  // tools.
  auto work = [primary = std::move(primary), fallback = std::move(fallback), tools]() {
    if (open_and_wait_success(opener(primary, tools), primary)) return;
    LOG.warn("couldn't open {}; falling back to {}", primary, fallback);
    (void)spawn_detached(opener(fallback, tools));
  };
  try {
    // Watching the first opener can take up to about OPEN_WATCH, which would otherwise hold up the
    // caller.
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& e) {
    LOG.warn("couldn't start the opener thread: {}", e.what());
  }
}

// Catches a program that fails right at startup. Exiting with 0 or still running after
// LAUNCH_WATCH counts as started; another exit code or a signal within that time is an error
// carrying the status.
std::expected<void, Error> launch_binary(const fs::path& binary, const std::vector<std::string>& args) {
  auto command = binary_command(binary, args, {});
  auto started = start(command, Streams::Null, false);
  if (!started)
    return std::unexpected(Error(ErrorKind::Start, fmt::format("couldn't start it ({})", os_error(started.error()))));
  const pid_t pid = started->pid;
  const auto begin = Clock::now();
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      return std::unexpected(Error(
          ErrorKind::ExitedEarly, fmt::format("The Developer Build exited during startup ({}).", status_text(status))));
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // errno is copied first because starting the reaper may overwrite it before the message is
      // built.
      int e = errno;
      reap_in_background(pid);
      return std::unexpected(
          Error(ErrorKind::Unobserved, fmt::format("Couldn't observe Developer Build startup ({}).", os_error(e))));
    }
    if (Clock::now() - begin >= LAUNCH_WATCH) {
      reap_in_background(pid);
      return {};
    }
    std::this_thread::sleep_for(LAUNCH_POLL);
  }
}

// pgrep reads its pattern as an extended regular expression, so "Foo (1.0)" has to become "Foo
// \(1\.0\)" to match as plain text.
std::string pgrep_pattern(std::string_view name) {
  constexpr std::string_view SPECIAL = "$()*+.?[\\]^{|}";
  std::string pattern;
  for (char c : name) {
    if (SPECIAL.find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

bool is_running(std::string_view name) {
  if (!tovrin_i18n::utf8::valid(name)) return false;
  auto pattern = pgrep_pattern(name);
  // -f matches against the whole command line, so a path works as well as a name, and "--" keeps a
  // leading dash from being read as an option.
  auto output = in_sandbox() ? run_with_output("flatpak-spawn", {"--host", "pgrep", "-f", "--", pattern},
                                               PROCESS_QUERY_LIMIT)
                             : run_with_output("pgrep", {"-f", "--", pattern}, PROCESS_QUERY_LIMIT);
  // pgrep exits with 1 when nothing matches, which output_result reports as an error. No match, a
  // timeout and a pgrep that can't be started therefore all give false.
  return output && output_result("pgrep", *output).has_value();
}

std::expected<void, Error> restart_claude_desktop(const ToolPaths& tools) {
  const auto osascript = tools.path(tovrin_tool_paths::Tool::Osascript).string();
  auto quit = run_with_output(osascript, {"-e", std::string(CLAUDE_RESTART_SCRIPT)}, QUIT_SCRIPT_LIMIT);
  if (!quit) return std::unexpected(std::move(quit.error()));
  // Reopening waits for the quit to succeed, since open would only bring an instance that is still
  // running to the front.
  if (auto r = output_result(osascript, *quit); !r) return std::unexpected(std::move(r.error()));
  const auto open = tools.path(tovrin_tool_paths::Tool::Open).string();
  auto reopen = run_with_output(open, {"-a", "Claude"}, REOPEN_LIMIT);
  if (!reopen) return std::unexpected(std::move(reopen.error()));
  if (auto r = output_result(open, *reopen); !r) return std::unexpected(std::move(r.error()));
  return {};
}

// The system folder comes first; the one under HOME is left out if HOME is unset or empty.
std::vector<fs::path> discord_folders(const fs::path& system_applications) {
  std::vector<fs::path> folders{system_applications};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folders.push_back(fs::path(home) / "Applications");
  }
  return folders;
}

bool discord_handler_present(const std::vector<fs::path>& folders) {
  for (const auto& folder : folders) {
    for (auto bundle : DISCORD_BUNDLES) {
      // A FIFO put in the bundle would hold the look.
      auto read = tovrin_atomic::read_regular(folder / bundle / "Contents" / "Info.plist",
                                              tovrin_update::plist::MAX_INFO_PLIST_BYTES, tovrin_atomic::Links::Follow);
      if (!read) continue;
      const std::string& bytes = *read;
      // The marker is searched for as plain text without parsing the plist, so a file that isn't
      // valid UTF-8, as a binary plist may be, is passed over.
      if (!tovrin_i18n::utf8::valid(bytes)) continue;
      if (bytes.find(DISCORD_SCHEME_MARKER) != std::string::npos) return true;
    }
  }
  return false;
}

void ensure_discord_detection_started(fs::path system_applications) {
  // exchange sets the flag and returns its old value in one step, so of two callers arriving
  // together only one starts the scan.
  if (DETECTION_STARTED.exchange(true)) return;
  try {
    // The capture is evaluated before the thread starts, so HOME is read on the calling thread.
    std::thread([folders = discord_folders(system_applications)] {
      ::pthread_setname_np(::pthread_self(), "discord-detect");
      DISCORD_HANDLER_DETECTED.store(discord_handler_present(folders));
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace palevo_launcher_native::process

namespace palevo_launcher_native::packages {
// A missing scope is taken as the system one. A name other than "system" or "user" picks an extra
// installation, so "games" gives --installation=games.
std::string flatpak_scope(const std::optional<std::string>& scope) {
  if (!scope || *scope == "system") return "--system";
  if (*scope == "user") return "--user";
  return "--installation=" + *scope;
}
}  // namespace palevo_launcher_native::packages

namespace palevo_launcher_native {
std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
  // floor rounds down on both sides of the epoch: 1.9 s gives 1, and -0.5 s gives -1, which the
  // next line raises to 0.
  auto seconds = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}
std::int64_t now() { return unix_seconds(std::chrono::system_clock::now()); }
}  // namespace palevo_launcher_native
