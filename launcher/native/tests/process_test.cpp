/*
 * Starts child processes through the runner and the opening helpers and checks the captured text,
 * the status, the error wording and the time taken. The runner tests are short shell scripts, each
 * provoking one ending: a normal exit, a signal, a timeout or a program that can't be started. The
 * opening tests hand over a folder of substitute tools that record their calls, so no desktop
 * program is needed. Such calls may return before the child has done its work, so those tests poll
 * for its traces. Sandbox and AppImage behaviour depends on environment variables, which the tests
 * set for a limited scope.
 */
#include "palevo_launcher_native/host/process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>
#include <tovrin_test_support/wait.hpp>
#include <nlohmann/json.hpp>

#include "tovrin_log/log.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "tovrin_update/plist.hpp"

// POSIX leaves it to the program to declare this variable. Started passes it on so that its child
// gets our environment.
extern char** environ;

namespace process_test {

namespace fs = std::filesystem;
using namespace palevo_launcher_native::process;
using namespace std::chrono_literals;
using tovrin_test_support::read_file;
using tovrin_test_support::ScopedEnv;
using tovrin_test_support::TempDir;

namespace {

// The script travels as one argument to -c, so the shell alone interprets it. The ten seconds are
// an upper bound for scripts that should end at once.
std::expected<RunOutput, palevo_launcher_native::process::Error> sh(const std::string& script, Limit limit = 10s) {
  return run_with_output("/bin/sh", {"-c", script}, limit);
}

TEST(Runner, CapturesBothStreamsAndTheStatus) {
  auto quiet = sh("exit 0");
  ASSERT_TRUE(quiet) << quiet.error();
  EXPECT_EQ(quiet->status_text, "exit status: 0");
  EXPECT_EQ(quiet->stdout_text, "");
  EXPECT_EQ(quiet->stderr_text, "");
  EXPECT_TRUE(quiet->exited);
  EXPECT_EQ(quiet->exit_code, 0);
  EXPECT_TRUE(quiet->success);
  EXPECT_EQ(output_result("sh", *quiet), "");

  auto both = sh("printf 'out\\377put'; printf 'err' >&2; exit 3");
  ASSERT_TRUE(both);
  // The byte 0xFF (octal 377) is not valid UTF-8 and comes back as the three bytes of the
  // replacement character U+FFFD. The text around it is kept.
  EXPECT_EQ(both->stdout_text, "out\xEF\xBF\xBDput");
  EXPECT_EQ(both->stderr_text, "err");
  EXPECT_EQ(both->exit_code, 3);
  EXPECT_FALSE(both->success);

  // $$ is the shell's own process id, so the shell itself dies from the signal rather than exiting
  // with a code.
  auto killed = sh("kill -9 $$");
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->status_text, "signal: 9 (SIGKILL)");
  EXPECT_FALSE(killed->exited);
  // The code is 0 here although the child was killed, so it means something only when exited is
  // true.
  EXPECT_EQ(killed->exit_code, 0);
  EXPECT_FALSE(killed->success);
}

TEST(Runner, OutputResultPrefersTrimmedStandardError) {
  struct Case {
    std::string script;
    std::expected<std::string, std::string> expected;
  };
  // Standard error matters only when the tool failed. It is trimmed, and if nothing but white
  // space is left, the status is named instead. Standard output is passed on untrimmed, as
  // "fine\n" shows.
  const Case cases[] = {
      {"echo fine", std::string("fine\n")},
      {"exit 1", std::unexpected(std::string("tool failed (exit status: 1)"))},
      {"printf '  \\n\\n ' >&2; exit 2", std::unexpected(std::string("tool failed (exit status: 2)"))},
      {"printf '\\n  it broke \\n' >&2; exit 1", std::unexpected(std::string("it broke"))},
      {"echo ignored >&2; exit 0", std::string("")},
  };
  for (const auto& c : cases) {
    auto output = sh(c.script);
    ASSERT_TRUE(output);
    const auto result = output_result("tool", *output);
    // Only the text of the error is kept, so that both sides have the same type and can be
    // compared directly.
    const std::expected<std::string, std::string> words =
        result ? std::expected<std::string, std::string>(*result) : std::unexpected(result.error().text);
    EXPECT_EQ(words, c.expected) << c.script;
  }
}

TEST(Runner, KeepsTheFirstEightMebibytesAndDrainsTheRest) {
  // Both streams overflow at once: neither may stall the child while the other is read.
  auto output = sh("head -c 10485760 /dev/zero | tr '\\0' a & head -c 10485760 /dev/zero | tr '\\0' b >&2; wait");
  ASSERT_TRUE(output) << output.error();
  // Each stream carries 10 MiB, more than OUTPUT_CAP. The surplus must still be read and dropped,
  // since otherwise the writers would block on a full pipe, wait would not return and the run
  // would time out.
  EXPECT_TRUE(output->success);
  EXPECT_EQ(output->stdout_text, std::string(OUTPUT_CAP, 'a'));
  EXPECT_EQ(output->stderr_text, std::string(OUTPUT_CAP, 'b'));
}

// Signal 0 only asks whether the process exists, and a zombie still answers. On Linux the state
// follows the program name in the stat file, as in "123 (sleep) Z". The search runs from the end
// because the name may contain a bracket itself. Without /proc the text is empty and the signal
// alone decides.
bool gone_or_zombie(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(Runner, TimeOutKillsTheChildAndWhatItStarted) {
  TempDir dir;
  const auto pid_file = dir / "pid";
  const auto begin = std::chrono::steady_clock::now();
  // $! is the id of the background sleep, which is a grandchild of this process. The shell writes
  // it down and then waits far beyond the one-second limit.
  auto output = sh("sleep 30 & echo $! > '" + pid_file.string() + "'; wait", 1s);
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().text, "/bin/sh didn't finish within 1 seconds");
  EXPECT_EQ(output.error().kind, palevo_launcher_native::process::ErrorKind::TimedOut);
  // The sleep would last 30 seconds, so returning within three shows that the runner did not wait
  // for it.
  EXPECT_LT(took, 3s);
  const pid_t grandchild = std::stoi(read_file(pid_file));
  // Polled, because the killed process may take a moment to vanish or to become a zombie.
  EXPECT_TRUE(
      tovrin_test_support::wait_until([&] { return gone_or_zombie(grandchild); }, [](bool gone) { return gone; }));

  // A limit of zero is valid and means that the time is up at once.
  auto instant = sh("sleep 5", 0s);
  ASSERT_FALSE(instant);
  EXPECT_EQ(instant.error().text, "/bin/sh didn't finish within 0 seconds");
}

TEST(Runner, OutputHeldOpenByADescendantHitsTheDeadline) {
  TempDir dir;
  const auto begin = std::chrono::steady_clock::now();
  // The shell ends immediately, but the sleep has inherited its output, so the pipes never reach
  // their end. The runner has to give up at the deadline, and its message says that the program
  // did exit.
  auto output = sh("sleep 30 & exit 0", 1s);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().text, "/bin/sh exited, but its output was still being captured at the 1 second deadline");
  EXPECT_EQ(output.error().kind, palevo_launcher_native::process::ErrorKind::TimedOut);
}

TEST(Runner, MissingProgramIsNamed) {
  auto output = run_with_output("/nonexistent/tool", {}, 5s);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().text, "couldn't start /nonexistent/tool (No such file or directory)");
  // A name without a slash is searched for on PATH. The error repeats the name as it was given.
  auto bare = run("no-such-tool-on-path-xyz", {}, 5s);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().text, "couldn't start no-such-tool-on-path-xyz (No such file or directory)");
  EXPECT_EQ(bare.error().kind, palevo_launcher_native::process::ErrorKind::Start);
}

TEST(Runner, ArgumentsReachTheChildUnchangedWithoutAShell) {
  // The shell takes "sh" as $0 and prints each later argument followed by a bar. $(id) and the
  // quotes come back literally, and the empty last argument still yields its own bar, which is why
  // the result ends in two.
  const std::vector<std::string> args = {"-c", "printf '%s|' \"$@\"", "sh", "a b", "$(id)", "'q'", ""};
  EXPECT_EQ(run("/bin/sh", args, 5s), std::string("a b|$(id)|'q'||"));
}

TEST(Runner, AppImageVariablesAreKeptFromChildren) {
  ScopedEnv library("LD_LIBRARY_PATH", "/tmp/appimage-libs");
  // The form ${X-unset} prints the word only for a variable that is not set, so an empty value
  // would show up as a difference.
  const std::string script = "echo \"${LD_LIBRARY_PATH-unset} ${APPDIR-unset} ${HOME:+home}\"";
  {
    ScopedEnv appdir("APPDIR", "/tmp/mnt");
    ScopedEnv appimage("APPIMAGE", "");
    // While the AppImage variables are set, the child sees neither APPDIR nor the library path.
    // HOME still gets through, so the environment is filtered and not emptied.
    EXPECT_EQ(run("/bin/sh", {"-c", script}, 5s), std::string("unset unset home\n"));
  }
  // Outside an AppImage the same library path belongs to the user and is passed on.
  EXPECT_EQ(run("/bin/sh", {"-c", script}, 5s), std::string("/tmp/appimage-libs unset home\n"));
}

TEST(Runner, ReadAllStopsAtTheCap) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The writer needs its own thread: a pipe holds far less than this amount, so writing it all
  // before reading would block forever. It sends 64 KiB at a time until at least 100,000 bytes
  // more than the cap are out.
  std::thread writer([fd = fds[1]] {
    std::string chunk(1 << 16, 'x');
    for (std::size_t sent = 0; sent < OUTPUT_CAP + 100'000; sent += chunk.size()) {
      if (::write(fd, chunk.data(), chunk.size()) < 0) break;
    }
    ::close(fd);
  });
  EXPECT_EQ(read_all(fds[0]).size(), OUTPUT_CAP);
  writer.join();
  // A descriptor that can't be read gives an empty text, not an error.
  EXPECT_EQ(read_all(-1), "");
}

TEST(Commands, SandboxRelayAndScopes) {
  // Clears the variable first, so the plain case also holds where the tests inherit it. The marker
  // file can't be hidden that way, hence the skip.
  ScopedEnv flatpak("FLATPAK_ID", std::nullopt);
  if (fs::exists("/.flatpak-info")) GTEST_SKIP() << "this machine is a Flatpak sandbox";
  EXPECT_FALSE(in_sandbox());
  auto plain = binary_command("/opt/app/bin/tool", {"--x"}, {{"MODE", "1"}});
  EXPECT_EQ(plain.program, "/opt/app/bin/tool");
  EXPECT_EQ(plain.args, (std::vector<std::string>{"--x"}));
  // The working folder is the one that holds the program, both here and in the relayed case.
  EXPECT_EQ(plain.cwd, fs::path("/opt/app/bin"));
  ASSERT_EQ(plain.env.size(), 1u);
  EXPECT_EQ(plain.env[0].second, std::optional<std::string>("1"));
  EXPECT_EQ(flatpak_command().program, "flatpak");

  // An empty value is enough: it matters that the variable is set, not what it says.
  ScopedEnv sandboxed("FLATPAK_ID", "");
  EXPECT_TRUE(in_sandbox());
  auto relayed = binary_command("/opt/app/bin/tool", {"--x"}, {{"MODE", "a b=c"}});
  EXPECT_EQ(relayed.program, "flatpak-spawn");
  // On the host side the variables travel as --env options, which must come before the program, as
  // whatever follows it is the program's own arguments. The value "a b=c" stays within one
  // argument, so its space and second equals sign do no harm.
  EXPECT_EQ(relayed.args, (std::vector<std::string>{"--host", "--env=MODE=a b=c", "/opt/app/bin/tool", "--x"}));
  EXPECT_EQ(relayed.cwd, fs::path("/opt/app/bin"));
  auto fp = flatpak_command();
  EXPECT_EQ(fp.program, "flatpak-spawn");
  EXPECT_EQ(fp.args, (std::vector<std::string>{"--host", "flatpak"}));

  using palevo_launcher_native::packages::flatpak_scope;
  EXPECT_EQ(flatpak_scope(std::nullopt), "--system");
  EXPECT_EQ(flatpak_scope("system"), "--system");
  EXPECT_EQ(flatpak_scope("user"), "--user");
  // The comparison is exact. "User" with a capital is taken as the name of an installation, just
  // like "extra".
  EXPECT_EQ(flatpak_scope("User"), "--installation=User");
  EXPECT_EQ(flatpak_scope("extra"), "--installation=extra");
}

TEST(Commands, ClockBeforeTheEpochReadsZero) {
  using palevo_launcher_native::unix_seconds;
  // Times before 1970 are raised to 0, so callers never see a negative number.
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point{} - 10s), 0);
  // The 999 milliseconds are cut off, not rounded up.
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point{} + 1700000000s + 999ms), 1700000000);
  EXPECT_GT(palevo_launcher_native::now(), 1700000000);
}

// --- Opening and launching.

// A process of our own, by id, so the test ends exactly what it started.
struct Started {
  // The id of the child is also the id of its process group, which is what the destructor signals.
  pid_t pid = -1;
  // The arguments are taken by value because posix_spawn wants pointers to writable text that stay
  // valid during the call. The first one must be a path, since PATH is not searched.
  explicit Started(std::vector<std::string> argv) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    // The argument list has to end with a null pointer.
    raw.push_back(nullptr);
    // Its own process group, so that what the shell starts ends with it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for a new group numbered like the child itself.
    posix_spawnattr_setpgroup(&attr, 0);
    EXPECT_EQ(::posix_spawn(&pid, raw[0], nullptr, &attr, raw.data(), environ), 0);
    posix_spawnattr_destroy(&attr);
  }
  ~Started() {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

TEST(Opening, IsRunningMatchesTheNameLiterally) {
  EXPECT_EQ(pgrep_pattern("a.b"), "a\\.b");
  // Each character with a meaning in a regular expression gets a backslash. The space at the end
  // of the list has none and stays as it is.
  EXPECT_EQ(pgrep_pattern("$()*+.?[\\]^{|} x"), "\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\} x");

  // Our own process id is part of the marker, so a second run of the tests on the same machine is
  // not mistaken for this one.
  const std::string marker = "palevo-probe-" + std::to_string(::getpid()) + "-axb";
  // The marker is handed over as $0 of the script. The script has no use for it; it is there to be
  // found among the arguments of the process.
  Started holder({"/bin/sh", "-c", "sleep 30", marker});
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return is_running(marker); }, [](bool seen) { return seen; }));
  // Unescaped, the point would match the x.
  EXPECT_FALSE(is_running("palevo-probe-" + std::to_string(::getpid()) + "-a.b"));
  // A name that is not valid UTF-8 is reported as not running.
  EXPECT_FALSE(is_running("\xff\xfe"));
}

TEST(Opening, LaunchWatchesForAnEarlyExit) {
  TempDir dir;
  // Writes an executable script and returns its path. The first line names the shell, and the
  // owner's execute bit is needed to start it directly.
  const auto script = [&](const std::string& name, const std::string& body) {
    auto p = dir.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms::owner_all);
    return p;
  };
  // An exit with status 0 during the watch is a success, since a program may hand over to another
  // process and end. A non-zero status or a signal is an error that names the status.
  EXPECT_TRUE(launch_binary(script("quick", "exit 0"), {}));
  EXPECT_EQ(launch_binary(script("fails", "exit 3"), {}).error().text,
            "The Developer Build exited during startup (exit status: 3).");
  EXPECT_EQ(launch_binary(script("killed", "kill -9 $$"), {}).error().text,
            "The Developer Build exited during startup (signal: 9 (SIGKILL)).");
  EXPECT_EQ(launch_binary(script("fails again", "exit 3"), {}).error().kind,
            palevo_launcher_native::process::ErrorKind::ExitedEarly);
  // Still running after the watch: a success, and it starts in its own folder.
  const auto begin = std::chrono::steady_clock::now();
  // The script notes its working folder in the file given as $1 and then sleeps for two seconds,
  // so that it is still alive when the watch ends.
  EXPECT_TRUE(launch_binary(script("stays", "pwd > \"$1\"; sleep 2"), {(dir / "cwd").string()}));
  // A child that keeps running is watched for the full period before the call returns.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, LAUNCH_WATCH);
  // The temporary folder may lie behind a link, so the canonical path is expected.
  EXPECT_EQ(read_file(dir / "cwd"), fs::canonical(dir.path()).string() + "\n");
  EXPECT_THAT(launch_binary(dir / "missing", {}).error().text, ::testing::StartsWith("couldn't start it ("));
}

TEST(Opening, DiscordDetectionReadsTheFirstRegisteredBundle) {
  TempDir system;
  tovrin_test_support::TempHome home;
  const auto plist = [](const fs::path& bundle, const std::string& text) {
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents/Info.plist") << text;
  };
  const auto folders = discord_folders(system.path());
  // The order counts: the system folder is searched before the one in the user's home.
  ASSERT_EQ(folders, (std::vector<fs::path>{system.path(), home.path() / "Applications"}));
  EXPECT_FALSE(discord_handler_present(folders));
  // A FIFO in the first bundle is passed over, never waited on.
  fs::create_directories(system / "Discord.app/Contents");
  // Opening a FIFO for reading blocks until somebody writes to it, so the detection has to notice
  // the file type before it opens or waits.
  ASSERT_EQ(::mkfifo((system / "Discord.app/Contents/Info.plist").c_str(), 0600), 0);
  EXPECT_FALSE(discord_handler_present(folders));
  fs::remove(system / "Discord.app/Contents/Info.plist");
  // One too large to read whole is passed over after at most its cap, and the next bundle is read.
  constexpr std::uint64_t CAP = tovrin_update::plist::MAX_INFO_PLIST_BYTES;
  for (const auto kind : tovrin_test_support::OVERSIZED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::plant(system / "Discord.app/Contents/Info.plist", kind);
    // The second bundle is a good one, so it is found only if the oversized first one is passed
    // over and the search goes on.
    plist(system / "Discord PTB.app", "<string>discord</string>");
    bool found = false;
    const auto run =
        tovrin_test_support::watched([&] { found = discord_handler_present(folders); }, CAP + (1u << 20), 30s);
    EXPECT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, CAP + (1u << 20));
    EXPECT_TRUE(found);
    // Removed after each round, so the next round can't succeed through a leftover.
    fs::remove_all(system / "Discord PTB.app");
  }
  fs::remove(system / "Discord.app/Contents/Info.plist");

  plist(system / "Discord.app", "<dict><string>https</string></dict>");
  // This one does hold the marker, but the byte 0xFF makes the text invalid UTF-8, so the file
  // does not count.
  plist(system / "Discord PTB.app", "<string>discord\xff</string>");
  EXPECT_FALSE(discord_handler_present(folders)) << "no marker, or not UTF-8";

  plist(home.path() / "Applications/Discord Canary.app", "<array><string>discord</string></array>");
  // Both bundles in the system folder fail to match, so the answer comes from the user's own
  // folder.
  EXPECT_TRUE(discord_handler_present(folders));

  // The flag belongs to the whole process, so a test that starts the detection earlier in the same
  // run would make this line fail.
  EXPECT_FALSE(DETECTION_STARTED.load());
  ensure_discord_detection_started(system.path());
  ensure_discord_detection_started("/nonexistent");
  EXPECT_TRUE(DETECTION_STARTED.load());
  // The result arrives later through another shared flag, so it is polled. Waiting for it also
  // keeps the temporary folders in place until the detection has had its answer.
  EXPECT_TRUE(tovrin_test_support::wait_until([] { return DISCORD_HANDLER_DETECTED.load(); },
                                              [](bool found) { return found; }));
}

// A tool folder of stand-in links with an opener that records what it is handed.
class WithStandins : public ::testing::Test {
 protected:
  // Both tool names are links to the same program, and the call log tells them apart by name. The
  // settings file tells that program where to log, which opener script to run and where
  // applications are found. The script records its first argument, fails for fail: links and takes
  // three seconds for slow: ones.
  void SetUp() override {
    for (auto name : {"open", "osascript"}) fs::create_symlink(tovrin_test_support::test_path("macos-standin").string(), tools_dir / name);
    const auto opener = tools_dir.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened().string() +
                                                      "'\ncase \"$1\" in fail:*) exit 1;; slow:*) sleep 3;; esac\n");
    fs::permissions(opener, fs::perms::owner_all);
    fs::create_directories(apps());
    // The inner braces matter: they make this value a JSON array with one folder, not a plain
    // string.
    nlohmann::json config = {{"opener", opener.string()},
                             {"applications_folders", {apps().string()}},
                             {"call_log", calls().string()},
                             {"state_folder", (tools_dir / "state").string()}};
    tools_dir.write("standins.json", config.dump());
  }
  fs::path opened() const { return tools_dir / "opened.txt"; }
  fs::path calls() const { return tools_dir / "calls.log"; }
  fs::path apps() const { return tools_dir / "Applications"; }
  ToolPaths tools() const { return ToolPaths::standins(tools_dir.path()); }

 public:
  // Polls until the file has at least the given number of lines and returns the text last seen. A
  // file that does not exist yet reads as empty, because the child may not have written so far. If
  // the time runs out, the caller compares the incomplete text and its failure shows what was
  // there. It is public and static so that tests without this fixture can call it too.
  static std::string wait_for_lines(const fs::path& p, std::size_t lines) {
    return tovrin_test_support::wait_until(
               [&] { return fs::exists(p) ? read_file(p) : std::string(); },
               [&](const std::string& text) {
                 return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
               })
        .last;
  }

 protected:
  TempDir tools_dir;
};

TEST_F(WithStandins, OpenerCommandsGoThroughTheToolTable) {
  auto command = opener("https://example.com/?a=1&b=$(id)", tools());
  EXPECT_EQ(command.program, (tools_dir / "open").string());
  // The link is one argument, so the ampersand and $(id) are never seen by a shell.
  EXPECT_EQ(command.args, (std::vector<std::string>{"https://example.com/?a=1&b=$(id)"}));

  // The bundle does not exist, yet the call succeeds: it reports that the opener was started, not
  // that the application opened.
  ASSERT_TRUE(open_app(apps() / "Nowhere.app", {}, tools()));
  ASSERT_TRUE(open_app(apps() / "Nowhere.app", {"--hidden", "a b"}, tools()));
  ASSERT_TRUE(reveal(tools_dir / "opened.txt", tools()));
  // The three openers run independently and may log in any order, so each line is looked for
  // separately instead of comparing the whole file.
  auto log = wait_for_lines(calls(), 3);
  const auto app = (apps() / "Nowhere.app").string();
  EXPECT_THAT(log, ::testing::HasSubstr(nlohmann::json({"open", app}).dump() + "\n"));
  // The --args switch appears only when there are arguments to pass on; the first call has none.
  EXPECT_THAT(log, ::testing::HasSubstr(nlohmann::json({"open", app, "--args", "--hidden", "a b"}).dump()));
  EXPECT_THAT(log, ::testing::HasSubstr(nlohmann::json({"open", "-R", (tools_dir / "opened.txt").string()}).dump()));
}

TEST(Opening, AFailingLinkFallsBackOnceAndASlowOneDoesNot) {
  // A plain script in the opener's place: the watch is about the opener's exit, and a script
  // starts fast enough to fail well within it even on a loaded machine.
  TempDir tools_dir;
  const auto opened = tools_dir / "opened.txt";
  const auto open = tools_dir.write("open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() +
                                                "'\ncase \"$1\" in fail:*) exit 1;; slow:*) sleep 3;; esac\n");
  fs::permissions(open, fs::perms::owner_all);
  const auto tools = ToolPaths::standins(tools_dir.path());

  // The capture lasts for the whole test, so the counts of warnings below add up.
  tovrin_test_support::LogCapture log;
  open_url_with_fallback("fail://chat/invite", "https://example.com/invite", tools);
  // The opener exits with 1 for the first link, which triggers the second. Both are recorded, in
  // that order and once each.
  EXPECT_EQ(WithStandins::wait_for_lines(opened, 2), "fail://chat/invite\nhttps://example.com/invite\n");
  EXPECT_EQ(log.messages(tovrin_log::Level::Warn), (std::vector<std::string>{
                               "couldn't open fail://chat/invite; falling back to https://example.com/invite"}));

  // Deletes the record, so that the next count starts from nothing.
  fs::remove(opened);
  // This opener sleeps for three seconds. One that is still busy when the watch ends counts as a
  // success, so that a slow start does not open a second page.
  EXPECT_TRUE(open_and_wait_success(opener("slow://chat", tools), "slow://chat"));
  EXPECT_EQ(WithStandins::wait_for_lines(opened, 1), "slow://chat\n");
  // Still the single warning from the failing link; the slow one added none.
  EXPECT_EQ(log.messages(tovrin_log::Level::Warn).size(), 1u);

  // An opener that can't be started at all gives false, and the warning names the link along with
  // the system's reason.
  EXPECT_FALSE(open_and_wait_success(Command{"/nonexistent/open"}, "x://y"));
  EXPECT_EQ(log.messages(tovrin_log::Level::Warn).back(), "couldn't start the opener for x://y: No such file or directory");
}

TEST_F(WithStandins, RestartingTheDesktopClientQuitsThenReopensIt) {
  // No such bundle exists yet, so the restart fails and the tool's own message reaches the caller.
  auto missing = restart_claude_desktop(tools());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "Unable to find application named 'Claude'");

  const auto bundle = apps() / "Claude.app";
  fs::create_directories(bundle / "Contents/MacOS");
  // The property list names the executable and the identifier, which is how the bundle can be
  // found and started.
  std::ofstream(bundle / "Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleExecutable</key><string>claude</string>"
         "<key>CFBundleIdentifier</key><string>com.example.claude</string></dict></plist>\n";
  const auto started = tools_dir / "claude-started";
  // The program only leaves a file behind, which proves that the client was opened again.
  std::ofstream(bundle / "Contents/MacOS/claude") << "#!/bin/sh\ntouch '" << started.string() << "'\n";
  fs::permissions(bundle / "Contents/MacOS/claude", fs::perms::owner_all);
  auto restarted = restart_claude_desktop(tools());
  ASSERT_TRUE(restarted) << restarted.error();
  // The client runs on its own after the restart call has returned, so its file is polled for.
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return fs::exists(started); }, [](bool there) { return there; }));
  auto log = read_file(calls());
  // The script text must reach osascript unchanged as a single argument after -e.
  EXPECT_THAT(log, ::testing::HasSubstr(nlohmann::json({"osascript", "-e", CLAUDE_RESTART_SCRIPT}).dump()));
}

}  // namespace

}  // namespace process_test
