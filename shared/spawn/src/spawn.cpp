/*
 * Starts a child process through posix_spawn and collects it with waitpid. A request becomes file
 * actions for the three standard streams and the working folder, then attributes for signals and
 * process group, then the argument and environment arrays. Failures come back as error numbers; a
 * started child yields its pid, which the caller hands to wait for the raw status.
 */
#include "tovrin_spawn/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace tovrin_spawn {
namespace {

int add_stream(posix_spawn_file_actions_t& actions, const Stream& stream, int target) {
  switch (stream.kind) {
    case Stream::Kind::Inherit: return 0;
    case Stream::Kind::Null:
      return ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
    case Stream::Kind::Fd: return ::posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
  }
  return EINVAL;
}

// Builds the null-terminated array that exec takes. Its pointers aim into texts, which must
// therefore outlive the result and not change; an empty vector gives the terminator alone.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::expected<pid_t, int> spawn(const Spawn& what) {
  posix_spawn_file_actions_t actions;
  if (const int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return std::unexpected(rc);
  // Keeps the first failure: each later step runs only while this is 0, so one exit below can
  // clean up and report it.
  int rc = 0;
  for (const auto& [stream, target] : {std::pair{&what.in, 0}, std::pair{&what.out, 1}, std::pair{&what.err, 2}})
    if (rc == 0) rc = add_stream(actions, *stream, target);
  if (rc == 0 && what.folder) rc = ::posix_spawn_file_actions_addchdir_np(&actions, what.folder->c_str());

  posix_spawnattr_t attr;
  if (rc == 0) rc = ::posix_spawnattr_init(&attr);
  if (rc != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return std::unexpected(rc);
  }
  short flags = 0;
  // Ignored signals and the blocked mask would otherwise survive exec, so a child could start deaf
  // to SIGPIPE or SIGTERM.
  if (what.default_signals) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&defaults, sig);
    flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &defaults);
  }
  // Group 0 means the child's own pid, which makes it the leader of a new group.
  if (what.own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setpgroup(&attr, 0);
  }
  ::posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> args;
  args.reserve(what.args.size() + 1);
  args.push_back(what.program);
  args.insert(args.end(), what.args.begin(), what.args.end());
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env = what.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = pointers(env);
  char** const child_env = what.environment ? envp.data() : environ;

  pid_t pid = 0;
  // A name with a slash goes to posix_spawn as a path even when a search was asked for.
  const bool search = what.search_path && what.program.find('/') == std::string::npos;
  rc = search ? ::posix_spawnp(&pid, what.program.c_str(), &actions, &attr, argv.data(), child_env)
              : ::posix_spawn(&pid, what.program.c_str(), &actions, &attr, argv.data(), child_env);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(rc);
  return pid;
}

// Returns the raw waitpid status, to be read with WIFEXITED and its kin; a wait interrupted by a
// signal is taken up again.
int wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace tovrin_spawn
