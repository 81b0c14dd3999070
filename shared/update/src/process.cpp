#include "tovrin_update/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <tovrin_spawn/spawn.hpp>

#include "text.hpp"

extern char** environ;

namespace tovrin_update::process {
namespace {

constexpr std::chrono::milliseconds POLL{15};
constexpr std::size_t DRAIN_CHUNK = 8192;

constexpr const char* APPIMAGE_VARS[] = {"LD_LIBRARY_PATH", "LD_PRELOAD",  "APPDIR",     "APPIMAGE",
                                         "ARGV0",           "OWD",         "GDK_PIXBUF_MODULE_FILE",
                                         "GIO_MODULE_DIR",  "GTK_PATH",    "PYTHONHOME", "QT_PLUGIN_PATH"};

std::string os_error(int e) { return std::strerror(e); }

void name_thread(const char* name) { ::pthread_setname_np(::pthread_self(), name); }

void kill_and_collect(pid_t pid) {
  ::kill(pid, SIGKILL);
  wait_blocking(pid);
}

// Reads what is there without blocking, keeping at most MAX_OUTPUT_BYTES; closes the descriptor
// once its pipe reached its end or failed.
void drain(tovrin_atomic::File& file, std::string& kept) {
  char buffer[DRAIN_CHUNK];
  while (true) {
    const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = MAX_OUTPUT_BYTES - std::min(MAX_OUTPUT_BYTES, kept.size());
      kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    file.close();
    return;
  }
}

std::string failure_message(std::string_view name, int status, const std::string& err) {
  const auto trimmed = text::trim(err);
  if (!trimmed.empty()) return std::string(trimmed);
  return fmt::format("{} failed ({})", name, status_text(status));
}

}  // namespace

std::string status_text(int wait_status) {
  if (WIFEXITED(wait_status)) return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int sig = WTERMSIG(wait_status);
    std::string text = fmt::format("signal: {}", sig);
    if (const char* name = ::sigabbrev_np(sig)) text += fmt::format(" (SIG{})", name);
    if (WCOREDUMP(wait_status)) text += " (core dumped)";
    return text;
  }
  return fmt::format("unknown wait status: {}", wait_status);
}

std::vector<std::string> Command::environment() const {
  std::vector<std::pair<std::string, std::string>> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    vars.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [name, value] : env_changes) {
    std::erase_if(vars, [&](const auto& v) { return v.first == name; });
    if (value) vars.emplace_back(name, *value);
  }
  std::vector<std::string> out;
  for (auto& [n, v] : vars) out.push_back(n + "=" + v);
  return out;
}

std::string read_all(int fd) {
  std::string kept;
  if (fd < 0) return kept;
  std::string chunk(DRAIN_CHUNK, '\0');
  bool open = true;
  while (open && kept.size() < MAX_OUTPUT_BYTES) {
    const auto want = std::min(DRAIN_CHUNK * 32, MAX_OUTPUT_BYTES - kept.size());
    const auto old = kept.size();
    kept.resize(old + want);
    const auto n = ::read(fd, kept.data() + old, want);
    if (n < 0 && errno == EINTR) {
      kept.resize(old);
      continue;
    }
    kept.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n <= 0) open = false;
  }
  // Keep draining so that the child never blocks on a full pipe.
  while (open) {
    const auto n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  ::close(fd);
  return kept;
}

void clean_appimage_env(Command& command) {
  if (!std::getenv("APPIMAGE")) return;
  for (const char* name : APPIMAGE_VARS) command.remove_env(name);
}

std::expected<Child, int> start(const Command& command, Streams streams, bool own_group) {
  std::array<int, 2> out{-1, -1}, err{-1, -1};
  if (streams == Streams::Piped) {
    if (::pipe2(out.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
    if (::pipe2(err.data(), O_CLOEXEC) != 0) {
      const int e = errno;
      ::close(out[0]);
      ::close(out[1]);
      return std::unexpected(e);
    }
  }
  Child child;
  child.out = tovrin_atomic::File(out[0]);
  child.err = tovrin_atomic::File(err[0]);
  const tovrin_atomic::File out_write(out[1]), err_write(err[1]);

  const bool piped = streams == Streams::Piped;
  // The child starts with no signal blocked and the usual ending signals at their defaults.
  const tovrin_spawn::Spawn what{.program = command.program,
                                 .args = command.args,
                                 .search_path = command.search_path,
                                 .environment = command.environment(),
                                 .folder = command.cwd ? std::optional<std::string>(command.cwd->string()) : std::nullopt,
                                 .in = tovrin_spawn::Stream::null(),
                                 .out = piped ? tovrin_spawn::Stream::from(out_write.fd()) : tovrin_spawn::Stream::null(),
                                 .err = piped ? tovrin_spawn::Stream::from(err_write.fd()) : tovrin_spawn::Stream::null(),
                                 .default_signals = true,
                                 .own_group = own_group};
  auto pid = tovrin_spawn::spawn(what);
  if (!pid) return std::unexpected(pid.error());
  child.pid = *pid;
  return child;
}

int wait_blocking(pid_t pid) { return tovrin_spawn::wait(pid); }

void reap_in_background(pid_t pid) {
  try {
    std::thread([pid] {
      name_thread("reap-child");
      wait_blocking(pid);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is collected here, at the caller's cost.
    wait_blocking(pid);
  }
}

std::expected<Captured, CaptureError> capture(const Command& command, Limit limit, bool own_group) {
  using Kind = CaptureError::Kind;
  using Clock = std::chrono::steady_clock;
  auto started = start(command, Streams::Piped, own_group);
  if (!started) return std::unexpected(CaptureError{Kind::Start, started.error()});
  const pid_t pid = started->pid;
  const auto begin = Clock::now();
  tovrin_atomic::File out = std::move(started->out), err = std::move(started->err);
  for (const auto* file : {&out, &err}) ::fcntl(file->fd(), F_SETFL, ::fcntl(file->fd(), F_GETFL) | O_NONBLOCK);
  const auto kill_group = [&] {
    // The group holds the child and whatever it started that stayed in it.
    if (own_group) ::kill(-pid, SIGKILL);
  };

  Captured captured;
  std::optional<int> status;
  while (true) {
    if (!status) {
      int st = 0;
      const pid_t r = ::waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        status = st;
      } else if (r < 0 && errno != EINTR) {
        // Waiting failed: taken as a time-out.
        kill_group();
        kill_and_collect(pid);
        return std::unexpected(CaptureError{Kind::TimedOut});
      }
    }
    if (status && !out.is_open() && !err.is_open()) break;
    const auto elapsed = Clock::now() - begin;
    if (elapsed >= limit) {
      kill_group();
      if (!status) {
        kill_and_collect(pid);
        return std::unexpected(CaptureError{Kind::TimedOut});
      }
      return std::unexpected(CaptureError{Kind::OutputStillOpen});
    }
    const auto wait = std::min<Clock::duration>(POLL, limit - elapsed);
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    for (const auto* file : {&out, &err}) {
      if (file->is_open()) fds[count++] = pollfd{file->fd(), POLLIN, 0};
    }
    if (count == 0) {
      std::this_thread::sleep_for(wait);
      continue;
    }
    const int timeout_ms =
        static_cast<int>(std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    if (::poll(fds.data(), count, timeout_ms) <= 0) continue;
    if (out.is_open()) drain(out, captured.out);
    if (err.is_open()) drain(err, captured.err);
  }
  captured.wait_status = *status;
  return captured;
}

std::expected<RunOutput, Error> run_with_output(const Command& command, std::string_view name, Limit limit) {
  auto captured = capture(command, limit, true);
  if (!captured) {
    const auto& e = captured.error();
    const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    switch (e.kind) {
      case CaptureError::Kind::Start:
        return std::unexpected(
            Error(ErrorKind::Start, fmt::format("couldn't start {} ({})", name, os_error(e.error_number))));
      case CaptureError::Kind::TimedOut:
        return std::unexpected(
            Error(ErrorKind::TimedOut, fmt::format("{} didn't finish within {} seconds", name, whole_seconds)));
      case CaptureError::Kind::OutputStillOpen:
        return std::unexpected(
            Error(ErrorKind::TimedOut,
                  fmt::format("{} exited, but its output was still being captured at the {} second deadline", name,
                              whole_seconds)));
    }
  }
  const int status = captured->wait_status;
  RunOutput result;
  result.status_text = status_text(status);
  result.stdout_text = tovrin_i18n::utf8::lossy(captured->out);
  result.stderr_text = tovrin_i18n::utf8::lossy(captured->err);
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? static_cast<std::uint8_t>(WEXITSTATUS(status)) : 0;
  result.success = result.exited && result.exit_code == 0;
  return result;
}

RunOutcome run_command_detailed(Command command, std::string_view name, Limit limit) {
  auto captured = capture(command, limit, false);
  if (!captured) {
    const auto& e = captured.error();
    if (e.kind == CaptureError::Kind::Start)
      return Failed{fmt::format("couldn't start {} ({})", name, os_error(e.error_number))};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return Failed{fmt::format("{} didn't finish within {} seconds", name, seconds)};
  }
  const int status = captured->wait_status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Finished{tovrin_i18n::utf8::lossy(captured->out)};
  auto message = failure_message(name, status, tovrin_i18n::utf8::lossy(captured->err));
  if (WIFEXITED(status)) return Exited{std::move(message), WEXITSTATUS(status)};
  return Failed{std::move(message)};
}

RunOutcome run_detailed(const std::string& program, const std::vector<std::string>& args, Limit limit) {
  Command command{program, args, {}};
  clean_appimage_env(command);
  return run_command_detailed(std::move(command), program, limit);
}

std::expected<std::string, Error> run(const std::string& program, const std::vector<std::string>& args, Limit limit) {
  auto outcome = run_detailed(program, args, limit);
  if (auto* f = std::get_if<Finished>(&outcome)) return std::move(f->output);
  if (auto* e = std::get_if<Exited>(&outcome)) return std::unexpected(Error(ErrorKind::Exited, std::move(e->message)));
  return std::unexpected(Error(ErrorKind::Failed, std::move(std::get<Failed>(outcome).message)));
}

std::string escape_pattern(std::string_view path) {
  static constexpr std::string_view SPECIAL = "$()*+.?[\\]^{|}";
  std::string out;
  for (char c : path) {
    if (SPECIAL.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::expected<bool, Error> running(const std::filesystem::path& path, std::string_view pgrep) {
  const auto& native = path.native();
  if (!tovrin_i18n::utf8::valid(native))
    return std::unexpected(Error(ErrorKind::UnusualPath, "unusual characters in the app's path"));
  auto outcome = run_detailed(std::string(pgrep), {"-f", "--", escape_pattern(native)}, std::chrono::seconds(30));
  if (std::holds_alternative<Finished>(outcome)) return true;
  if (auto* e = std::get_if<Exited>(&outcome)) {
    if (e->code == 1) return false;
    return std::unexpected(Error(ErrorKind::Exited, std::move(e->message)));
  }
  return std::unexpected(Error(ErrorKind::Failed, std::move(std::get<Failed>(outcome).message)));
}

std::expected<void, Error> spawn_detached(Command command) {
  auto started = start(command, Streams::Null, false);
  if (!started)
    return std::unexpected(Error(ErrorKind::Start, fmt::format("couldn't start it ({})", os_error(started.error()))));
  reap_in_background(started->pid);
  return {};
}

}  // namespace tovrin_update::process
