// The apps page's action strips in a real window: Xvfb with openbox, the harness over a scripted
// back end, and xdotool clicking where the harness says its buttons are, through the page driver
// (support/page_driver.hpp), whose every wait is for what the harness prints.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tovrin_test_support/rest_lines.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "support/page_driver.hpp"
#include "wm_session.hpp"
#include "xvfb.hpp"

namespace page_e2e_test {

namespace {

using launcher_ui_support::Page;
using launcher_ui_support::page_read;
using launcher_ui_support::PageWindow;
using nlohmann::json;
namespace rest_lines = tovrin_test_support::rest_lines;

// The listed orders the harness printed, in turn.
std::vector<std::vector<std::string>> page_orders(Page& page) {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : page.lines()) {
    if (l.contains("order")) out.push_back(l["order"].get<std::vector<std::string>>());
  }
  return out;
}

TEST_F(PageWindow, ClicksOnTheSplitButtonInstallAndLaunch) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": [
      {"id": "lumetto", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1"},
      {"id": "motrel", "check_failed": true}]})");
  run(scenario, [&](Page& page) {
    // A note takes no click; then the update part installs and the open part launches.
    ASSERT_TRUE(page.click("Offline"));
    ASSERT_TRUE(page.click("Update to 2.0.1"));
    const auto install = page.wait_for("command", "Install");
    ASSERT_TRUE(page.click("Open 1.9.0 without updating. 2.0.1 stays available."));
    const auto launch = page.wait_for("command", "Launch");
    ASSERT_TRUE(install) << page.tail();
    EXPECT_EQ((*install)["app"], "nodric");
    ASSERT_TRUE(launch) << page.tail();
    EXPECT_EQ((*launch)["app"], "nodric");
    ASSERT_TRUE(page.rest());
    // Besides the options and the apps' order, which the window keeps the back end told of.
    std::vector<std::string> commands;
    for (const auto& l : page.lines()) {
      const std::string command = l.value("command", "");
      if (!command.empty() && command != "Configure" && command != "SetDownloadOrder") commands.push_back(command);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"Install", "Launch"}));
  });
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
  run(scenario, [&](Page& page) {
    ASSERT_TRUE(page.click("Pause download"));
    const auto paused = page.wait_for("command", "Pause");
    ASSERT_TRUE(paused) << page.tail();
    EXPECT_EQ((*paused)["app"], "folivo");

    ASSERT_TRUE(page.click("Cinvara details"));
    const auto opened = page.wait([](const json& l) { return l.contains("details"); });
    ASSERT_TRUE(opened) << page.tail();
    EXPECT_EQ((*opened)["details"], "cinvara");

    ASSERT_TRUE(page.click("Released"));
    ASSERT_TRUE(page.came([&](const json&) { return page_orders(page).size() >= 2; })) << page.tail();
    ASSERT_TRUE(page.click("Released"));
    ASSERT_TRUE(page.came([&](const json&) { return page_orders(page).size() >= 3; })) << page.tail();
    const auto orders = page_orders(page);
    // Newest first, then the other way round; the app without a date isn't among the dated ones.
    const std::vector<std::string> newest{"fexlo", "folivo", "cinvara", "nodric", "lumetto"};
    std::vector<std::string> dated;
    for (const auto& id : orders[1]) {
      if (id != "glimmar") dated.push_back(id);
    }
    EXPECT_EQ(dated, newest) << page.tail();
    dated.clear();
    for (const auto& id : orders[2]) {
      if (id != "glimmar") dated.push_back(id);
    }
    EXPECT_EQ(dated, std::vector<std::string>(newest.rbegin(), newest.rend())) << page.tail();
  });
}

TEST_F(PageWindow, DeveloperChannelConsentInstallUninstallAndCheckDetails) {
  ASSERT_NO_FATAL_FAILURE(start_screen());

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("developer.json", R"({"apps": [], "consent": true, "developer": [
      {"id": "lumetto", "latest": "v1.4.0-nightly.20250320.1.1.gfedcba987654", "downloadable": true},
      {"id": "cinvara", "installed": "1.4.0-nightly.20250314.2.1.g0123456789ab"},
      {"id": "motrel", "check_failed": true}]})");
  run(scenario, [&](Page& page) {
    const auto state = [&] { return page.last([](const json& l) { return l.contains("state"); }); };
    // The consent opens with Cancel focused; Return answers Cancel and brings back nothing.
    ASSERT_TRUE(page.wait_for("focus", "Cancel")) << page.tail();
    page.key("Return");
    ASSERT_TRUE(page.latest_is("state", [](const json& s) { return s["consent_shown"] == false; })) << page.tail();
    EXPECT_EQ(state()->at("state").at("nightly_enabled"), false);
    EXPECT_FALSE(state()->at("state").at("dialog"));

    // Asked again and accepted: the page shows with the switch focused.
    ASSERT_TRUE(page.click("Developer builds\u2026"));
    ASSERT_TRUE(page.click("Enable developer builds"));
    ASSERT_TRUE(page.came([](const json& l) {
      return l.contains("state") && l["state"]["nightly_enabled"] == true && l["state"]["channel"] == true;
    })) << page.tail();
    ASSERT_TRUE(page.wait_for("focus", "Developer Builds")) << page.tail();

    // A card's Install starts the download the card shows.
    ASSERT_TRUE(page.click("Install"));
    ASSERT_TRUE(page.came([](const json& l) {
      return l.value("command", "") == "InstallDeveloperBuild" && l.value("app", "") == "lumetto";
    })) << page.tail();
    ASSERT_TRUE(page.wait_for("label", "Downloading 1 MB of 50 MB")) << page.tail();

    // "Uninstall…", then the confirmation's answer, reaches the nightly back end.
    ASSERT_TRUE(page.click("Uninstall\u2026"));
    ASSERT_TRUE(page.click("Uninstall developer build"));
    const auto removed = page.wait_for("command", "Uninstall");
    ASSERT_TRUE(removed) << page.tail();
    EXPECT_EQ((*removed)["app"], "cinvara");
    EXPECT_EQ((*removed)["channel"], "developer");

    // The app whose lookup failed shows its problem in the popup: clicked once the window rested
    // from the confirmation's closing.
    ASSERT_TRUE(page.click("Check details"));
    ASSERT_TRUE(page.wait_for("label", "the build listing couldn't be read")) << page.tail();
  });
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
  const auto read = tovrin_test_support::run_session(
      {.argv = {"/bin/sh", "-c", reading},
       .runtime_dir = dir / "runtime",
       .env = {{"DISPLAY", display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
       .errors = errors,
       .quiet = true,
       .limit = std::chrono::seconds(120)});
  EXPECT_TRUE(read.ended) << page_read(errors);
  const std::string heard = page_read(tree);
  for (const char* text : {"Available \u00b7 3/20/2025", "1.4.0-nightly.20250320.1.1.gfedcba987654",
                           "Installed \u00b7 3/14/2025", "1.4.0-nightly.20250314.2.1.g0123456789ab"})
    EXPECT_NE(heard.find(std::string("\t") + text + "\t"), std::string::npos) << text << "\n" << heard;

  run(scenario, [&](Page& page) {
    ASSERT_TRUE(page.click("Uninstall\u2026"));
    ASSERT_TRUE(page.click("Uninstall developer build"));
    ASSERT_TRUE(page.place("Cinvara was removed; its nightly profile was kept")) << page.tail();
    // Kept in the build folder for a person to look at.
    const auto folder = tovrin_test_support::test_path("binary_dir") / "developer-builds-screenshots";
    std::filesystem::create_directories(folder);
    gui_sdl_test::run_tool(display(), {"import", "-window", "root", (folder / "removal-outcome.png").string()});
  });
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
  run(scenario, [&](Page& page) {
    const auto live = page.wait_for("live", "Announcements, 3 unread");
    ASSERT_TRUE(live) << page.tail();
    EXPECT_EQ((*live)["how"], "polite");
    EXPECT_EQ((*live)["expanded"], false);

    // A click opens the panel with the first notice's link focused; the count is gone a frame later.
    ASSERT_TRUE(page.click("Announcements, 3 unread"));
    ASSERT_TRUE(page.wait_for("focus", "Learn more")) << page.tail();
    ASSERT_TRUE(page.came([](const json& l) {
      return l.value("live", "") == "Announcements" && l.value("expanded", false);
    })) << page.tail();
    // One Dismiss button per notice.
    ASSERT_TRUE(page.came([&](const json&) {
      return std::ranges::count_if(page.lines(), [](const json& l) { return l.value("button", "") == "Dismiss"; }) == 3;
    })) << page.tail();

    // Escape closes it and the bell has the focus again.
    page.key("Escape");
    ASSERT_TRUE(page.latest_is("state", [](const json& s) { return s["bell_open"] == false; })) << page.tail();
    ASSERT_TRUE(page.came([](const json& l) { return l.value("focus", "") == "Announcements"; })) << page.tail();

    // A press and drag on the empty header moves the window.
    const auto before = page.last([](const json& l) { return l.contains("window"); });
    ASSERT_TRUE(before) << page.tail();
    const auto wid = gui_sdl_test::window_named(display(), "Palevo apps page");
    ASSERT_TRUE(wid);
    page.xdo({"mousemove", "--window", *wid, "450", "24", "mousedown", "1"});
    ASSERT_TRUE(page.rest());
    // The window manager moves the window from here: the pointer is its, and no longer the window's.
    const auto moved = page.managed_move(*wid, 72, 60, 12);
    ASSERT_FALSE(moved) << *moved << "\n" << page.tail();
    ASSERT_TRUE(page.came([&](const json& l) {
      return l.contains("window") && l["window"][0] != (*before)["window"][0];
    })) << page.tail();

    // A double click maximises it.
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "--window", *wid, "450", "24", "click",
                                                   "--repeat", "2", "--delay", "40", "1"}));
    ASSERT_TRUE(page.came([](const json& l) { return l.value("maximized", false); })) << page.tail();
  });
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

  json scenario = json::parse(R"({"view": "table", "drawer": true, "apps": [
      {"id": "lumetto", "latest": "v2.0.1", "published": 1740000000},
      {"id": "nodric", "installed": "2.0.1", "latest": "v2.0.1", "published": 1741000000},
      {"id": "cinvara", "installed": "1.9.0", "latest": "v2.0.1", "published": 1742000000}]})");
  scenario["pictures"] = {base.string(), progressive.string(), big.string(), (dir / "cut.jpg").string()};
  scenario["apps"][0]["notes"] =
      "## What's Changed\n* Fix crash by @u in https://github.com/o/r/pull/57\n"
      "* Docs by @u in https://github.com/o/r/pull/5%20\n**Full Changelog**: https://github.com/o/r/compare/a...b";
  const auto scenario_file = dir.write("scenario.json", scenario.dump());

  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  run(scenario_file,
      [&](Page& page) {
        // The drawer's latest state holds these members, waited for.
        const auto holds = [](const json& wanted) {
          return [wanted](const json& state) {
            return std::ranges::all_of(wanted.items(),
                                       [&](const auto& item) { return state[item.key()] == item.value(); });
          };
        };
        const auto drawer_is = [&](const json& wanted) { return page.latest_is("drawer", holds(wanted)); };
        ASSERT_TRUE(page.click("Lumetto details"));
        ASSERT_TRUE(page.wait_for("label", "App details: Lumetto")) << page.tail();
        ASSERT_TRUE(page.wait_for("command", "FetchScreenshots")) << page.tail();

        // The repository's page reaches the browser, clicked once the sheet has ended its slide: the
        // pictures decode meanwhile on jobs of their own, and the frames go on.
        ASSERT_TRUE(page.rests_in("drawer", holds({{"shown", "lumetto"}, {"slid", 1.0}}))) << page.tail();
        ASSERT_TRUE(page.click("GitHub \u2197"));
        const auto opened = tovrin_test_support::wait_until(
            [&] { return page_read(browsed); },
            [](const std::string& b) { return b.find("https://github.com/") != std::string::npos; });
        ASSERT_TRUE(opened) << "browsed: " << opened.last << "\n" << page.errors() << page.tail();

        // Back from the first picture to the broken last one: its placeholder speaks, with why.
        page.key("Left");
        ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 3}, {"lightbox", false}})) << page.tail();
        ASSERT_TRUE(page.wait_for("label",
                                  "Pictures couldn't be loaded. Reopen this page to try again. not a readable "
                                  "JPEG image: Premature end of JPEG file"))
            << page.tail();
        // Right wraps round to the first, whose big picture opens the lightbox.
        page.key("Right");
        ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 0}, {"lightbox", false}})) << page.tail();
        ASSERT_TRUE(page.click("Enlarge picture", "image"));
        ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 0}, {"lightbox", true}})) << page.tail();
        // The 8192 × 8192 picture in the lightbox, then the first Escape shuts the lightbox, the second the drawer.
        page.key("Right");
        page.key("Right");
        ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 2}, {"lightbox", true}})) << page.tail();
        page.key("Escape");
        ASSERT_TRUE(drawer_is({{"shown", "lumetto"}, {"picture", 2}, {"lightbox", false}})) << page.tail();
        page.key("Escape");
        ASSERT_TRUE(drawer_is({{"shown", nullptr}, {"picture", 2}, {"lightbox", false}})) << page.tail();

        // In the notes, the change with a safe link has it; the one with "%20" is plain text.
        const auto& links = page.lines();
        const auto has_link = [&](const std::string& label) {
          return std::ranges::any_of(links, [&](const json& l) { return l.value("link", "") == label; });
        };
        EXPECT_TRUE(has_link("#57"));
        EXPECT_FALSE(has_link("#5%20"));
        EXPECT_TRUE(has_link("Full changelog"));
      },
      {{"BROWSER=" + browser.string(), "XDG_CURRENT_DESKTOP=", "DBUS_SESSION_BUS_ADDRESS="}});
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

// The pinned list and the filter of the last settings text the harness printed.
std::string cards_settings(Page& page) {
  std::string last;
  for (const auto& l : page.lines()) {
    if (l.contains("settings")) last = l["settings"];
  }
  return last;
}

bool cards_pinned(Page& page, const std::string& list) {
  return cards_settings(page).find("pinned:" + list) != std::string::npos;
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
  // Each step's screenshot is kept beside the build's other test output.
  const auto shots = tovrin_test_support::test_path("binary_dir") / "page_e2e";
  std::filesystem::create_directories(shots);
  Page ended = run(
      scenario,
      [&](Page& page) {
        const auto shot = [&] { page.key("F12"); };
        const auto pins = [&](const std::string& list) {
          return page.came([&](const json&) { return cards_pinned(page, list); });
        };
        // A grip pressed and dragged, step by step, each step taken by the window before the next.
        const auto drag = [&](const json& grip, const json& onto) {
          page.xdo({"mousemove", Page::at(grip, "x"), Page::at(grip, "y")});
          ASSERT_TRUE(page.rest());
          page.xdo({"mousedown", "1"});
          ASSERT_TRUE(page.rest());
          page.xdo({"mousemove", Page::at(grip, "x", -20), Page::at(grip, "y", -10)});
          ASSERT_TRUE(page.rest());
          page.xdo({"mousemove", Page::at(onto, "x", -120), Page::at(onto, "y")});
          ASSERT_TRUE(page.rest());
          page.xdo({"mousemove", Page::at(onto, "x", -121), Page::at(onto, "y", 2)});
          ASSERT_TRUE(page.rest());
        };

        // Pin two apps by their pin toggles.
        ASSERT_TRUE(page.click("Pin Glimmar to top")) << page.errors();
        ASSERT_TRUE(pins("[\"glimmar\"]")) << cards_settings(page);
        // Glimmar's pin opened a group of its own above the rest, which pushed Folivo's card below the
        // window: scroll down to it, and back to the top once it is pinned too.
        page.xdo({"mousemove", "550", "500", "click", "--repeat", "16", "--delay", "40", "5"});
        const auto pin_folivo = page.place("Pin Folivo to top");
        ASSERT_TRUE(pin_folivo);
        ASSERT_LT((*pin_folivo)["y"].get<double>(), 840.0) << "Folivo's card is still out of view\n" << page.tail();
        page.click_at(*pin_folivo);
        ASSERT_TRUE(pins("[\"glimmar\",\"folivo\"]")) << cards_settings(page);
        page.xdo({"mousemove", "550", "500", "click", "--repeat", "24", "--delay", "40", "4"});
        ASSERT_TRUE(page.rest());
        shot();

        // Folivo's grip dropped on the left half of Glimmar's card: the two swap.
        ASSERT_TRUE(page.came([&](const json&) {
          const auto orders = page_orders(page);
          return !orders.empty() && orders.back().size() > 1 && orders.back()[0] == "glimmar" &&
                 orders.back()[1] == "folivo";
        })) << page.tail();
        const auto grip = page.place("Reorder Folivo");
        const auto first = page.place("Glimmar details");
        ASSERT_TRUE(grip && first);
        ASSERT_NO_FATAL_FAILURE(drag(*grip, *first));
        page.xdo({"mouseup", "1"});
        ASSERT_TRUE(pins("[\"folivo\",\"glimmar\"]")) << cards_settings(page);
        ASSERT_TRUE(page.rest());
        shot();

        // Another drag, Escape while it is under way: the pins are put back.
        const auto grip2 = page.place("Reorder Glimmar");
        const auto first2 = page.place("Folivo details");
        ASSERT_TRUE(grip2 && first2);
        ASSERT_NO_FATAL_FAILURE(drag(*grip2, *first2));
        ASSERT_TRUE(pins("[\"glimmar\",\"folivo\"]")) << "the drop target moves the pin live\n" << cards_settings(page);
        // The release comes in a frame after the Escape's: in one frame with it, the drop could come first.
        page.key("Escape");
        ASSERT_TRUE(page.rest());
        ASSERT_TRUE(pins("[\"folivo\",\"glimmar\"]")) << "the Escape puts the pins back\n" << cards_settings(page);
        page.xdo({"mouseup", "1"});
        ASSERT_TRUE(page.rest());
        ASSERT_TRUE(pins("[\"folivo\",\"glimmar\"]")) << cards_settings(page);
        ASSERT_TRUE(page.rest());
        shot();

        // A search leaves the matching cards.
        ASSERT_TRUE(page.click("Search apps", "field"));
        page.xdo({"type", "edit"});
        ASSERT_TRUE(page.came([&](const json&) {
          const auto orders = page_orders(page);
          return !orders.empty() && orders.back() == std::vector<std::string>{"cinvara", "lumetto"};
        })) << page.tail();
        ASSERT_TRUE(page.rest());
        shot();

        // The hidden apps: the search cleared, the toggle lists Motrel alone.
        page.xdo({"key", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
        // The search is empty once every shown app is back: only then does the toggle list Motrel alone.
        ASSERT_TRUE(page.came([&](const json&) {
          const auto orders = page_orders(page);
          return !orders.empty() && orders.back().size() == 7;
        })) << page.tail();
        ASSERT_TRUE(page.click("Hidden Apps 1"));
        ASSERT_TRUE(page.came([&](const json&) {
          const auto orders = page_orders(page);
          return !orders.empty() && orders.back() == std::vector<std::string>{"motrel"};
        })) << page.tail();
        ASSERT_TRUE(
            page.came([&](const json&) { return cards_settings(page).find("filter:Hidden") != std::string::npos; }));
        ASSERT_TRUE(page.rest());
        shot();
        ASSERT_TRUE(page.rest());
      },
      {{}, {"--screenshot", (shots / "cards.png").string()}});
  ASSERT_FALSE(HasFatalFailure()) << ended.tail();
  // The settings text the window would store holds the pins and the filter.
  const std::string settings = cards_settings(ended);
  EXPECT_NE(settings.find("pinned:[\"folivo\",\"glimmar\"]"), std::string::npos) << settings;
  EXPECT_NE(settings.find("filter:Hidden"), std::string::npos) << settings;
  EXPECT_NE(settings.find("hidden:[\"motrel\"]"), std::string::npos) << settings;
}

// Once its first frames are drawn, an idle cards page asks for no frame at all: the pointer's move
// over its empty corner then draws that one frame and no other.
TEST_F(PageWindow, AnIdleCardsPageDrawsNoFrames) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 900));
  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("idle.json", R"({"view": "cards", "idle": true, "size": [1100, 860], "apps": [
      {"id": "lumetto", "installed": "2.0.1", "latest": "v2.0.1"},
      {"id": "nodric", "installed": "1.9.0", "latest": "v2.0.1", "pinned": true},
      {"id": "glimmar", "latest": "v2.0.1"}]})");
  run(scenario, [&](Page& page) {
    const auto idle = page.wait([](const json& l) {
      const auto rest = rest_lines::parse(l);
      return rest && rest->idle;
    });
    ASSERT_TRUE(idle) << "the page keeps asking for frames\n" << page.tail();
    const auto frames = [&] {
      return std::ranges::count_if(page.lines(), [](const json& l) { return l.contains("frame"); });
    };
    const auto drawn = frames();
    page.xdo({"mousemove", "1090", "850"});
    const auto moved = page.rest();
    ASSERT_TRUE(moved);
    EXPECT_TRUE(page.lines()[*moved].value("idle", false)) << page.tail();
    EXPECT_EQ(frames(), drawn + 1) << "frames drawn while idle\n" << page.tail();
  });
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
    SCOPED_TRACE(c.confirm);
    const std::string name = std::to_string(++n);
    const auto scenario = dir.write("scenario" + name + ".json", c.scenario);
    run(scenario, [&](Page& page) {
      // A modal is centred once its size is known: its place at rest counts. The pointer arrives
      // first, so that the press lands where the window saw it.
      const auto confirm = page.place(c.confirm);
      ASSERT_TRUE(confirm) << page.tail();
      page.xdo({"mousemove", Page::at(*confirm, "x"), Page::at(*confirm, "y")});
      if (page.rest()) page.click_at(*confirm);
      const auto sent = page.wait_for("command", c.command);
      const auto closed = page.wait([](const json& l) { return l.contains("dialog") && l["dialog"].is_null(); });
      ASSERT_TRUE(sent) << page.tail();
      EXPECT_EQ((*sent)["app"], "lumetto");
      EXPECT_TRUE(closed);
    });
    if (HasFatalFailure()) return;
  }
}

TEST_F(PageWindow, TheWholeWindowShowsItsPanelsBannerAndToastsAndResizesFromItsEdge) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));

  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": ["lumetto", "cinvara", "scribbo", "glimmar", "plandor", "folivo"],
      "window": {"bar": "custom", "size": [1000, 680], "launcher": "2.4.0",
                 "toasts": [["Scribbo was installed.", "error"], ["Cinvara couldn't be updated.", "error"]]}})");
  run(scenario, [&](Page& page) {
    // Header, toolbar, a card's row and footer, as assistive technology reads them.
    ASSERT_TRUE(page.place("Settings"));
    ASSERT_TRUE(page.place("Apps"));
    ASSERT_TRUE(page.place("Update and restart"));
    EXPECT_TRUE(page.came([](const json& l) { return l.contains("state") && l["state"]["banner"] == true; }));
    // The toasts' column learns its size in its first frame and settles in the next: clicked at rest.
    ASSERT_TRUE(page.click("Scribbo was installed."));
    EXPECT_TRUE(page.latest_is("state", [](const json& s) {
      return s["toasts"] == json::array({"Cinvara couldn't be updated."});
    })) << page.tail();

    // 3 points from the left and 10 from the top: the north-west corner.
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mousemove", "3", "10", "mousedown", "1"}));
    const auto resize = page.wait_for("window_command", "BeginResize");
    ASSERT_TRUE(gui_sdl_test::run_tool(display(), {"xdotool", "mouseup", "1"}));
    ASSERT_TRUE(resize) << page.tail();
    EXPECT_EQ((*resize)["direction"], "north-west");
  });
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
  const auto shot = tovrin_test_support::test_path("binary_dir") / "toast-over-dialog.png";
  run(scenario,
      [&](Page& page) {
        // The toast's place once the column has settled, and the dialog's box.
        const auto toast = page.place("Nodric: " + refused);
        ASSERT_TRUE(toast) << page.tail();
        const auto dialog = page.place_where([](const json& l) { return l.contains("dialog_box"); });
        ASSERT_TRUE(dialog) << page.tail();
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
        page.click_at(*toast);
        EXPECT_TRUE(page.latest_is("state", [](const json& s) {
          return s["toasts"].empty() && s["dialog"] == "versions";
        })) << page.tail();
      },
      {{}, {"--screenshot", shot.string()}});
}

// The list of Lumetto's releases was fetched at 1.0.0; then, with the code host's budget spent, a check
// found 1.2.0 through the release pages and the update installed it. "Choose version" lists 1.2.0 as
// the latest release, chosen, and its button says it is installed; no row calls an older release the
// latest.
TEST_F(PageWindow, TheVersionListNeverCallsAnOlderReleaseTheLatest) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  tovrin_test_support::TempDir dir;
  const auto scenario = dir.write("scenario.json", R"({"apps": ["lumetto", "nodric"],
      "window": {"bar": "custom", "size": [1120, 760], "installed": 0,
                 "found": {"app": "lumetto", "list": ["v1.0.0", "v0.9.0"], "latest": "v1.2.0"},
                 "dialog": {"kind": "versions", "app": "lumetto"}}})");
  const auto shot = tovrin_test_support::test_path("binary_dir") / "version-list-after-a-found-release.png";
  run(scenario,
      [&](Page& page) {
        const auto combo = [](const json& l) { return l.contains("combo") && l.contains("value"); };
        ASSERT_TRUE(page.came([&](const json& l) { return combo(l) && l["value"] == "v1.2.0 (latest release)"; }))
            << page.tail();
        ASSERT_TRUE(page.place("Installed")) << page.tail();
        const auto box = page.place_where(combo);
        ASSERT_TRUE(box);
        EXPECT_EQ((*box)["value"], "v1.2.0 (latest release)");
        const std::size_t before = page.lines().size();
        page.click_at(*box);
        ASSERT_TRUE(page.place("v1.2.0 (latest release)")) << page.tail();
        ASSERT_TRUE(page.place("v1.0.0")) << page.tail();
        ASSERT_TRUE(page.place("v0.9.0")) << page.tail();
        // The open list kept for a person to look at, once the harness wrote it.
        page.key("F12");
        ASSERT_TRUE(page.rest());
        const std::filesystem::path open_list = shot.string() + ".1.png";
        EXPECT_TRUE(tovrin_test_support::wait_until([&] { return std::filesystem::exists(open_list); },
                                                    [](bool there) { return there; }, std::chrono::seconds(20)));
        const auto& lines = page.lines();
        for (std::size_t i = before; i < lines.size(); ++i) {
          const std::string label = lines[i].value("button", "");
          EXPECT_FALSE(label.ends_with("(latest release)") && label != "v1.2.0 (latest release)") << lines[i].dump();
        }
      },
      {{}, {"--screenshot", shot.string()}});
}

// The title bar's buttons a dialog leaves uncovered, as the modal reader writes them live.
constexpr const char* ALL_WINDOW_BUTTONS =
    "live\tpush button\tMinimize\t111\nlive\tpush button\tMaximize\t111\nlive\tpush button\tClose\t111\n";

// A dialog of the window, opened over the page once a screen reader has read it, and the dialog's own
// button that closes it.
struct Behind {
  const char* dialog;  // none: opened by the header's Settings, in one batch with a press of `batched`
  const char* kind;    // the kind's word, as the harness prints it
  const char* closer;
  const char* live = ALL_WINDOW_BUTTONS;  // the title bar's buttons it leaves live
  const char* batched = nullptr;
};

// A screen reader meets the window behind a dialog as a person does: nothing there shows, is
// sensitive or offers an action but the window's own controls, which stand above every dialog;
// every action of the page read before the dialog opened is refused (no command, no other dialog,
// no pin, no other page); the dialog's own button closes it, and then the same press of the header's
// Settings opens the settings dialog.
void nothing_behind_takes_a_press(const std::string& display, const std::vector<Behind>& cases) {
  // What a press behind the dialog would have sent had it acted.
  const std::set<std::string> acting{"Install",   "Launch", "InstallVersion", "Check",
                                     "Uninstall", "Reveal", "Pause",          "Cancel"};
  tovrin_test_support::TempDir dir;
  int n = 0;
  for (const Behind& c : cases) {
    SCOPED_TRACE(c.dialog);
    const std::string name = std::to_string(++n);
    json spec = json::parse(R"({"apps": ["lumetto", "nodric", "cinvara", "scribbo"],
        "window": {"bar": "custom", "size": [1120, 760], "installed": 2}})");
    if (c.dialog != nullptr) {
      spec["window"]["dialog"] = json::parse(c.dialog);
      spec["window"]["dialog"]["on_key"] = true;
    }
    const auto scenario = dir.write("scenario" + name + ".json", spec.dump());
    const auto printed = dir / ("out" + name + ".txt");
    const auto seen = dir / ("seen" + name + ".txt");
    const auto errors = dir / ("err" + name + ".txt");
    std::ofstream(seen).close();
    std::vector<std::string> argv{tovrin_test_support::test_path("palevo_launcher_modal_reader").string(),
                                  tovrin_test_support::test_path("launcher-page-harness").string(),
                                  scenario.string(),
                                  printed.string(),
                                  seen.string(),
                                  c.closer,
                                  "Settings"};
    if (c.batched != nullptr) argv.emplace_back(c.batched);
    const auto run = tovrin_test_support::run_session(
        {.argv = argv,
         .runtime_dir = dir / ("runtime" + name),
         .env = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
         .errors = errors,
         .quiet = true,
         .limit = std::chrono::seconds(420)});
    const std::string text = page_read(seen);
    ASSERT_TRUE(run.ended) << text << page_read(errors);
    ASSERT_TRUE(run.ok()) << text << page_read(errors);
    // Live behind the dialog: the title bar's buttons alone, those it leaves uncovered.
    std::string live;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("live\t")) live += line + "\n";
    EXPECT_EQ(live, c.live) << text;
    EXPECT_EQ(text.find("pressed\t0\n"), std::string::npos) << "nothing was pressed behind the dialog\n" << text;
    EXPECT_NE(text.find("closed\t1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("probe acted\t1\n"), std::string::npos) << text;

    // The window's own account: the dialog, then none, then the settings the probe opened; no pin,
    // no page and no command that a press behind it would have made.
    std::vector<std::string> dialogs;
    std::optional<json> pins;
    std::ifstream in(printed);
    bool open = false;
    for (std::string line; std::getline(in, line);) {
      const auto l = json::parse(line, nullptr, false);
      if (l.is_discarded()) continue;
      if (l.contains("state")) {
        const std::string d = l["state"]["dialog"];
        if (dialogs.empty() || dialogs.back() != d) dialogs.push_back(d);
        open = d == c.kind;
        if (!pins) pins = l["state"]["pinned"];
        EXPECT_EQ(l["state"]["pinned"], *pins) << line;
        EXPECT_EQ(l["state"]["page"], "apps") << line;
      }
      if (open && l.contains("command")) {
        EXPECT_FALSE(acting.contains(l["command"].get<std::string>())) << line;
      }
    }
    EXPECT_EQ(dialogs, (std::vector<std::string>{"", c.kind, "", "settings"})) << page_read(printed);
    if (c.batched != nullptr) {
      EXPECT_NE(text.find("batch answered\t11\n"), std::string::npos) << text;
    }
  }
}

// Every kind of dialog and both alerts, two to a suite: each case starts a window and reads it
// whole twice over the bus, so that on a loaded machine one suite's entry stays well within CTest's
// limit, and the suites run side by side.
class BehindNotesAndUninstall : public PageWindow {};
class BehindVersionChoices : public PageWindow {};
class BehindInstallFolders : public PageWindow {};
class BehindGoingBackAndLaunchFlags : public PageWindow {};
class BehindSettingsAndUpdate : public PageWindow {};
// The install record's damaged alert, which only its "OK" closes, and an announcement's.
class BehindTheAlerts : public PageWindow {};
class BehindDeveloperBuilds : public PageWindow {};

TEST_F(BehindNotesAndUninstall, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(display(), {{R"({"kind": "notes", "app": "lumetto"})", "notes", "Close"},
                                           {R"({"kind": "uninstall", "app": "lumetto"})", "uninstall", "Cancel"}});
}

TEST_F(BehindVersionChoices, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(
      display(), {{R"({"kind": "unlock-version", "app": "lumetto", "text": "v2.0.1"})", "unlock-version", "Cancel"},
                  {R"({"kind": "versions", "app": "lumetto"})", "versions", "Close"}});
}

TEST_F(BehindInstallFolders, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(
      display(),
      {{R"({"kind": "install", "app": "cinvara"})", "install", "Cancel"},
       {R"({"kind": "replace", "app": "cinvara", "text": "/Applications/Cinvara.app"})", "replace", "Cancel"}});
}

TEST_F(BehindGoingBackAndLaunchFlags, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(display(),
                               {{R"({"kind": "go-back-fallback", "app": "lumetto", "installed": "2.0.1",
                                     "chosen": "v1.4.0", "fallback": "v1.5.0"})",
                                 "go-back-fallback", "Cancel"},
                                {R"({"kind": "launch-flags", "app": "lumetto"})", "launch-flags", "Cancel"}});
}

// The settings dialog, 1000 points wide in the window of 1120 by 760 and nearly as tall, covers
// Minimize and most of Maximize: Close alone stays live.
constexpr const char* CLOSE_ALONE = "live\tpush button\tClose\t111\n";

TEST_F(BehindSettingsAndUpdate, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(display(), {{R"({"kind": "settings"})", "settings", "Done", CLOSE_ALONE},
                                           {R"({"kind": "launcher-update"})", "launcher-update", "Later"}});
}

// A screen reader's press of the header's Settings and, sent at once in the same batch, of a pin on
// the page: the settings dialog opens and the pin behind it never acts.
class BehindABatchedPress : public PageWindow {};

TEST_F(BehindABatchedPress, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(display(), {{nullptr, "settings", "Done", CLOSE_ALONE, "Pin Cinvara to top"}});
}

TEST_F(BehindTheAlerts, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(
      display(),
      {{R"({"kind": "record-alert", "title": "The install record is damaged",
            "body": "the record of installed apps can't be saved"})",
        "alert", "OK"},
       {R"({"kind": "alert", "title": "Maintenance tonight", "body": "Downloads pause at ten."})", "alert", "OK"}});
}

TEST_F(BehindDeveloperBuilds, NothingBehindTakesAScreenReadersPress) {
  ASSERT_NO_FATAL_FAILURE(start_screen(1280, 800));
  nothing_behind_takes_a_press(
      display(), {{R"({"kind": "developer-consent"})", "developer-consent", "Cancel"},
                  {R"({"kind": "developer-uninstall", "app": "lumetto"})", "developer-uninstall", "Cancel"}});
}

}  // namespace

}  // namespace page_e2e_test
