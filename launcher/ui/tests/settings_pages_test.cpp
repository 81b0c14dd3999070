// The settings dialog as the dispatcher shows it: its size and footer, its pages by capability,
// what each page writes back, and how it opens and closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/headless.hpp>
#include <gui/containers.hpp>
#include <gui/keys.hpp>
#include <palevo_launcher_core/mcp_config.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "golden.hpp"
#include "settings_dialog/dialog.hpp"
#include "support/font_store_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace settings_pages_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace app = palevo_launcher_ui::app;
namespace lang = palevo_launcher_ui::i18n::lang;
namespace settings_dialog = palevo_launcher_ui::settings_dialog;
using core::platform::Os;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::UiAction;
using palevo_launcher_ui::settings::CheckEvery;

// The system defaults to macOS and the processor is X64 in each case, so a test that matches
// release files for another one sets the window's own fields afterwards. The script is shared,
// which lets a test read the sent commands while the window holds it.
std::shared_ptr<Script> backend(bool installs, Os os = Os::MacOs) {
  auto s = std::make_shared<Script>();
  s->platform = core::platform::Platform{os, core::platform::Arch::X64};
  s->capabilities.installs = installs;
  return s;
}

// Builds a report in which each client is present and none is registered. The clients keep the
// order of ALL_MCP_CLIENTS, and tests below index them by it: 0 is Claude Desktop, 1 is Claude
// Code, 2 is Cursor.
proto::McpAgents agents_with(bool enabled, bool gateway_found, std::uint64_t apps) {
  proto::McpAgents a;
  a.feature_on = true;
  a.enabled = enabled;
  a.gateway_found = gateway_found;
  a.apps = apps;
  // The path is filled in only when agents are on and the gateway was found; the copy test relies
  // on it being there and dereferences it.
  if (enabled && gateway_found) a.gateway = "/home/u/.local/share/palevo/agents/tovrin-ai-mcp";
  for (const auto client : proto::ALL_MCP_CLIENTS) {
    proto::McpClientState s;
    s.name = std::string(proto::display_name(client));
    s.client = client;
    s.present = true;
    // Claude Desktop alone is restartable, and that is what sets it apart from Cursor in the
    // restart prompt test.
    s.restartable = client == proto::McpClient::ClaudeDesktop;
    a.clients.push_back(s);
  }
  return a;
}

// The settings dialog open over a window of `screen`, read back through accessibility and paint.
struct Sheet {
  // Accessibility is switched on before the first frame, since nodes() has nothing to read without
  // an update in the output. The current language is set to the default as well, so labels can be
  // looked up in English whatever ran before.
  explicit Sheet(std::shared_ptr<Script> script = backend(true), gui::Vec2 screen = {1100, 900},
                 palevo_launcher_ui::settings::Settings stored = {})
      : w(std::move(stored), std::move(script), launcher_ui_support::english_here(), screen) {
    gui::access::set_enabled(w.frames.ctx, true);
    palevo_launcher_ui::i18n::translate::set_current({});
    w.ui.dialog = Dialog{Dialog::Settings{}};
  }
  // The current language is not part of the window and would outlive it, so a test that picks
  // German must not leave it behind.
  ~Sheet() { palevo_launcher_ui::i18n::translate::set_current({}); }
  Window w;
  gui::FullOutput out;

  // The output is kept in the sheet and replaced by each frame. Node pointers lead into it, so
  // look a node up again after drawing instead of keeping the old pointer.
  const gui::FullOutput& frame() {
    out = w.dialog_frame(app::dialog_bodies());
    return out;
  }
  // Hidden nodes are left out, and a frame without an accessibility update gives an empty list.
  std::vector<const gui::access::Node*> nodes() const {
    std::vector<const gui::access::Node*> all;
    if (!out.platform_output.accessibility_update) return all;
    for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
      if (!n.hidden) all.push_back(&n);
    return all;
  }
  // A label wins over a value. The second pass finds a drop-down by the choice it shows, such as
  // "Automatically", and takes only nodes with bounds; a node found by its label may have none, so
  // callers check before using them.
  const gui::access::Node* node(std::string_view label) const {
    for (const auto* n : nodes())
      if (n->label && *n->label == label) return n;
    for (const auto* n : nodes())
      if (n->value && *n->value == label && n->bounds) return n;
    return nullptr;
  }
  bool has(std::string_view label) const { return node(label) != nullptr; }
  // Looks for part of a painted text, where has() wants the exact label or value of a node.
  // Headings and notes are found this way. Position and clipping are not looked at, so text
  // scrolled out of view counts if it was still painted.
  bool shows(std::string_view text) const {
    for (const auto& layer : out.layers)
      for (const auto& s : layer.shapes)
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text.find(text) != std::string::npos)
          return true;
    return false;
  }
  std::optional<gui::Rect> bounds(std::string_view label) const {
    const auto* n = node(label);
    if (n == nullptr || !n->bounds) return std::nullopt;
    return *n->bounds;
  }
  // Scrolls the body until the control stands above the footer.
  void reveal(std::string_view label) {
    // The footer's "Done" button marks the lower edge of the body, and the control must end at
    // least 20 points above it. The pointer is put 100 points above the footer so that the wheel
    // reaches the body. Twelve turns of 120 points bound the search to 1440 points, downwards
    // only; a control that has no bounds yet keeps the scrolling going.
    const auto footer = bounds("Done");
    for (int i = 0; i < 12 && footer; ++i) {
      const auto at = bounds(label);
      if (!at || at->max.y <= footer->min.y - 20) return;
      w.frames.hover({w.frames.screen().center().x, footer->min.y - 100});
      w.frames.events.push_back(gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0, -120}});
      frame();
      frame();
    }
  }
  void click(std::string_view label) {
    // The footer's own buttons can never stand above the footer, so revealing them would only
    // scroll the body through all twelve turns.
    if (label != "Done" && label != "Quit Palevo Launcher") reveal(label);
    const auto* n = node(label);
    // A failed assertion here leaves this helper only; the test that called it goes on.
    ASSERT_TRUE(n != nullptr && n->bounds) << label;
    w.frames.click(n->bounds->center());
    frame();
  }
  // Opens the drop-down showing `face` and clicks its entry `entry`.
  void pick(std::string_view face, std::string_view entry) {
    // The choice now shown serves as the drop-down's name, so a caller must know the current
    // value. The extra frame draws the opened list before its entry is looked up.
    click(face);
    frame();
    click(entry);
    frame();
  }
  // One page drawn on its own over the window, its actions carried out as the window's frame does.
  const gui::FullOutput& page(const std::function<void(gui::Ui&)>& draw) {
    // The page is drawn without the dialog around it, so the action frame is begun and flushed
    // here by hand. Without the flush, the tests that read sent commands right after a click would
    // read them before the queue was carried out.
    w.ui.begin_actions_frame(++w.frame_nr);
    out = w.frames.page([&](gui::Ui& ui) {
      draw(ui);
      w.ui.flush_actions();
    });
    return out;
  }
  // Needs an earlier page() with the same drawing, because the node is looked up in the last
  // output. There is no footer and no scrolling here, so the control must already be within reach.
  void click_page(std::string_view label, const std::function<void(gui::Ui&)>& draw) {
    const auto* n = node(label);
    ASSERT_TRUE(n != nullptr && n->bounds) << label;
    w.frames.click(n->bounds->center());
    page(draw);
  }
  // Reads the last frame only, so each click has to be followed by its check before anything else
  // is drawn.
  std::vector<std::string> copied() const {
    std::vector<std::string> texts;
    for (const auto& c : out.platform_output.commands)
      if (const auto* copy = std::get_if<gui::command::CopyText>(&c)) texts.push_back(copy->text);
    return texts;
  }
  // Collects the toasts on show and those still queued, so a check does not depend on whether a
  // frame has moved the toast from one to the other.
  std::vector<std::string> toasts() const {
    std::vector<std::string> texts;
    for (const auto& t : w.ui.rooms().toasts.shown) texts.push_back(t.text);
    for (const auto& queued : w.ui.toast_queue) texts.push_back(queued.text);
    return texts;
  }
};

}  // namespace

TEST(SettingsGeometry, FollowsTheWindow) {
  struct Case {
    const char* what;
    gui::Vec2 content;
    bool installs;
    settings_dialog::SettingsGeometry want;
  };
  // The width is the window's less 64, at most 1000, and the height is the window's less 48, at
  // most 820, neither below 1. For example 700 by 500 gives 636 by 452. Two columns need a width
  // of at least 760 and a back end that installs: 824 - 64 = 760 has them, 823 - 64 = 759 does
  // not.
  const Case cases[] = {
      {"large window", {1100, 900}, true, {1000, 820, true}},
      {"even larger, capped", {1600, 1200}, true, {1000, 820, true}},
      {"small window, one column", {700, 500}, true, {636, 452, false}},
      {"824 wide: exactly 760, two columns", {824, 600}, true, {760, 552, true}},
      {"823 wide: one column", {823, 600}, true, {759, 552, false}},
      {"no installs: one column", {1100, 900}, false, {1000, 820, false}},
      {"tiny window never below 1", {10, 10}, true, {1, 1, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_dialog::settings_geometry(c.content, c.installs), c.want) << c.what;
}

// The row stacks once the needed width exceeds the one given, so 378 still fits and 377 does not.
// The long translation needs 90 + 592 + 8 + 48 = 738 of its 600 points. The stacked height takes
// in the vertical spacing of 3. With no installs there is no quit button, so even a width of 100
// keeps the single row.
TEST(SettingsGeometry, FooterStacksForALongQuitLabel) {
  const gui::Vec2 spacing{8, 3};
  struct Case {
    const char* what;
    float width;
    bool installs;
    float done, quit;
    settings_dialog::SettingsFooter want;
  };
  // Done: max(40 + 32, 90) = 90; quit 200 + 32; + 8 + 48 = 378.
  const Case cases[] = {
      {"fits exactly", 378, true, 40, 200, {66, false}},
      {"one point short", 377, true, 40, 200, {3 + 100, true}},
      {"long translation", 600, true, 40, 560, {103, true}},
      {"no installs never stacks", 100, false, 40, 560, {66, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings_dialog::settings_footer(c.width, c.installs, c.done, c.quit, spacing), c.want) << c.what;
}

TEST(SettingsDialog, ShowsThePagesTheBackEndAllows) {
  // The system given to the script picks the installing page: Linux shows its own and leaves out
  // the one for Windows.
  Sheet full(backend(true, Os::Linux));
  full.w.ui.agents = agents_with(false, true, 0);
  full.frame();
  full.frame();
  for (const char* page : {"LANGUAGE", "UPDATES", "APPEARANCE", "NIGHTLY BUILDS", "COMMUNITY", "AI AGENTS",
                           "DEFAULT INSTALL FOLDER", "INSTALLING ON LINUX", "FONTS", "RUNNING IN THE BACKGROUND"}) {
    EXPECT_TRUE(full.shows(page)) << page;
  }
  EXPECT_FALSE(full.shows("INSTALLING ON WINDOWS"));
  EXPECT_TRUE(full.has("Quit Palevo Launcher"));
  // Two columns: the install folder's page sits right of the language's.
  const auto left = full.bounds("Automatically");
  const auto right = full.bounds("Browse…");
  ASSERT_TRUE(left && right);
  EXPECT_GT(right->min.x, left->max.x);

  Sheet bare(backend(false));
  // The report says agents are on with three apps, so the missing page comes from the back end's
  // lack of installs and not from the agents' state.
  bare.w.ui.agents = agents_with(true, true, 3);
  bare.frame();
  bare.frame();
  for (const char* page : {"AI AGENTS", "DEFAULT INSTALL FOLDER", "RUNNING IN THE BACKGROUND"}) {
    EXPECT_FALSE(bare.shows(page)) << page;
  }
  EXPECT_FALSE(bare.has("Quit Palevo Launcher"));
  EXPECT_TRUE(bare.has("Done"));
  EXPECT_TRUE(bare.shows("FONTS"));
  EXPECT_TRUE(bare.has("Allow font downloads"));
  // The automatic install goes away with the capability, while the notice about an update stays
  // useful and stays shown.
  EXPECT_FALSE(bare.has("Automatically download and install updates"));
  EXPECT_TRUE(bare.has("Notify me when an installed app has an update"));
}

TEST(SettingsDialog, ClosesByDoneEscapeOrBackdropKeepingChanges) {
  enum class Way { Done, Escape, Backdrop };
  for (Way way : {Way::Done, Way::Escape, Way::Backdrop}) {
    Sheet s(backend(true), {900, 700});
    s.frame();
    s.frame();
    s.click("Notify me when an installed app has an update");
    // The change is in the settings before the dialog closes; the checks after each way of closing
    // show that none of them takes it back.
    ASSERT_FALSE(s.w.ui.settings().notify);
    if (way == Way::Done) s.click("Done");
    if (way == Way::Escape) {
      s.w.frames.key(gui::Key::Escape);
      s.frame();
    }
    if (way == Way::Backdrop) {
      // The dialog takes 836 by 652 points of this 900 by 700 window, so a point this close to the
      // corner falls on the backdrop.
      s.w.frames.click({2, 2});
      s.frame();
    }
    EXPECT_FALSE(s.w.ui.dialog) << static_cast<int>(way);
    EXPECT_FALSE(s.w.ui.settings().notify) << static_cast<int>(way);
  }
}

TEST(SettingsDialog, QuitAsksTheHost) {
  Sheet s;
  s.frame();
  s.frame();
  s.click("Quit Palevo Launcher");
  EXPECT_EQ(s.w.host.quits, 1);
}

// Switched on, the page asks for the developer builds' consent, which takes the settings dialog's
// place; declined, the settings dialog comes back.
TEST(SettingsDialog, NightlyConsentTakesItsPlaceAndRemembersWhereItCameFrom) {
  Sheet s;
  s.frame();
  s.frame();
  s.click("Discover nightly builds (Developer Builds page)");
  // The flag records that the settings dialog was open when consent was asked for. It is what lets
  // "Cancel" bring that dialog back instead of closing everything.
  EXPECT_EQ(s.w.ui.dialog, (Dialog{Dialog::DeveloperConsent{.from_settings = true}}));
  EXPECT_FALSE(s.w.ui.settings().nightly_enabled) << "only the accepted consent turns it on";
  s.frame();
  EXPECT_TRUE(s.shows("Enable developer builds?"));
  s.click("Cancel");
  EXPECT_EQ(s.w.ui.dialog, (Dialog{Dialog::Settings{}}));
  EXPECT_FALSE(s.w.ui.settings().nightly_enabled);

  // Drawn outside the settings dialog, the page asks for a consent that leaves nothing to come back to.
  Sheet alone;
  // The sheet opens the settings dialog by itself; clearing it makes the page see no dialog to
  // return to, so the flag must come out false.
  alone.w.ui.dialog.reset();
  const auto nightly = [&](gui::Ui& ui) {
    settings_dialog::settings_nightly(ui, settings_of(alone.w.ui), alone.w.ui, alone.w.ui, alone.w.ui.nightly);
  };
  alone.page(nightly);
  alone.page(nightly);
  alone.click_page("Discover nightly builds (Developer Builds page)", nightly);
  EXPECT_EQ(alone.w.ui.dialog, (Dialog{Dialog::DeveloperConsent{.from_settings = false}}));

  // Turning it off needs no consent.
  Sheet off;
  // The window's settings() is for reading only, so tests write a starting value through
  // settings_of.
  settings_of(off.w.ui).nightly_enabled = true;
  const auto off_page = [&](gui::Ui& ui) {
    settings_dialog::settings_nightly(ui, settings_of(off.w.ui), off.w.ui, off.w.ui, off.w.ui.nightly);
  };
  off.page(off_page);
  off.page(off_page);
  off.click_page("Discover nightly builds (Developer Builds page)", off_page);
  // The dialog is still the one the sheet opened: no consent took its place, and the setting went
  // off with the click.
  EXPECT_EQ(off.w.ui.dialog, (Dialog{Dialog::Settings{}}));
  EXPECT_FALSE(off.w.ui.settings().nightly_enabled);
}

TEST(SettingsDialog, NightlyCheckboxDimmedOnlyWhenUnavailableAndOff) {
  for (const bool on : {false, true}) {
    palevo_launcher_ui::settings::Settings stored;
    stored.nightly_enabled = on;
    Sheet s(backend(true), {1100, 900}, stored);
    s.w.ui.nightly.available = false;
    s.frame();
    s.frame();
    const auto* box = s.node("Discover nightly builds (Developer Builds page)");
    ASSERT_NE(box, nullptr);
    // A box that is on stays usable even where developer builds are unavailable, since otherwise
    // the user could not turn them off. The note about the platform shows in both cases.
    EXPECT_EQ(box->disabled, !on);
    EXPECT_TRUE(s.shows("Developer builds aren't available on this platform yet."));
  }
}

TEST(UpdatesPage, CheckScheduleAndDownloadsWriteBack) {
  palevo_launcher_ui::settings::Settings stored;
  stored.check_every = CheckEvery::Day;
  stored.simultaneous_downloads = 9;
  Sheet s(backend(true), {1100, 900}, stored);
  s.frame();
  s.frame();
  // A stored Day shows as "Automatically"; more than 4 downloads is stored as 4 once drawn.
  EXPECT_TRUE(s.has("Automatically"));
  // Drawing must not rewrite the stored interval: Day, like Hour, shows as "Automatically", and
  // only a pick by the user replaces it, with Hour.
  EXPECT_EQ(s.w.ui.settings().check_every, CheckEvery::Day);
  EXPECT_EQ(s.w.ui.settings().simultaneous_downloads, 4);
  s.pick("Automatically", "Only when I ask");
  EXPECT_EQ(s.w.ui.settings().check_every, CheckEvery::Never);
  s.pick("Only when I ask", "Automatically");
  EXPECT_EQ(s.w.ui.settings().check_every, CheckEvery::Hour);
  // The drop-down is found by the "4" it shows, which it does because the stored 9 was cut down
  // while the page was drawn.
  s.pick("4", "No limit");
  EXPECT_EQ(s.w.ui.settings().simultaneous_downloads, 0);
  // Zero stands for no limit, and a further frame has to leave it alone: the cap applies to
  // numbers above 4 and must not turn 0 into one of them.
  s.frame();
  EXPECT_EQ(s.w.ui.settings().simultaneous_downloads, 0) << "no limit stays no limit";
}

TEST(UpdatesPage, TurningAutomaticUpdatesOnStartsTheDueOnes) {
  Sheet s(backend(true), {1100, 900});
  auto& e = s.w.entry("lumetto");
  launcher_ui_support::report(e, "1.0.0", launcher_ui_support::latest_mac("lumetto", "1.5.0"));
  s.w.ui.arch = core::platform::Arch::Arm64;
  s.frame();
  s.frame();
  // Counted after the first frames, so that commands sent while the dialog opened are not mistaken
  // for the started update.
  const std::size_t before = s.w.script->sent.size();
  s.click("Automatically download and install updates");
  ASSERT_TRUE(s.w.ui.settings().auto_update);
  s.frame();
  EXPECT_GT(s.w.script->sent.size(), before) << "the due update is started at once";
  // Counted again after the update has started, so the last check sees only what switching off
  // sends, which must be nothing.
  const std::size_t after_on = s.w.script->sent.size();
  s.click("Automatically download and install updates");
  EXPECT_FALSE(s.w.ui.settings().auto_update);
  EXPECT_EQ(s.w.script->sent.size(), after_on) << "turning it off starts nothing";
}

TEST(UpdatesPage, PinnedLauncherVersionOffersItsDownload) {
  palevo_launcher_ui::settings::Settings stored;
  stored.launcher_version = proto::VersionTrack{proto::Pinned{"v0.1.0"}};
  // Without the launcher's releases: only the reinstall line.
  Sheet unknown(backend(true), {1100, 900}, stored);
  unknown.frame();
  unknown.frame();
  EXPECT_FALSE(unknown.has("Download selected version"));
  EXPECT_TRUE(unknown.shows("Older launcher versions require a manual reinstall."));
  // Two frames were drawn with the versions unknown, and still a single request went out: the page
  // must not ask again on each frame while it waits.
  EXPECT_EQ(unknown.w.script->sent_of<cmd::ListReleases>().size(), 1U) << "the launcher's versions are asked for once";

  Sheet known(backend(true), {1100, 900}, stored);
  known.w.ui.arch = core::platform::Arch::Arm64;
  const auto release = launcher_ui_support::release_of(
      "v0.1.0", {{launcher_ui_support::mac_dmg("palevo-launcher", "0.1.0"), 1'000}});
  known.w.ui.versions["palevo-launcher"] = std::vector<core::release::Release>{release};
  known.frame();
  known.frame();
  ASSERT_TRUE(known.has("Download selected version"));
  known.click("Download selected version");
  std::vector<std::string> urls;
  // The click helper draws one frame, and the command to open the address is in that frame's
  // output. Drawing again before this loop would lose it.
  for (const auto& c : known.out.platform_output.commands)
    if (const auto* open = std::get_if<gui::command::OpenUrl>(&c)) urls.push_back(open->url);
  ASSERT_EQ(urls.size(), 1U);
  EXPECT_EQ(urls.front(), release.assets.front().url);

  // The file is the launcher's own kinds' first, in the system's order, whatever the release's.
  struct Case {
    Os os;
    std::vector<std::string> files;
    std::size_t picked;
  };
  // The last member is the index of the expected file. On Linux the AppImage wins although it is
  // listed last, and without one the deb goes before the rpm. On Windows the msi goes before the
  // portable archive listed ahead of it.
  const Case cases[] = {
      {Os::Linux,
       {"palevo-launcher-0.1.0-linux-x86_64.rpm", "palevo-launcher-0.1.0-linux-x86_64.deb",
        "palevo-launcher-0.1.0-linux-x86_64.AppImage"},
       2},
      {Os::Linux, {"palevo-launcher-0.1.0-linux-x86_64.rpm", "palevo-launcher-0.1.0-linux-x86_64.deb"}, 1},
      {Os::Windows, {"palevo-launcher-0.1.0-windows-x64-portable.zip", "palevo-launcher_0.1.0_x64_en-US.msi"}, 1},
  };
  for (const Case& c : cases) {
    Sheet on(backend(true), {1100, 900}, stored);
    // The window's system and processor are set directly, since the script's platform is macOS
    // here and the file names must match the case.
    on.w.ui.os = c.os;
    on.w.ui.arch = core::platform::Arch::X64;
    std::vector<launcher_ui_support::AssetSpec> specs;
    for (const auto& file : c.files) specs.push_back({file, 1'000});
    const auto listed = launcher_ui_support::release_of("v0.1.0", specs);
    on.w.ui.versions["palevo-launcher"] = std::vector<core::release::Release>{listed};
    on.frame();
    on.frame();
    on.click("Download selected version");
    std::vector<std::string> opened;
    for (const auto& command : on.out.platform_output.commands)
      if (const auto* open = std::get_if<gui::command::OpenUrl>(&command)) opened.push_back(open->url);
    EXPECT_EQ(opened, std::vector{listed.assets[c.picked].url}) << c.files[c.picked];
  }
}

TEST(LanguagePage, PickerOrderAndLabels) {
  Sheet s;
  s.frame();
  s.frame();
  s.click("Auto");
  s.frame();
  // Nodes don't come in the order they stand on screen, so each entry is kept with its top edge
  // and sorted by it. Only a few known names are collected, which keeps other buttons of the
  // dialog out of the order.
  std::vector<std::pair<float, std::string>> entries;
  for (const auto* n : s.nodes())
    if (n->role == gui::access::Role::Button && n->label && n->bounds && n->bounds->min.y > 0 &&
        (*n->label == "Auto" || *n->label == "English" || *n->label == "Deutsch" || *n->label == "Japanese" ||
         *n->label == "Georgian" || *n->label == "Русский"))
      entries.emplace_back(n->bounds->min.y, *n->label);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> order;
  for (auto& [y, label] : entries) order.push_back(label);
  // Stops the test before the first two places are read from a list that is too short.
  ASSERT_GE(order.size(), 5U);
  EXPECT_EQ(order[0], "Auto");
  EXPECT_EQ(order[1], "English");
  EXPECT_NE(std::find(order.begin(), order.end(), "Japanese"), order.end()) << "script languages by English name";
  EXPECT_NE(std::find(order.begin(), order.end(), "Deutsch"), order.end()) << "others by native name";
}

// The wheel over the open list turns the list, drawn over the dialog's body, and not the body.
TEST(LanguagePage, TheWheelOverTheOpenListTurnsItAndNotTheBody) {
  Sheet s;
  s.frame();
  s.frame();
  s.click("Auto");
  s.frame();
  s.frame();
  // The drop-down itself stands in the body and "English" in the open list, so comparing both
  // before and after the wheel tells which of the two moved.
  const auto combo = s.bounds("Language");
  const auto english = s.bounds("English");
  ASSERT_TRUE(combo && english);
  // The pointer has to be over the list before the wheel event is queued, because its position
  // decides what scrolls.
  s.w.frames.hover(english->center());
  s.w.frames.events.push_back(gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0, -60}});
  s.frame();
  s.frame();
  const auto combo_after = s.bounds("Language");
  const auto english_after = s.bounds("English");
  ASSERT_TRUE(combo_after && english_after);
  EXPECT_EQ(combo_after->min.y, combo->min.y) << "the body scrolled";
  EXPECT_LT(english_after->min.y, english->min.y) << "the list kept its place";
}

TEST(LanguagePage, SwitchesAtOnceExceptForAScriptWithoutItsFont) {
  Sheet s;
  s.frame();
  s.frame();
  s.pick("Auto", "Deutsch");
  EXPECT_EQ(s.w.ui.settings().language, "de");
  EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), *lang::Lang::from_code("de"));
  s.frame();
  EXPECT_TRUE(s.shows("Einstellungen")) << "the next frame is German";

  // Japanese needs its script font: stored, and the interface stays English until a frame of the
  // window has installed the font (WindowFrame.AScriptLanguageChosenInTheSettingsShowsOnceItsFontIsInstalled).
  const auto pick = [&](std::string code) {
    // Calls the step that follows a choice directly, without opening the list, so that a language
    // can be chosen or chosen again whatever the drop-down shows.
    s.page([&](gui::Ui& ui) { settings_dialog::settings_language_after(ui, settings_of(s.w.ui), s.w.ui, code); });
  };
  pick("ja");
  EXPECT_EQ(s.w.ui.settings().language, "ja");
  EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), lang::Lang{});
  // German is set first so that the next check means something: English afterwards can only come
  // from the window's logic, not from what the pick left behind.
  palevo_launcher_ui::i18n::translate::set_current(*lang::Lang::from_code("de"));
  s.w.ui.logic(s.w.frames.ctx, s.w.host);
  EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), lang::Lang{}) << "the window's own logic keeps English too";

  // Auto follows the system's language (English in this seam).
  pick("de");
  pick("auto");
  EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), lang::Lang{});

  // Re-picking the stored language changes nothing, not even the current catalog.
  pick("de");
  // French is planted as a marker. If picking the stored "de" again applied the language, the
  // marker would be replaced by German.
  palevo_launcher_ui::i18n::translate::set_current(*lang::Lang::from_code("fr"));
  pick("de");
  EXPECT_EQ(palevo_launcher_ui::i18n::translate::current(), *lang::Lang::from_code("fr"));
}

TEST(LanguagePage, AStoredScriptLanguageShowsAfterARestart) {
  // The shell builds the window first and hands it the stored settings afterwards.
  Window w({}, backend(true), launcher_ui_support::english_here(), {1100, 900});
  palevo_launcher_ui::settings::Settings stored;
  stored.language = "ja";
  // Restoring the settings has to choose the font's language as well. The interface then shows
  // Japanese, unlike after a pick in a running window, where English stays until the font is
  // installed.
  w.ui.restore_settings(stored);
  EXPECT_EQ(w.ui.font_lang, lang::Lang::from_code("ja"));
  EXPECT_EQ(app::interface_lang(settings_of(w.ui), w.ui.look()), *lang::Lang::from_code("ja"));
}

TEST(LanguagePage, MissingScriptFontIsNotedInWarn) {
  palevo_launcher_ui::settings::Settings stored;
  stored.language = "ka";
  for (const bool font : {true, false}) {
    app::Seams seams = launcher_ui_support::english_here();
    // The answer about the font is replaced for the test, captured by value so that each window
    // keeps the one of its own round. The seams go in when the window is built, so a Window is
    // used here and not a Sheet.
    seams.has_script_font = [font](lang::Lang) { return font; };
    Window w(stored, backend(true), seams, {1100, 900});
    w.ui.dialog = Dialog{Dialog::Settings{}};
    gui::FullOutput out;
    for (int i = 0; i < 2; ++i) out = w.dialog_frame(app::dialog_bodies());
    bool noted = false;
    for (const auto& layer : out.layers)
      for (const auto& sh : layer.shapes)
        if (const auto* t = std::get_if<gui::shape::Text>(&sh.shape.v);
            t && t->galley->text.starts_with("No font for this language") && t->galley->job &&
            t->galley->job->sections.front().format.color == palevo_launcher_ui::theme::Palette::LIGHT.warn)
          noted = true;
    EXPECT_EQ(noted, !font);
  }
}

TEST(AppearancePage, DarkIsStoredAfterThePanel) {
  Sheet s;
  s.frame();
  s.frame();
  s.click("Dark");
  EXPECT_EQ(s.w.ui.settings().theme, palevo_launcher_ui::theme::ThemeChoice::Dark);
  // A second change after the theme shows that the page goes on writing back once the choice of
  // "Dark" has been stored.
  s.click("Hide community apps");
  EXPECT_TRUE(s.w.ui.settings().hide_community_apps);
}

TEST(BackgroundPage, RowsFollowTheHost) {
  Sheet s;
  s.w.host.tray = true;
  s.w.host.desktops = true;
  // Starts with closing to the tray switched off, whatever the default is, since the Dock box can
  // be used only while that setting is on and the host has a tray.
  settings_of(s.w.ui).close_to_tray = false;
  s.frame();
  s.frame();
  const auto* dock = s.node("Hide Palevo Launcher from the Dock while in the background");
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->disabled);
  s.click("Keep running in the tray when the window is closed");
  // The click drew a new frame, so the node is looked up again; the earlier pointer led into the
  // replaced output.
  dock = s.node("Hide Palevo Launcher from the Dock while in the background");
  ASSERT_NE(dock, nullptr);
  EXPECT_FALSE(dock->disabled) << "enabled in the same frame the tray box turned on";

  // The stored setting is still on here, yet without a tray its row disappears and the Dock box is
  // dimmed again: both the host and the setting have to agree.
  s.w.host.tray = false;
  s.frame();
  EXPECT_FALSE(s.has("Keep running in the tray when the window is closed"));
  dock = s.node("Hide Palevo Launcher from the Dock while in the background");
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->disabled);
}

TEST(BackgroundPage, LoginItemFailureIsToastedAndTheRealStateShown) {
  Sheet s;
  s.w.host.login_error = "permission denied";
  s.frame();
  s.frame();
  s.click("Start Palevo Launcher when I log in");
  // The change was asked of the host once, and it is the host that refuses; the page does not
  // decide beforehand.
  EXPECT_EQ(s.w.host.login_changes, std::vector<bool>{true});
  const auto toasts = s.toasts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Couldn't change the login item: permission denied"), toasts.end());
  s.frame();
  const auto* box = s.node("Start Palevo Launcher when I log in");
  ASSERT_NE(box, nullptr);
  // The box follows what the host reports and not the click, so after a refusal it must not be
  // drawn as ticked.
  EXPECT_NE(box->toggled, std::optional<gui::access::Toggled>(gui::access::Toggled::True));

  // With the refusal gone the same click goes through, which shows that the failed attempt left
  // the box usable.
  s.w.host.login_error.reset();
  s.click("Start Palevo Launcher when I log in");
  EXPECT_TRUE(s.w.host.login);
}

TEST(AgentsPage, FollowsTheReportedState) {
  struct Case {
    const char* what;
    proto::McpAgents agents;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  };
  // Agents are on but the gateway is gone, with Claude Code still registered: the case where
  // removing must stay possible although nothing can be added.
  auto missing_on = agents_with(true, false, 0);
  missing_on.clients[1].registered = true;
  const Case cases[] = {
      {"off, gateway here", agents_with(false, true, 0), {"Let AI agents use Tovrin apps"}, {"Quick install", "Copy JSON"}},
      {"off, gateway missing: no switch", agents_with(false, false, 0),
       {"The Tovrin gateway (tovrin-ai-mcp) is not installed beside the launcher."},
       {"Let AI agents use Tovrin apps", "Quick install"}},
      {"on with 1234 apps, plain digits", agents_with(true, true, 1234),
       {"Apps agents can reach: 1234", "Quick install", "Copy JSON", "Copy for VS Code", "Copy for Codex (TOML)"},
       {"Remove"}},
      {"on, zero apps", agents_with(true, true, 0), {"Apps agents can reach: 0"}, {}},
      {"on, gateway missing: lists stay, no Add, Remove stays", missing_on,
       {"The Tovrin gateway (tovrin-ai-mcp) is not installed beside the launcher.", "Let AI agents use Tovrin apps",
        "Remove from Claude Code", "Claude Code"},
       {"Add", "Copy JSON"}},
  };
  // The Fonts page's sources view has an "Add" of its own.
  const auto count = [](const Sheet& s, std::string_view label) {
    return std::ranges::count_if(s.nodes(), [&](const gui::access::Node* n) { return n->label == label; });
  };
  // A sheet with agents off and no gateway gives the number of times each label occurs elsewhere
  // in the dialog. An absent text must occur exactly that often, so an "Add" on another page does
  // not fail the test and an extra one on this page does.
  Sheet without;
  without.w.ui.agents = agents_with(false, false, 0);
  without.frame();
  without.frame();
  for (const Case& c : cases) {
    Sheet s;
    s.w.ui.agents = c.agents;
    s.frame();
    s.frame();
    // Controls are found by their label and plain lines by their painted text, so either is
    // accepted.
    for (const auto& text : c.shown) EXPECT_TRUE(s.has(text) || s.shows(text)) << c.what << ": " << text;
    for (const auto& text : c.absent) EXPECT_EQ(count(s, text), count(without, text)) << c.what << ": " << text;
  }
}

TEST(AgentsPage, CommandsGoThroughTheQueue) {
  Sheet s;
  s.w.ui.agents = agents_with(false, true, 0);
  const auto agents = [&](gui::Ui& ui) {
    s.w.ui.rooms().settings.settings_agents(ui, s.w.ui.agents, s.w.ui, palevo_launcher_ui::theme::Palette::LIGHT);
  };
  s.page(agents);
  s.page(agents);
  s.click_page("Let AI agents use Tovrin apps", agents);
  EXPECT_EQ(s.w.script->sent_of<cmd::SetAgentsEnabled>(), std::vector<cmd::SetAgentsEnabled>{{true}});
  // The page does not switch itself on after sending the command. It goes by the reported state,
  // which the test has not changed, so the lists stay away.
  EXPECT_FALSE(s.has("Quick install")) << "the page waits for the back end's report";
}

TEST(AgentsPage, RestartPromptOnlyForClaudeDesktopOnceRegistered) {
  Sheet s;
  s.w.ui.agents = agents_with(true, true, 2);
  const auto agents = [&](gui::Ui& ui) {
    s.w.ui.rooms().settings.settings_agents(ui, s.w.ui.agents, s.w.ui, palevo_launcher_ui::theme::Palette::LIGHT);
  };
  s.page(agents);
  s.page(agents);
  // Each row's "Add" is named with its client, one button per name.
  const auto named = [&](std::string_view name) {
    return std::ranges::count_if(s.nodes(), [&](const gui::access::Node* n) {
      return n->label == name && n->role == gui::access::Role::Button && n->bounds;
    });
  };
  for (const char* client : {"Claude Desktop", "Claude Code", "Cursor", "LM Studio"})
    EXPECT_EQ(named(std::string("Add to ") + client), 1) << client;
  EXPECT_EQ(named("Add"), 0);
  s.click_page("Add to Cursor", agents);
  // Cursor is not restartable, so adding it must not raise the prompt.
  EXPECT_FALSE(s.w.ui.rooms().settings.restart_prompt);
  s.click_page("Add to Claude Desktop", agents);
  // The prompt is remembered at the click, but its button waits for the report: offering a restart
  // before the entry is registered would be too early.
  EXPECT_EQ(s.w.ui.rooms().settings.restart_prompt, proto::McpClient::ClaudeDesktop);
  EXPECT_EQ(s.w.script->sent_of<cmd::SetAgentClient>(),
            (std::vector<cmd::SetAgentClient>{{proto::McpClient::Cursor, true}, {proto::McpClient::ClaudeDesktop, true}}));
  EXPECT_FALSE(s.has("Restart Claude Desktop")) << "not before the back end reports it registered";

  // Plays the back end's report that both clients are now registered. Only Claude Desktop gets a
  // restart button, while both rows turn from adding to removing.
  s.w.ui.agents.clients[0].registered = true;
  s.w.ui.agents.clients[2].registered = true;
  s.page(agents);
  s.page(agents);
  EXPECT_TRUE(s.has("Restart Claude Desktop"));
  EXPECT_FALSE(s.has("Restart Cursor"));
  EXPECT_EQ(named("Remove from Claude Desktop"), 1);
  EXPECT_EQ(named("Remove from Cursor"), 1);
  EXPECT_EQ(named("Add to Claude Code"), 1);
  s.click_page("Restart Claude Desktop", agents);
  EXPECT_EQ(s.w.script->sent_of<cmd::RestartAgentClient>(),
            std::vector<cmd::RestartAgentClient>{{proto::McpClient::ClaudeDesktop}});
  // Restarting uses up the prompt, so the offer does not come back on the next frame.
  EXPECT_FALSE(s.w.ui.rooms().settings.restart_prompt);
  const auto toasts = s.toasts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Restarting Claude Desktop…"), toasts.end());
}

TEST(AgentsPage, CopyButtonsPutTheirSnippetOnTheClipboard) {
  Sheet s;
  s.w.ui.agents = agents_with(true, true, 2);
  const auto agents = [&](gui::Ui& ui) {
    s.w.ui.rooms().settings.settings_agents(ui, s.w.ui.agents, s.w.ui, palevo_launcher_ui::theme::Palette::LIGHT);
  };
  s.page(agents);
  s.page(agents);
  const std::string& path = *s.w.ui.agents.gateway;
  using core::mcp_config::ConfigFormat;
  // "Copy JSON" comes twice on purpose: the last round shows that it still gives its own format
  // after the other buttons have been used.
  const std::pair<const char*, ConfigFormat> buttons[] = {{"Copy JSON", ConfigFormat::Json},
                                                          {"Copy for VS Code", ConfigFormat::VsCode},
                                                          {"Copy for Codex (TOML)", ConfigFormat::Toml},
                                                          {"Copy JSON", ConfigFormat::Json}};
  for (const auto& [label, format] : buttons) {
    s.click_page(label, agents);
    // Each click must put exactly one text on the clipboard, equal to what the core builds for
    // this format and the reported gateway path.
    EXPECT_EQ(s.copied(), std::vector<std::string>{core::mcp_config::mcp_config(format, path)}) << label;
  }
  const auto toasts = s.toasts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Configuration copied."), toasts.end());
}

// The dialog drawn headless over an empty window, for a person to look at and as goldens.
// ---- Fonts ----

std::shared_ptr<font_store_kit::StoreState> scripted_fonts(Sheet& sheet) {
  auto state = std::make_shared<font_store_kit::StoreState>();
  sheet.w.ui.rooms().fonts.tab = palevo_launcher_ui::fonts::FontsTab(
      font_store_kit::no_font_folders(), std::make_shared<const font_store_kit::ScriptedStore>(state));
  return state;
}

// Asks for the text input role besides the label, so that another node with the same name is not
// taken for the field. Gives null while "Advanced" is closed, which one test uses as its check.
const gui::access::Node* server_field(const Sheet& sheet) {
  for (const auto* n : sheet.nodes())
    if (n->role == gui::access::Role::TextInput && n->label == "Font preview server") return n;
  return nullptr;
}

void focus_server_field(Sheet& sheet) {
  sheet.reveal("Font preview server");
  // Looked up after the reveal and not before, because scrolling draws frames and replaces the
  // nodes.
  const auto* field = server_field(sheet);
  ASSERT_TRUE(field != nullptr && field->bounds);
  sheet.w.frames.click(field->bounds->center());
  sheet.frame();
}

TEST(FontsPage, AFailedDownloadChangeIsToastedAndTheStoreShown) {
  // The fonts page is there without installs too, and the dialog has fewer other pages around it.
  Sheet sheet(backend(false));
  auto state = scripted_fonts(sheet);
  state->refusal = "The font store is busy in another app.";
  sheet.frame();
  sheet.frame();
  ASSERT_TRUE(sheet.has("Allow font downloads"));
  sheet.click("Allow font downloads");
  sheet.frame();
  EXPECT_EQ(sheet.toasts(),
            std::vector<std::string>{"Couldn't change the font download setting: The font store is busy in another app."});
  // The default of true makes a missing value fail as well: the tab has to know that downloads are
  // still off, not merely lack an answer.
  EXPECT_FALSE(sheet.w.ui.rooms().fonts.tab.downloads_allowed.value_or(true));

  state->refusal.reset();
  sheet.click("Allow font downloads");
  sheet.frame();
  EXPECT_TRUE(state->downloads);
  EXPECT_EQ(sheet.w.ui.rooms().fonts.tab.downloads_allowed, true);
}

TEST(FontsPage, TheEnvironmentsAddressHoldsAdvancedOpenAndTheFieldDisabled) {
  Sheet sheet(backend(false));
  auto state = scripted_fonts(sheet);
  state->environment_address = "https://env.example/previews";
  sheet.frame();
  sheet.frame();
  EXPECT_TRUE(sheet.shows("Set by TOVRIN_FONT_PREVIEW_URL in the environment."));
  const auto* field = server_field(sheet);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->disabled);
  EXPECT_EQ(field->value, "https://env.example/previews");
  // A click on the header does not close it while the environment sets the address.
  sheet.click("Advanced");
  sheet.frame();
  EXPECT_TRUE(sheet.shows("Set by TOVRIN_FONT_PREVIEW_URL in the environment."));
}

TEST(FontsPage, TheServerFieldIsCommittedWhenItLosesFocus) {
  Sheet sheet(backend(false));
  auto state = scripted_fonts(sheet);
  sheet.frame();
  sheet.frame();
  EXPECT_EQ(server_field(sheet), nullptr) << "\"Advanced\" starts closed";
  sheet.click("Advanced");
  sheet.frame();
  const auto* field = server_field(sheet);
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->disabled);
  EXPECT_EQ(field->placeholder, palevo_launcher_ui::fonts::default_preview_service());
  // The helper clicks into the field, because typed text goes to the control that has the focus.
  focus_server_field(sheet);
  sheet.w.frames.events.push_back(gui::event::Text{"https://mine.example/p/"});
  sheet.frame();
  EXPECT_TRUE(state->service_calls.empty()) << "typing changes only the field";
  // Focus leaves for the check box.
  sheet.click("Show font previews");
  sheet.frame();
  EXPECT_EQ(state->service_calls, (std::vector<std::optional<std::string>>{"https://mine.example/p/"}));
  EXPECT_EQ(state->user_address, "https://mine.example/p");
  EXPECT_FALSE(state->previews);

  // A refused address: the message shows under the field and the typed text stays.
  state->refusal = "The preview server must be an https address.";
  focus_server_field(sheet);
  // The click put the caret somewhere inside the text, so it is moved to the end first; the "x"
  // then makes a known value to compare with.
  sheet.w.frames.key(gui::Key::End);
  sheet.w.frames.events.push_back(gui::event::Text{"x"});
  sheet.frame();
  sheet.click("Allow font downloads");
  sheet.frame();
  EXPECT_TRUE(sheet.shows("Couldn't use this server: The preview server must be an https address."));
  ASSERT_NE(server_field(sheet), nullptr);
  // A refused text stays in the field so that the user can correct it instead of typing it all
  // again.
  EXPECT_EQ(server_field(sheet)->value, "https://mine.example/px");
}

TEST(SettingsRender, MatchesItsGoldens) {
  struct Shot {
    const char* name;
    gui::Vec2 size;
    bool dark;
    const char* language;
  };
  // The sizes choose the layout: 900 wide leaves 836 points for the dialog and so two columns, 640
  // leaves 576 and so one. The second picture covers the dark palette and the longer German labels
  // at the same time.
  const Shot shots[] = {
      {"settings_dialog_two_columns_light", {900, 720}, false, "en"},
      {"settings_dialog_one_column_dark_de", {640, 560}, true, "de"},
  };
  for (const Shot& shot : shots) {
    palevo_launcher_ui::settings::Settings stored;
    stored.language = shot.language;
    Window w(stored, backend(true, Os::Linux), launcher_ui_support::english_here(), shot.size);
    // Fonts, icons and theme are installed by hand for the pictures, which the other tests do
    // without because they compare labels and values and not pixels.
    palevo_launcher_ui::theme::install_fonts(w.frames.ctx, std::nullopt);
    palevo_launcher_ui::icons::install(w.frames.ctx);
    palevo_launcher_ui::theme::apply(w.frames.ctx, shot.dark ? palevo_launcher_ui::theme::ThemeChoice::Dark
                                                             : palevo_launcher_ui::theme::ThemeChoice::Light);
    palevo_launcher_ui::i18n::translate::set_current(*lang::Lang::from_code(shot.language));
    w.ui.agents = agents_with(true, true, 3);
    w.ui.dialog = Dialog{Dialog::Settings{}};
    auto surface = gui::headless::Surface::create(static_cast<std::uint32_t>(shot.size.x),
                                                  static_cast<std::uint32_t>(shot.size.y));
    ASSERT_TRUE(surface) << surface.error();
    const auto& p = shot.dark ? palevo_launcher_ui::theme::Palette::DARK : palevo_launcher_ui::theme::Palette::LIGHT;
    gui::ColorImage picture;
    // Four frames are drawn and only the last picture is kept, so what changes over the first
    // frames does not get into the golden.
    for (int i = 0; i < 4; ++i) picture = surface->render(w.dialog_frame(app::dialog_bodies()), p.canvas);
    // No Sheet is used here to reset the language at its end, so it is set back by hand before the
    // comparison.
    palevo_launcher_ui::i18n::translate::set_current({});
    golden::expect_matches_golden(picture, shot.name);
  }
}

}  // namespace settings_pages_test
