// The window's layers as a person and a screen reader meet them in the real launcher, under a
// virtual X server with openbox, against a code host on loopback: an app's details drawer heard
// whole, in reading order, in the box it draws, its header's buttons in the order drawn and each
// section's heading as one; one Escape for one layer; a focused control in its scroll area's view
// with its section's caption; a popup list opened at its chosen entry; a click beside a sheet acting
// on what it lands on; the dialogs' buttons in one order; a pin's click shown at once; a double
// click on Install that leaves the dialog it opened; and the Fonts page's field giving its hint.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_ui/settings_record.hpp>

#include "access_states.hpp"
#include "code_host_peer.hpp"
#include "program_fixture.hpp"
#include "settings_file.hpp"

namespace layers_e2e_test {

namespace {

using namespace std::chrono_literals;
using program_fixture::Controls;
using tovrin_test_support::eventually;

using access_states::Stated;

// Whether `n`'s corner lies inside `box`, give or take `slack` points.
bool starts_inside(const Stated& box, const Stated& n, int slack) {
  return n.x >= box.x - slack && n.y >= box.y - slack && n.x <= box.x + box.w + slack && n.y <= box.y + box.h + slack;
}

// The node of `role` named `name` and every node beneath it, in the order a reader meets them.
std::vector<Stated> subtree(const std::vector<Stated>& all, const std::string& role, const std::string& name) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].role != role || all[i].name != name || !all[i].showing) continue;
    std::vector<Stated> out{all[i]};
    for (std::size_t j = i + 1; j < all.size() && all[j].depth > all[i].depth; ++j) out.push_back(all[j]);
    return out;
  }
  return {};
}

std::optional<Stated> named(const std::vector<Stated>& nodes, const std::string& role, const std::string& name) {
  for (const Stated& n : nodes) {
    if (n.role == role && n.name == name) return n;
  }
  return std::nullopt;
}

std::string listed(const std::vector<Stated>& nodes) {
  std::string out;
  for (const Stated& n : nodes) {
    out += std::string(static_cast<std::size_t>(std::max(0, n.depth)), ' ') + n.role + " \"" + n.name + "\" " +
           std::to_string(n.x) + "," + std::to_string(n.y) + " " + std::to_string(n.w) + "x" + std::to_string(n.h) +
           (n.showing ? "" : " (not showing)") + "\n";
  }
  return out;
}

// The texts of `wanted` that `names` does not hold in that order: each is looked for after the one
// before it; a wanted text matches a name that holds it.
std::vector<std::string> missing_in_order(const std::vector<std::string>& names,
                                          const std::vector<std::string>& wanted) {
  std::vector<std::string> missing;
  std::size_t at = 0;
  for (const std::string& text : wanted) {
    std::size_t k = at;
    while (k < names.size() && names[k].find(text) == std::string::npos) ++k;
    if (k == names.size()) {
      missing.push_back(text);
    } else {
      at = k + 1;
    }
  }
  return missing;
}

// A colour's brightness, 0 to 255.
int brightness(const std::string& hex) {
  if (hex.size() < 7) return -1;
  const auto channel = [&](std::size_t at) { return std::stoi(hex.substr(at, 2), nullptr, 16); };
  return (299 * channel(1) + 587 * channel(3) + 114 * channel(5)) / 1000;
}

class Layers : public program_fixture::Program {
 protected:
  // The code host publishes Lumetto and Nodric at 1.1.0 with a Mac disk image of 5 MB; Lumetto
  // 1.0.0 is installed, and the launcher takes this machine for a Mac.
  void publish_and_install() {
    ASSERT_TRUE(ca_.ok);
    {
      std::lock_guard lock(host_.mutex);
      for (const std::string_view id : {"lumetto", "nodric"}) {
        const auto* app = palevo_launcher_core::catalog::builtin_app(id);
        ASSERT_NE(app, nullptr);
        const std::string repo(app->repo);
        auto release = code_host_peer::release(repo, "v1.1.0");
        release["assets"].push_back(
            palevo_launcher_core::fixtures::github_asset(repo, "v1.1.0", std::string(id) + "-1.1.0-macos-arm64.dmg",
                                                         5 * 1024 * 1024, "sha256:" + std::string(64, 'a')));
        host_.repos[repo].releases = {release};
      }
    }
    const auto contents = dir_ / "home/Applications/Lumetto.app/Contents";
    std::filesystem::create_directories(contents);
    std::ofstream(contents / "Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
               palevo_launcher_core::catalog::builtin_app("lumetto")->bundle_id() +
               "</string><key>CFBundleShortVersionString</key><string>1.0.0</string></dict></plist>\n";
    mac_ = true;
    api_origin_ = host_.origin();
    ca_file_ = ca_.ca_cert.string();
  }
  // Stored settings: the light look, and Lumetto pinned to its 1.0.0 when `pin`.
  void store(bool pin) {
    palevo_launcher_app::settings_file::RonFile file;
    palevo_launcher_ui::settings::Settings stored;
    stored.theme = palevo_launcher_ui::theme::ThemeChoice::Light;
    if (pin) stored.versions["lumetto"] = tovrin_version::Pinned{"1.0.0"};
    palevo_launcher_ui::settings::write_to(file, stored);
    ASSERT_TRUE(file.write(dir_ / "data/app.ron"));
  }
  // Every node of the launcher with its place, once a node named `name` is on the bus.
  std::vector<Stated> nodes(const std::string& name) {
    const auto out = dir_ / "states.txt";
    std::filesystem::remove(out);
    client({tovrin_test_support::test_path("python3").string(),
            tovrin_test_support::test_path("access_states").string(), "Palevo Launcher", out.string(), name});
    return access_states::stated(std::filesystem::exists(out) ? tovrin_test_support::read_file(out) : std::string());
  }
  // The showing dialog of `name` and what lies beneath it, read once the window rests with it (the
  // sheet slid into place), at most `limit`; the last read otherwise.
  std::vector<Stated> settled_dialog(Controls& controls, const std::string& name, std::chrono::seconds limit = 30s) {
    std::vector<Stated> now;
    controls.until(
        [&] {
          if (!controls.rest()) return false;
          now = subtree(nodes(name), "dialog", name);
          return !now.empty();
        },
        limit);
    return now;
  }
  // Whether no showing node of `role` named `name` is on the bus, within `limit`; the tree is read
  // once the header's Settings, always there, is.
  bool gone(Controls& controls, const std::string& role, const std::string& name, std::chrono::seconds limit = 10s) {
    return controls.until(
        [&] {
          const auto read = nodes("Settings");
          return !read.empty() && std::none_of(read.begin(), read.end(), [&](const Stated& n) {
            return n.role == role && n.name == name && n.showing;
          });
        },
        limit);
  }
  // The window's resting frame as the screen shows it, kept for a person to look at; its pixels
  // are read.
  std::string shot(Controls& controls, const std::string& name) {
    EXPECT_TRUE(on_screen(controls)) << controls.log();
    const auto folder = tovrin_test_support::test_path("binary_dir") / "layers-screenshots";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / (name + ".png")).string();
    EXPECT_TRUE(tool({"import", "-window", std::to_string(id_), file}));
    return file;
  }
  // The colour of a window point in a shot, "#rrggbb".
  std::string pixel(const std::string& file, int x, int y) {
    const auto hex =
        tool({"convert", file, "-format", "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
    return hex ? "#" + hex->substr(0, 6) : "";
  }
  // A key typed into the window, as a person's keyboard would.
  bool press(const std::string& key) {
    return tool({"xdotool", "windowfocus", "--sync", std::to_string(id_)}) && tool({"xdotool", "key", key});
  }
  bool click_at(int x, int y) {
    return tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(x), std::to_string(y), "click",
                 "1"})
        .has_value();
  }
  bool click_on(const Stated& n) { return click_at(n.x + n.w / 2, n.y + n.h / 2); }
  // The focused node as a screen reader's client finds it, once its role or name is `wanted`:
  // "focused ROLE NAME", then "box X Y W H".
  std::string focused(const std::string& wanted) {
    const auto file = dir_ / "focused.txt";
    std::filesystem::remove(file);
    client({tovrin_test_support::test_path("python3").string(),
            tovrin_test_support::test_path("keyboard_focus_client").string(), file.string(), wanted});
    return std::filesystem::exists(file) ? tovrin_test_support::read_file(file) : "none";
  }

  http_peers::TestCa ca_;
  code_host_peer::CodeHost host_{ca_};
};

// Lumetto's details: every text the drawer draws is on the bus, in the order a person reads the
// sheet (its headline, its about paragraphs, each feature's title and text, the release's version,
// date, download size and platforms), each inside the dialog's box; and that box is the one the
// window draws: its edges part the sheet from the shaded page around it in the window's pixels.
// Then the drawer's "More actions" menu: one Escape closes the menu alone, the next the drawer.
TEST_F(Layers, TheAppDetailsAreHeardInReadingOrderInTheBoxTheyDrawAndEachEscapeClosesOneLayer) {
  ASSERT_NO_FATAL_FAILURE(publish_and_install());
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  const std::string dialog = "App details: Lumetto";
  const auto details = controls.settled("Lumetto details");
  ASSERT_TRUE(details) << controls.log();
  ASSERT_TRUE(click(*details));
  // The release arrives with the first check, and its facts with it.
  EXPECT_TRUE(controls.until(
      [&] { return named(subtree(nodes(dialog), "dialog", dialog), "label", "Released").has_value(); }, 60s))
      << controls.log();
  const std::vector<Stated> sheet = settled_dialog(controls, dialog);
  ASSERT_FALSE(sheet.empty()) << controls.log();
  const std::string file = shot(controls, "details-drawer");

  const auto* page = palevo_launcher_core::details::AppDetails::by_id("lumetto");
  ASSERT_NE(page, nullptr);
  std::vector<std::string> wanted{"App details", "Lumetto", std::string(page->headline)};
  for (std::string_view about = page->about; !about.empty();) {
    const auto end = about.find("\n\n");
    wanted.emplace_back(about.substr(0, end));
    about = end == std::string_view::npos ? std::string_view{} : about.substr(end + 2);
  }
  for (const auto& feature : page->features) {
    wanted.emplace_back(feature.title);
    wanted.emplace_back(feature.text);
  }
  for (const char* fact : {"Version", "1.1.0", "Released", "2025", "Download", "5 MB", "Platforms"})
    wanted.emplace_back(fact);
  wanted.emplace_back(page->platforms);
  std::vector<std::string> names;
  for (const Stated& n : sheet) {
    if (!n.name.empty() && n.role != "dialog") names.push_back(n.name);
  }
  EXPECT_EQ(missing_in_order(names, wanted), std::vector<std::string>{}) << listed(sheet);
  // The header's buttons are heard in the order they are drawn, left to right, and each section's
  // heading as one, not as its number, its slash and its title apart.
  std::vector<Stated> header;
  for (const Stated& n : sheet) {
    if (n.role == "push button" && n.showing &&
        (n.name == "Previous app" || n.name == "Next app" || n.name == "Close (Esc)"))
      header.push_back(n);
  }
  ASSERT_GE(header.size(), 2U) << listed(sheet);
  EXPECT_TRUE(std::is_sorted(header.begin(), header.end(), [](const Stated& a, const Stated& b) { return a.x < b.x; }))
      << "heard in another order than drawn\n"
      << listed(header);
  for (const char* heading : {"01 / Features", "02 / Latest release"})
    EXPECT_TRUE(named(sheet, "heading", heading)) << heading << "\n" << listed(sheet);
  EXPECT_FALSE(named(sheet, "label", " / ")) << listed(sheet);

  // The box: drawn, and every text that shows starts inside it (the view may cut its end).
  const Stated& box = sheet.front();
  ASSERT_GT(box.w, 400) << listed(sheet);
  ASSERT_GT(box.h, 300) << listed(sheet);
  for (const Stated& n : sheet) {
    if (!n.showing || n.name.empty()) continue;
    EXPECT_TRUE(starts_inside(box, n, 2)) << n.name << " outside the sheet\n" << listed(sheet);
  }
  // Inside each edge the sheet is bright (past the scroll bar along the right one); three points
  // outside, the page lies under the shade.
  const int mid_y = box.y + box.h / 2;
  const struct {
    const char* edge;
    int in_x, in_y, out_x, out_y;
  } edges[] = {
      {"left", box.x + 3, mid_y, box.x - 4, mid_y},
      {"right", box.x + box.w - 16, mid_y, box.x + box.w + 3, mid_y},
      {"top", box.x + 12, box.y + 3, box.x + 12, box.y - 4},
      {"bottom", box.x + 12, box.y + box.h - 4, box.x + 12, box.y + box.h + 3},
  };
  for (const auto& e : edges) {
    const int inside = brightness(pixel(file, e.in_x, e.in_y));
    const int outside = brightness(pixel(file, e.out_x, e.out_y));
    EXPECT_GT(inside - outside, 30) << e.edge << " edge of " << box.x << "," << box.y << " " << box.w << "x" << box.h
                                    << ": inside " << inside << ", outside " << outside << " in " << file;
  }

  // The drawer's own "More actions" menu.
  const auto more = std::find_if(sheet.begin(), sheet.end(), [](const Stated& n) {
    return n.role == "push button" && n.name == "More actions for Lumetto" && n.showing;
  });
  ASSERT_NE(more, sheet.end()) << listed(sheet);
  ASSERT_TRUE(click_on(*more));
  const auto menu_shows = [&] {
    const auto read = nodes(dialog);
    return std::any_of(read.begin(), read.end(), [](const Stated& n) { return n.name == "Uninstall…" && n.showing; });
  };
  ASSERT_TRUE(controls.until([&] { return menu_shows(); }, 20s)) << controls.log();
  shot(controls, "details-drawer-menu");
  ASSERT_TRUE(press("Escape"));
  EXPECT_TRUE(controls.until([&] { return !menu_shows(); }, 20s)) << "the menu closes\n" << controls.log();
  ASSERT_TRUE(controls.rest()) << controls.log();
  EXPECT_FALSE(subtree(nodes(dialog), "dialog", dialog).empty()) << "one Escape leaves the drawer open";
  ASSERT_TRUE(press("Escape"));
  EXPECT_TRUE(gone(controls, "dialog", dialog)) << "the next Escape closes the drawer";
}

// The three dialogs a person meets on the install road put their buttons in one order, the
// platform's: the affirmative button last, at the dialog's right edge, Cancel just before it.
TEST_F(Layers, TheInstallUnlockAndUninstallDialogsEndInCancelThenTheirAnswerAtTheRight) {
  ASSERT_NO_FATAL_FAILURE(publish_and_install());
  ASSERT_NO_FATAL_FAILURE(store(true));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  // Maximized: every card's actions are clear of the footer.
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  ASSERT_TRUE(controls.settled("Install", 60s)) << controls.log();
  const struct Step {
    std::vector<std::string> clicks;
    std::string dialog;
    std::string answer;
  } steps[] = {
      {{"Install"}, "Nodric", "Install"},
      {{"Version pinned to 1.0.0. Click to unlock."}, "Unlock version?", "Unlock"},
      {{"More actions for Lumetto", "Uninstall…"}, "Uninstall Lumetto?", "Uninstall"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.dialog);
    for (const std::string& name : step.clicks) {
      const auto place = controls.settled(name);
      ASSERT_TRUE(place) << name << "\n" << controls.log();
      ASSERT_TRUE(click(*place)) << name;
      ASSERT_TRUE(controls.rest()) << controls.log();
    }
    const std::vector<Stated> shown = settled_dialog(controls, step.dialog);
    shot(controls, "dialog-" + step.answer);
    ASSERT_FALSE(shown.empty()) << controls.log();
    const Stated& box = shown.front();
    std::vector<Stated> buttons;
    for (const Stated& n : shown) {
      if (n.role == "push button" && n.showing) buttons.push_back(n);
    }
    const auto answer = named(buttons, "push button", step.answer);
    const auto cancel = named(buttons, "push button", "Cancel");
    ASSERT_TRUE(answer && cancel) << listed(shown);
    // The row's buttons: those on the answer's line.
    std::vector<Stated> row;
    for (const Stated& b : buttons) {
      if (std::abs((b.y + b.h / 2) - (answer->y + answer->h / 2)) <= 4) row.push_back(b);
    }
    std::sort(row.begin(), row.end(), [](const Stated& a, const Stated& b) { return a.x < b.x; });
    ASSERT_GE(row.size(), 2U) << listed(shown);
    EXPECT_EQ(row.back().name, step.answer) << listed(row);
    EXPECT_EQ(row[row.size() - 2].name, "Cancel") << listed(row);
    EXPECT_LE(box.x + box.w - (answer->x + answer->w), 40) << "at the right edge\n" << listed(shown);
    EXPECT_GT(cancel->x - box.x, box.w / 2) << "Cancel stands in the right half\n" << listed(shown);
    const auto close = controls.settled("Button:Cancel");
    ASSERT_TRUE(close) << controls.log();
    ASSERT_TRUE(click(*close));
    EXPECT_TRUE(gone(controls, "dialog", step.dialog));
  }
}

// Settings scrolled down, closed and opened again by a screen reader: the control it opens on has
// the focus and lies inside the body's view, not above it. And the Language list, scrolled to its
// end and closed, opens again showing its chosen entry, "Auto".
TEST_F(Layers, AReopenedSettingsDialogFocusesAControlInViewAndItsLanguageListOpensAtTheChoice) {
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled("Settings")) << controls.log();
  // A click on the page's empty margin makes the window the keyboard's, as a person would.
  ASSERT_TRUE(click_at(12, 400));
  ASSERT_TRUE(controls.rest()) << controls.log();
  ASSERT_TRUE(assist("do", "push button", "Settings").starts_with("done\t"));
  ASSERT_TRUE(controls.settled("Button:Done")) << controls.log();
  // The body's bar: where its view stands.
  const auto body_view = [&]() -> std::optional<Stated> {
    std::optional<Stated> bar;
    for (const Stated& n : subtree(nodes("Settings"), "dialog", "Settings")) {
      if (n.role == "scroll bar" && (!bar || n.h > bar->h)) bar = n;
    }
    return bar;
  };
  // The dialog opens on its first control, the Language box: the first combo box it holds.
  const auto language_shows = [&] {
    for (const Stated& n : subtree(nodes("Settings"), "dialog", "Settings")) {
      if (n.role == "combo box") return n.showing;
    }
    return false;
  };
  const auto done = controls.settled("Button:Done");
  ASSERT_TRUE(done);
  for (int i = 0; i < 10 && language_shows(); ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(done->x),
          std::to_string(done->y - 150), "click", "--repeat", "10", "--delay", "20", "5"});
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  ASSERT_FALSE(language_shows()) << "the body scrolled the Language row out of its view";
  // The Escape comes once the dialog reports its focus on a control of its own, out of view now.
  const std::string held = focused("combo box");
  ASSERT_TRUE(held.starts_with("focused\tcombo box\tLanguage")) << held;
  ASSERT_TRUE(press("Escape"));
  ASSERT_TRUE(gone(controls, "dialog", "Settings")) << "the window took the Escape with the focus in the dialog\n"
                                                    << controls.log();

  ASSERT_TRUE(assist("do", "push button", "Settings").starts_with("done\t"));
  const std::string now = focused("combo box");
  ASSERT_TRUE(now.starts_with("focused\tcombo box\t")) << now;
  ASSERT_TRUE(controls.rest()) << controls.log();
  const auto bar = body_view();
  ASSERT_TRUE(bar) << "the body keeps its scroll: its bar shows";
  std::istringstream box_line(now.substr(now.find("\nbox\t") + 5));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(box_line >> x >> y >> w >> h) << now;
  shot(controls, "settings-reopened");
  EXPECT_GE(y, bar->y - 2) << "the focused Language lies inside the body's view " << bar->y << " to " << bar->y + bar->h
                           << "\n"
                           << now;
  EXPECT_LE(y + h, bar->y + bar->h + 2) << now;
  EXPECT_TRUE(language_shows());
  // With the caption of its section, "LANGUAGE", above it in the view: not scrolled just far enough
  // for the control alone.
  const std::vector<Stated> body = subtree(nodes("Settings"), "dialog", "Settings");
  const auto caption = named(body, "label", "Language");
  ASSERT_TRUE(caption) << listed(body);
  EXPECT_TRUE(caption->showing) << "the caption stays above the view\n" << listed(body);
  EXPECT_GE(caption->y, bar->y - 2) << listed(body);
  EXPECT_LT(caption->y, y) << listed(body);

  // The list: opened, turned to its end by the wheel, closed; opened again, it shows "Auto".
  ASSERT_TRUE(press("space"));
  const auto auto_entry = [&]() -> std::optional<Stated> {
    const auto read = nodes("Settings");
    for (const Stated& n : read) {
      if (n.role == "push button" && n.name == "Auto") return n;
    }
    return std::nullopt;
  };
  std::optional<Stated> first;
  ASSERT_TRUE(controls.until([&] { return (first = auto_entry()).has_value() && first->showing; }, 20s))
      << "the list opens";
  for (int i = 0; i < 8; ++i) {
    tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(first->x + first->w / 2),
          std::to_string(first->y + first->h * 2), "click", "--repeat", "10", "--delay", "20", "5"});
    ASSERT_TRUE(controls.rest()) << controls.log();
  }
  const auto scrolled = auto_entry();
  ASSERT_TRUE(scrolled && !scrolled->showing) << "the wheel turned the list past its first entry";
  shot(controls, "language-list-scrolled");
  ASSERT_TRUE(press("Escape"));
  EXPECT_TRUE(controls.until([&] { return !auto_entry().has_value(); }, 10s)) << "the list closes";
  ASSERT_TRUE(press("space"));
  std::optional<Stated> again;
  EXPECT_TRUE(controls.until([&] { return (again = auto_entry()).has_value() && again->showing; }, 20s))
      << "opened again at its chosen entry";
  shot(controls, "language-list-reopened");
}

// On the Fonts page with a family's details open, one click on the header's Settings, drawn live
// beside the sheet, opens the settings dialog (and the sheet closes).
TEST_F(Layers, WithAFamilysDetailsOpenOneClickOnTheHeadersSettingsOpensIt) {
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  // A family of the Browse tab's cards, once they are listed.
  const auto names = dir_ / "names.txt";
  std::string listed_names;
  EXPECT_TRUE(eventually(
      [&] {
        std::filesystem::remove(names);
        client({tovrin_test_support::test_path("python3").string(),
                tovrin_test_support::test_path("access_act").string(), "Palevo Launcher", names.string(), "names",
                "list item", "Noto "});
        listed_names = std::filesystem::exists(names) ? tovrin_test_support::read_file(names) : "";
        return listed_names.starts_with("name\t");
      },
      30s));
  ASSERT_TRUE(listed_names.starts_with("name\t")) << listed_names;
  const std::string family = listed_names.substr(5, listed_names.find(',') - 5);
  ASSERT_TRUE(assist("do", "list item", family + ", ").starts_with("done\t"));
  ASSERT_FALSE(settled_dialog(controls, family).empty()) << family << "\n" << controls.log();
  const auto settings = controls.settled("Button:Settings");
  ASSERT_TRUE(settings) << controls.log();
  ASSERT_LT(settings->y, 80) << "the header's own";
  shot(controls, "fonts-details-before-settings");
  controls.forget();
  ASSERT_TRUE(click(*settings));
  EXPECT_TRUE(controls.settled("Button:Done")) << "one click opened Settings\n" << controls.log();
  EXPECT_TRUE(gone(controls, "dialog", family)) << "the sheet closed";
  shot(controls, "fonts-details-settings-clicked");
}

// With the pointer resting on a card's pin, its tooltip shown, a click pins the app: the frame after
// the click shows its card first with its pin turned to "Unpin", and a screen reader hears the new
// order; nothing waits for the pointer's next move.
TEST_F(Layers, AClickOnAPinUnderTheRestingPointerShowsThePinnedOrderAtOnce) {
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_TRUE(controls.settled_starting("Pin ")) << controls.log();
  // The last pin of the first row of cards: its card moves to the front.
  std::optional<std::pair<std::string, program_fixture::Place>> pin;
  for (const auto& [name, place] : controls.places()) {
    if (!name.starts_with("Pin ") || !name.ends_with(" to top")) continue;
    const bool higher = pin && place.y < pin->second.y - 4;
    const bool further = pin && std::abs(place.y - pin->second.y) <= 4 && place.x > pin->second.x;
    if (!pin || higher || further) pin = std::pair{name, place};
  }
  ASSERT_TRUE(pin) << controls.log();
  const std::string app = pin->first.substr(4, pin->first.size() - 4 - 7);
  ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(pin->second.x),
                    std::to_string(pin->second.y)}));
  // Once the tooltip shows, the window asks for no frame: it rests under the pointer.
  ASSERT_TRUE(controls.idle()) << controls.log();
  ASSERT_TRUE(tool({"xdotool", "click", "1"}));
  ASSERT_TRUE(controls.settled("Unpin " + app)) << "the pin shows only at the next input\n" << controls.log();
  shot(controls, "pinned-under-the-pointer");
  // Heard first: the pinned app's card.
  std::vector<std::string> cards;
  for (const auto& a : palevo_launcher_core::catalog::builtin_apps()) cards.push_back(std::string(a.name) + " details");
  const std::vector<Stated> read = nodes("Unpin " + app);
  std::optional<std::string> first;
  for (const Stated& n : read) {
    if (std::ranges::find(cards, n.name) != cards.end()) {
      first = n.name;
      break;
    }
  }
  EXPECT_EQ(first, app + " details") << listed(read);
}

// A double click on a card's Install, as a person makes one: the first click opens the install
// dialog; the second press, on the dim backdrop or inside the dialog, acts on neither: the dialog
// stays open and nothing of it was pressed (its Install would have started a job and closed it).
TEST_F(Layers, ADoubleClickOnInstallLeavesTheInstallDialogItOpened) {
  ASSERT_NO_FATAL_FAILURE(publish_and_install());
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  // Maximized: the card's actions are clear of the footer.
  ASSERT_NO_FATAL_FAILURE(maximize(controls));
  const auto install = controls.settled("Install", 60s);
  ASSERT_TRUE(install) << controls.log();
  // The two clicks 120 ms apart: well within a double click's time.
  ASSERT_TRUE(tool({"xdotool", "mousemove", "--window", std::to_string(id_), std::to_string(install->x),
                    std::to_string(install->y), "click", "--repeat", "2", "--delay", "120", "1"}));
  ASSERT_TRUE(controls.rest()) << controls.log();
  const std::vector<Stated> shown = settled_dialog(controls, "Nodric");
  EXPECT_FALSE(shown.empty()) << "the second press closed the dialog\n" << controls.log();
  shot(controls, "double-clicked-install");
  // Still open once the window has rested again, with its choices live.
  ASSERT_TRUE(on_screen(controls)) << controls.log();
  EXPECT_FALSE(subtree(nodes("Settings"), "dialog", "Nodric").empty()) << controls.log();
  const auto cancel = controls.settled("Button:Cancel");
  ASSERT_TRUE(cancel) << controls.log();
  ASSERT_TRUE(click(*cancel));
  EXPECT_TRUE(gone(controls, "dialog", "Nodric")) << "a click after the double click's time acts";
}

// The Fonts page's "Find a language" field gives a screen reader the hint it shows while empty.
TEST_F(Layers, TheFontsPagesLanguageFieldGivesItsHint) {
  ASSERT_NO_FATAL_FAILURE(store(false));
  auto& child = open_launcher();
  Controls controls(child, sent_, &reading_);
  ASSERT_NO_FATAL_FAILURE(show_fonts_page(controls));
  EXPECT_EQ(assist("hint", "entry", "Find a language"), "hint\tFind a language\tName in English or in the language\n");
}

}  // namespace

}  // namespace layers_e2e_test
