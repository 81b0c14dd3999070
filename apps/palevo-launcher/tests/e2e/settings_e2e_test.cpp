// The settings dialog of the real launcher, driven through its controls' accessible names and
// places under a virtual X server: the look, the language and the login item; and, with the UI
// framework in the window, Escape, the zoom keys and the window's own close button.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <palevo_launcher_ui/settings_record.hpp>

#include "settings_file.hpp"
#include "program_fixture.hpp"

namespace settings_e2e_test {

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tovrin_test_support::eventually;
using program_fixture::LINE;
using program_fixture::exit_code;

using program_fixture::Controls;
using program_fixture::Place;

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SettingsDialog : public program_fixture::Program {
 protected:
  // The screen's colour at a window point, "#rrggbb".
  std::string pixel(int x, int y) {
    const std::string shot = (dir_ / "pixel.png").string();
    if (!tool({"import", "-window", std::to_string(id_), shot})) return "";
    const auto hex = tool({"convert", shot, "-format", "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
    return hex ? "#" + hex->substr(0, 6) : "";
  }
  // `key` where it can be clicked: clear of the dialog's footer.
  std::optional<Place> visible(Controls& controls, const std::string& key) {
    const auto done = controls.settled("Button:Done");
    const auto place = controls.settled(key);
    if (!done || !place || place->y > done->y - 50) return std::nullopt;
    return place;
  }
  // Kept in the build folder for a person to look at: a frame drawn since the input sent, as the
  // screen shows it.
  void screenshot(Controls& controls, const std::string& what) {
    ASSERT_TRUE(drawn(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "settings-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), (folder / (what + ".png")).string()}));
  }
  std::filesystem::path autostart() const { return dir_ / "home/.config/autostart"; }
  // A stored light look: the system's own may be dark already.
  bool store_light_look() {
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings stored;
    stored.theme = palevo_launcher_ui::theme::ThemeChoice::Light;
    palevo_launcher_ui::settings::write_to(file, stored);
    return file.write(dir_ / "data/app.ron").has_value();
  }
  // Clicks the check box `name`, where it came to rest clear of the footer, unless it reads
  // `wanted` already; whether it reads `wanted` once the window took the click.
  bool toggle(Controls& controls, const std::string& name, bool wanted) {
    const auto box = revealed(controls, name);
    if (!box) return false;
    if (box->checked == wanted) return true;
    if (!click(*box)) return false;
    const auto now = controls.settled(name);
    return now && now->checked == wanted;
  }

  // A screen reader's rounds of opening the dialog by `opener`'s action and closing it by
  // `closer`'s, as access_press_loop writes them; with `leave_open`, a last round leaves it open.
  std::string press_rounds(const std::string& opener, const std::string& closer, int rounds, bool leave_open = false) {
    const auto out = dir_ / "presses.txt";
    std::vector<std::string> argv{tovrin_test_support::test_path("python3").string(),
                                  tovrin_test_support::test_path("access_press_loop").string(),
                                  "Palevo Launcher",
                                  out.string(),
                                  opener,
                                  closer,
                                  std::to_string(rounds)};
    if (leave_open) argv.emplace_back("open");
    client(argv);
    return std::filesystem::exists(out) ? slurp(out) : "no rounds";
  }
};

TEST_F(SettingsDialog, GermanNamesAndTheDarkLookTakeEffectAtOnce) {
  ASSERT_TRUE(store_light_look());

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  std::string seen = pixel(4, 300);
  EXPECT_NE(seen, "#121316");
  EXPECT_NE(seen, "");
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));

  const auto language = controls.settled("ComboBox:Language");
  ASSERT_TRUE(language) << controls.log();
  ASSERT_TRUE(click(*language));
  const auto german = controls.settled("Deutsch");
  ASSERT_TRUE(german) << controls.log();
  controls.forget();
  ASSERT_TRUE(click(*german));
  // The names printed after the pick: German from the next frame on.
  EXPECT_TRUE(controls.settled("Einstellungen")) << controls.log();
  EXPECT_TRUE(controls.seen("Einstellungen")) << controls.log();
  EXPECT_TRUE(controls.seen("Palevo Launcher beenden")) << controls.log();
  EXPECT_FALSE(controls.seen("Settings")) << controls.log();
  EXPECT_FALSE(controls.seen("Quit Palevo Launcher")) << controls.log();

  const auto dark = visible(controls, "Button:Dark");
  ASSERT_TRUE(dark) << controls.log();
  ASSERT_TRUE(click(*dark));
  // The dark canvas without the dialog's backdrop over it, once the window rested from the close
  // and showed it.
  const auto done = controls.settled("Button:Done");
  ASSERT_TRUE(done) << controls.log();
  ASSERT_TRUE(click(*done));
  ASSERT_TRUE(controls.rest()) << controls.log();
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  EXPECT_EQ(pixel(4, 300), "#121316");
}

TEST_F(SettingsDialog, TheLoginCheckboxCreatesAndRemovesTheAutostartFile) {
  env_.emplace_back("XDG_CONFIG_HOME", std::nullopt);
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));
  const std::string name = "Start Palevo Launcher when I log in";
  auto login = controls.settled(name);
  ASSERT_TRUE(login) << controls.log();
  EXPECT_EQ(login->checked, false);
  const auto file = autostart() / "ai.brevant.palevo-launcher.desktop";
  ASSERT_FALSE(std::filesystem::exists(autostart()));

  ASSERT_TRUE(toggle(controls, name, true)) << controls.log();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file); }, 5s)) << controls.log();
  const std::string entry = slurp(file);
  EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;

  ASSERT_TRUE(toggle(controls, name, false)) << controls.log();
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(file); }, 5s)) << controls.log();
}

// With the UI framework installed in the window: one Escape closes the open dialog (the framework's
// Escape handed back to the toolkit), a second one changes nothing, and Ctrl+Plus twice zooms the
// whole window to 1.2.
TEST_F(SettingsDialog, OneEscapeClosesTheDialogAndCtrlPlusZoomsTheWindow) {
  ASSERT_TRUE(store_light_look());

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const auto settings = controls.settled("Settings");
  ASSERT_TRUE(settings) << controls.log();
  // Typed into the focused window, as the keyboard would.
  const auto key = [&](const char* keys) {
    return tool({"xdotool", "windowfocus", "--sync", std::to_string(id_)}) && tool({"xdotool", "key", keys});
  };
  // The page's own colour where the dialog's backdrop would cover it, as the screen shows the
  // window's resting frame.
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  const std::string page = pixel(4, 300);
  ASSERT_FALSE(page.empty());
  const auto canvas_shows = [&] { return on_screen(controls) && pixel(4, 300) == page; };

  ASSERT_TRUE(click(*settings));
  const auto done = controls.settled("Button:Done");
  ASSERT_TRUE(done) << controls.log();
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  EXPECT_NE(pixel(4, 300), page) << "under the dialog's backdrop";
  // A click on the dialog's empty footer leaves no toolkit control focused: the framework's key
  // routing takes the Escape for the window, and must hand it back.
  ASSERT_TRUE(click(Place{"", done->x - 200, done->y, std::nullopt, std::nullopt}));
  ASSERT_TRUE(controls.rest()) << controls.log();

  ASSERT_TRUE(key("Escape"));
  EXPECT_TRUE(canvas_shows()) << pixel(4, 300) << " " << page;
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_TRUE(mapped(id_));
  EXPECT_TRUE(canvas_shows());

  // The settings button sits at the header's right end: in points of a window zoomed by 1.2 it
  // moves to the narrower window's end.
  const auto width = tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(id_)});
  ASSERT_TRUE(width);
  const auto at = width->find("WIDTH=");
  ASSERT_NE(at, std::string::npos);
  const double pixels = std::stod(width->substr(at + 6));
  const double from_end = pixels - settings->x;
  // A press each frame, as a hand's come.
  controls.forget();
  ASSERT_TRUE(key("ctrl+plus"));
  ASSERT_TRUE(controls.rest()) << controls.log();
  ASSERT_TRUE(key("ctrl+plus"));
  const auto zoomed = controls.settled("Settings");
  ASSERT_TRUE(zoomed) << controls.log();
  EXPECT_NEAR(zoomed->x, pixels / 1.2 - from_end, 2.0) << controls.log();
}

// A screen reader's rounds of opening and closing the dialog: a suite of its own, which CTest runs
// beside the dialog's other tests.
class SettingsRounds : public SettingsDialog {};

// A screen reader's user opens the settings by the Settings button's action and closes them by
// Done's, twenty times, each press the moment its button shows: every press on the shown, enabled
// Settings button opens the dialog; none is dropped for the pass the dialog was still closing in.
TEST_F(SettingsRounds, EveryPressOfTheButtonUnderAClosedDialogOpensItAgain) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled("Settings")) << controls.log();
  const std::string rounds = press_rounds("Settings", "Done", 20);
  std::istringstream lines(rounds);
  int opened = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("opened\tTrue\t")) << line;
    ++opened;
  }
  EXPECT_EQ(opened, 20) << rounds;
}

// Twenty rounds of a screen reader's Done and Settings, by their actions, with nothing typed
// before: every time the dialog opens on its first control, the language picker, as it does for
// the keyboard; then one Escape closes the dialog the last round left open.
TEST_F(SettingsRounds, EveryRoundOfDoneAndSettingsOpensOnTheFirstControlAndOneEscapeCloses) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled("Settings")) << controls.log();
  const std::string rounds = press_rounds("Settings", "Done", 20, true);
  std::istringstream lines(rounds);
  int round = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(round);
    EXPECT_EQ(line, (++round <= 20 ? "opened" : "left open") + std::string("\tTrue\tcombo box:Language"));
  }
  ASSERT_EQ(round, 21) << rounds;
  ASSERT_TRUE(tool({"xdotool", "windowfocus", "--sync", std::to_string(id_)}) && tool({"xdotool", "key", "Escape"}));
  EXPECT_TRUE(eventually([&] { return assist("box", "push button", "Done", "click", 1).starts_with("missing"); }, 10s))
      << "one Escape closed the dialog";
}

// After twenty rounds of a screen reader's Settings and Done, one Escape closes the dialog, with
// the bell's panel left open beneath it too: opened by its button's action, nothing outside it was
// clicked to close it, and covered by the dialog it took the dialog's Escape.
TEST_F(SettingsRounds, AfterTwentyRoundsOfDoneOneEscapeClosesTheDialogOverTheOpenBell) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled("Settings")) << controls.log();
  ASSERT_NE(press_rounds("Settings", "Done", 20), "no rounds");
  const auto key = [&](const char* keys) {
    return tool({"xdotool", "windowfocus", "--sync", std::to_string(id_)}) && tool({"xdotool", "key", keys});
  };
  for (const bool bell : {false, true}) {
    SCOPED_TRACE(bell ? "the bell's panel open" : "alone");
    if (bell) {
      ASSERT_TRUE(assist("do", "push button", "Announcements").starts_with("done\t"));
    }
    ASSERT_TRUE(assist("do", "push button", "Settings").starts_with("done\t"));
    ASSERT_TRUE(assist("box", "push button", "Done").starts_with("box\t")) << "the dialog opened";
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(
        eventually([&] { return assist("box", "push button", "Done", "click", 1).starts_with("missing"); }, 10s))
        << "one Escape closed the dialog";
  }
}

// The wheel over the open Language list turns that list, drawn on top of the dialog, and nothing
// beneath it: the dialog's body keeps its place, and the list with it under its box.
TEST_F(SettingsDialog, TheWheelOverTheOpenLanguageListTurnsItAndNotTheBody) {
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));
  const auto language = controls.settled("ComboBox:Language");
  ASSERT_TRUE(language) << controls.log();
  ASSERT_TRUE(click(*language));
  const auto english = controls.settled("Button:English");
  ASSERT_TRUE(english) << controls.log();
  screenshot(controls, "language-list-open");

  // Four notches down over the list's first entries.
  ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(english->x),
                    std::to_string(english->y), "click", "--repeat", "4", "5"}));
  const auto now = controls.settled("Button:English");
  EXPECT_TRUE(now && now->y < english->y - english->h) << "the list's English entry stayed at " << english->y << "\n"
                                                       << controls.log();
  const auto combo = controls.settled("ComboBox:Language");
  ASSERT_TRUE(combo) << controls.log();
  EXPECT_EQ(combo->y, language->y) << "the body beneath the list scrolled";
  screenshot(controls, "language-list-wheeled");
}

// The framework's handling of a root window's close lets the window's own close button put the
// window away in the tray, as "close to tray" asks; the launcher runs on and the tray shows it again.
TEST_F(SettingsDialog, TheWindowsCloseButtonPutsItAwayInTheTray) {
  palevo_launcher_app::settings_file::RonFile file;
  palevo_launcher_ui::settings::Settings stored;
  stored.close_to_tray = true;
  palevo_launcher_ui::settings::write_to(file, stored);
  ASSERT_TRUE(file.write(dir_ / "data/app.ron"));

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(eventually([&] { return !tray_name().empty(); }));
  const auto close = controls.settled("Button:Close");
  ASSERT_TRUE(close) << controls.log();
  ASSERT_TRUE(click(*close));
  EXPECT_TRUE(eventually([&] { return !mapped(id_); }, 10s));
  EXPECT_FALSE(tray_name().empty());  // still running
  ASSERT_TRUE(activate_tray_icon()) << rest(child);
  EXPECT_TRUE(eventually([&] { return mapped(id_); }, 10s));
  ASSERT_TRUE(quit_from_tray());
  EXPECT_EQ(exit_code(child.wait()), 0);
}

// The X server ends under the running launcher a moment after the look was changed, long before
// the next autosave: the launcher leaves through its ordinary shutdown, exits 0, and its last save
// holds the dark look. Xlib's own handler would end it from the event pump, with its other threads
// running, in a crash and without that save.
TEST_F(SettingsDialog, ALostDisplayEndsTheLauncherWithItsSettingsSaved) {
  ASSERT_TRUE(store_light_look());

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));
  const auto dark = visible(controls, "Button:Dark");
  ASSERT_TRUE(dark) << controls.log();
  ASSERT_TRUE(click(*dark));
  ASSERT_TRUE(controls.rest()) << controls.log();

  xvfb_.reset();
  // The output ends with the launcher; one still running after a long silence is ended, and fails.
  const std::string last = rest(child);
  ::kill(pids_.back(), SIGKILL);
  EXPECT_EQ(exit_code(child.wait()), 0) << controls.log() << last;
  EXPECT_NE(last.find("the connection to the display"), std::string::npos) << last;
  EXPECT_EQ(last.find("SIGSEGV"), std::string::npos) << last;
  auto reread = palevo_launcher_app::settings_file::RonFile::read(dir_ / "data/app.ron");
  const auto saved = palevo_launcher_ui::settings::read_from(reread);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->theme, palevo_launcher_ui::theme::ThemeChoice::Dark);
}

// The AI agents page with two AI clients on the machine, Cursor's file damaged: the rows' buttons are
// heard apart ("Add to Cursor", "Add to LM Studio"); Cursor's refusal shows above the open dialog's
// backdrop, apart from the dialog (over none of its title and controls), where a click dismisses
// it, and the file stays byte for byte; LM Studio's file comes back with every member of the
// user's and keys sorted at every level, as Python's own sorted writer puts it.
TEST_F(SettingsDialog, TheAgentsPageNamesItsClientsAndShowsARefusalOverTheDialog) {
  const auto home = dir_ / "home";
  const std::string damaged = "{\"mcpServers\": {\"x\": 1,}\n";
  std::filesystem::create_directories(home / ".cursor");
  std::ofstream(home / ".cursor/mcp.json") << damaged;
  std::filesystem::create_directories(home / ".lmstudio");
  std::ofstream(home / ".lmstudio/mcp.json")
      << R"({"zeta": {"keep": [3, {"z": null, "a": true}]}, "mcpServers": {"other": {"command": "/x"}}, "alpha": 1})";
  const auto gateway = dir_ / "gateway/tovrin-ai-mcp";
  std::filesystem::create_directories(gateway.parent_path());
  std::ofstream(gateway) << "#!/bin/sh\nexit 0\n";
  env_.emplace_back("TOVRIN_FLAGS", "AI-MCP");
  env_.emplace_back("PALEVO_LAUNCHER_GATEWAY_PATH", gateway.string());
  env_.emplace_back("TOVRIN_MCP_DIR", (dir_ / "mcp").string());

  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  ASSERT_NO_FATAL_FAILURE(open_settings(controls));
  ASSERT_TRUE(toggle(controls, "Let AI agents use Tovrin apps", true)) << controls.log();

  // Each row's button is named with its client.
  ASSERT_TRUE(revealed(controls, "Add to LM Studio")) << controls.log();
  const auto cursor = visible(controls, "Button:Add to Cursor");
  ASSERT_TRUE(cursor) << controls.log();
  ASSERT_TRUE(visible(controls, "Button:Add to LM Studio")) << controls.log();

  // Cursor's file is refused; the refusal shows above the backdrop, and the file is left as it was.
  ASSERT_TRUE(click(*cursor));
  const std::string refusal =
      (home / ".cursor/mcp.json").string() + " is not valid JSON; the launcher leaves it unchanged";
  const std::string toast_name = "Button:" + refusal;
  const auto toast = controls.settled(toast_name);
  ASSERT_TRUE(toast) << controls.log();
  // Above the backdrop it takes its own click, in the seconds an error's toast lasts: the strip of
  // it left of its centre changes as it goes, and the window reports it gone with the click.
  const auto strip = [&](const std::filesystem::path& shot) {
    const auto sum = tool({"convert", shot.string(), "-crop",
                           fmt::format("{}x12+{}+{}", toast->w / 2 - 10, toast->x - toast->w / 2 + 5, toast->y - 6),
                           "+repage", "-format", "%#", "info:"});
    return sum.value_or("");
  };
  const auto shot = tovrin_test_support::test_path("binary_dir") / "agents_refusal.png";
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), shot.string()}));
  ASSERT_TRUE(controls.last(toast_name)) << "the toast went before its click\n" << controls.log();
  const std::string before = strip(shot);
  ASSERT_FALSE(before.empty());
  // The pointer comes to rest over the toast before the press, as a person's does.
  ASSERT_TRUE(tool(
      {"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(toast->x), std::to_string(toast->y)}));
  ASSERT_TRUE(controls.rest()) << controls.log();
  ASSERT_TRUE(tool({"xdotool", "click", "1"}));
  ASSERT_TRUE(controls.until([&] { return !controls.last(toast_name); })) << "the toast took no click\n"
                                                                          << controls.log();
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  const auto gone = dir_ / "strip.png";
  ASSERT_TRUE(tool({"import", "-window", std::to_string(id_), gone.string()}));
  EXPECT_NE(strip(gone), before) << "the toast took no click";
  EXPECT_TRUE(controls.settled("Button:Done")) << controls.log();

  // The toast covered none of the dialog's title and controls: it stood beside the dialog where
  // the window had room, else inside it clear of every node of the dialog's.
  const auto dialog = controls.settled("Dialog:Settings");
  ASSERT_TRUE(dialog) << controls.log();
  const auto apart = [](const Place& a, const Place& b) {
    return a.x - a.w / 2 >= b.x + b.w / 2 || a.x + a.w / 2 <= b.x - b.w / 2 || a.y - a.h / 2 >= b.y + b.h / 2 ||
           a.y + a.h / 2 <= b.y - b.h / 2;
  };
  // The dialog's own nodes as the bus holds them: below its node, each with its box and whether it shows.
  const auto states = dir_ / "states.txt";
  client({tovrin_test_support::test_path("python3").string(), tovrin_test_support::test_path("access_states").string(),
          "Palevo Launcher", states.string(), "Done"});
  std::string covered;
  std::istringstream lines(std::filesystem::exists(states) ? slurp(states) : std::string());
  int dialog_depth = -1;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    std::string depth_text, role, name, showing, visible;
    int x = 0, y = 0, w = 0, h = 0;
    if (!std::getline(f, depth_text, '\t') || !std::getline(f, role, '\t') || !std::getline(f, name, '\t') ||
        !(f >> x >> y >> w >> h >> showing >> visible))
      continue;
    const int depth = std::stoi(depth_text);
    if (role == "dialog" && name == "Settings") {
      dialog_depth = depth;
      continue;
    }
    if (dialog_depth < 0) continue;
    if (depth <= dialog_depth) break;
    // A node as wide as half the dialog is a part of its frame, not a title or a control.
    if (showing != "1" || w <= 0 || h <= 0 || w >= dialog->w / 2) continue;
    const Place node{role, x + w / 2, y + h / 2, std::nullopt, std::nullopt, w, h};
    if (!apart(*toast, node)) covered += role + ":" + name + "\n";
  }
  EXPECT_GE(dialog_depth, 0) << slurp(states);
  EXPECT_EQ(covered, "") << "the toast lies over these";
  EXPECT_EQ(slurp(home / ".cursor/mcp.json"), damaged);

  // LM Studio's file is written in its sorted form, keeping the user's entries.
  const auto lmstudio = visible(controls, "Button:Add to LM Studio");
  ASSERT_TRUE(lmstudio) << controls.log();
  ASSERT_TRUE(click(*lmstudio));
  EXPECT_TRUE(controls.settled("Button:Remove from LM Studio")) << controls.log();
  const std::string check =
      "python3 -c 'import json,sys; t=open(sys.argv[1],encoding=\"utf-8\").read(); d=json.loads(t); "
      "assert t==json.dumps(d,indent=2,sort_keys=True,ensure_ascii=False), t; "
      "assert d[\"zeta\"]=={\"keep\":[3,{\"z\":None,\"a\":True}]} and d[\"alpha\"]==1, d; "
      "s=d[\"mcpServers\"]; assert s[\"other\"]=={\"command\":\"/x\"}, s; "
      "assert s[\"Palevo\"]=={\"command\":sys.argv[2],\"args\":[\"--stdio\"]}, s' " +
      (home / ".lmstudio/mcp.json").string() + " " + (dir_ / "mcp/bin/tovrin-ai-mcp").string();
  EXPECT_EQ(std::system(check.c_str()), 0) << slurp(home / ".lmstudio/mcp.json");
}

}  // namespace

}  // namespace settings_e2e_test
