// The header's controls in a real window: Xvfb with openbox, the probe's tree on a private
// accessibility bus, an assistive client that clicks with xdotool, and xdg-open handing links to a
// recording BROWSER.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "xvfb.hpp"

extern char** environ;

namespace window_e2e_test {

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeaderWindow, ButtonsAndLinksAnswerARealPointerAndAScreenReader) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  auto xvfb = gui_sdl_test::Xvfb::start();
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const pid_t openbox = gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--sm-disable"});
  ASSERT_GT(openbox, 0);

  tovrin_test_support::TempDir dir;
  const auto runtime = dir / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const auto browsed = dir / "browsed.txt";
  const auto logged = dir / "log.txt";
  const auto seen = dir / "seen.txt";
  std::ofstream(browsed).close();
  std::ofstream(logged).close();
  const auto browser = dir.write("browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + browsed.string() + "\"\n");
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);

  std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + runtime.string(), "DISPLAY=" + xvfb->display(),
                                    "BROWSER=" + browser.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("DISPLAY=") || v.starts_with("BROWSER=") ||
        v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("XDG_CURRENT_DESKTOP=") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
      continue;
    }
    env_text.emplace_back(v);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  std::vector<std::string> argv{"dbus-run-session",
                                "--",
                                tovrin_test_support::test_path("palevo_launcher_window_driver").string(),
                                tovrin_test_support::test_path("palevo_launcher_window_probe").string(),
                                logged.string(),
                                browsed.string(),
                                seen.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The session's own chatter and any sanitizer report, for the failure message.
  const auto errors = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "dbus-run-session", &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  gui_sdl_test::stop(openbox);
  const std::string text = read_file(seen);
  ASSERT_TRUE(ended) << text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text << read_file(errors);

  EXPECT_NE(text.find("before\t480x200\n"), std::string::npos) << text;
  EXPECT_NE(text.find("close\t434,5 41x43\n"), std::string::npos) << "Close keeps out of the top and right bands\n" << text;
  EXPECT_NE(text.find("band press\tstill open\n"), std::string::npos) << text;
  EXPECT_NE(text.find("maximized\t1024x768\n"), std::string::npos) << text;
  EXPECT_NE(text.find("middle button\tRestore\n"), std::string::npos) << text;
  EXPECT_NE(text.find("browsed\thttps://example.org/palevo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("logged\tpalevo_launcher_ui::widgets\trefusing to open unsafe URL: \"http://example.org/notes\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("browsed after\thttps://example.org/palevo\nclosed"), std::string::npos) << "nothing more opened\n" << text;
  EXPECT_NE(text.find("closed\t0\n"), std::string::npos) << text;
}

}  // namespace

}  // namespace window_e2e_test
