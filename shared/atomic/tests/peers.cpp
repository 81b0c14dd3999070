/*
 * Starts a child process with its standard output on a pipe, reads the pipe to its end, then reaps
 * the child and returns output and exit code. The unprivileged runner and the stat helper both go
 * through that one function: the first puts a setpriv prefix before the command when the effective
 * user is root, the second trims one line feed from the output. Changes of owner also happen only
 * as root, so an ordinary user runs everything under its own account.
 */
#include "peers.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

extern char** environ;

namespace tovrin_atomic_tests {

Run run(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  // The pointers borrow the strings in argv, which outlive the spawn; the null at the end marks
  // where the child's argument list stops.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error(fmt::format("cannot run {}", argv[0]));
  }
  Run result;
  char buf[4096];
  // End of file comes only when no write end is left open, so the parent had to close its own copy
  // first.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  // Reaping comes after the reading, since a child that fills the pipe would otherwise block and
  // never exit.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 reports 137, as in a shell.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool running_as_root() { return ::geteuid() == 0; }

Run run_unprivileged(const std::vector<std::string>& argv, const std::vector<gid_t>& extra_groups) {
  if (!running_as_root()) return run(argv);
  std::vector<std::string> full{"setpriv", fmt::format("--reuid={}", UNPRIVILEGED_UID),
                                fmt::format("--regid={}", UNPRIVILEGED_GID)};
  if (extra_groups.empty()) {
    full.emplace_back("--clear-groups");
  } else {
    full.push_back(fmt::format("--groups={}", fmt::join(extra_groups, ",")));
  }
  // Ends setpriv's own options, so that dashes in argv reach the program.
  full.emplace_back("--");
  full.insert(full.end(), argv.begin(), argv.end());
  return run(full);
}

void give_away(const std::filesystem::path& path) {
  if (!running_as_root()) return;
  // lchown changes a symbolic link itself, not the file it points to.
  if (::lchown(path.c_str(), UNPRIVILEGED_UID, UNPRIVILEGED_GID) != 0) {
    throw std::runtime_error(fmt::format("cannot chown {}", path.string()));
  }
}

std::string stat_format(const std::filesystem::path& path, const std::string& format) {
  auto r = run({"stat", "-c", format, path.string()});
  if (r.exit_code != 0) throw std::runtime_error(fmt::format("stat failed on {}", path.string()));
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

}  // namespace tovrin_atomic_tests
