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

#include "wm_session.hpp"
#include "xvfb.hpp"


namespace window_e2e_test {

namespace {

// A file that cannot be opened reads as empty text, so when the driver wrote nothing the checks
// below fail with an empty message and no exception.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeaderWindow, ButtonsAndLinksAnswerARealPointerAndAScreenReader) {
  // The driver waits for a maximized size that a window manager has to give, so without openbox
  // the test is skipped and does not fail.
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session;
  ASSERT_TRUE(session.ok()) << session.error();

  tovrin_test_support::TempDir dir;
  const auto runtime = dir / "runtime";
  const auto browsed = dir / "browsed.txt";
  const auto logged = dir / "log.txt";
  const auto seen = dir / "seen.txt";
  // Both files start empty because the driver takes the first text in either as its sign: a link
  // was opened, or one was refused. Leftover text would end those waits before the click was
  // handled.
  std::ofstream(browsed).close();
  std::ofstream(logged).close();
  // Appends one line for each argument, so a second opened link shows as a further line and does
  // not replace the first.
  const auto browser = dir.write("browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + browsed.string() + "\"\n");
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);

  // The session's own chatter and any sanitizer report, for the failure message.
  const auto errors = dir / "stderr.txt";
  // After the driver's own path come its four arguments in the order it reads them: probe, log,
  // browsed, seen. With another count it exits with 2 and writes nothing.
  const auto run = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("palevo_launcher_window_driver").string(),
                tovrin_test_support::test_path("palevo_launcher_window_probe").string(), logged.string(),
                browsed.string(), seen.string()},
       .runtime_dir = runtime,
       .env = {{"DISPLAY", session.display()},
               {"BROWSER", browser.string()},
               {"WAYLAND_DISPLAY", std::nullopt},
               {"XDG_CURRENT_DESKTOP", std::nullopt},
               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
       .errors = errors,
       .limit = std::chrono::seconds(120)});
  session.stop_wm();
  // Read before the checks, so that a failure shows how far the driver came; an "error" line in it
  // names the step that stopped it.
  const std::string text = read_file(seen);
  ASSERT_TRUE(run.ended) << text;
  EXPECT_TRUE(run.ok()) << text << read_file(errors);

  EXPECT_NE(text.find("before\t480x200\n"), std::string::npos) << text;
  // In the 480 wide window the button ends at 434 + 41 = 475 and starts at 5 from the top, which
  // leaves five points free on both sides. The driver's band press lands at y 2, above it.
  EXPECT_NE(text.find("close\t434,5 41x43\n"), std::string::npos) << "Close keeps out of the top and right bands\n" << text;
  EXPECT_NE(text.find("band press\tstill open\n"), std::string::npos) << text;
  EXPECT_NE(text.find("maximized\t1024x768\n"), std::string::npos) << text;
  EXPECT_NE(text.find("middle button\tRestore\n"), std::string::npos) << text;
  EXPECT_NE(text.find("browsed\thttps://example.org/palevo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("logged\tpalevo_launcher_ui::widgets\trefusing to open unsafe URL: \"http://example.org/notes\"\n"),
            std::string::npos)
      << text;
  // Searching across the line break proves the list of opened links still has its single line: a
  // second one would stand between the address and "closed".
  EXPECT_NE(text.find("browsed after\thttps://example.org/palevo\nclosed"), std::string::npos) << "nothing more opened\n" << text;
  // The driver writes -1 here when the probe was killed by a signal or had not ended within ten
  // seconds of the click on Close.
  EXPECT_NE(text.find("closed\t0\n"), std::string::npos) << text;
}

}  // namespace

}  // namespace window_e2e_test
