#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include <fmt/format.h>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include <tovrin_test_support/log_capture.hpp>
#include "tovrin_update/self_update/records.hpp"

namespace records_test {

namespace {

namespace fs = std::filesystem;
using namespace tovrin_update;
using namespace tovrin_update::self_update;
using tovrin_test_support::read_file;
using tovrin_test_support::TempDir;

constexpr std::int64_t NOW = 1'700'000'000;
Clock at(std::int64_t t) {
  return [t] { return t; };
}

release::Release rel(std::string tag) { return {.tag = tag, .version = version::parse(tag)}; }

TEST(SelfUpdateRecord, WrittenAndReadWithinADay) {
  TempDir dir;
  const paths::Paths p{dir / "data", dir / "cache"};
  dir.write("data/logs/self-update-error.txt", "old failure");
  dir.write("data/self-update-done.txt", "0.1.0");
  replace::mark_installed(p.data, rel("v0.21.0"), at(NOW));
  EXPECT_EQ(read_file(p.data / "self-update.txt"), fmt::format("v0.21.0\n{}\n0.21.0\n", NOW));
  EXPECT_FALSE(fs::exists(p.data / "logs" / "self-update-error.txt"));
  EXPECT_FALSE(fs::exists(p.data / "self-update-done.txt"));

  EXPECT_TRUE(detect::just_updated_to(p, rel("v0.21.0"), at(NOW + 86399)));
  EXPECT_FALSE(detect::just_updated_to(p, rel("v0.21.0"), at(NOW + 86400)));
  EXPECT_FALSE(detect::just_updated_to(p, rel("v0.21.0"), at(NOW - 1)));
  EXPECT_FALSE(detect::just_updated_to(p, rel("0.21.0"), at(NOW)));
}

TEST(SelfUpdateRecord, MalformedRecordsGiveFalse) {
  TempDir dir;
  const paths::Paths p{dir.path(), dir / "cache"};
  struct Case {
    std::string content;
    bool want;
  };
  const Case cases[] = {
      {fmt::format("v1\r\n{}\r\n1.0.0\r\n", NOW), true},
      {fmt::format("v1\n+{}", NOW), true},
      {"v1\n", false},
      {"v1\nsoon\n1.0.0\n", false},
      {"v1\n12a\n", false},
      {"v1\n-9223372036854775808\n", false},
      {"v1\n99999999999999999999\n", false},
      {fmt::format("v1\xFF\n{}\n", NOW), false},
      {"", false},
  };
  for (const auto& c : cases) {
    dir.write("self-update.txt", c.content);
    EXPECT_EQ(detect::just_updated_to(p, rel("v1"), at(NOW)), c.want) << c.content;
  }
  fs::remove(dir / "self-update.txt");
  EXPECT_FALSE(detect::just_updated_to(p, rel("v1"), at(NOW)));
}

TEST(SelfUpdateRecord, WriteFailureIsLoggedAndTheOldRecordsStillGo) {
  TempDir dir;
  dir.write("data/self-update-done.txt", "0.1.0");
  fs::create_directories(dir / "data" / "self-update.txt" / "x");
  tovrin_test_support::LogCapture log;
  replace::mark_installed(dir / "data", rel("v1.0.0"), at(NOW));
  EXPECT_FALSE(fs::exists(dir / "data" / "self-update-done.txt"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0].message, testing::StartsWith("couldn't record the self-update: couldn't replace "));
  EXPECT_EQ(log.lines()[0].target, "tovrin_update::self_update::replace");
}

TEST(SchedulingOutcome, FailureRemovesTheRecord) {
  TempDir dir;
  replace::mark_installed(dir.path(), rel("v1.0.0"), at(NOW));
  auto ok = replace::unmark_unless_scheduled(Restart(process::Command{"/bin/true", {}, {}}), dir.path());
  EXPECT_TRUE(ok);
  helper::record_done(dir.path(), "1.0.0");
  EXPECT_TRUE(fs::exists(dir / "self-update.txt"));
  EXPECT_EQ(read_file(dir / "self-update-done.txt"), "1.0.0");
  auto failed = replace::unmark_unless_scheduled(std::unexpected(Error(ErrorKind::Restart, "no")), dir.path());
  EXPECT_EQ(failed.error().text, "no");
  EXPECT_FALSE(fs::exists(dir / "self-update.txt"));
}

TEST(FailureRecord, ReadOnceShortenedAndNeverThroughALink) {
  TempDir dir;
  const paths::Paths p{dir.path(), dir / "cache"};
  const auto file = dir / "logs" / "self-update-error.txt";
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {std::string(5000, 'a'), std::string(4096, 'a') + ellipsis},
      {std::string(4096, 'b'), std::string(4096, 'b')},
      // A two-byte character cut at the limit.
      {std::string(4095, 'c') + "\xC3\xA9tail", std::string(4095, 'c') + ellipsis},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) {
    dir.write("logs/self-update-error.txt", c.content);
    EXPECT_EQ(helper::take_failure(p), c.want);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(helper::take_failure(p), std::nullopt);
  }
  const auto target = dir.write("elsewhere.txt", "secret");
  fs::create_symlink(target, file);
  EXPECT_EQ(helper::take_failure(p), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file));
}

// Neither record holds the thread when something that is no record stands in its place: the
// update record then tells of no update, the failure record of no failure, and neither is read past
// what a record can be.
TEST(SelfUpdateRecord, WhatCannotBeARecordIsNoneWithoutWaitingOrReadingItWhole) {
  constexpr std::uint64_t BOUND = 1u << 20;
  for (const auto kind : tovrin_test_support::UNFIT) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    TempDir dir;
    const paths::Paths p{dir.path(), dir / "cache"};
    const auto record = dir / "self-update.txt";
    tovrin_test_support::plant(record, kind);
    bool updated = true;
    auto run = tovrin_test_support::watched([&] { updated = detect::just_updated_to(p, rel("v1"), at(NOW)); }, BOUND,
                                            std::chrono::seconds(10), record);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, BOUND);
    EXPECT_FALSE(updated);

    const auto failure = dir / "logs" / "self-update-error.txt";
    tovrin_test_support::plant(failure, kind);
    std::optional<std::string> taken = "";
    run = tovrin_test_support::watched([&] { taken = helper::take_failure(p); }, BOUND, std::chrono::seconds(10),
                                       failure);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, BOUND);
    EXPECT_EQ(taken, kind == tovrin_test_support::Unfit::Sparse ? std::optional(std::string(4096, '\0') + "\xE2\x80\xA6")
                                                              : std::nullopt);
  }
}

// The processes whose command line holds `needle`, and whether one of them has a `sleep` of its own
// running: a waiting shell script inside its loop.
bool sleeping_script_holding(const std::string& needle) {
  std::vector<std::string> scripts;
  std::vector<std::pair<std::string, std::string>> sleeps;  // pid, parent pid
  // A process may end while it is read: what it leaves is read as empty.
  const auto text = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (text(entry.path() / "cmdline").find(needle) != std::string::npos) scripts.push_back(pid);
    std::istringstream stat(text(entry.path() / "stat"));
    std::string self, comm, state, parent;
    if (stat >> self >> comm >> state >> parent && comm == "(sleep)") sleeps.emplace_back(pid, parent);
  }
  for (const auto& [pid, parent] : sleeps) {
    if (std::find(scripts.begin(), scripts.end(), parent) != scripts.end()) return true;
  }
  return false;
}

TEST(Restart, RelaunchWaitsForTheOldProcessThenStartsTheNewOne) {
  TempDir dir;
  const auto marker = dir / "started";
  tovrin_test_support::ScopedEnv pretend("PALEVO_LAUNCHER_PRETEND_VERSION", "9.9.9");
  tovrin_test_support::ScopedEnv own("MY_APP_PRETEND_VERSION", "9.9.9");
  // A stand-in for the old launcher, which ends when the test closes its pipe.
  // Kept from the relaunch's own processes, or they would hold the pipe open after the test's end.
  int held[2];
  ASSERT_EQ(::pipe2(held, O_CLOEXEC), 0);
  const pid_t old = ::fork();
  if (old == 0) {
    ::close(held[1]);
    char c = 0;
    (void)!::read(held[0], &c, 1);
    ::_exit(0);
  }
  ::close(held[0]);
  const auto script = fmt::format("echo \"${{PALEVO_LAUNCHER_PRETEND_VERSION-none}} ${{MY_APP_PRETEND_VERSION-none}} $1\" > '{}'",
                                  marker.string());
  auto restart = relaunch::relaunch_after_exit("my-app", old, {"/bin/sh", "-c", script, "sh", "arg one"});
  ASSERT_TRUE(std::move(restart).run());
  // The relaunch script is inside its wait while the old process runs: nothing started yet.
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return sleeping_script_holding(marker.string()); },
                                              [](bool waiting) { return waiting; }));
  EXPECT_FALSE(fs::exists(marker));
  ::close(held[1]);
  int status;
  ::waitpid(old, &status, 0);
  const auto started =
      tovrin_test_support::wait_until([&] { return fs::exists(marker) ? read_file(marker) : std::string(); },
                                      [](const std::string& text) { return !text.empty(); });
  EXPECT_EQ(started.last, "none none arg one\n");

  auto broken = Restart(process::Command{"/nonexistent", {}, {}});
  EXPECT_EQ(std::move(broken).run().error().text, "couldn't schedule the restart (couldn't start it (No such file or directory))");
}

}  // namespace

namespace {

TEST(Restart, TheCommandIsTheWaitingShellScript) {
  tovrin_test_support::ScopedEnv pretend("PALEVO_LAUNCHER_PRETEND_VERSION", "9.9.9");
  auto restart = tovrin_update::self_update::relaunch::relaunch_after_exit("palevo-launcher", 4711,
                                                                          {"/usr/bin/open", "/Applications/A b.app"});
  const auto& cmd = restart.command();
  EXPECT_EQ(cmd.program, "/bin/sh");
  const std::string script =
      "pid=$1; shift; i=0; while kill -0 \"$pid\" 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
      "exec \"$@\"";
  EXPECT_EQ(script.size(), 113U);
  EXPECT_EQ(cmd.args, (std::vector<std::string>{"-c", script, "sh", "4711", "/usr/bin/open", "/Applications/A b.app"}));
  const auto env = cmd.environment();
  for (const auto& e : env) EXPECT_FALSE(e.starts_with("PALEVO_LAUNCHER_PRETEND_VERSION=")) << e;
}

}  // namespace

}  // namespace records_test
