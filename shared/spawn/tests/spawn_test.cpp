#include "tovrin_spawn/spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace spawn_test {

using tovrin_spawn::Spawn;
using tovrin_spawn::Stream;

// The child's standard output, read through a pipe until it ends, and its exit code.
struct Ran {
  std::string out;
  int code = -1;
};

Ran run(Spawn what) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  what.out = Stream::from(pipe_fds[1]);
  auto pid = tovrin_spawn::spawn(what);
  ::close(pipe_fds[1]);
  Ran ran;
  if (!pid) {
    ::close(pipe_fds[0]);
    ADD_FAILURE() << "spawn failed: " << pid.error();
    return ran;
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) ran.out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  const int status = tovrin_spawn::wait(*pid);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

// The error number of a start that must fail; 0 when it started.
int refusal(const Spawn& what) {
  auto pid = tovrin_spawn::spawn(what);
  if (!pid) return pid.error();
  tovrin_spawn::wait(*pid);
  return 0;
}

Spawn shell(std::string script) {
  Spawn what;
  what.program = "/bin/sh";
  what.args = {"-c", std::move(script), "sh-name", "one word; not a command"};
  return what;
}

TEST(Spawn, ArgumentsReachTheProgramAsWrittenAndNoShellReadsThem) {
  const Ran ran = run(shell("printf '%s|%s' \"$0\" \"$1\"; exit 3"));
  EXPECT_EQ(ran.out, "sh-name|one word; not a command");
  EXPECT_EQ(ran.code, 3);
}

TEST(Spawn, TheEnvironmentIsReplacedOnlyWhenGiven) {
  ASSERT_EQ(::setenv("TOVRIN_SPAWN_TEST_INHERITED", "from-parent", 1), 0);
  Spawn inherited = shell("printf '%s' \"$TOVRIN_SPAWN_TEST_INHERITED\"");
  EXPECT_EQ(run(inherited).out, "from-parent");
  Spawn replaced = inherited;
  replaced.environment = std::vector<std::string>{"TOVRIN_SPAWN_TEST_OWN=own"};
  replaced.args[1] = "printf '%s:%s' \"$TOVRIN_SPAWN_TEST_INHERITED\" \"$TOVRIN_SPAWN_TEST_OWN\"";
  EXPECT_EQ(run(replaced).out, ":own");
  ::unsetenv("TOVRIN_SPAWN_TEST_INHERITED");
}

TEST(Spawn, AProgramNameIsLookedUpInPathOnlyWhenAsked) {
  Spawn what;
  what.program = "printf";
  what.args = {"found"};
  EXPECT_EQ(refusal(what), ENOENT);
  what.search_path = true;
  EXPECT_EQ(run(what).out, "found");
  // A name with a slash is a path, never looked up.
  what.program = "./printf";
  what.folder = "/";
  EXPECT_EQ(refusal(what), ENOENT);
}

TEST(Spawn, StreamsFolderGroupAndSignals) {
  Spawn what = shell("cat; pwd; [ \"$(cut -d' ' -f5 /proc/$$/stat)\" = \"$$\" ] && echo leader; "
                     "kill -s PIPE $$; echo survived");
  what.in = Stream::null();
  what.err = Stream::null();
  what.folder = "/";
  what.own_group = true;
  what.default_signals = true;
  // Ignored here, at its default in the child: the child ends by it.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  const Ran ended = run(what);
  EXPECT_EQ(ended.out, std::string("/\nleader\n"));
  EXPECT_EQ(ended.code, 128 + SIGPIPE);
  // Without the reset the child keeps this process's ignored signal and carries on.
  what.default_signals = false;
  const Ran kept = run(what);
  ::sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ(kept.out, std::string("/\nleader\nsurvived\n"));
  EXPECT_EQ(kept.code, 0);
}

}  // namespace spawn_test
