// The primary button drawn headless: each form with a synthetic click and what it queued or
// opened, split layouts narrow, wide and stacked, hover texts, and notes that never react.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/output.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "app_actions/primary.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"

namespace primary_button_test {

using launcher_ui_support::settings_of;

using palevo_launcher_core::status::Origin;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
namespace app_actions = palevo_launcher_ui::app_actions;
using core::protocol::LatestRelease;
using core::protocol::Pinned;
using launcher_ui_support::latest_of;
using launcher_ui_support::mac_dmg;
using launcher_ui_support::release_of;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::UiAction;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::views::ActionsPlace;

// A button as the accessibility tree describes it. The label is the accessible one, which can be
// longer than the text painted on the button.
struct Button {
  std::string label;
  gui::Rect rect;
  bool disabled = false;
};

struct Drawn {
  std::vector<Button> buttons;
  std::vector<std::string> tooltips;
  gui::FullOutput out;

  // The reference points into this Drawn, so it must not outlive it. A missing label fails the
  // test but still returns an empty button, so the caller can go on.
  const Button& named(std::string_view label) const {
    for (const Button& b : buttons) {
      if (b.label == label) return b;
    }
    ADD_FAILURE() << "no button " << label;
    // Static, so that the reference stays valid after the return.
    static const Button none;
    return none;
  }
};

// Lumetto on a page, its action strip `width` points wide.
struct Strip {
  launcher_ui_support::Window w;
  float width = 320;
  ActionsPlace place = ActionsPlace::Card;

  Strip() {
    // Must come before the first frame: `frame` reads the buttons from the accessibility tree, and
    // without it finds none.
    gui::access::set_enabled(w.frames.ctx, true);
    lum().detected = true;
  }
  AppEntry& lum() { return w.entry("lumetto"); }

  // Draws one pass and collects what it shows. Entry, status, width and place are read anew each
  // time, so a test changes them between calls and sees the effect in the next frame.
  Drawn frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    Drawn d;
    d.out = w.frames.page([&](gui::Ui& ui) {
      ui.add_space(20);
      ui.horizontal([&](gui::Ui& row) {
        row.add_space(20);
        const AppEntry& e = lum();
        app_actions::primary_button(row, w.ui.records(), e, "lumetto", e.status(w.ui.os, w.ui.arch, w.ui.installs()),
                                    width, place);
      });
    });
    if (const auto& tree = d.out.platform_output.accessibility_update) {
      for (const auto& [id, node] : tree->nodes) {
        // Nodes without a label or bounds are skipped, as they could be neither named nor clicked.
        // The list follows the tree's order, so look buttons up by label when there are several.
        if (node.role == gui::access::Role::Button && node.label && node.bounds) {
          d.buttons.push_back({*node.label, *node.bounds, node.disabled});
        }
      }
    }
    for (const auto& layer : d.out.layers) {
      // Hover texts are recognised by their layer, and are collected in the order they are
      // painted.
      if (layer.layer.order != gui::Order::Tooltip) continue;
      for (const auto& s : layer.shapes) {
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) d.tooltips.push_back(t->galley->text);
      }
    }
    return d;
  }
  // Clicks the button's middle, then carries out the pass's actions.
  Drawn click(std::string_view label) {
    // A first pass finds out where the button is now; the click is then handled in the second.
    const Drawn before = frame();
    w.frames.click(before.named(label).rect.center());
    Drawn after = frame();
    // A click only queues its action during the pass. Without this step no request would reach the
    // script.
    w.ui.flush_actions();
    return after;
  }
  // Hovered past the tooltip delay.
  Drawn hover(std::string_view label) {
    const Drawn before = frame();
    Drawn d;
    // One pass is not enough for a tooltip to show, so the pointer rests on the same spot for
    // four, and the last is returned.
    for (int i = 0; i < 4; ++i) {
      w.frames.hover(before.named(label).rect.center());
      d = frame();
    }
    return d;
  }
  void installed(const std::string& version, Origin origin = Origin::LauncherRecord) {
    lum().installed = app_fixture::installed(version);
    lum().installed->origin = origin;
  }
};

// The default size is 50 MB: 50 × 1,048,576 = 52,428,800 bytes.
LatestRelease mac(const std::string& version, std::uint64_t size = 52'428'800) {
  return latest_of(release_of("v" + version, {{mac_dmg("lumetto", version), size}}));
}

// Both the accessible label and the hover text of the open half, for 1.9.0 installed and 2.0.1 the
// newest.
const std::string OPEN_SENTENCE = "Open 1.9.0 without updating. 2.0.1 stays available.";

TEST(PrimaryButton, InstallOpensTheInstallDialogForAnAppNotInstalled) {
  Strip s;
  s.lum().latest = mac("2.0.1");
  // 104,857,600 bytes are 100 × 1,048,576, shown as 100 MB. The hover text takes this size and not
  // the 50 MB of the listing.
  s.w.script->sizes.emplace("lumetto", std::pair{core::platform::PackageKind::Dmg, std::uint64_t{104'857'600}});
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 1U);
  EXPECT_EQ(d.buttons[0].rect.height(), 34.0F);
  EXPECT_EQ(d.buttons[0].rect.width(), 320.0F);  // the least width given
  EXPECT_EQ(s.hover("Install").tooltips, std::vector<std::string>{"Disk image (.dmg) · 100 MB"});
  s.click("Install");
  EXPECT_EQ(s.w.ui.dialog, (Dialog{Dialog::Install{"lumetto", ""}}));
  // The click opens the dialog and asks nothing of the back end.
  EXPECT_TRUE(s.w.script->asked().empty());
}

TEST(PrimaryButton, UpdateSideBySideOpensOrInstalls) {
  Strip s;
  s.installed("1.9.0");
  s.lum().latest = mac("2.0.1");
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 2U);
  const Button& open = d.named(OPEN_SENTENCE);
  const Button& update = d.named("Update to 2.0.1");
  EXPECT_EQ(open.rect.min.y, update.rect.min.y);
  EXPECT_EQ(update.rect.min.x - open.rect.max.x, 1.0F);
  // The strip's width includes the gap: both halves and the 1 point between them make 320.
  EXPECT_EQ(update.rect.max.x - open.rect.min.x, 320.0F);
  EXPECT_EQ(s.hover(OPEN_SENTENCE).tooltips, std::vector<std::string>{OPEN_SENTENCE});

  s.click(OPEN_SENTENCE);
  EXPECT_EQ(s.w.script->sent_of<cmd::Launch>(), (std::vector<cmd::Launch>{{"lumetto", {}}}));
  s.click("Update to 2.0.1");
  // Unlike a first install, an update is requested at once, without a dialog.
  EXPECT_EQ(s.w.script->sent_of<cmd::Install>(), (std::vector<cmd::Install>{{"lumetto"}}));
  EXPECT_FALSE(s.w.ui.dialog);
}

TEST(PrimaryButton, UpdateInANarrowCardIsOneButton) {
  Strip s;
  s.installed("1.9.0");
  s.lum().latest = mac("2.0.1");
  // "Open" and "Update" together need more than 100 points.
  s.width = 100;
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 1U);
  // When only one half fits in a card, it is the update that stays and the open half that goes.
  EXPECT_EQ(d.buttons[0].label, "Update to 2.0.1");
  EXPECT_EQ(d.buttons[0].rect.width(), 100.0F);
  // So narrow that even "Update" is too wide: still "Update", never an empty label.
  s.width = 20;
  const Drawn tight = s.frame();
  ASSERT_EQ(tight.buttons.size(), 1U);
  // The button grows past the width given rather than cut its text.
  EXPECT_GT(tight.buttons[0].rect.width(), 20.0F);
  // The accessible label keeps the version even where the painted text is only "Update".
  s.click("Update to 2.0.1");
  EXPECT_EQ(s.w.script->count<cmd::Install>(), 1U);
}

TEST(PrimaryButton, UpdateInATableRowStacksWhereSideBySideDoesNotFit) {
  Strip s;
  s.installed("1.9.0");
  s.lum().latest = mac("2.0.1");
  s.width = 100;
  // At this width a card drops the open half; a table row keeps both, one above the other.
  s.place = ActionsPlace::TableRow;
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 2U);
  const Button& open = d.named(OPEN_SENTENCE);
  const Button& update = d.named("Update to 2.0.1");
  EXPECT_EQ(open.rect.width(), 100.0F);
  EXPECT_EQ(update.rect.width(), 100.0F);
  EXPECT_EQ(update.rect.min.y - open.rect.max.y, 1.0F);
  // Two buttons of 34 points and the gap of 1: 34 + 1 + 34 = 69.
  EXPECT_EQ(update.rect.max.y - open.rect.min.y, 69.0F);
}

TEST(PrimaryButton, AFailedUpdateExplainsTheRetryThenTheSizes) {
  Strip s;
  s.installed("1.9.0");
  s.lum().latest = mac("2.0.1");
  s.lum().failed = true;
  // 1.5 × 1,073,741,824 = 1,610,612,736 bytes, shown as 1.5 GB.
  s.w.script->sizes.emplace("lumetto", std::pair{core::platform::PackageKind::Dmg, std::uint64_t{1'610'612'736}});
  s.width = 420;
  const Drawn d = s.hover("Retry update to 2.0.1");
  EXPECT_EQ(d.tooltips, (std::vector<std::string>{"The download is still here. It's checked again, then installed.",
                                                  "Disk image (.dmg) · 1.5 GB"}));
  s.click("Retry update to 2.0.1");
  EXPECT_EQ(s.w.script->count<cmd::Install>(), 1U);
}

TEST(PrimaryButton, ARefusedPinDisablesTheInstallPartAndSaysWhy) {
  Strip s;
  // The newest listing is the pin and has a macOS image, so the origin is the only thing that
  // stands against going back.
  s.installed("2.0.0", Origin::DebianPackage);
  s.lum().latest = mac("1.9.0");
  settings_of(s.w.ui).versions.insert_or_assign("lumetto", Pinned{"v1.9.0"});
  s.width = 420;
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 2U);
  EXPECT_FALSE(d.named("Open 2.0.0").disabled);
  EXPECT_TRUE(d.named("Install version v1.9.0").disabled);
  EXPECT_EQ(s.hover("Install version v1.9.0").tooltips,
            std::vector<std::string>{"Going back to an older version of Lumetto isn't available for this kind of install yet."});
  s.click("Install version v1.9.0");
  // Checked before the click on Open, which does send a request.
  EXPECT_TRUE(s.w.script->asked().empty());
  s.click("Open 2.0.0");
  EXPECT_EQ(s.w.script->count<cmd::Launch>(), 1U);
}

TEST(PrimaryButton, APinNotYetNewestIsDisabledUntilItIs) {
  Strip s;
  s.lum().latest = mac("2.0.1");
  settings_of(s.w.ui).versions.insert_or_assign("lumetto", Pinned{"v1.2.0"});
  // Not installed, so there is no open half; the pin v1.2.0 is disabled while the newest is
  // v2.0.1.
  EXPECT_TRUE(s.frame().named("Install version v1.2.0").disabled);
  s.click("Install version v1.2.0");
  EXPECT_FALSE(s.w.ui.dialog);

  s.lum().latest = mac("1.2.0");
  // Nothing but the listing has changed; the next frame enables the button by itself.
  EXPECT_FALSE(s.frame().named("Install version v1.2.0").disabled);
  s.click("Install version v1.2.0");
  EXPECT_EQ(s.w.ui.dialog, (Dialog{Dialog::Install{"lumetto", ""}}));
}

TEST(PrimaryButton, APinnedInstalledAppTooNarrowToSplit) {
  Strip s;
  s.installed("2.0.0");
  s.lum().latest = mac("1.9.0");
  settings_of(s.w.ui).versions.insert_or_assign("lumetto", Pinned{"v1.9.0"});
  // Too narrow for two halves, so the one that can do something is kept.
  s.width = 90;
  // Ready: one solid install button.
  Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 1U);
  EXPECT_EQ(d.buttons[0].label, "Install version v1.9.0");
  // Not ready: one outlined open button.
  s.lum().latest = mac("2.0.0");
  d = s.frame();
  ASSERT_EQ(d.buttons.size(), 1U);
  // With 2.0.0 the newest, the pin v1.9.0 can't be installed, and opening the installed copy is
  // what remains.
  EXPECT_EQ(d.buttons[0].label, "Open 2.0.0");
  s.click("Open 2.0.0");
  EXPECT_EQ(s.w.script->count<cmd::Launch>(), 1U);
}

TEST(PrimaryButton, DownloadOpensTheLinkInTheBrowser) {
  Strip s;
  s.w.ui.capabilities.installs = false;
  // No size is scripted here, so the 100 MB in the hover text come from the listing's own asset.
  s.lum().latest = mac("2.0.1", 104'857'600);
  const Drawn hovered = s.hover("Download for macOS");
  EXPECT_EQ(hovered.tooltips, std::vector<std::string>{"Disk image (.dmg) · 100 MB"});
  const Drawn clicked = s.click("Download for macOS");
  const std::string url = "https://github.com/wendmoor/app/releases/download/v2.0.1/lumetto-2.0.1-macos-aarch64.dmg";
  // The link leaves as a command in the output of the pass that handled the click, which is why
  // `click` returns that pass. ASSERT guards the index below.
  ASSERT_EQ(clicked.out.platform_output.commands.size(), 1U);
  EXPECT_EQ(std::get<gui::command::OpenUrl>(clicked.out.platform_output.commands[0]).url, url);
  EXPECT_TRUE(s.w.script->asked().empty());
}

TEST(PrimaryButton, NotesNeverReact) {
  Strip s;
  s.lum().latest = LatestRelease{LatestRelease::Failed{"offline"}};
  const Drawn d = s.frame();
  ASSERT_EQ(d.buttons.size(), 1U);
  EXPECT_EQ(d.buttons[0].label, "Offline");
  // A note appears in the tree as a disabled button, so it can be found and clicked by its label
  // like the others.
  EXPECT_TRUE(d.buttons[0].disabled);
  s.click("Offline");
  s.lum().latest = LatestRelease{LatestRelease::NoRelease{}};
  // `click` draws a frame first, so the new listing's note is already in place when its label is
  // looked up.
  s.click("Nightly only");
  // Covers both clicks, as the script and the dialog are kept across frames.
  EXPECT_TRUE(s.w.script->asked().empty());
  EXPECT_FALSE(s.w.ui.dialog);
}

}  // namespace

}  // namespace primary_button_test
