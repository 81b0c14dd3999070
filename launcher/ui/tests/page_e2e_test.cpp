// The apps page's action strips in a real window: Xvfb with openbox, the harness over a scripted
// back end, and xdotool clicking where the harness says its buttons are.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "xvfb.hpp"

extern char** environ;

namespace page_e2e_test {

namespace {

std::string page_read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JSON lines printed so far.
std::vector<nlohmann::json> page_lines(const std::filesystem::path& p) {
  std::vector<nlohmann::json> out;
  std::istringstream in(page_read(p));
  for (std::string line; std::getline(in, line);) {
    auto value = nlohmann::json::parse(line, nullptr, false);
    if (!value.is_discarded()) out.push_back(std::move(value));
  }
  return out;
}

// Waits up to 20 seconds for a line that `match` accepts.
std::optional<nlohmann::json> page_wait(const std::filesystem::path& p, const std::function<bool(const nlohmann::json&)>& match) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& line : page_lines(p)) {
      if (match(line)) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::optional<nlohmann::json> button(const std::filesystem::path& p, const std::string& label) {
  return page_wait(p, [&](const nlohmann::json& l) { return l.value("button", "") == label; });
}

void click(const std::string& display, const nlohmann::json& place) {
  const std::string x = std::to_string(static_cast<int>(place["x"].get<double>()));
  const std::string y = std::to_string(static_cast<int>(place["y"].get<double>()));
  ASSERT_TRUE(gui_sdl_test::run_tool(display, {"xdotool", "mousemove", x, y, "click", "1"}));
}

TEST(PageWindow, ClicksOnTheSplitButtonInstallAndLaunch) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  auto xvfb = gui_sdl_test::Xvfb::start();
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const pid_t openbox = gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--sm-disable"});
  ASSERT_GT(openbox, 0);

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": [
      {"id": "lumetto", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1"},
      {"id": "motrel", "check_failed": true}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  std::vector<std::string> env_text{"DISPLAY=" + xvfb->display()};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=")) env_text.emplace_back(v);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv{tovrin_test_support::test_path("launcher-page-harness").string(), scenario.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  const auto update = button(printed, "Update to 2.0.1");
  const auto open = button(printed, "Open 1.9.0 without updating. 2.0.1 stays available.");
  const auto offline = button(printed, "Offline");
  if (update && open && offline) {
    // A note takes no click; then the update part installs and the open part launches.
    click(xvfb->display(), *offline);
    click(xvfb->display(), *update);
    const auto install = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Install"; });
    click(xvfb->display(), *open);
    const auto launch = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Launch"; });
    ASSERT_TRUE(install) << page_read(printed);
    EXPECT_EQ((*install)["app"], "nodric");
    ASSERT_TRUE(launch) << page_read(printed);
    EXPECT_EQ((*launch)["app"], "nodric");
    std::vector<std::string> commands;
    for (const auto& l : page_lines(printed)) {
      if (l.contains("command")) commands.push_back(l["command"]);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"Install", "Launch"}));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(update && open && offline) << page_read(printed) << page_read(errors);
}


// Starts the harness on a scenario under the display; its printed lines go to `printed`.
pid_t page_start(const std::string& display, const std::filesystem::path& scenario, const std::filesystem::path& printed,
                 const std::filesystem::path& errors) {
  std::vector<std::string> env_text{"DISPLAY=" + display};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=")) env_text.emplace_back(v);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv{tovrin_test_support::test_path("launcher-page-harness").string(), scenario.string()};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The listed orders the harness printed, in turn.
std::vector<std::vector<std::string>> page_orders(const std::filesystem::path& p) {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : page_lines(p)) {
    if (l.contains("order")) out.push_back(l["order"].get<std::vector<std::string>>());
  }
  return out;
}

TEST(PageWindow, TheTablePausesADownloadOpensDetailsAndSortsByAClickedColumn) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  auto xvfb = gui_sdl_test::Xvfb::start(1280, 800);
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const pid_t openbox = gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--sm-disable"});
  ASSERT_GT(openbox, 0);

  tovrin_test_support::TempDir dir;
  // One app per status, one downloading with a known size and one paused, released on different days.
  const auto scenario = dir.write("scenario.json", R"({"view": "table", "apps": [
      {"id": "lumetto", "latest": "v2.0.1", "published": 1740000000},
      {"id": "nodric", "installed": "2.0.1", "latest": "v2.0.1", "published": 1741000000},
      {"id": "cinvara", "installed": "1.9.0", "latest": "v2.0.1", "published": 1742000000},
      {"id": "glimmar", "check_failed": true},
      {"id": "folivo", "installed": "1.0.0", "latest": "v2.0.1", "published": 1743000000,
       "downloading": [579820585, 1288490189]},
      {"id": "fexlo", "latest": "v2.0.1", "published": 1744000000, "paused": [524288, 1048576]}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(xvfb->display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);

  const auto pause = button(printed, "Pause download");
  const auto details = button(printed, "Cinvara details");
  const auto released = button(printed, "Released");
  if (pause && details && released) {
    click(xvfb->display(), *pause);
    const auto paused = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Pause"; });
    ASSERT_TRUE(paused) << page_read(printed);
    EXPECT_EQ((*paused)["app"], "folivo");

    click(xvfb->display(), *details);
    const auto opened = page_wait(printed, [](const nlohmann::json& l) { return l.contains("details"); });
    ASSERT_TRUE(opened) << page_read(printed);
    EXPECT_EQ((*opened)["details"], "cinvara");

    click(xvfb->display(), *released);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return page_orders(printed).size() >= 2; }));
    click(xvfb->display(), *released);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return page_orders(printed).size() >= 3; }));
    const auto orders = page_orders(printed);
    // Newest first, then the other way round; the app without a date isn't among the dated ones.
    const std::vector<std::string> newest{"fexlo", "folivo", "cinvara", "nodric", "lumetto"};
    std::vector<std::string> dated;
    for (const auto& id : orders[1]) {
      if (id != "glimmar") dated.push_back(id);
    }
    EXPECT_EQ(dated, newest) << page_read(printed);
    dated.clear();
    for (const auto& id : orders[2]) {
      if (id != "glimmar") dated.push_back(id);
    }
    EXPECT_EQ(dated, std::vector<std::string>(newest.rbegin(), newest.rend())) << page_read(printed);
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  gui_sdl_test::stop(openbox);
  ASSERT_TRUE(pause && details && released) << page_read(printed) << page_read(errors);
}

// The latest line that `match` accepts, waiting for one up to 20 seconds.
std::optional<nlohmann::json> developer_last(const std::filesystem::path& p, const std::function<bool(const nlohmann::json&)>& match) {
  if (!page_wait(p, match)) return std::nullopt;
  std::optional<nlohmann::json> last;
  for (auto& line : page_lines(p))
    if (match(line)) last = line;
  return last;
}

// The button's place as last printed.
std::optional<nlohmann::json> developer_button(const std::filesystem::path& p, const std::string& label) {
  return developer_last(p, [&](const nlohmann::json& l) { return l.value("button", "") == label; });
}

TEST(PageWindow, DeveloperChannelConsentInstallUninstallAndCheckDetails) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  auto xvfb = gui_sdl_test::Xvfb::start();
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const pid_t openbox = gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--sm-disable"});
  ASSERT_GT(openbox, 0);

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("developer.json", R"({"apps": [], "consent": true, "developer": [
      {"id": "lumetto", "latest": "v1.4.0-nightly.20250320.1.1.gfedcba987654", "downloadable": true},
      {"id": "cinvara", "installed": "1.4.0-nightly.20250314.2.1.g0123456789ab"},
      {"id": "motrel", "check_failed": true}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(xvfb->display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);
  const auto state_is = [&](bool enabled, bool consent) {
    return developer_last(printed, [](const nlohmann::json& l) { return l.contains("state"); })
        .transform([&](const nlohmann::json& l) {
          return l["state"]["nightly_enabled"] == enabled && l["state"]["consent_open"] == consent;
        })
        .value_or(false);
  };
  bool ok = false;
  [&] {
    // The consent opens with Cancel focused; Return answers Cancel and brings back nothing.
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("focus", "") == "Cancel"; })) << page_read(printed);
    ASSERT_TRUE(gui_sdl_test::run_tool(xvfb->display(), {"xdotool", "key", "Return"}));
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["consent_open"] == false;
    })) << page_read(printed);
    EXPECT_TRUE(state_is(false, false));
    EXPECT_FALSE(developer_last(printed, [](const nlohmann::json& l) { return l.contains("state"); })->at("state").at("dialog"));

    // Asked again and accepted: the page shows with the switch focused.
    const auto opener = developer_button(printed, "Developer builds\u2026");
    ASSERT_TRUE(opener) << page_read(printed);
    click(xvfb->display(), *opener);
    const auto accept = developer_button(printed, "Enable developer builds");
    ASSERT_TRUE(accept) << page_read(printed);
    click(xvfb->display(), *accept);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["nightly_enabled"] == true && l["state"]["channel"] == true;
    })) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("focus", "") == "Developer Builds"; }))
        << page_read(printed);

    // A card's Install starts the download the card shows.
    const auto install = developer_button(printed, "Install");
    ASSERT_TRUE(install) << page_read(printed);
    click(xvfb->display(), *install);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("command", "") == "InstallDeveloperBuild" && l.value("app", "") == "lumetto";
    })) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("label", "") == "Downloading 1 MB of 50 MB"; }))
        << page_read(printed);

    // "Uninstall…", then the confirmation's answer, reaches the developer back end.
    const auto uninstall = developer_button(printed, "Uninstall\u2026");
    ASSERT_TRUE(uninstall) << page_read(printed);
    click(xvfb->display(), *uninstall);
    const auto confirm = developer_button(printed, "Uninstall developer build");
    ASSERT_TRUE(confirm) << page_read(printed);
    click(xvfb->display(), *confirm);
    const auto removed = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Uninstall"; });
    ASSERT_TRUE(removed) << page_read(printed);
    EXPECT_EQ((*removed)["app"], "cinvara");
    EXPECT_EQ((*removed)["channel"], "developer");

    // The app whose lookup failed shows its problem in the popup.
    const auto details = developer_button(printed, "Check details");
    ASSERT_TRUE(details) << page_read(printed);
    click(xvfb->display(), *details);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("label", "") == "the build listing couldn't be read";
    })) << page_read(printed);
    ok = true;
  }();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  gui_sdl_test::stop(openbox);
  EXPECT_TRUE(ok) << page_read(errors);
}

// Each confirmation in a real window: its confirm button sends its command and closes it.
TEST(PageWindow, DialogsSendTheirCommandsFromTheirConfirmButtons) {
  if (!gui_sdl_test::run_tool("", {"openbox", "--version"})) GTEST_SKIP() << "openbox is not installed";
  auto xvfb = gui_sdl_test::Xvfb::start(1280, 800);
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  const pid_t openbox = gui_sdl_test::start_tool(xvfb->display(), {"openbox", "--sm-disable"});
  ASSERT_GT(openbox, 0);

  struct Case {
    const char* scenario;
    const char* confirm;
    const char* command;
  };
  // The page's own strips show no button of the same name.
  const Case cases[] = {
      {R"({"apps": [{"id": "lumetto", "check_failed": true}], "dialog": {"kind": "install", "app": "lumetto"}})", "Install",
       "Install"},
      {R"({"apps": [{"id": "lumetto", "installed": "1.5.0", "latest": "v1.5.0"}],
           "dialog": {"kind": "uninstall", "app": "lumetto"}})",
       "Uninstall", "Uninstall"},
      {R"({"apps": [{"id": "lumetto", "installed": "1.6.0", "latest": "v1.5.0"}],
           "dialog": {"kind": "go-back-fallback", "app": "lumetto", "installed": "1.6.0", "chosen": "v1.4.0",
                      "fallback": "v1.5.0"}})",
       "Go back", "InstallVersion"},
  };
  tovrin_test_support::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = std::to_string(++n);
    const auto scenario = dir.write("scenario" + name + ".json", c.scenario);
    const auto printed = dir / ("out" + name + ".txt");
    const auto errors = dir / ("err" + name + ".txt");
    const pid_t pid = page_start(xvfb->display(), scenario, printed, errors);
    ASSERT_GT(pid, 0);
    auto confirm = button(printed, c.confirm);
    std::optional<nlohmann::json> sent;
    std::optional<nlohmann::json> closed;
    if (confirm) {
      // A modal is centred once its size is known: the button's last printed place counts. The
      // pointer arrives first, so that the press lands where the window saw it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      for (const auto& l : page_lines(printed)) {
        if (l.value("button", "") == c.confirm) confirm = l;
      }
      const std::string x = std::to_string(static_cast<int>((*confirm)["x"].get<double>()));
      const std::string y = std::to_string(static_cast<int>((*confirm)["y"].get<double>()));
      gui_sdl_test::run_tool(xvfb->display(), {"xdotool", "mousemove", x, y});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      click(xvfb->display(), *confirm);
      sent = page_wait(printed, [&](const nlohmann::json& l) { return l.value("command", "") == c.command; });
      closed = page_wait(printed, [](const nlohmann::json& l) { return l.contains("dialog") && l["dialog"].is_null(); });
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(confirm) << page_read(printed) << page_read(errors);
    ASSERT_TRUE(sent) << c.confirm << "\n" << page_read(printed) << page_read(errors);
    EXPECT_EQ((*sent)["app"], "lumetto");
    EXPECT_TRUE(closed) << c.confirm;
  }
  gui_sdl_test::stop(openbox);
}

}  // namespace

}  // namespace page_e2e_test
