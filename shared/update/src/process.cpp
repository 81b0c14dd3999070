#include "tovrin_update/process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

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

// Sleeps the whole duration even when a signal cuts a sleep short.
void sleep_for(std::chrono::nanoseconds d) {
  struct timespec req {
    static_cast<time_t>(d.count() / 1'000'000'000), static_cast<long>(d.count() % 1'000'000'000)
  };
  struct timespec rem {};
  while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

int wait_retrying(pid_t pid, int* status) {
  int r;
  do {
    r = ::waitpid(pid, status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

void kill_and_collect(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status;
  wait_retrying(pid, &status);
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status: {}", WEXITSTATUS(status));
  const int sig = WTERMSIG(status);
  const char* abbrev = ::sigabbrev_np(sig);
  if (abbrev) return fmt::format("signal: {} (SIG{})", sig, abbrev);
  return fmt::format("signal: {}", sig);
}

struct Pipe {
  int read = -1;
  int write = -1;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What a reader thread hands back; shared so that a reader left running owns it alone.
struct ReaderState {
  std::atomic<bool> done{false};
  std::string bytes;
};

struct Spawned {
  pid_t pid;
};

// Starts the child with the given standard streams (-1 for the null device).
std::expected<pid_t, int> start(const Command& command, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    ::posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  else
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err_fd >= 0)
    ::posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  else
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> args;
  args.push_back(command.program);
  args.insert(args.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env = command.environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(rc);
  return pid;
}

std::string failure_message(std::string_view name, int status, const std::string& err) {
  const auto trimmed = text::trim(err);
  if (!trimmed.empty()) return std::string(trimmed);
  return fmt::format("{} failed ({})", name, status_text(status));
}

}  // namespace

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

RunOutcome run_command_detailed(Command command, std::string_view name, Limit limit) {
  auto out = make_pipe();
  if (!out) return Failed{fmt::format("couldn't start {} ({})", name, os_error(out.error()))};
  auto err = make_pipe();
  if (!err) {
    close_fd(out->read);
    close_fd(out->write);
    return Failed{fmt::format("couldn't start {} ({})", name, os_error(err.error()))};
  }
  auto started = start(command, out->write, err->write);
  close_fd(out->write);
  close_fd(err->write);
  if (!started) {
    close_fd(out->read);
    close_fd(err->read);
    return Failed{fmt::format("couldn't start {} ({})", name, os_error(started.error()))};
  }
  const pid_t pid = *started;

  auto out_state = std::make_shared<ReaderState>();
  auto err_state = std::make_shared<ReaderState>();
  const auto launch = [](std::shared_ptr<ReaderState> state, int fd) {
    std::thread t([state, fd] {
      name_thread("helper-output");
      state->bytes = read_all(fd);
      state->done.store(true, std::memory_order_release);
    });
    t.detach();
  };
  try {
    launch(out_state, out->read);
  } catch (const std::system_error& e) {
    close_fd(out->read);
    close_fd(err->read);
    kill_and_collect(pid);
    return Failed{fmt::format("couldn't read the output of {} ({})", name, e.code().message())};
  }
  try {
    launch(err_state, err->read);
  } catch (const std::system_error& e) {
    close_fd(err->read);
    kill_and_collect(pid);
    return Failed{fmt::format("couldn't read the output of {} ({})", name, e.code().message())};
  }

  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  const auto timed_out = [&] { return Failed{fmt::format("{} didn't finish within {} seconds", name, seconds)}; };
  const auto begin = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now < begin ? std::chrono::nanoseconds{0} : now - begin;
  };

  int status = 0;
  while (true) {
    const int r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if ((r == 0 && elapsed() >= limit) || (r < 0 && errno != EINTR)) {
      kill_and_collect(pid);
      return timed_out();
    }
    sleep_for(POLL);
  }
  while (!(out_state->done.load(std::memory_order_acquire) && err_state->done.load(std::memory_order_acquire))) {
    // A descendant that keeps the pipes open.
    if (elapsed() >= limit) return timed_out();
    sleep_for(POLL);
  }

  const auto output = tovrin_i18n::utf8::lossy(out_state->bytes);
  const auto errors = tovrin_i18n::utf8::lossy(err_state->bytes);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Finished{output};
  auto message = failure_message(name, status, errors);
  if (WIFEXITED(status)) return Exited{std::move(message), WEXITSTATUS(status)};
  return Failed{std::move(message)};
}

RunOutcome run_detailed(const std::string& program, const std::vector<std::string>& args, Limit limit) {
  Command command{program, args, {}};
  clean_appimage_env(command);
  return run_command_detailed(std::move(command), program, limit);
}

std::expected<std::string, std::string> run(const std::string& program, const std::vector<std::string>& args,
                                            Limit limit) {
  auto outcome = run_detailed(program, args, limit);
  if (auto* f = std::get_if<Finished>(&outcome)) return std::move(f->output);
  if (auto* e = std::get_if<Exited>(&outcome)) return std::unexpected(std::move(e->message));
  return std::unexpected(std::move(std::get<Failed>(outcome).message));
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

std::expected<bool, std::string> running(const std::filesystem::path& path, std::string_view pgrep) {
  const auto& native = path.native();
  if (!tovrin_i18n::utf8::valid(native)) return std::unexpected(std::string("unusual characters in the app's path"));
  auto outcome = run_detailed(std::string(pgrep), {"-f", "--", escape_pattern(native)}, std::chrono::seconds(30));
  if (std::holds_alternative<Finished>(outcome)) return true;
  if (auto* e = std::get_if<Exited>(&outcome)) {
    if (e->code == 1) return false;
    return std::unexpected(std::move(e->message));
  }
  return std::unexpected(std::move(std::get<Failed>(outcome).message));
}

std::expected<void, std::string> spawn_detached(Command command) {
  std::promise<std::expected<void, int>> promise;
  auto result = promise.get_future();
  try {
    std::thread reaper([command = std::move(command), promise = std::move(promise)]() mutable {
      name_thread("reap-child");
      auto started = start(command, -1, -1);
      command = Command{};
      if (!started) {
        promise.set_value(std::unexpected(started.error()));
        return;
      }
      promise.set_value({});
      int status;
      wait_retrying(*started, &status);
    });
    reaper.detach();
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("couldn't start a thread to wait for it ({})", e.code().message()));
  }
  try {
    auto started = result.get();
    if (!started) return std::unexpected(fmt::format("couldn't start it ({})", os_error(started.error())));
    return {};
  } catch (const std::future_error&) {
    return std::unexpected(std::string("couldn't start it (its thread ended before starting it)"));
  }
}

}  // namespace tovrin_update::process
