// The launcher program itself under a virtual X server with a window manager and a private
// session bus with a status-notifier watcher: its first window, a second launch, the version
// switch, a hidden start, the tray's Quit and a window that cannot start.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "code_host_peer.hpp"
#include "settings_file.hpp"
#include "program_fixture.hpp"

namespace program_e2e_test {

namespace {

using namespace std::chrono_literals;
using tovrin_test_support::eventually;
using program_fixture::exit_code;
using program_fixture::Program;

constexpr std::string_view SECOND =
    "Palevo Launcher: another launcher already holds this account's instance port and was asked to show its "
    "window; exiting.";

TEST_F(Program, TheFirstWindowASecondLaunchTheVersionAndTheTraysQuit) {
  auto& first = launch({});
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); })) << rest(first);
  const std::string shot = (dir_ / "first-window.png").string();
  // The window's first frame only installs its fonts: wait for a drawn one.
  EXPECT_TRUE(eventually([&] {
    return tool({"import", "-window", "root", shot}) && std::filesystem::file_size(shot) > 10'000U;
  }));

  // A screen reader on the session's accessibility bus reads the apps page.
  const auto tree = dir_ / "tree.txt";
  const auto read = client(
      {tovrin_test_support::test_path("gui_atspi_dump").string(), "Palevo Launcher", tree.string(), "Postiva details"});
  EXPECT_TRUE(read);
  const std::string seen = tovrin_test_support::read_file(tree);
  EXPECT_EQ(seen.find("error\t"), std::string::npos) << seen;
  for (const auto& app : palevo_launcher_core::catalog::builtin_apps()) {
    EXPECT_NE(seen.find(std::string(app.name)), std::string::npos) << app.name << "\n" << seen;
  }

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

// An app bundle in the account's Applications folder, as the system's detection reads it.
void bundle(const std::filesystem::path& home, const palevo_launcher_core::catalog::TovrinApp& app,
            const std::string& version) {
  const auto contents = home / "Applications" / (std::string(app.name) + ".app") / "Contents";
  std::filesystem::create_directories(contents);
  std::ofstream(contents / "Info.plist")
      << (R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
          app.bundle_id() + "</string><key>CFBundleShortVersionString</key><string>" + version +
          "</string></dict></plist>\n");
}

// Whether the dumped tree's row of the app (from its details button to the next row's) holds a
// label with the text.
bool row_says(const std::string& tree, std::string_view app, std::string_view text) {
  const auto start = tree.find("\t" + std::string(app) + " details\t");
  if (start == std::string::npos) return false;
  const auto end = tree.find(" details\t", start + app.size() + 9);
  return tree.substr(start, end - start).find("\tlabel\t" + std::string(text) + "\t") != std::string::npos;
}

// The description the dumped tree's row of the app gives its label with the text; none when the
// row holds no such label.
std::optional<std::string> row_description(const std::string& tree, std::string_view app, std::string_view text) {
  const auto start = tree.find("\t" + std::string(app) + " details\t");
  if (start == std::string::npos) return std::nullopt;
  const std::string row = tree.substr(start, tree.find(" details\t", start + app.size() + 9) - start);
  const std::string label = "\tlabel\t" + std::string(text) + "\t";
  const auto at = row.find(label);
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + label.size();
  return row.substr(from, row.find('\n', from) - from);
}

// An instant as the code host writes it, "2025-03-01T10:12:00Z".
std::string iso_time(std::chrono::system_clock::time_point t) {
  const std::time_t at = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&at, &utc);
  std::array<char, 32> text{};
  return {text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc)};
}

// A screen reader hears the back end's statuses: one app installed at the code host's newest
// release, one a release behind. Each release date is heard once: the older release's date alone,
// the one of three days ago with how long ago that was.
TEST_F(Program, AScreenReaderHearsEachAppsStatusFromTheCodeHost) {
  http_peers::TestCa ca;
  ASSERT_TRUE(ca.ok);
  code_host_peer::CodeHost host(ca);
  const auto& apps = palevo_launcher_core::catalog::builtin_apps();
  const auto& current = apps[0];
  const auto& behind = apps[1];
  {
    std::lock_guard lock(host.mutex);
    for (const auto* app : {&current, &behind}) {
      const std::string repo(app->repo);
      const std::string tag = app == &current ? "v2.0.0" : "v3.1.0";
      auto release = code_host_peer::release(repo, tag);
      // A disk image for the Mac the back end takes this machine for, with its published digest:
      // the update is offered.
      release["assets"].push_back(palevo_launcher_core::fixtures::github_asset(
          repo, tag, std::string(app->id) + "-" + tag.substr(1) + "-macos-arm64.dmg", 4096,
          "sha256:" + std::string(64, 'a')));
      if (app == &behind) release["published_at"] = iso_time(std::chrono::system_clock::now() - 72h);
      host.repos[repo].releases = {release};
    }
  }
  bundle(dir_ / "home", current, "2.0.0");
  bundle(dir_ / "home", behind, "3.0.0");
  mac_ = true;
  api_origin_ = host.origin();
  ca_file_ = ca.ca_cert.string();
  // The table names every app's status in words.
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.view = palevo_launcher_ui::settings::ViewMode::Table;
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));

  auto& launcher = launch({});
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); })) << rest(launcher);
  const auto tree = dir_ / "tree.txt";
  std::string seen;
  // The statuses arrive once detection and both release answers are in.
  const bool heard = eventually([&] {
    if (!client({tovrin_test_support::test_path("gui_atspi_dump").string(), "Palevo Launcher", tree.string(),
                 "Postiva details"})) {
      return false;
    }
    seen = tovrin_test_support::read_file(tree);
    // The table's words: an app at the newest release reads "Installed".
    return row_says(seen, current.name, "Installed") && row_says(seen, behind.name, "Update available");
  });
  const auto folder = tovrin_test_support::test_path("binary_dir") / "table-screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(tool({"import", "-window", std::to_string(id), (folder / "table-release-dates.png").string()}));
  // The fixture's release of March 1, 2025, in the launcher's time zone (the test's own).
  std::tm march{};
  march.tm_year = 125;
  march.tm_mon = 2;
  march.tm_mday = 1;
  march.tm_hour = 10;
  march.tm_min = 12;
  march.tm_isdst = -1;
  const std::time_t published = timegm(&march);
  std::tm local{};
  localtime_r(&published, &local);
  std::array<char, 8> month{};
  const std::string date = std::string(month.data(), std::strftime(month.data(), month.size(), "%b", &local)) + " " +
                           std::to_string(local.tm_mday) + ", " + std::to_string(1900 + local.tm_year);
  EXPECT_EQ(row_description(seen, current.name, date), "") << "the date heard once\n" << seen;
  const auto recent = seen.find("\t3 days ago\n", seen.find("\t" + std::string(behind.name) + " details\t"));
  EXPECT_NE(recent, std::string::npos) << "the recent date described by its age\n" << seen;
  EXPECT_GE(host.requests_to("/repos/" + std::string(current.repo)), 1U);
  EXPECT_GE(host.requests_to("/repos/" + std::string(behind.repo)), 1U);
  EXPECT_TRUE(quit_from_tray());
  const std::string log = rest(launcher);
  EXPECT_TRUE(heard) << seen << log;
  EXPECT_EQ(exit_code(launcher.wait()), 0);
}

// Settings that show the table in `look`, the suite's first app pinned so that the actions column
// is at its widest.
bool store_table(const std::filesystem::path& storage, palevo_launcher_ui::theme::ThemeChoice look) {
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.view = palevo_launcher_ui::settings::ViewMode::Table;
  stored.theme = look;
  stored.pinned = {std::string(palevo_launcher_core::catalog::builtin_apps()[0].id)};
  palevo_launcher_ui::settings::write_to(file, stored);
  return file.write(storage).has_value();
}

// The table in the window's own size (1120 × 760), its first app pinned so that the actions column
// is at its widest: every row's controls lie inside the window, as a screen reader finds them, from
// the top of the page to its end.
TEST_F(Program, TheTableKeepsEveryRowsControlsInsideTheWindowAtItsOwnSize) {
  const auto& apps = palevo_launcher_core::catalog::builtin_apps();
  ASSERT_TRUE(store_table(dir_ / "data/app.ron", palevo_launcher_ui::theme::ThemeChoice::System));

  auto& child = open_launcher();
  program_fixture::Controls controls(child, sent_, &reading_);
  const std::string menu = "More actions for ";
  const auto top = controls.settled(menu + std::string(apps[0].name));
  ASSERT_TRUE(top) << controls.log();
  const auto size = tool({"xdotool", "getwindowgeometry", std::to_string(id_)});
  ASSERT_TRUE(size && size->find("Geometry: 1120x760") != std::string::npos) << size.value_or("");
  const auto folder = tovrin_test_support::test_path("binary_dir") / "table-screenshots";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), (folder / "table-1120x760.png").string()}));

  // The bus's own extents of the first row's menu, in the window.
  std::istringstream box(assist("box", "push button", menu + std::string(apps[0].name)));
  std::string tag, found;
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(std::getline(box, tag, '\t') && tag == "box" && std::getline(box, found, '\t') && (box >> x >> y >> w >> h))
      << box.str();
  EXPECT_LE(x + w, 1120) << found;

  // The wheel over the table down to the last row; each row's controls are laid out as it comes near.
  const auto all_seen = [&] {
    return std::ranges::all_of(apps, [&](const auto& app) { return controls.seen(menu + std::string(app.name)); });
  };
  for (int i = 0; i < 30 && !all_seen(); ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(top->x - 300),
          std::to_string(top->y + 200), "click", "--repeat", "3", "5"});
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), (folder / "table-1120x760-end.png").string()}));
  std::map<std::string, int> right;  // the farthest right edge each row's menu was laid out at
  std::istringstream printed(controls.log());
  for (std::string line; std::getline(printed, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.value("name", "").starts_with(menu)) continue;
    const int edge = static_cast<int>(std::lround(j.value("x", 0.0) + j.value("w", 0.0) / 2));
    int& kept = right.try_emplace(j.value("name", ""), edge).first->second;
    kept = std::max(kept, edge);
  }
  for (const auto& app : apps) {
    const auto edge = right.find(menu + std::string(app.name));
    ASSERT_NE(edge, right.end()) << app.name << " has no row in sight\n" << controls.log();
    EXPECT_LE(edge->second, 1120) << app.name << "'s menu ends past the window";
  }
}

// The screen's colour at a window point as its three channels.
std::array<int, 3> channels(const std::string& hex) {
  if (hex.size() < 6) return {-1, -1, -1};
  return {std::stoi(hex.substr(0, 2), nullptr, 16), std::stoi(hex.substr(2, 2), nullptr, 16),
          std::stoi(hex.substr(4, 2), nullptr, 16)};
}

int lightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }

// The table at the window's own size, its first app pinned, as a screen reader hears it and as the
// screen shows it: each row's texts are heard in the row's order, the cut tagline whole; every
// "More actions" button is drawn whole, its right border in place; and the page's scroll bar reads
// the right way up, in the light look and the dark: at the page's top the thumb, darker than the
// track in the light look and lighter in the dark, stands at the track's top.
TEST_F(Program, TheTableAtItsOwnSizeIsHeardWholeAndDrawnWhole) {
  const auto& apps = palevo_launcher_core::catalog::builtin_apps();
  for (const auto look :
       {palevo_launcher_ui::theme::ThemeChoice::Light, palevo_launcher_ui::theme::ThemeChoice::Dark}) {
    const bool dark = look == palevo_launcher_ui::theme::ThemeChoice::Dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    ASSERT_TRUE(store_table(dir_ / "data/app.ron", look));

    auto& child = open_launcher();
    program_fixture::Controls controls(child, sent_, &reading_);
    const std::string menu = "More actions for ";
    ASSERT_TRUE(controls.settled(menu + std::string(apps[0].name))) << controls.log();
    ASSERT_TRUE(on_screen(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "table-screenshots";
    std::filesystem::create_directories(folder);
    const auto shot = folder / (std::string("table-heard-") + (dark ? "dark" : "light") + ".png");
    ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), shot.string()}));
    const auto pixel = [&](int x, int y) {
      const auto hex = tool({"convert", shot.string(), "-format",
                             "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
      return channels(hex.value_or(""));
    };

    // The first row from its details target to the next row's, as the bus reads it.
    const auto tree = dir_ / "tree.txt";
    ASSERT_TRUE(client({tovrin_test_support::test_path("gui_atspi_dump").string(), "Palevo Launcher", tree.string(),
                        std::string(apps[0].name) + " details"}));
    const std::string read = tovrin_test_support::read_file(tree);
    const auto start = read.find("\t" + std::string(apps[0].name) + " details\t");
    ASSERT_NE(start, std::string::npos) << read;
    const std::string row = read.substr(start, read.find(" details\t", start + apps[0].name.size() + 9) - start);
    std::vector<std::string> labels;
    std::istringstream lines(row);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      std::string depth, role, name;
      if (std::getline(f, depth, '\t') && std::getline(f, role, '\t') && std::getline(f, name, '\t') && role == "label")
        labels.push_back(name);
    }
    ASSERT_GE(labels.size(), 6U) << row;
    EXPECT_EQ(labels[0], apps[0].name) << row;
    EXPECT_EQ(labels[1], apps[0].tagline) << "the tagline whole, cut or not\n" << row;
    EXPECT_EQ(labels[5], apps[0].publisher) << row;

    // Each row's menu button: its right border is drawn, a pixel unlike the fill left of it.
    for (const auto& app : apps) {
      const auto button = controls.last(menu + std::string(app.name));
      if (!button || button->y + button->h / 2 > 740) continue;
      const int right = button->x + button->w / 2 - 1;
      EXPECT_EQ(button->w, 34) << app.name;
      EXPECT_NE(pixel(right, button->y + 10), pixel(right - 4, button->y + 10))
          << app.name << "'s menu is cut on its right";
    }

    // The page's scroll bar: the thumb at the top of its track while the page is at its top.
    std::istringstream box(assist("box", "scroll bar", ""));
    std::string tag, found;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(std::getline(box, tag, '\t') && tag == "box" && std::getline(box, found, '\t') &&
                (box >> x >> y >> w >> h))
        << box.str();
    const auto thumb = pixel(x + w / 2, y + 4);
    const auto track = pixel(x + w / 2, y + h - 4);
    const auto page = pixel(x - 30, y + h - 4);
    EXPECT_NE(thumb, track);
    if (dark) {
      EXPECT_GT(lightness(thumb), lightness(track)) << "the thumb reads lighter than the track";
    } else {
      EXPECT_LT(lightness(thumb), lightness(track)) << "the thumb reads darker than the track";
    }
    EXPECT_GT(std::abs(lightness(thumb) - lightness(page)), std::abs(lightness(track) - lightness(page)));
    ASSERT_TRUE(quit_from_tray());
    EXPECT_EQ(exit_code(child.wait()), 0);
    children_.clear();
    pids_.clear();
  }
}

// The hidden window runs its passes unseen: once it rests from its first ones, it stays unmapped.
TEST_F(Program, AHiddenStartKeepsItsWindowUnmappedUntilTheTrayShowsIt) {
  auto& first = launch({"--hidden"}, true);
  std::string name;
  ASSERT_TRUE(eventually([&] { return !(name = tray_name()).empty(); })) << rest(first);
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0; }));
  program_fixture::Controls controls(first, sent_, &reading_);
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_FALSE(mapped(id));
  ASSERT_TRUE(activate_tray_icon());
  EXPECT_TRUE(eventually([&] { return mapped(id); }, 10s));
}

TEST_F(Program, ClosingKeepsItRunningInTheTrayWithOneNoticeAndTheTrayShowsItAgain) {
  const auto calls = dir_ / "notifications.log";
  auto daemon = private_bus::Child::start({"/usr/bin/python3", "-m", "dbusmock", "--session", "-l", calls.string(), "-t",
                                           "notification_daemon"},
                                          {bus_.env()});
  ASSERT_TRUE(eventually([&] {
    return private_bus::run(bus_, {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                   "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                                   "org.freedesktop.Notifications"}) == "(true,)\n";
  }));
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.close_to_tray = true;
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));

  auto& first = launch({});
  std::string name;
  ASSERT_TRUE(eventually([&] { return !(name = tray_name()).empty(); })) << rest(first);
  unsigned long id = 0;
  ASSERT_TRUE(eventually([&] { return (id = window()) != 0 && mapped(id); }));
  const auto notices = [&] {
    const std::string log = std::filesystem::exists(calls) ? tovrin_test_support::read_file(calls) : "";
    std::size_t n = 0;
    for (auto at = log.find("Palevo Launcher is still running"); at != std::string::npos;
         at = log.find("Palevo Launcher is still running", at + 1)) {
      ++n;
    }
    return n;
  };

  ASSERT_TRUE(gui_sdl_test::send_close_request(xvfb_->display(), id));
  EXPECT_TRUE(eventually([&] { return !mapped(id); }, 10s));
  EXPECT_TRUE(eventually([&] { return notices() == 1; }, 10s));
  ASSERT_TRUE(activate_tray_icon());
  EXPECT_TRUE(eventually([&] { return mapped(id); }, 10s));

  // Put away a second time: the notice was given once.
  ASSERT_TRUE(gui_sdl_test::send_close_request(xvfb_->display(), id));
  EXPECT_TRUE(eventually([&] { return !mapped(id); }, 10s));
  ASSERT_TRUE(activate_tray_icon());
  EXPECT_TRUE(eventually([&] { return mapped(id); }, 10s));
  EXPECT_EQ(notices(), 1U);

  ASSERT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(first.wait()), 0);
  daemon.stop();
}

TEST_F(Program, AWindowWithoutOpenGLShowsTheFailureDialogInTheStoredLanguage) {
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.language = "de";
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  // A display whose OpenGL stops below what the window asks for: the window cannot start, the
  // dialog (plain X) can.
  env_.emplace_back("MESA_GL_VERSION_OVERRIDE", "2.1");
  auto& failing = launch({});
  std::string all;
  while (auto l = failing.line(30s)) {
    all += *l + "\n";
    if (l->find("konnte sein Fenster") != std::string::npos) break;
  }
  ASSERT_NE(all.find("Palevo Launcher konnte sein Fenster mit OpenGL nicht öffnen"), std::string::npos) << all;
  // The message box names itself only by _NET_WM_NAME, which xdotool's search does not read.
  std::string dialog;
  ASSERT_TRUE(eventually([&] {
    const auto tree = tool({"xwininfo", "-root", "-tree"});
    const auto at = tree ? tree->find("\"Palevo Launcher\"") : std::string::npos;
    if (at == std::string::npos) return false;
    const auto start = tree->rfind("0x", at);
    dialog = tree->substr(start, tree->find(' ', start) - start);
    return true;
  }));
  const std::string shot = (dir_ / "failure-dialog.png").string();
  EXPECT_TRUE(tool({"import", "-window", "root", shot}));
  EXPECT_TRUE(tool({"xdotool", "windowfocus", "--sync", dialog}));
  EXPECT_TRUE(tool({"xdotool", "key", "Return"}));
  all += rest(failing);
  EXPECT_EQ(exit_code(failing.wait()), 1) << all;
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
