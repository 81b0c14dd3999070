// The launcher program itself under a virtual X server with a window manager and a private
// session bus with a status-notifier watcher: its first window, a second launch, the version
// switch, a hidden start, the tray's Quit and a window that cannot start.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <tovrin_test_support/test_support.hpp>

#include <palevo_launcher_ui/settings_record.hpp>

#include "palevo_launcher_app/settings_file.hpp"
#include "private_bus.hpp"
#include "xvfb.hpp"

namespace program_e2e_test {

namespace {

using namespace std::chrono_literals;
using gui_sdl_test::Xvfb;

constexpr std::string_view SECOND =
    "Palevo Launcher: another launcher already holds this account's instance port and was asked to show its "
    "window; exiting.";

template <class F>
bool eventually(F&& done, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto started = Xvfb::start(1400, 900)) xvfb_.emplace(std::move(*started));
    ASSERT_TRUE(xvfb_);
    ASSERT_FALSE(bus_.address().empty());
    env_.emplace_back("DISPLAY", xvfb_->display());
    env_.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    env_.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    env_.emplace_back("HOME", (dir_ / "home").string());
    env_.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    std::filesystem::create_directories(dir_ / "home");
    wm_ = gui_sdl_test::start_tool(xvfb_->display(), {"openbox", "--config-file", "/dev/null"});
    watcher_ = private_bus::Child::start(
        {tovrin_test_support::test_path("tovrin_platform_bus_peer").string(), "watcher"}, {bus_.env()});
    ASSERT_EQ(watcher_.line(), "ready");
    port_ = std::to_string(47000 + (::getpid() % 900));
  }
  void TearDown() override {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    children_.clear();
    watcher_.stop();
    gui_sdl_test::stop(wm_);
  }

  // The launcher with its stderr on the captured output. The fixture keeps it, and ends it for
  // good when the test is over: a polite end may only hide it in the tray.
  private_bus::Child& launch(const std::vector<std::string>& args) {
    std::string command = "echo $$; exec " + tovrin_test_support::test_path("palevo-launcher-e2e").string() +
                          " --data " + (dir_ / "data").string() + " --cache " + (dir_ / "cache").string() +
                          " --storage " + (dir_ / "data/app.ron").string() + " --home " + (dir_ / "home").string() +
                          " --port " + port_ +
                          " --catalog-url http://127.0.0.1:9/launcher-catalog.toml --api-origin http://127.0.0.1:9 --";
    for (const auto& a : args) command += " " + a;
    command += " 2>&1";
    auto& child = children_.emplace_back(private_bus::Child::start({"sh", "-c", command}));
    if (const auto pid = child.line()) pids_.push_back(std::stoi(*pid));
    return child;
  }
  std::optional<std::string> tool(const std::vector<std::string>& argv) {
    return gui_sdl_test::run_tool(xvfb_->display(), argv);
  }
  // The launcher's window: its id, or 0.
  unsigned long window() {
    const auto out = tool({"xdotool", "search", "--name", "^Palevo Launcher$"});
    return out && !out->empty() ? std::stoul(*out) : 0;
  }
  bool mapped(unsigned long id) {
    const auto info = tool({"xwininfo", "-id", std::to_string(id)});
    return info && info->find("Map State: IsViewable") != std::string::npos;
  }
  // Every line the child printed until it ends.
  static std::string rest(private_bus::Child& child) {
    std::string all;
    while (auto l = child.line(20s)) all += *l + "\n";
    return all;
  }
  std::string tray_name() {
    const auto names = private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                               "--object-path", "/org/freedesktop/DBus", "--method",
                                               "org.freedesktop.DBus.ListNames"});
    if (!names) return "";
    const auto at = names->find("org.kde.StatusNotifierItem-");
    if (at == std::string::npos) return "";
    return names->substr(at, names->find('\'', at) - at);
  }

  tovrin_test_support::TempDir dir_;
  std::optional<Xvfb> xvfb_;
  private_bus::Bus bus_;
  std::deque<tovrin_test_support::ScopedEnv> env_;
  pid_t wm_ = -1;
  private_bus::Child watcher_;
  std::string port_;
  std::deque<private_bus::Child> children_;
  std::vector<pid_t> pids_;
};

TEST_F(Program, TheFirstWindowASecondLaunchTheVersionAndTheTraysQuit) {
  auto& first = launch({});
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); })) << rest(first);
  const std::string shot = (dir_ / "first-window.png").string();
  // The window's first frame only installs its fonts: wait for a drawn one.
  EXPECT_TRUE(eventually([&] {
    return tool({"import", "-window", "root", shot}) && std::filesystem::file_size(shot) > 10'000U;
  }));

  auto& second = launch({});
  EXPECT_EQ(rest(second), std::string(SECOND) + "\n");
  EXPECT_EQ(exit_code(second.wait()), 0);

  auto& version = launch({"--hidden", "--version"});
  const auto line = version.line();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("palevo-launcher ")) << *line;
  EXPECT_EQ(exit_code(version.wait()), 0);

  std::string name;
  ASSERT_TRUE(eventually([&] { return !(name = tray_name()).empty(); }, 10s));
  ASSERT_TRUE(private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path", "/MenuBar",
                                      "--method", "com.canonical.dbusmenu.Event", "--", "8", "clicked", "<0>", "0"}));
  EXPECT_EQ(exit_code(first.wait()), 0);
}

TEST_F(Program, AHiddenStartKeepsItsWindowUnmappedUntilTheTrayShowsIt) {
  auto& first = launch({"--hidden"});
  std::string name;
  ASSERT_TRUE(eventually([&] { return !(name = tray_name()).empty(); })) << rest(first);
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0; }));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(mapped(id));
  ASSERT_TRUE(private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", name, "--object-path",
                                      "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "--",
                                      "0", "0"}));
  EXPECT_TRUE(eventually([&] { return mapped(id); }, 10s));
}

TEST_F(Program, AWindowThatCannotStartIsReportedInTheStoredLanguageWithStatusOne) {
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.language = "de";
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  // No display: the window system cannot start, and the dialog cannot show either.
  env_.emplace_back("DISPLAY", std::nullopt);
  auto& headless = launch({});
  const auto all = rest(headless);
  EXPECT_EQ(exit_code(headless.wait()), 1) << all;
  EXPECT_NE(all.find("Palevo Launcher konnte sein Fenster mit OpenGL nicht öffnen"), std::string::npos) << all;
}

}  // namespace

}  // namespace program_e2e_test
