// The apps page's action strips in a real window: Xvfb with openbox, the harness over a scripted
// back end, and xdotool clicking where the harness says its buttons are.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <signal.h>

#include <algorithm>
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

#include "wm_session.hpp"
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

// Waits up to `limit` for a line that `match` accepts.
std::optional<nlohmann::json> page_wait_for(const std::filesystem::path& p,
                                            const std::function<bool(const nlohmann::json&)>& match,
                                            std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& line : page_lines(p)) {
      if (match(line)) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::optional<nlohmann::json> page_wait(const std::filesystem::path& p, const std::function<bool(const nlohmann::json&)>& match) {
  return page_wait_for(p, match, std::chrono::seconds(20));
}

std::optional<nlohmann::json> button(const std::filesystem::path& p, const std::string& label) {
  return page_wait(p, [&](const nlohmann::json& l) { return l.value("button", "") == label; });
}

void click(const std::string& display, const nlohmann::json& place) {
  const std::string x = std::to_string(static_cast<int>(place["x"].get<double>()));
  const std::string y = std::to_string(static_cast<int>(place["y"].get<double>()));
  ASSERT_TRUE(gui_sdl_test::run_tool(display, {"xdotool", "mousemove", x, y, "click", "1"}));
}

// Starts the harness on a scenario under the display; its printed lines go to `printed`.
// `extra`: variables set for it alone ("NAME=value"), replacing the test's own.
pid_t page_start(const std::string& display, const std::filesystem::path& scenario, const std::filesystem::path& printed,
                 const std::filesystem::path& errors, const std::vector<std::string>& extra = {},
                 const std::vector<std::string>& harness_args = {}) {
  std::vector<std::string> env_text{"DISPLAY=" + display};
  const auto replaced = [&](std::string_view v) {
    return std::ranges::any_of(extra, [&](const std::string& x) { return v.starts_with(x.substr(0, x.find('=') + 1)); });
  };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !replaced(v)) env_text.emplace_back(v);
  }
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argv{tovrin_test_support::test_path("launcher-page-harness").string(), scenario.string()};
  argv.insert(argv.end(), harness_args.begin(), harness_args.end());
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

// Each test's screen: Xvfb at the size it asks for, with openbox managing it, ended with the test.
class PageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gui_sdl_test::openbox_installed()) GTEST_SKIP() << "openbox is not installed";
  }

  void start_screen(int width = 1024, int height = 768) {
    session_.emplace(width, height);
    ASSERT_TRUE(session_->ok()) << session_->error();
  }
  const std::string& display() const { return session_->display(); }

  // Ends the harness, then the window manager.
  void page_stop(pid_t pid) {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
    session_->stop_wm();
  }

  std::optional<gui_sdl_test::WmSession> session_;
};

TEST_F(PageWindow, ClicksOnTheSplitButtonInstallAndLaunch) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": [
      {"id": "lumetto", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1"},
      {"id": "motrel", "check_failed": true}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);

  const auto update = button(printed, "Update to 2.0.1");
  const auto open = button(printed, "Open 1.9.0 without updating. 2.0.1 stays available.");
  const auto offline = button(printed, "Offline");
  if (update && open && offline) {
    // A note takes no click; then the update part installs and the open part launches.
    click(display(), *offline);
    click(display(), *update);
    const auto install = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Install"; });
    click(display(), *open);
    const auto launch = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Launch"; });
    ASSERT_TRUE(install) << page_read(printed);
    EXPECT_EQ((*install)["app"], "nodric");
    ASSERT_TRUE(launch) << page_read(printed);
    EXPECT_EQ((*launch)["app"], "nodric");
    // Besides the options and the apps' order, which the window keeps the back end told of.
    std::vector<std::string> commands;
    for (const auto& l : page_lines(printed)) {
      const std::string command = l.value("command", "");
      if (!command.empty() && command != "Configure" && command != "SetDownloadOrder") commands.push_back(command);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"Install", "Launch"}));
  }
  page_stop(pid);
  ASSERT_TRUE(update && open && offline) << page_read(printed) << page_read(errors);
}

// The listed orders the harness printed, in turn.
std::vector<std::vector<std::string>> page_orders(const std::filesystem::path& p) {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : page_lines(p)) {
    if (l.contains("order")) out.push_back(l["order"].get<std::vector<std::string>>());
  }
  return out;
}

TEST_F(PageWindow, TheTablePausesADownloadOpensDetailsAndSortsByAClickedColumn) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));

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
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);

  const auto pause = button(printed, "Pause download");
  const auto details = button(printed, "Cinvara details");
  const auto released = button(printed, "Released");
  if (pause && details && released) {
    click(display(), *pause);
    const auto paused = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Pause"; });
    ASSERT_TRUE(paused) << page_read(printed);
    EXPECT_EQ((*paused)["app"], "folivo");

    click(display(), *details);
    const auto opened = page_wait(printed, [](const nlohmann::json& l) { return l.contains("details"); });
    ASSERT_TRUE(opened) << page_read(printed);
    EXPECT_EQ((*opened)["details"], "cinvara");

    click(display(), *released);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return page_orders(printed).size() >= 2; }));
    click(display(), *released);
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
  page_stop(pid);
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

// The button's place as last printed, once it has held a moment: a dialog that is still opening,
// or cards that move when the pins change, would take the click elsewhere.
std::optional<nlohmann::json> developer_button(const std::filesystem::path& p, const std::string& label) {
  const auto match = [&](const nlohmann::json& l) { return l.value("button", "") == label; };
  auto found = developer_last(p, match);
  int steady = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (found && steady < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto now = developer_last(p, match);
    steady = now == found ? steady + 1 : 0;
    found = std::move(now);
  }
  return found;
}

TEST_F(PageWindow, DeveloperChannelConsentInstallUninstallAndCheckDetails) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("developer.json", R"({"apps": [], "consent": true, "developer": [
      {"id": "lumetto", "latest": "v1.4.0-nightly.20250320.1.1.gfedcba987654", "downloadable": true},
      {"id": "cinvara", "installed": "1.4.0-nightly.20250314.2.1.g0123456789ab"},
      {"id": "motrel", "check_failed": true}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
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
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "key", "Return"}));
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["consent_open"] == false;
    })) << page_read(printed);
    EXPECT_TRUE(state_is(false, false));
    EXPECT_FALSE(developer_last(printed, [](const nlohmann::json& l) { return l.contains("state"); })->at("state").at("dialog"));

    // Asked again and accepted: the page shows with the switch focused.
    const auto opener = developer_button(printed, "Developer builds\u2026");
    ASSERT_TRUE(opener) << page_read(printed);
    click(display(), *opener);
    const auto accept = developer_button(printed, "Enable developer builds");
    ASSERT_TRUE(accept) << page_read(printed);
    click(display(), *accept);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["nightly_enabled"] == true && l["state"]["channel"] == true;
    })) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("focus", "") == "Developer Builds"; }))
        << page_read(printed);

    // A card's Install starts the download the card shows.
    const auto install = developer_button(printed, "Install");
    ASSERT_TRUE(install) << page_read(printed);
    click(display(), *install);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("command", "") == "InstallDeveloperBuild" && l.value("app", "") == "lumetto";
    })) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("label", "") == "Downloading 1 MB of 50 MB"; }))
        << page_read(printed);

    // "Uninstall…", then the confirmation's answer, reaches the nightly back end.
    const auto uninstall = developer_button(printed, "Uninstall\u2026");
    ASSERT_TRUE(uninstall) << page_read(printed);
    click(display(), *uninstall);
    const auto confirm = developer_button(printed, "Uninstall developer build");
    ASSERT_TRUE(confirm) << page_read(printed);
    click(display(), *confirm);
    const auto removed = page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "Uninstall"; });
    ASSERT_TRUE(removed) << page_read(printed);
    EXPECT_EQ((*removed)["app"], "cinvara");
    EXPECT_EQ((*removed)["channel"], "developer");

    // The app whose lookup failed shows its problem in the popup.
    // The confirmation may still be closing on a loaded machine and take the first click.
    const auto details = developer_button(printed, "Check details");
    ASSERT_TRUE(details) << page_read(printed);
    const auto problem_shown = [](const nlohmann::json& l) {
      return l.value("label", "") == "the build listing couldn't be read";
    };
    click(display(), *details);
    if (!page_wait_for(printed, problem_shown, std::chrono::seconds(5))) click(display(), *details);
    ASSERT_TRUE(page_wait(printed, problem_shown)) << page_read(printed);
    ok = true;
  }();
  page_stop(pid);
  EXPECT_TRUE(ok) << page_read(errors);
}

// A screen reader on the bus reads every text of a developer build's card, the build's date line
// and its version among them; and once a removal is done the window says so.
TEST_F(PageWindow, DeveloperBuildCardsReadAloudAndARemovalTellsItsOutcome) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("developer.json", R"({"apps": [], "enabled": true, "developer": [
      {"id": "lumetto", "latest": "v1.4.0-nightly.20250320.1.1.gfedcba987654", "downloadable": true},
      {"id": "cinvara", "installed": "1.4.0-nightly.20250314.2.1.g0123456789ab"}]})");
  const auto tree = dir / "tree.txt";
  const auto errors = dir / "err.txt";
  const std::string reading = "'" + tovrin_test_support::test_path("launcher-page-harness").string() + "' '" +
                              scenario.string() + "' --atspi >/dev/null 2>&1 & harness=$!; '" +
                              tovrin_test_support::test_path("gui_atspi_dump").string() + "' 'Palevo apps page' '" +
                              tree.string() + "' 'Available \u00b7 3/20/2025'; kill $harness; wait $harness";
  const auto run = tovrin_test_support::run_session(
      {.argv = {"/bin/sh", "-c", reading},
       .runtime_dir = dir / "runtime",
       .env = {{"DISPLAY", display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
       .errors = errors,
       .quiet = true,
       .limit = std::chrono::seconds(120)});
  EXPECT_TRUE(run.ended) << page_read(errors);
  const std::string heard = page_read(tree);
  for (const char* text : {"Available \u00b7 3/20/2025", "1.4.0-nightly.20250320.1.1.gfedcba987654",
                           "Installed \u00b7 3/14/2025", "1.4.0-nightly.20250314.2.1.g0123456789ab"})
    EXPECT_NE(heard.find(std::string("\t") + text + "\t"), std::string::npos) << text << "\n" << heard;

  const auto printed = dir / "out.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);
  bool ok = false;
  [&] {
    const auto uninstall = developer_button(printed, "Uninstall\u2026");
    ASSERT_TRUE(uninstall) << page_read(printed);
    click(display(), *uninstall);
    const auto confirm = developer_button(printed, "Uninstall developer build");
    ASSERT_TRUE(confirm) << page_read(printed);
    click(display(), *confirm);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("button", "") == "Cinvara was removed; its nightly profile was kept";
    })) << page_read(printed);
    // Kept in the build folder for a person to look at.
    const auto folder = tovrin_test_support::test_path("binary_dir") / "developer-builds-screenshots";
    std::filesystem::create_directories(folder);
    gui_sdl_test::run_tool(display(), {"import", "-window", "root", (folder / "removal-outcome.png").string()});
    ok = true;
  }();
  page_stop(pid);
  EXPECT_TRUE(ok) << page_read(errors);
}

// The window's header and footer over three announcements: the bell as a live region, its panel
// by pointer and keyboard, and the header moving and maximising the window under openbox.
TEST_F(PageWindow, ChromeBellPanelAndHeaderDrag) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("chrome.json", R"({"apps": [], "chrome": {"bar": "custom", "size": [900, 400]},
      "checked_ago": 120, "next_check_in": 3600, "notices": [
      {"id": "announcement:a", "title": "Lumetto 3", "body": "Out now.", "link": "https://example.org/a", "published": 1749990000},
      {"id": "announcement:b", "title": "Maintenance", "body": "Sunday.", "published": 1749900000},
      {"id": "announcement:c", "title": "Welcome", "body": "Hello."}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);
  const auto line_with = [&](const std::string& key, const std::string& value) {
    return page_wait(printed, [&](const nlohmann::json& l) { return l.value(key, "") == value; });
  };
  const auto window_place = [&] {
    return developer_last(printed, [](const nlohmann::json& l) { return l.contains("window"); });
  };
  bool ok = false;
  [&] {
    const auto live = line_with("live", "Announcements, 3 unread");
    ASSERT_TRUE(live) << page_read(printed);
    EXPECT_EQ((*live)["how"], "polite");
    EXPECT_EQ((*live)["expanded"], false);

    // A click opens the panel with the first notice's link focused; the count is gone a frame later.
    const auto bell = developer_button(printed, "Announcements, 3 unread");
    ASSERT_TRUE(bell) << page_read(printed);
    click(display(), *bell);
    ASSERT_TRUE(line_with("focus", "Learn more")) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("live", "") == "Announcements" && l.value("expanded", false);
    })) << page_read(printed);
    // One Dismiss button per notice.
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) {
      std::size_t dismiss = 0;
      for (const auto& l : page_lines(printed)) dismiss += l.value("button", "") == "Dismiss" ? 1U : 0U;
      return dismiss == 3;
    })) << page_read(printed);

    // Escape closes it and the bell has the focus again.
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "key", "Escape"}));
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["bell_open"] == false;
    })) << page_read(printed);
    ASSERT_TRUE(line_with("focus", "Announcements")) << page_read(printed);

    // A press and drag on the empty header moves the window.
    const auto before = window_place();
    ASSERT_TRUE(before) << page_read(printed);
    const auto wid = gui_sdl_test::window_named(display(), "Palevo apps page");
    ASSERT_TRUE(wid);
    ASSERT_TRUE(
        gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", *wid, "450", "24", "mousedown", "1"}));
    for (int step = 0; step < 12; ++step) {
      gui_sdl_test::run_tool(display(), {"xdotool", "mousemove_relative", "--", "6", "5"});
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mouseup", "1"}));
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json& l) {
      return l.contains("window") && l["window"][0] != (*before)["window"][0];
    })) << page_read(printed);

    // A double click maximises it.
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", *wid, "450", "24", "click",
                                                   "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("maximized", false); })) << page_read(printed);
    ok = true;
  }();
  page_stop(pid);
  EXPECT_TRUE(ok) << page_read(errors);
}

// A JPEG by libjpeg-turbo's own encoder from a grey ramp of this size.
std::filesystem::path page_jpeg(const tovrin_test_support::TempDir& dir, const std::string& name, int w, int h,
                                bool progressive) {
  std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::string row(static_cast<std::size_t>(w), '\0');
  for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<char>(x * 255 / w);
  pgm.reserve(pgm.size() + row.size() * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) pgm += row;
  const auto in = dir.write(name + ".pgm", pgm);
  const auto out = dir / (name + ".jpg");
  std::vector<std::string> argv{"cjpeg", "-quality", "85", "-outfile", out.string()};
  if (progressive) argv.insert(argv.begin() + 1, "-progressive");
  argv.push_back(in.string());
  if (!gui_sdl_test::run_tool("", argv)) return {};
  std::filesystem::remove(in);
  return out;
}

TEST_F(PageWindow, TheDetailsDrawerShowsPicturesStepsClosesLayerByLayerAndOpensLinks) {
  tovrin_test_support::TempDir dir;
  const auto base = page_jpeg(dir, "base", 640, 400, false);
  const auto progressive = page_jpeg(dir, "progressive", 640, 400, true);
  const auto big = page_jpeg(dir, "big", 8192, 8192, false);
  ASSERT_FALSE(base.empty() || progressive.empty() || big.empty()) << "cjpeg failed";
  // Cut inside the header: the picture's size can't be read.
  std::filesystem::copy_file(base, dir / "cut.jpg");
  std::filesystem::resize_file(dir / "cut.jpg", 100);
  const auto browsed = dir / "browsed.txt";
  std::ofstream(browsed).close();
  const auto browser = dir.write("browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + browsed.string() + "\"\n");
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);

  nlohmann::json scenario = nlohmann::json::parse(R"({"view": "table", "drawer": true, "apps": [
      {"id": "lumetto", "latest": "v2.0.1", "published": 1740000000},
      {"id": "nodric", "installed": "2.0.1", "latest": "v2.0.1", "published": 1741000000},
      {"id": "cinvara", "installed": "1.9.0", "latest": "v2.0.1", "published": 1742000000}]})");
  scenario["pictures"] = {base.string(), progressive.string(), big.string(), (dir / "cut.jpg").string()};
  scenario["apps"][0]["notes"] =
      "## What's Changed\n* Fix crash by @u in https://github.com/o/r/pull/57\n"
      "* Docs by @u in https://github.com/o/r/pull/5%20\n**Full Changelog**: https://github.com/o/r/compare/a...b";
  const auto scenario_file = dir.write("scenario.json", scenario.dump());

  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario_file, printed, errors,
                               {"BROWSER=" + browser.string(), "XDG_CURRENT_DESKTOP=", "DBUS_SESSION_BUS_ADDRESS="});
  ASSERT_GT(pid, 0);
  // The drawer's latest state, waited for.
  const auto drawer_is = [&](const nlohmann::json& state) {
    return gui_sdl_test::wait_for([&] {
      nlohmann::json last;
      for (const auto& l : page_lines(printed)) {
        if (l.contains("drawer")) last = l["drawer"];
      }
      return last == state;
    });
  };
  const auto key = [&](const std::string& name) {
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "key", name}));
  };
  bool ok = false;
  [&] {
    const auto row = button(printed, "Lumetto details");
    ASSERT_TRUE(row) << page_read(printed);
    click(display(), *row);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("label", "") == "App details: Lumetto"; }))
        << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("command", "") == "FetchScreenshots"; }));

    // The repository's page reaches the browser.
    ASSERT_TRUE(button(printed, "GitHub \u2197"));
    // The sheet slides in: click where the button stopped, not where a slow frame last drew it.
    const auto last_github = [&] {
      std::optional<nlohmann::json> found;
      for (const auto& l : page_lines(printed)) {
        if (l.value("button", "") == "GitHub \u2197") found = l;
      }
      return found;
    };
    std::optional<nlohmann::json> github = last_github();
    // A large picture decoding stalls the frames for a while, so the place must hold for some time.
    int steady = 0;
    ASSERT_TRUE(gui_sdl_test::wait_for([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const auto now = last_github();
      steady = now == github ? steady + 1 : 0;
      github = now;
      return steady >= 3;
    }));
    click(display(), *github);
    ASSERT_TRUE(gui_sdl_test::wait_for([&] { return page_read(browsed).find("https://github.com/") != std::string::npos; }))
        << page_read(browsed) << page_read(errors);

    // Back from the first picture to the broken last one: its placeholder speaks.
    key("Left");
    ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 3}, {"lightbox", false}})) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.value("label", "") == "Pictures couldn't be loaded. Reopen this page to try again.";
    }));
    // Right wraps round to the first, whose big picture opens the lightbox.
    key("Right");
    ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 0}, {"lightbox", false}}));
    // Places print once each, the first while the sheet still rose: the last one is where it rests.
    ASSERT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.value("image", "") == "Enlarge picture"; }));
    std::optional<nlohmann::json> picture;
    for (const auto& l : page_lines(printed)) {
      if (l.value("image", "") == "Enlarge picture") picture = l;
    }
    click(display(), *picture);
    ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 0}, {"lightbox", true}}));
    // The 8192 × 8192 picture in the lightbox, then the first Escape shuts the lightbox, the second the drawer.
    key("Right");
    key("Right");
    ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 2}, {"lightbox", true}}));
    key("Escape");
    ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 2}, {"lightbox", false}}));
    key("Escape");
    ASSERT_TRUE(drawer_is({{"shown", nullptr}, {"picture", 2}, {"lightbox", false}}));

    // In the notes, the change with a safe link has it; the one with "%20" is plain text.
    const auto links = page_lines(printed);
    const auto has_link = [&](const std::string& label) {
      return std::ranges::any_of(links, [&](const nlohmann::json& l) { return l.value("link", "") == label; });
    };
    EXPECT_TRUE(has_link("#57"));
    EXPECT_FALSE(has_link("#5%20"));
    EXPECT_TRUE(has_link("Full changelog"));
    ok = true;
  }();
  page_stop(pid);
  EXPECT_TRUE(ok) << page_read(errors);
}

// The same bell read by an assistive client through libatspi, on a private accessibility bus.
TEST_F(PageWindow, ChromeBellReadByAScreenReader) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto runtime = dir / "runtime";
  const auto scenario = dir.write("chrome.json", R"({"apps": [], "chrome": {"bar": "custom", "size": [900, 400]},
      "notices": [
      {"id": "announcement:a", "title": "Lumetto 3", "body": "Out now.", "link": "https://example.org/a", "published": 1749990000},
      {"id": "announcement:b", "title": "Maintenance", "body": "Sunday.", "published": 1749900000},
      {"id": "announcement:c", "title": "Welcome", "body": "Hello."}]})");
  const auto seen = dir / "seen.txt";
  const auto errors = dir / "err.txt";
  std::ofstream(seen).close();
  const auto run = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("palevo_launcher_chrome_reader").string(),
                tovrin_test_support::test_path("launcher-page-harness").string(), scenario.string(), seen.string()},
       .runtime_dir = runtime,
       .env = {{"DISPLAY", display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
       .errors = errors,
       .quiet = true,
       .limit = std::chrono::seconds(120)});
  const std::string text = page_read(seen);
  ASSERT_TRUE(run.ended) << text;
  EXPECT_NE(text.find("bell\tAnnouncements, 3 unread\tlive: polite\n"), std::string::npos) << text << page_read(errors);
  EXPECT_NE(text.find("focus\tLearn more\n"), std::string::npos) << text;
  EXPECT_NE(text.find("opened\tAnnouncements\tlive: polite\n"), std::string::npos) << "the count is gone once open\n" << text;
  EXPECT_NE(text.find("closed\tAnnouncements\tfocused\n"), std::string::npos) << "Escape gives the bell its focus back\n" << text;
}

// Runs xdotool with these arguments, then lets the window draw a few frames.
void cards_xdo(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(gui_sdl_test::run_tool(display, argv));
  // Frames are slow under the sanitizers and a loaded machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

std::string cards_at(const nlohmann::json& place, const char* axis, double by = 0.0) {
  return std::to_string(static_cast<int>(place[axis].get<double>() + by));
}

// The pinned list and the filter of the last settings text the harness printed.
std::string cards_settings(const std::filesystem::path& p) {
  std::string last;
  for (const auto& l : page_lines(p)) {
    if (l.contains("settings")) last = l["settings"];
  }
  return last;
}

bool cards_pinned(const std::filesystem::path& p, const std::string& list) {
  return cards_settings(p).find("pinned:" + list) != std::string::npos;
}

TEST_F(PageWindow, CardsArePinnedDraggedSearchedAndHidden) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 900));

  tovrin_test_support::TempDir dir;
  // Three installed, one hidden.
  const auto scenario = dir.write("cards.json", R"({"view": "cards", "size": [1100, 860], "hidden": ["motrel"], "apps": [
      {"id": "lumetto", "installed": "2.0.1", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1"},
      {"id": "cinvara", "installed": "2.0.1", "latest": "v2.0.1"},
      {"id": "glimmar", "latest": "v2.0.1"},
      {"id": "folivo", "latest": "v2.0.1"},
      {"id": "fexlo", "latest": "v2.0.1"},
      {"id": "omnivo", "latest": "v2.0.1"},
      {"id": "motrel", "latest": "v2.0.1"}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  // Each step's screenshot is kept beside the build's other test output.
  const auto shots = tovrin_test_support::test_path("binary_dir") / "page_e2e";
  std::filesystem::create_directories(shots);
  const pid_t pid =
      page_start(display(), scenario, printed, errors, {}, {"--screenshot", (shots / "cards.png").string()});
  ASSERT_GT(pid, 0);
  const std::string& display = session_->display();
  const auto shot = [&] { cards_xdo(display, {"key", "F12"}); };
  // Where the control came to rest.
  const auto latest = [&](const std::string& label) { return developer_button(printed, label); };

  bool reached = false;
  [&] {
    // Pin two apps by their pin toggles.
    const auto pin_glimmar = latest("Pin Glimmar to top");
    ASSERT_TRUE(pin_glimmar) << page_read(printed) << page_read(errors);
    click(display, *pin_glimmar);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_pinned(printed, "[\"glimmar\"]"); }));
    // Glimmar's pin opened a group of its own above the rest, which pushed Folivo's card below the
    // window: scroll down to it, and back to the top once it is pinned too.
    cards_xdo(display, {"mousemove", "550", "500"});
    cards_xdo(display, {"click", "--repeat", "16", "--delay", "40", "5"});
    const auto pin_folivo = latest("Pin Folivo to top");
    ASSERT_TRUE(pin_folivo);
    ASSERT_LT((*pin_folivo)["y"].get<double>(), 840.0) << "Folivo's card is still out of view\n" << page_read(printed);
    click(display, *pin_folivo);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_pinned(printed, "[\"glimmar\",\"folivo\"]"); }))
        << cards_settings(printed);
    cards_xdo(display, {"mousemove", "550", "500"});
    cards_xdo(display, {"click", "--repeat", "24", "--delay", "40", "4"});
    shot();

    // Folivo's grip dropped on the left half of Glimmar's card: the two swap.
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) {
      const auto orders = page_orders(printed);
      return !orders.empty() && orders.back().size() > 1 && orders.back()[0] == "glimmar" && orders.back()[1] == "folivo";
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto grip = latest("Reorder Folivo");
    const auto first = latest("Glimmar details");
    ASSERT_TRUE(grip && first);
    cards_xdo(display, {"mousemove", cards_at(*grip, "x"), cards_at(*grip, "y")});
    cards_xdo(display, {"mousedown", "1"});
    cards_xdo(display, {"mousemove", cards_at(*grip, "x", -20), cards_at(*grip, "y", -10)});
    cards_xdo(display, {"mousemove", cards_at(*first, "x", -120), cards_at(*first, "y")});
    cards_xdo(display, {"mousemove", cards_at(*first, "x", -121), cards_at(*first, "y", 2)});
    cards_xdo(display, {"mouseup", "1"});
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_pinned(printed, "[\"folivo\",\"glimmar\"]"); }))
        << cards_settings(printed);
    shot();

    // Another drag, Escape while it is under way: the pins are put back.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto grip2 = latest("Reorder Glimmar");
    const auto first2 = latest("Folivo details");
    ASSERT_TRUE(grip2 && first2);
    cards_xdo(display, {"mousemove", cards_at(*grip2, "x"), cards_at(*grip2, "y")});
    cards_xdo(display, {"mousedown", "1"});
    cards_xdo(display, {"mousemove", cards_at(*grip2, "x", -20), cards_at(*grip2, "y", -10)});
    cards_xdo(display, {"mousemove", cards_at(*first2, "x", -120), cards_at(*first2, "y")});
    cards_xdo(display, {"mousemove", cards_at(*first2, "x", -121), cards_at(*first2, "y", 2)});
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_pinned(printed, "[\"glimmar\",\"folivo\"]"); }))
        << "the drop target moves the pin live\n" << cards_settings(printed);
    cards_xdo(display, {"key", "Escape"});
    cards_xdo(display, {"mouseup", "1"});
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_pinned(printed, "[\"folivo\",\"glimmar\"]"); }))
        << cards_settings(printed);
    shot();

    // A search leaves the matching cards.
    const auto search = page_wait(printed, [](const nlohmann::json& l) { return l.value("field", "") == "Search apps"; });
    ASSERT_TRUE(search);
    click(display, *search);
    cards_xdo(display, {"type", "edit"});
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) {
      const auto orders = page_orders(printed);
      return !orders.empty() && orders.back() == std::vector<std::string>{"cinvara", "lumetto"};
    })) << page_read(printed);
    shot();

    // The hidden apps: the search cleared, the toggle lists Motrel alone.
    for (int i = 0; i < 4; ++i) cards_xdo(display, {"key", "BackSpace"});
    // The search is empty once every shown app is back: only then does the toggle list Motrel alone.
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) {
      const auto orders = page_orders(printed);
      return !orders.empty() && orders.back().size() == 7;
    })) << page_read(printed);
    const auto hidden = latest("Hidden Apps 1");
    ASSERT_TRUE(hidden);
    click(display, *hidden);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) {
      const auto orders = page_orders(printed);
      return !orders.empty() && orders.back() == std::vector<std::string>{"motrel"};
    })) << page_read(printed);
    ASSERT_TRUE(page_wait(printed, [&](const nlohmann::json&) { return cards_settings(printed).find("filter:Hidden") != std::string::npos; }));
    shot();
    reached = true;
  }();

  page_stop(pid);
  ASSERT_TRUE(reached) << page_read(printed) << page_read(errors);
  // The settings text the window would store holds the pins and the filter.
  const std::string settings = cards_settings(printed);
  EXPECT_NE(settings.find("pinned:[\"folivo\",\"glimmar\"]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("filter:Hidden"), std::string::npos) << settings;
  EXPECT_NE(settings.find("hidden:[\"motrel\"]"), std::string::npos) << settings;
}

// The frames drawn so far.
std::size_t cards_frames(const std::filesystem::path& p) {
  std::size_t n = 0;
  for (const auto& l : page_lines(p)) n += l.contains("frame") ? 1 : 0;
  return n;
}

TEST_F(PageWindow, AnIdleCardsPageDrawsNoFrames) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 900));
  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("idle.json", R"({"view": "cards", "idle": true, "size": [1100, 860], "apps": [
      {"id": "lumetto", "installed": "2.0.1", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1", "pinned": true},
      {"id": "glimmar", "latest": "v2.0.1"}]})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);
  // Settled once the first frames are drawn and a second passes without one.
  const bool shown = page_wait(printed, [](const nlohmann::json& l) { return l.contains("frame"); }).has_value();
  std::size_t before = cards_frames(printed);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t now = cards_frames(printed);
    if (now == before) break;
    before = now;
  }
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const std::size_t idle = cards_frames(printed) - before;
  page_stop(pid);
  ASSERT_TRUE(shown) << page_read(printed) << page_read(errors);
  EXPECT_EQ(idle, 0U) << "frames drawn in five idle seconds";
}

// Each confirmation in a real window: its confirm button sends its command and closes it.
TEST_F(PageWindow, DialogsSendTheirCommandsFromTheirConfirmButtons) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));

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
    const pid_t pid = page_start(display(), scenario, printed, errors);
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
      gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", x, y});
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      click(display(), *confirm);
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
}

TEST_F(PageWindow, TheWholeWindowShowsItsPanelsBannerAndToastsAndResizesFromItsEdge) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": ["lumetto", "cinvara", "scribbo", "glimmar", "plandor", "folivo"],
      "window": {"bar": "custom", "size": [1000, 680], "launcher": "2.4.0",
                 "toasts": [["Scribbo was installed.", "error"], ["Cinvara couldn't be updated.", "error"]]}})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const pid_t pid = page_start(display(), scenario, printed, errors);
  ASSERT_GT(pid, 0);

  // Header, toolbar, a card's row and footer, as assistive technology reads them.
  const auto settings = button(printed, "Settings");
  const auto apps = button(printed, "Apps");
  const auto update = button(printed, "Update and restart");
  // The toasts' column learns its size in its first frame and settles in the next.
  std::optional<nlohmann::json> toast;
  if (button(printed, "Scribbo was installed.")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    toast = developer_button(printed, "Scribbo was installed.");
  }
  if (settings && apps && update && toast) {
    EXPECT_TRUE(page_wait(printed, [](const nlohmann::json& l) { return l.contains("state") && l["state"]["banner"] == true; }));
    click(display(), *toast);
    const auto dismissed = page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["toasts"] == nlohmann::json::array({"Cinvara couldn't be updated."});
    });
    EXPECT_TRUE(dismissed) << page_read(printed);

    // 3 points from the left and 10 from the top: the north-west corner.
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "3", "10", "mousedown", "1"}));
    const auto resize = page_wait(printed, [](const nlohmann::json& l) { return l.value("window_command", "") == "BeginResize"; });
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mouseup", "1"}));
    ASSERT_TRUE(resize) << page_read(printed);
    EXPECT_EQ((*resize)["direction"], "north-west");
  }
  page_stop(pid);
  ASSERT_TRUE(settings && apps && update && toast) << page_read(printed) << page_read(errors);
}

// A refused download's toast says which app it concerns, and never lies over the dialog opened
// after it: over Lumetto's "Choose version" the toast about Nodric stands apart from the dialog,
// above its backdrop where a click reaches it.
TEST_F(PageWindow, AToastNamesItsAppAndStandsApartFromTheOpenDialog) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));

  tovrin_test_support::TempDir dir;
  const std::string refused = "the download doesn't match its published checksum, so it wasn't installed";
  const auto scenario = dir.write("scenario.json", R"({"apps": ["lumetto", "nodric", "cinvara"],
      "window": {"bar": "custom", "size": [1120, 760], "installed": 0,
                 "toasts": [[")" + refused + R"(", "error", "Nodric"]],
                 "dialog": {"kind": "versions", "app": "lumetto"}}})");
  const auto printed = dir / "out.txt";
  const auto errors = dir / "err.txt";
  const auto shot = tovrin_test_support::test_path("binary_dir") / "toast-over-dialog.png";
  const pid_t pid = page_start(display(), scenario, printed, errors, {}, {"--screenshot", shot.string()});
  ASSERT_GT(pid, 0);

  // The toast's place once the column has settled, and the dialog's box.
  const std::string heard = "Nodric: " + refused;
  std::optional<nlohmann::json> toast;
  if (button(printed, heard)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    toast = developer_button(printed, heard);
  }
  const auto dialog = developer_last(printed, [](const nlohmann::json& l) { return l.contains("dialog_box"); });
  if (toast && dialog) {
    struct Box {
      float x0, y0, x1, y1;
    };
    const float tw = (*toast)["w"].get<float>();
    const float th = (*toast)["h"].get<float>();
    const Box t{(*toast)["x"].get<float>() - tw / 2, (*toast)["y"].get<float>() - th / 2,
                (*toast)["x"].get<float>() + tw / 2, (*toast)["y"].get<float>() + th / 2};
    const Box d{(*dialog)["x"].get<float>(), (*dialog)["y"].get<float>(),
                (*dialog)["x"].get<float>() + (*dialog)["w"].get<float>(),
                (*dialog)["y"].get<float>() + (*dialog)["h"].get<float>()};
    EXPECT_TRUE(t.x1 <= d.x0 || d.x1 <= t.x0 || t.y1 <= d.y0 || d.y1 <= t.y0)
        << "the toast " << t.x0 << "," << t.y0 << " to " << t.x1 << "," << t.y1 << " lies over the dialog " << d.x0
        << "," << d.y0 << " to " << d.x1 << "," << d.y1;
    EXPECT_GE(t.x0, 0.0F);
    EXPECT_LE(t.x1, 1120.0F);
    EXPECT_LE(t.y1, 760.0F);
    // Above the backdrop, the toast takes its click; the dialog stays.
    click(display(), *toast);
    EXPECT_TRUE(page_wait(printed, [](const nlohmann::json& l) {
      return l.contains("state") && l["state"]["toasts"].empty() && l["state"]["dialog"] == "versions";
    })) << page_read(printed);
  }
  page_stop(pid);
  ASSERT_TRUE(toast && dialog) << page_read(printed) << page_read(errors);
}

}  // namespace

}  // namespace page_e2e_test
