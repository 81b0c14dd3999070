// The per-app menu drawn headless: which entries an app's state shows, in order, and what a click
// on each does to the dialogs, the queued commands, the settings and the browser.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gui/containers.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "app_actions/menu.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace app_menu_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
namespace app_actions = palevo_launcher_ui::app_actions;
using launcher_ui_support::latest_of;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using launcher_ui_support::Seen;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::UiAction;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::settings::Filter;

// The block of link entries, drawn together in this order while `Menu::links` is true.
const std::vector<std::string> LINKS{"Website", "GitHub repository", "All releases"};

// Joins the groups in the order given, so an expected menu can be written as the entries before
// the links, the links and the entries after them.
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Five apps on a Mac; the menu of one of them drawn at the top left.
struct Menu {
  // Each Menu owns a whole window, so what a case changes in settings, dialogs or entries ends
  // with it.
  launcher_ui_support::Window w;
  // The id of the app whose menu is drawn. It is looked up anew on each use, so a case can switch
  // apps before the first frame.
  std::string app = "lumetto";
  // Handed to the menu as they stand at each frame: `links` shows the link entries, `reorder` the
  // moves among the pins.
  bool links = true;
  bool reorder = true;

  Menu() {
    gui::access::set_enabled(w.frames.ctx, true);
    w.keep_only({"lumetto", "nodric", "cinvara", "glimmar", "folivo", "motrel"});
    // The starting state of every case: no installed copy and 2.0.1 as the latest release. A
    // case's `set` describes just its difference from this.
    for (auto& e : w.ui.entries) launcher_ui_support::report(e, std::nullopt, mac("2.0.1"));
  }
  // mac("2.0.1") is a release tagged "v2.0.1" with one disk image of 52,428,800 bytes. The file
  // carries lumetto's name whichever app it is reported for.
  static core::protocol::LatestRelease mac(const std::string& version) {
    return latest_of(release_of("v" + version, {{mac_dmg("lumetto", version), 52'428'800}}));
  }
  AppEntry& e() { return w.entry(app); }
  // The label of the button that opens the menu. It finds the button for a click and tells it
  // apart from the menu's entries, so it must match the drawn text exactly.
  std::string more() const { return "More actions for " + std::string(w.ui.entry(app)->app->name); }

  // Draws one frame and returns what it showed. The rising frame number is announced before
  // drawing, and the app's status is worked out afresh, so changes to the system, capabilities or
  // entry show in the next call.
  Seen frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    Seen seen(w.frames.page([&](gui::Ui& ui) {
      ui.add_space(20);
      ui.horizontal([&](gui::Ui& row) {
        row.add_space(20);
        const AppEntry& entry = *w.ui.entry(app);
        app_actions::menu(row, w.ui.records(), settings_of(w.ui), entry,
                          entry.status(w.ui.os, w.ui.arch, w.ui.installs()), links, reorder);
      });
    }));
    return seen;
  }
  // The menu's entries once the button opened it.
  Seen open() {
    // This frame tells whether the menu is open and where the button lies. "Choose version" serves
    // as the mark because it is listed in every state tested here. An open menu is returned as it
    // is, since another click on the button would close it.
    const Seen before = frame();
    if (before.find("Choose version") != nullptr) return before;
    w.frames.click(before.named(more()).rect.center());
    // This frame takes the click; the one after it is the one the tests read.
    frame();
    return frame();
  }
  // The labels in drawing order without the button's own, so comparing the result checks the order
  // as well as the presence of entries.
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (const auto& label : open().labels()) {
      if (label != more()) out.push_back(label);
    }
    return out;
  }
  // Opens the menu, clicks the entry and carries out the frame's actions.
  Seen choose(std::string_view label) {
    const Seen shown = open();
    w.frames.click(shown.named(label).rect.center());
    // Links opened by the click are read from this frame. Work that the entry only queued is
    // carried out by the flush that follows, so dialogs, settings and commands are to be checked
    // after choose() returns.
    Seen after = frame();
    w.ui.flush_actions();
    return after;
  }
  std::vector<UiAction> queued() const { return w.ui.actions; }
};

// `set` alters a fresh Menu before its first frame, and `expected` is the complete list: an entry
// too many fails the case just like a missing one.
struct EntriesCase {
  std::string name;
  std::function<void(Menu&)> set;
  std::vector<std::string> expected;
};

// Neighbouring cases differ in little, so a failure points at the one condition that adds, drops
// or moves an entry.
TEST(AppMenu, EntriesFollowTheAppsState) {
  const std::vector<EntriesCase> cases{
      {"not installed", [](Menu&) {}, cat({{"Choose version", "Release notes"}, LINKS, {"Pin to top", "Hide App"}})},
      {"installed and up to date", [](Menu& m) { launcher_ui_support::report(m.e(), "2.0.1", Menu::mac("2.0.1")); },
       cat({{"Choose version", "Release notes", "Open", "Launch options…", "Show in Finder", "Reinstall", "Uninstall…"},
            LINKS,
            {"Pin to top", "Hide App"}})},
      {"update failed, not paused",
       [](Menu& m) {
         // With 1.9.0 installed and 2.0.1 out, "Reinstall" is gone from the list; the failed flag
         // on the next line brings "Download again".
         launcher_ui_support::report(m.e(), "1.9.0", Menu::mac("2.0.1"));
         m.e().failed = true;
       },
       cat({{"Choose version", "Release notes", "Download again", "Open", "Launch options…", "Show in Finder",
             "Uninstall…"},
            LINKS,
            {"Pin to top", "Hide App"}})},
      {"update failed while paused",
       [](Menu& m) {
         launcher_ui_support::report(m.e(), "1.9.0", Menu::mac("2.0.1"));
         m.e().failed = true;
         // The same failed update as in the case before, but the paused download takes "Download
         // again" out of the menu.
         m.e().paused = palevo_launcher_ui::model::Paused{10, 100};
       },
       cat({{"Choose version", "Release notes", "Open", "Launch options…", "Show in Finder", "Uninstall…"},
            LINKS,
            {"Pin to top", "Hide App"}})},
      {"checking", [](Menu& m) { m.e().detected = false; },
       cat({{"Choose version", "Release notes"}, LINKS, {"Pin to top", "Hide App"}})},
      {"release vanished", [](Menu& m) { m.e().latest.reset(); },
       cat({{"Choose version"}, LINKS, {"Pin to top", "Hide App"}})},
      {"hidden", [](Menu& m) { settings_of(m.w.ui).hidden.insert("lumetto"); },
       cat({{"Choose version", "Release notes"}, LINKS, {"Unhide App"}})},
      {"pinned first",
       [](Menu& m) {
         // The order of this list is the order of the pins. The first has nothing above it, so
         // just "Move down" is offered.
         settings_of(m.w.ui).pinned = {"lumetto", "nodric", "cinvara"};
       },
       cat({{"Choose version", "Release notes"}, LINKS, {"Unpin", "Move down", "Hide App"}})},
      {"pinned in the middle",
       [](Menu& m) {
         settings_of(m.w.ui).pinned = {"nodric", "lumetto", "cinvara"};
       },
       cat({{"Choose version", "Release notes"}, LINKS, {"Unpin", "Move up", "Move down", "Hide App"}})},
      {"pinned last",
       [](Menu& m) {
         settings_of(m.w.ui).pinned = {"nodric", "cinvara", "lumetto"};
       },
       cat({{"Choose version", "Release notes"}, LINKS, {"Unpin", "Move up", "Hide App"}})},
      {"pinned neighbours filtered out",
       [](Menu& m) {
         settings_of(m.w.ui).pinned = {"nodric", "lumetto", "cinvara"};
         // The app still stands second of three pins, but with both neighbours hidden there is no
         // visible place to move to, and both moves disappear.
         settings_of(m.w.ui).hidden = {"nodric", "cinvara"};
       },
       cat({{"Choose version", "Release notes"}, LINKS, {"Unpin", "Hide App"}})},
      {"in the details hero",
       [](Menu& m) {
         // A middle pin would normally offer both moves and the links; the two flags below remove
         // them while "Unpin" stays.
         settings_of(m.w.ui).pinned = {"nodric", "lumetto", "cinvara"};
         m.links = false;
         m.reorder = false;
       },
       {"Choose version", "Release notes", "Unpin", "Hide App"}},
      {"desktop shortcuts offered",
       [](Menu& m) {
         launcher_ui_support::report(m.e(), "1.9.0", Menu::mac("2.0.1"));
         // The capability alone adds the shortcut entry, placed between "Show in Finder" and
         // "Uninstall…".
         m.w.ui.capabilities.desktop_shortcuts = true;
         m.links = false;
       },
       {"Choose version", "Release notes", "Open", "Launch options…", "Show in Finder", "Add desktop shortcut",
        "Uninstall…", "Pin to top", "Hide App"}},
  };
  // A new Menu for each case keeps pins, flags and an opened menu from leaking into the next.
  for (const EntriesCase& c : cases) {
    Menu m;
    c.set(m);
    EXPECT_EQ(m.entries(), c.expected) << c.name;
  }
}

TEST(AppMenu, WithoutAnInstallingBackEndTheFilesOfThisSystemAreListedWithTheirSizes) {
  Menu m;
  // The window was built as a Mac; changing the system here works because each frame reads it
  // again when it computes the status.
  m.w.ui.os = core::platform::Os::Linux;
  m.w.ui.arch = core::platform::Arch::X64;
  m.w.ui.capabilities.installs = false;
  m.links = false;
  // The archive comes first in the release, yet the package is expected first in the menu, so the
  // order is the menu's own. Sizes use steps of 1024: 2,147,483,648 bytes are exactly 2.0 GB, and
  // 1,500,000 are about 1.43 MB, shown as 1 MB.
  m.e().latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-linux-x86_64.tar.gz", 2'147'483'648},
                                                 {"lumetto-1.0.0-linux-x86_64.deb", 1'500'000}}));
  const std::vector<std::string> expected{"Choose version", "Release notes", "Debian package (.deb) · 1 MB",
                                          "Tarball (.tar.gz) · 2.0 GB", "Pin to top", "Hide App"};
  EXPECT_EQ(m.entries(), expected);
  // The menu is still open from the comparison above, so open() clicks nothing and goes straight
  // to the entry. Choosing a file opens its download in the browser.
  const Seen after = m.choose("Tarball (.tar.gz) · 2.0 GB");
  EXPECT_EQ(after.opened, (std::vector<std::string>{
                              "https://github.com/wendmoor/app/releases/download/v1.0.0/lumetto-1.0.0-linux-x86_64.tar.gz"}));

  // A tiny file still reads 1 KB.
  m.e().latest = latest_of(release_of("v1.0.0", {{"lumetto-1.0.0-linux-x86_64.deb", 200}}));
  // Index 2 is the first file, after "Choose version" and "Release notes". The 200 bytes would
  // round down to 0 KB, hence the lower limit of 1 KB.
  EXPECT_EQ(m.entries()[2], "Debian package (.deb) · 1 KB");
}

// `check` gets the Menu after the queued work was done, and the frame that took the click, which
// is where opened links are found.
struct EffectCase {
  std::string name;
  std::function<void(Menu&)> set;
  std::string entry;
  std::function<void(Menu&, const Seen&)> check;
};

TEST(AppMenu, EachEntryDoesItsWorkAndClosesTheMenu) {
  // Installed and latest version are equal here, which is what makes "Reinstall" appear. Some
  // cases capture this by reference, so it has to outlive the loop below.
  const auto installed = [](Menu& m) { launcher_ui_support::report(m.e(), "2.0.1", Menu::mac("2.0.1")); };
  const std::vector<EffectCase> cases{
      {"choose version asks afresh",
       [](Menu& m) {
         // An answer is already stored, though an empty one. The click must still ask for the
         // releases again, and it must leave the pinned version alone.
         m.w.ui.versions.insert_or_assign("lumetto", std::vector<core::release::Release>{});
         settings_of(m.w.ui).versions.insert_or_assign("lumetto", core::protocol::Pinned{"v1.0.0"});
       },
       "Choose version",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.dialog, (Dialog{Dialog::Version{"lumetto"}}));
         EXPECT_EQ(m.w.ui.settings().versions.at("lumetto"),
                   core::protocol::VersionTrack{core::protocol::Pinned{"v1.0.0"}});
         EXPECT_EQ(m.w.script->asked(), (std::vector<core::protocol::Command>{cmd::ListReleases{"lumetto"}}));
       }},
      {"release notes", [](Menu&) {}, "Release notes",
       [](Menu& m, const Seen&) { EXPECT_EQ(m.w.ui.dialog, (Dialog{Dialog::Notes{"lumetto"}})); }},
      {"download again cancels then installs",
       [](Menu& m) {
         launcher_ui_support::report(m.e(), "1.9.0", Menu::mac("2.0.1"));
         m.e().failed = true;
       },
       "Download again",
       [](Menu& m, const Seen&) {
         // The order matters: the failed job is cancelled before the new install is asked for.
         EXPECT_EQ(m.w.script->asked(),
                   (std::vector<core::protocol::Command>{cmd::Cancel{"lumetto"}, cmd::Install{"lumetto"}}));
       }},
      {"open", installed, "Open", [](Menu& m, const Seen&) { EXPECT_EQ(m.w.script->count<cmd::Launch>(), 1U); }},
      {"launch options",
       [&](Menu& m) {
         installed(m);
         // The dialog must open with the flags already saved, so that editing starts from them.
         settings_of(m.w.ui).launch_flags["lumetto"] = "--safe-mode";
       },
       "Launch options…",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.dialog, (Dialog{Dialog::LaunchFlags{"lumetto", "--safe-mode"}}));
       }},
      {"reveal", installed, "Show in Finder",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.script->asked(), (std::vector<core::protocol::Command>{cmd::Reveal{"lumetto"}}));
       }},
      {"desktop shortcut",
       [&](Menu& m) {
         installed(m);
         m.w.ui.capabilities.desktop_shortcuts = true;
       },
       "Add desktop shortcut",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.script->asked(), (std::vector<core::protocol::Command>{cmd::AddDesktopShortcut{"lumetto"}}));
       }},
      {"reinstall", installed, "Reinstall",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.script->asked(), (std::vector<core::protocol::Command>{cmd::Install{"lumetto"}}));
       }},
      {"uninstall", installed, "Uninstall…",
       [](Menu& m, const Seen&) { EXPECT_EQ(m.w.ui.dialog, (Dialog{Dialog::Uninstall{"lumetto"}})); }},
      {"website of an app without one", [](Menu&) {}, "Website",
       [](Menu&, const Seen& s) {
         EXPECT_EQ(s.opened, (std::vector<std::string>{"https://brevant.ai/apps/lumetto"}));
       }},
      {"website of its own", [](Menu& m) { m.app = "motrel"; }, "Website",
       [](Menu&, const Seen& s) {
         // Here the app's own page is its repository, whereas an app without one gets an address
         // built from its id.
         EXPECT_EQ(s.opened, (std::vector<std::string>{"https://github.com/wendmoor/motrel"}));
       }},
      {"all releases", [](Menu&) {}, "All releases",
       [](Menu&, const Seen& s) {
         EXPECT_EQ(s.opened, (std::vector<std::string>{"https://github.com/wendmoor/lumetto/releases"}));
       }},
      {"pin to top", [](Menu& m) { settings_of(m.w.ui).pinned = {"nodric"}; }, "Pin to top",
       [](Menu& m, const Seen&) {
         // The new pin goes behind those already there: "Pin to top" lifts the app above the
         // unpinned ones, not above older pins.
         EXPECT_EQ(m.w.ui.settings().pinned, (std::vector<std::string>{"nodric", "lumetto"}));
       }},
      {"move up skips pins filtered out",
       [](Menu& m) {
         // Trading places with the hidden cinvara would change nothing the user can see. The app
         // therefore goes before nodric, the next visible pin, and cinvara keeps its place behind
         // nodric.
         settings_of(m.w.ui).pinned = {"nodric", "cinvara", "lumetto"};
         settings_of(m.w.ui).hidden = {"cinvara"};
       },
       "Move up",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.settings().pinned, (std::vector<std::string>{"lumetto", "nodric", "cinvara"}));
       }},
      {"move down",
       [](Menu& m) {
         settings_of(m.w.ui).pinned = {"lumetto", "nodric", "cinvara"};
       },
       "Move down",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.settings().pinned, (std::vector<std::string>{"nodric", "lumetto", "cinvara"}));
       }},
      {"hiding unpins",
       [](Menu& m) {
         // An app can't stay pinned while hidden, so one click has to change both settings.
         settings_of(m.w.ui).pinned = {"nodric", "lumetto"};
       },
       "Hide App",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.settings().pinned, (std::vector<std::string>{"nodric"}));
         EXPECT_TRUE(m.w.ui.settings().hidden.contains("lumetto"));
       }},
      {"unhiding the last hidden app leaves the hidden filter",
       [](Menu& m) {
         // With the last hidden app gone, the hidden filter would show an empty page, so the
         // filter returns to All.
         settings_of(m.w.ui).hidden = {"lumetto"};
         settings_of(m.w.ui).filter = Filter::Hidden;
       },
       "Unhide App",
       [](Menu& m, const Seen&) {
         EXPECT_TRUE(m.w.ui.settings().hidden.empty());
         EXPECT_EQ(m.w.ui.settings().filter, Filter::All);
       }},
      {"unhiding one of several keeps the filter",
       [](Menu& m) {
         // nodric is still hidden, so the filter has something left to show and stays.
         settings_of(m.w.ui).hidden = {"lumetto", "nodric"};
         settings_of(m.w.ui).filter = Filter::Hidden;
       },
       "Unhide App",
       [](Menu& m, const Seen&) {
         EXPECT_EQ(m.w.ui.settings().hidden, (std::set<std::string>{"nodric"}));
         EXPECT_EQ(m.w.ui.settings().filter, Filter::Hidden);
       }},
  };
  for (const EffectCase& c : cases) {
    // Names the case in every failure below, including those raised inside its `check`.
    SCOPED_TRACE(c.name);
    Menu m;
    c.set(m);
    const Seen after = m.choose(c.entry);
    // Runs before the next frame is drawn, so it sees the state just as the flush left it.
    c.check(m, after);
    // The entry closed the menu: only the button is left.
    EXPECT_EQ(m.frame().labels(), std::vector<std::string>{m.more()});
  }
}

TEST(AppMenu, TheButtonOpensAndClosesItAndAClickOutsideOrEscapeClosesIt) {
  Menu m;
  const Seen open = m.open();
  EXPECT_TRUE(open.find("Choose version"));
  // The menu is at least 200 points wide.
  float widest = 0.0F;
  // Looks at the foreground layers alone, where the open menu is drawn, and takes the widest
  // rectangle. If none is found the width stays 0 and the test fails.
  for (const auto& layer : open.out.layers) {
    if (layer.layer.order != gui::Order::Foreground) continue;
    for (const auto& s : layer.shapes) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) widest = std::max(widest, r->rect.width());
    }
  }
  EXPECT_GE(widest, 200.0F);

  // The position comes from the frame with the menu open. One frame takes the click and the next
  // is examined, as in the two ways of closing below.
  m.w.frames.click(open.named(m.more()).rect.center());
  m.frame();
  EXPECT_FALSE(m.frame().find("Choose version"));

  m.open();
  // A point far from the top left corner, where the button and its menu are drawn.
  m.w.frames.click({700, 500});
  m.frame();
  EXPECT_FALSE(m.frame().find("Choose version"));

  // open() finds the menu closed by the outside click and opens it again, so Escape is tested on
  // an open menu.
  m.open();
  m.w.frames.key(gui::Key::Escape);
  m.frame();
  EXPECT_FALSE(m.frame().find("Choose version"));
}

}  // namespace

}  // namespace app_menu_test
