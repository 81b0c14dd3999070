#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "tovrin_update/process.hpp"

namespace process_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update::process;
using namespace std::chrono_literals;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

RunOutcome sh(const std::string& script, Limit limit = 20s) {
  return run_command_detailed(Command{"/bin/sh", {"-c", script}, {}}, "helper", limit);
}

TEST(Run, OutcomesByExit) {
  EXPECT_EQ(sh("echo out; echo err >&2"), RunOutcome(Finished{"out\n"}));
  EXPECT_EQ(sh("exit 3"), RunOutcome(Exited{"helper failed (exit status: 3)", 3}));
  EXPECT_EQ(sh("printf '   bad thing happened\\n' >&2; exit 4"), RunOutcome(Exited{"bad thing happened", 4}));
  EXPECT_EQ(sh("kill -9 $$"), RunOutcome(Failed{"helper failed (signal: 9 (SIGKILL))"}));
  EXPECT_EQ(sh("echo dying >&2; kill -TERM $$"), RunOutcome(Failed{"dying"}));
  EXPECT_EQ(sh("printf 'a\\377b\\300'"), RunOutcome(Finished{"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}));
}

TEST(Run, LargeOutputNeverBlocksAndIsCapped) {
  // 20 MB on standard output and 1 MB on standard error.
  auto outcome = sh("head -c 20000000 /dev/zero | tr '\\0' 'x'; head -c 1000000 /dev/zero >&2");
  auto* finished = std::get_if<Finished>(&outcome);
  ASSERT_NE(finished, nullptr);
  EXPECT_EQ(finished->output.size(), MAX_OUTPUT_BYTES);
  EXPECT_EQ(finished->output.find_first_not_of('x'), std::string::npos);
}

TEST(Run, TimeLimitKillsAndReportsWholeSeconds) {
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(sh("sleep 30", 1500ms), RunOutcome(Failed{"helper didn't finish within 1 seconds"}));
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(sh("sleep 30", 300ms), RunOutcome(Failed{"helper didn't finish within 0 seconds"}));
}

TEST(Run, DescendantHoldingThePipeTimesOut) {
  // The child exits at once; its background descendant keeps standard output open.
  EXPECT_EQ(sh("sleep 3 & exit 0", 1s), RunOutcome(Failed{"helper didn't finish within 1 seconds"}));
}

TEST(Run, MissingProgram) {
  const auto begin = std::chrono::steady_clock::now();
  auto outcome = run_detailed("/nonexistent/tool", {}, 5s);
  EXPECT_EQ(outcome, RunOutcome(Failed{"couldn't start /nonexistent/tool (No such file or directory)"}));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_EQ(run("/nonexistent/tool", {}, 5s).error().text, "couldn't start /nonexistent/tool (No such file or directory)");
}

TEST(Run, RunDropsTheExitCode) {
  EXPECT_EQ(run("/bin/sh", {"-c", "exit 3"}, 5s).error().text, "/bin/sh failed (exit status: 3)");
  EXPECT_EQ(run("/bin/sh", {"-c", "printf ' x '"}, 5s).value(), " x ");
}

TEST(Environment, AppImageVariablesAreRemovedOnlyInsideAnAppImage) {
  const auto probe = std::string("echo \"${LD_LIBRARY_PATH-unset}|${QT_PLUGIN_PATH-unset}|${APPIMAGE-unset}|${HOME-unset}\"");
  ScopedEnv lib("LD_LIBRARY_PATH", "/x/lib");
  ScopedEnv qt("QT_PLUGIN_PATH", "/x/qt");
  {
    ScopedEnv appimage("APPIMAGE", std::nullopt);
    EXPECT_EQ(run("/bin/sh", {"-c", probe}, 5s).value(), fmt::format("/x/lib|/x/qt|unset|{}\n", std::getenv("HOME")));
  }
  ScopedEnv appimage("APPIMAGE", "");
  EXPECT_EQ(run("/bin/sh", {"-c", probe}, 5s).value(), fmt::format("unset|unset|unset|{}\n", std::getenv("HOME")));
  // run_command_detailed leaves the command as it is.
  EXPECT_EQ(std::get<Finished>(run_command_detailed(Command{"/bin/sh", {"-c", probe}, {}}, "sh", 5s)).output,
            fmt::format("/x/lib|/x/qt||{}\n", std::getenv("HOME")));
}

TEST(Running, EscapesThePatternAndMapsPgrepExits) {
  EXPECT_EQ(escape_pattern("/A p.app/(x)$*+?[\\]^{|}é"), "/A p\\.app/\\(x\\)\\$\\*\\+\\?\\[\\\\\\]\\^\\{\\|\\}é");

  TempDir dir;
  // A pgrep stand-in that records its arguments and exits as told.
  const auto fake = dir.write("pgrep", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" > '{}'\n"
                                                   "[ -f '{}' ] && {{ echo 'pgrep: bad pattern' >&2; exit 2; }}\nexit 1\n",
                                                   (dir / "args").string(), (dir / "fail").string()));
  fs::permissions(fake, fs::perms(0755));
  EXPECT_EQ(running("/Apps/My.app (1)", fake.string()), false);
  EXPECT_EQ(read_file(dir / "args"), "-f\n--\n/Apps/My\\.app \\(1\\)\n");
  dir.write("fail", "");
  EXPECT_EQ(running("/x", fake.string()).error().text, "pgrep: bad pattern");
  EXPECT_EQ(running(std::string("/bad\xFF")).error().text, "unusual characters in the app's path");

  // The real pgrep against a real process.
  const auto program = dir / "odd.name (v2)" / "sleeper";
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  ASSERT_TRUE(spawn_detached(Command{program.string(), {"5"}, {}}));
  EXPECT_EQ(running(program), true);
  EXPECT_EQ(running(dir / "odd.name (v2)" / "other"), false);
}

TEST(SpawnDetached, ReturnsOnceStarted) {
  TempDir dir;
  const auto marker = dir / "done";
  // The child runs until the test lets it go through a FIFO: the spawn returned while it ran.
  const auto go = dir / "go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  ASSERT_TRUE(spawn_detached(
      Command{"/bin/sh", {"-c", fmt::format("read x < '{}'; touch '{}'", go.string(), marker.string())}, {}}));
  EXPECT_FALSE(fs::exists(marker));
  std::ofstream(go) << "go\n";
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return fs::exists(marker); }, [](bool there) { return there; }));

  EXPECT_EQ(spawn_detached(Command{"/nonexistent/x", {}, {}}).error().text, "couldn't start it (No such file or directory)");
}

TEST(ReadAll, NoPipeReadsNothing) { EXPECT_EQ(read_all(-1), ""); }

}  // namespace

}  // namespace process_test
