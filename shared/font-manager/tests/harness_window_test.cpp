// The fonts panel harness in a real window under Xvfb with openbox, driven with xdotool: a click on
// the card opens the sheet; Install while downloads are off asks first, naming the source and its
// host, and opens no sheet; Cancel forgets the request and a second Install asks again; "Download"
// starts the job, whose progress and end reach the window with no further input; the Installed tab
// then lists the family from the font store.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include "wm_session.hpp"

extern char** environ;

namespace tovrin_font_manager::panel::app {
namespace harness_window_test {
namespace {

using namespace std::chrono_literals;

const std::string TITLE = "tovrin fonts panel harness";

// Points in the harness's 1280 by 800 window, from its first frame (a screenshot of it under Xvfb).
constexpr int CARD_X = 700, CARD_Y = 195;
constexpr int INSTALL_X = 1200, INSTALL_Y = 155;
constexpr int CANCEL_X = 1000, CANCEL_Y = 412;
constexpr int DOWNLOAD_X = 1092, DOWNLOAD_Y = 412;
constexpr int INSTALLED_TAB_X = 90, INSTALLED_TAB_Y = 18;

// The harness's output lines as they come ("what\tvalue"), read on a thread of their own.
class Harness {
 public:
  Harness() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string path = tovrin_test_support::test_path("fonts_panel_harness").string();
    char* args[] = {const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, args, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      std::string pending;
      char buffer[4096];
      ssize_t n = 0;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
          std::lock_guard lock(mutex_);
          lines_.push_back(pending.substr(0, end));
          pending.erase(0, end + 1);
          changed_.notify_all();
        }
      }
      close(fd);
    });
  }
  ~Harness() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  bool started() const { return pid_ > 0; }

  // The first line from `from` on that starts with `prefix`; its position and text.
  std::optional<std::pair<std::size_t, std::string>> wait_line(std::string_view prefix, std::size_t from = 0,
                                                              std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex_);
    std::optional<std::pair<std::size_t, std::string>> found;
    changed_.wait_for(lock, limit, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].starts_with(prefix)) {
          found = {i, lines_[i]};
          return true;
        }
      return false;
    });
    return found;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Whether a frame after line `from` ended at rest and no frame since moved: the layout stands.
  bool rested(std::size_t from, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::optional<std::string_view> last;
      for (std::size_t i = from + 1; i < lines_.size(); ++i)
        if (lines_[i].starts_with("frame\t")) last = lines_[i];
      return last == "frame\trest";
    });
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(FontsPanelHarnessWindow, TheSheetTheConsentPromptAnInstallToItsEndAndTheInstalledTab) {
  if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  gui_sdl_test::WmSession session(1280, 800);
  ASSERT_TRUE(session.ok()) << session.error();
  Harness harness;
  ASSERT_TRUE(harness.started());
  ASSERT_TRUE(harness.wait_line("tab\tBrowse")) << joined(harness.lines());
  const std::optional<std::string> wid = session.focus_window(TITLE);
  ASSERT_TRUE(wid) << "no window";
  // Once the window rests from what line `from` told: one batch of motion and press, which the
  // runner reads in a pass after the one that saw the pointer arrive.
  const auto click = [&](int x, int y, std::size_t from) {
    ASSERT_TRUE(harness.rested(from)) << joined(harness.lines());
    session.xdo({"mousemove", "--window", *wid, std::to_string(x), std::to_string(y), "click", "1"});
  };

  // The card's body, away from its buttons, opens the sheet; Escape closes it.
  const auto browse = harness.wait_line("tab\tBrowse");
  ASSERT_TRUE(browse);
  click(CARD_X, CARD_Y, browse->first);
  auto open = harness.wait_line("details\topen");
  ASSERT_TRUE(open) << joined(harness.lines());
  session.xdo({"key", "Escape"});
  const auto shut = harness.wait_line("details\tclosed", open->first);
  ASSERT_TRUE(shut) << joined(harness.lines());

  // Install with downloads off asks first; the press is the button's alone and opens no sheet.
  // Cancel forgets the request and starts nothing; Install asks again.
  const std::size_t before_install = harness.lines().size();
  click(INSTALL_X, INSTALL_Y, shut->first);
  const auto asked = harness.wait_line("prompt\topen", before_install);
  ASSERT_TRUE(asked) << joined(harness.lines());
  click(CANCEL_X, CANCEL_Y, asked->first);
  const auto cancelled = harness.wait_line("prompt\tclosed", asked->first);
  ASSERT_TRUE(cancelled) << joined(harness.lines());
  click(INSTALL_X, INSTALL_Y, cancelled->first);
  const auto prompt = harness.wait_line("prompt\topen", cancelled->first);
  ASSERT_TRUE(prompt) << joined(harness.lines());
  EXPECT_FALSE(harness.wait_line("card\tInstalling", before_install, 0s)) << "Cancel started a job: " << joined(harness.lines());
  EXPECT_FALSE(harness.wait_line("details\topen", before_install, 0s)) << joined(harness.lines());
  EXPECT_NE(prompt->second.find("Open Shelf"), std::string::npos) << prompt->second;
  EXPECT_NE(prompt->second.find("127.0.0.1"), std::string::npos) << "a user source names its host: " << prompt->second;

  click(DOWNLOAD_X, DOWNLOAD_Y, prompt->first);
  const auto closed = harness.wait_line("prompt\tclosed", prompt->first);
  ASSERT_TRUE(closed) << joined(harness.lines());
  // The pointer rests from here: the worker's wake alone brings the progress and the end.
  session.xdo({"mousemove", "--window", *wid, "640", "790"});
  const auto running = harness.wait_line("card\tInstalling", closed->first);
  ASSERT_TRUE(running) << joined(harness.lines());
  ASSERT_TRUE(harness.wait_line("installed\tyes", running->first, 60s)) << joined(harness.lines());
  const auto stored = harness.wait_line("store\tInter");
  ASSERT_TRUE(stored) << joined(harness.lines());

  EXPECT_FALSE(harness.wait_line("details\topen", before_install, 0s)) << joined(harness.lines());
  click(INSTALLED_TAB_X, INSTALLED_TAB_Y, stored->first);
  ASSERT_TRUE(harness.wait_line("tab\tInstalled")) << joined(harness.lines());
}

}  // namespace
}  // namespace harness_window_test
}  // namespace tovrin_font_manager::panel::app
