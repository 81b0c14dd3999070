// An app's action strip: a running job's bar and buttons by phase and width, a paused download's
// resume and discard, the drag handle and the pin toggle, the widths the controls get, and what a
// click on each queues.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <gui/style.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "app_actions/strip.hpp"
#include "support/page_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "models/views.hpp"

namespace job_strip_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
namespace views = palevo_launcher_ui::views;
namespace app_actions = palevo_launcher_ui::app_actions;
using core::protocol::JobPhase;
using launcher_ui_support::Seen;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::model::AppEntry;
using palevo_launcher_ui::model::Paused;
using views::ActionsPlace;
using Buttons = app_actions::JobBar::Buttons;

// Sizes are counted in steps of 1024: 1.2 × 1024³ is 1,288,490,188.8, rounded up here.
constexpr std::uint64_t GIB_1_2 = 1'288'490'189;     // 1.2 GB
// 579,820,585 / 1,048,576 is about 552.96, which the bar shows as 553 MB.
constexpr std::uint64_t GIB_1_2_45 = 579'820'585;    // 45% of it, 553 MB

// One call of job_bar(): the phase and the width go in, the remaining fields are what must come
// out.
struct BarCase {
  JobPhase phase;
  float width;
  std::string text;
  // Empty when the phase has no known total, either because it carries no sizes or because the
  // total is 0.
  std::optional<float> fraction;
  bool warn;
  Buttons buttons;
  // The cancel button's hover text, empty where the phase offers no buttons.
  std::string_view cancel;
};

// With a known total, a download shows the percentage and total below 150 points, both amounts
// from 150, and the leading word as well from 200. The pairs 149.9 and 150, and 199.9 and 200, pin
// both limits. Reconnecting keeps its word at any tested width and drops the amounts below 200,
// while its fraction stays. A download of 100 bytes reads as 1 KB, not 0.
TEST(JobStrip, TheBarSaysWhatTheJobDoesInTheRoomItHas) {
  const std::vector<BarCase> cases{
      {{JobPhase::Downloading{524'288, 0}}, 250, "Downloading 512 KB", std::nullopt, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{524'288, 0}}, 170, "512 KB", std::nullopt, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{524'288, 0}}, 149, "512 KB", std::nullopt, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{100, 0}}, 149, "1 KB", std::nullopt, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{GIB_1_2_45, GIB_1_2}}, 149.9F, "45% of 1.2 GB", 0.45F, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{GIB_1_2_45, GIB_1_2}}, 150, "553 MB of 1.2 GB · 45%", 0.45F, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{GIB_1_2_45, GIB_1_2}}, 199.9F, "553 MB of 1.2 GB · 45%", 0.45F, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Downloading{GIB_1_2_45, GIB_1_2}}, 200, "Downloading 553 MB of 1.2 GB · 45%", 0.45F, false, Buttons::PauseCancel, "Cancel download"},
      // More than the total reads as done; the bar holds the fraction to its end.
      {{JobPhase::Downloading{3'000'000, 2'097'152}}, 250, "Downloading 3 MB of 2 MB · 100%", 3'000'000.0F / 2'097'152.0F, false, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Reconnecting{1'048'576, 2'097'152}}, 200, "Reconnecting… 1 MB of 2 MB", 0.5F, true, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Reconnecting{1'048'576, 0}}, 200, "Reconnecting… 1 MB", std::nullopt, true, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Reconnecting{1'048'576, 2'097'152}}, 199, "Reconnecting…", 0.5F, true, Buttons::PauseCancel, "Cancel download"},
      {{JobPhase::Verifying{}}, 244, "Verifying checksum…", std::nullopt, false, Buttons::None, ""},
      {{JobPhase::WaitingForDownload{}}, 244, "Waiting for another download…", std::nullopt, false, Buttons::Cancel, "Cancel"},
      {{JobPhase::WaitingForInstall{}}, 244, "Waiting for another app…", std::nullopt, false, Buttons::Cancel, "Cancel"},
      {{JobPhase::Installing{}}, 244, "Installing…", std::nullopt, false, Buttons::None, ""},
      {{JobPhase::Removing{}}, 244, "Removing…", std::nullopt, false, Buttons::None, ""},
  };
  for (const BarCase& c : cases) {
    const app_actions::JobBar bar = app_actions::job_bar(c.phase, c.width);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bar.text, c.text);
    // Stops the test on a mismatch, since the next step dereferences both fractions.
    ASSERT_EQ(bar.fraction.has_value(), c.fraction.has_value());
    if (c.fraction) {
      EXPECT_FLOAT_EQ(*bar.fraction, *c.fraction);
    }
    EXPECT_EQ(bar.warn, c.warn);
    EXPECT_EQ(bar.buttons, c.buttons);
    EXPECT_EQ(bar.cancel_hover, c.cancel);
  }
}

// A slot is a 34-point button plus the spacing, 8 here, so 42. The handle takes one slot off the
// whole strip: 320 − 42 = 278. The second width then gives up a slot for the menu and one for the
// toggle if shown: 320 − 84 = 236, or 278 without the toggle. The fourth gives up one more: 194.
// The third loses 88 with or without the toggle. In the last case the widths stop at floors of
// 120, 100 and 90, even where the strip itself is only 100 wide.
TEST(JobStrip, ControlWidthsFollowTheHandleAndTheToggle) {
  struct Case {
    float width;
    bool handle;
    bool toggle;
    app_actions::StripWidths expected;
  };
  const std::vector<Case> cases{
      {320, false, true, {320, 236, 232, 194}},
      {320, false, false, {320, 278, 232, 236}},
      {320, true, true, {278, 194, 190, 152}},
      {320, true, false, {278, 236, 190, 194}},
      {100, false, true, {100, 120, 100, 90}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app_actions::strip_widths(c.width, 8, c.handle, c.toggle), c.expected) << c.width << c.handle << c.toggle;
  }
  // The table's actions cell: button, pin toggle and menu end exactly at the cell's width.
  const float cell = 8 + 34 + 204;
  // The cell is 246 wide, so the button gets 246 − 84 = 162.
  const app_actions::StripWidths table = app_actions::strip_widths(cell, 8, false, true);
  EXPECT_FLOAT_EQ(table.primary + 2 * (8 + 34), cell);
}

// The percentage appears from 150 points and the longer wording from 220. A total of 0 means
// unknown: the label then has no percentage and the hover text no total.
TEST(JobStrip, ThePausedDownloadsLabelsGrowWithTheButton) {
  const Paused half{524'288, 1'048'576};
  const Paused unknown{524'288, 0};
  EXPECT_EQ(app_actions::resume_label(half, 149), "Resume");
  EXPECT_EQ(app_actions::resume_label(half, 150), "Resume · 50%");
  EXPECT_EQ(app_actions::resume_label(half, 219), "Resume · 50%");
  EXPECT_EQ(app_actions::resume_label(half, 220), "Resume download · 50%");
  EXPECT_EQ(app_actions::resume_label(unknown, 220), "Resume download");
  EXPECT_EQ(app_actions::resume_hover(half), "512 KB of 1 MB downloaded");
  EXPECT_EQ(app_actions::resume_hover(unknown), "512 KB downloaded");
}

// Lumetto's strip in a card 320 points wide.
struct Strip {
  launcher_ui_support::Window w;
  float width = 320;
  ActionsPlace place = ActionsPlace::Card;

  // Neither app is installed and both have a release 2.0.1 on offer, so the strip starts out with
  // an install button. Nodric is there as the second pinned app of the drag test.
  Strip() {
    gui::access::set_enabled(w.frames.ctx, true);
    w.keep_only({"lumetto", "nodric"});
    for (auto& e : w.ui.entries) {
      launcher_ui_support::report(e, std::nullopt,
                                  launcher_ui_support::latest_of(launcher_ui_support::release_of(
                                      "v2.0.1", {{launcher_ui_support::mac_dmg(std::string(e.app->id), "2.0.1")}})));
    }
  }
  AppEntry& lum() { return w.entry("lumetto"); }
  // Draws one frame of the strip alone. The app's status is worked out anew each time, so a test
  // can change the entry, the settings or `place` between frames and see the effect in the next
  // one.
  Seen frame() {
    w.ui.begin_actions_frame(++w.frame_nr);
    Seen seen(w.frames.page([&](gui::Ui& ui) {
      ui.add_space(20);
      ui.horizontal([&](gui::Ui& row) {
        row.add_space(20);
        const AppEntry& e = lum();
        app_actions::actions_in(row, w.ui.records(), settings_of(w.ui), w.ui, e,
                                e.status(w.ui.os, w.ui.arch, w.ui.installs()), place, width);
      });
    }));
    return seen;
  }
  // The label must be on show, because a first frame is drawn to find where to click. The frame
  // after the click lets the strip react, and flush_actions() then passes on what it queued, so a
  // test can read the script right after this returns.
  Seen click(std::string_view label) {
    const Seen before = frame();
    w.frames.click(before.named(label).rect.center());
    Seen after = frame();
    w.ui.flush_actions();
    return after;
  }
};

// While a job runs the menu is gone too, and the phases that can't be interrupted leave no button
// at all.
TEST(JobStrip, ARunningJobShowsOnlyItsOwnButtons) {
  struct Case {
    JobPhase phase;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases{
      {{JobPhase::Downloading{1, 2}}, {"Pause download", "Cancel download"}},
      {{JobPhase::Reconnecting{1, 2}}, {"Pause download", "Cancel download"}},
      {{JobPhase::WaitingForDownload{}}, {"Cancel"}},
      {{JobPhase::Verifying{}}, {}},
      {{JobPhase::Installing{}}, {}},
  };
  for (const Case& c : cases) {
    Strip s;
    // Hiding the app takes away the pin toggle, so the labels left are the job's own.
    settings_of(s.w.ui).hidden.insert("lumetto");
    s.lum().job = c.phase;
    EXPECT_EQ(s.frame().labels(), c.buttons);
  }
}

// The job set here is not changed by the pause, so the cancel button is still there for the second
// click. The script keeps the commands in the order they were asked.
TEST(JobStrip, PauseAndCancelQueueTheirCommands) {
  Strip s;
  s.lum().job = JobPhase{JobPhase::Downloading{1, 2}};
  s.click("Pause download");
  s.click("Cancel download");
  EXPECT_EQ(s.w.script->asked(), (std::vector<core::protocol::Command>{cmd::Pause{"lumetto"}, cmd::Cancel{"lumetto"}}));
}

TEST(JobStrip, APausedDownloadResumesWithTheRememberedCommandOrInstallsAfresh) {
  Strip s;
  s.lum().paused = Paused{524'288, 1'048'576};
  const Seen shown = s.frame();
  // Three slots beside the button leave 194 points with a spacing of 8: enough for the percentage,
  // too little for the wording that starts at 220.
  EXPECT_EQ(shown.labels(), (std::vector<std::string>{"Resume · 50%", "Discard download", "Pin Lumetto to top",
                                                      "More actions for Lumetto"}));
  // The resume button is as wide as the formula says: 320 less three slots, plus one spacing.
  const float spacing = gui::style(s.w.frames.ctx)->spacing.item_spacing.x;
  EXPECT_FLOAT_EQ(shown.named("Resume · 50%").rect.width(), 320 - 3 * (34 + spacing));

  // After a restart nothing is remembered: a fresh install, which asks for a folder first.
  s.click("Resume · 50%");
  EXPECT_EQ(s.w.ui.dialog, (Dialog{Dialog::Install{"lumetto", ""}}));
  s.w.ui.dialog.reset();

  // Deliberately a different version from the 2.0.1 on offer: resuming must send the remembered
  // command as it is, not one built from the latest release.
  const core::protocol::Command chosen = cmd::InstallVersion{"lumetto", "v2.0.0", std::nullopt};
  s.w.ui.install_requests.insert_or_assign("lumetto", chosen);
  s.click("Resume · 50%");
  EXPECT_EQ(s.w.script->asked(), (std::vector<core::protocol::Command>{chosen}));

  // Discarding does two things: it forgets the remembered request, so a later install can't pick
  // it up, and it sends a cancel for the download.
  s.click("Discard download");
  EXPECT_FALSE(s.w.ui.install_requests.contains("lumetto"));
  EXPECT_EQ(s.w.script->asked(), (std::vector<core::protocol::Command>{chosen, cmd::Cancel{"lumetto"}}));
}

// The handle needs a pinned app and a place other than the details. Hiding removes the toggle but
// leaves the handle, so a card both pinned and hidden has two slots beside the button: 320 − 2 ×
// 42 = 236 with a spacing of 8. With handle, toggle and menu it is three, and 194.
TEST(JobStrip, PinnedAppsGetADragHandleOutsideTheDetails) {
  struct Case {
    std::string name;
    bool pinned;
    bool hidden;
    ActionsPlace place;
    std::vector<std::string> buttons;
    float primary;  // the install button's width, in slots of 34 points and a spacing taken off 320
  };
  const std::vector<Case> cases{
      {"plain card", false, false, ActionsPlace::Card, {"Install", "Pin Lumetto to top", "More actions for Lumetto"}, 2},
      {"pinned card", true, false, ActionsPlace::Card, {"Reorder Lumetto", "Install", "Unpin Lumetto", "More actions for Lumetto"}, 3},
      {"pinned and hidden", true, true, ActionsPlace::Card, {"Reorder Lumetto", "Install", "More actions for Lumetto"}, 2},
      {"hidden", false, true, ActionsPlace::TableRow, {"Install", "More actions for Lumetto"}, 1},
      {"pinned in the details", true, false, ActionsPlace::Details, {"Install", "Unpin Lumetto", "More actions for Lumetto"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strip s;
    s.place = c.place;
    if (c.pinned) settings_of(s.w.ui).pinned = {"lumetto"};
    if (c.hidden) settings_of(s.w.ui).hidden = {"lumetto"};
    const Seen shown = s.frame();
    EXPECT_EQ(shown.labels(), c.buttons);
    const float spacing = gui::style(s.w.frames.ctx)->spacing.item_spacing.x;
    EXPECT_FLOAT_EQ(shown.named("Install").rect.width(), 320 - c.primary * (34 + spacing));
  }
}

// The press is never released, so the drag is still under way when it is checked. Lumetto is
// pinned second, which lets the last check tell the recorded order from one that puts the dragged
// app first.
TEST(JobStrip, DraggingTheHandleStartsAPinDrag) {
  Strip s;
  settings_of(s.w.ui).pinned = {"nodric", "lumetto"};
  const gui::Pos2 at = s.frame().named("Reorder Lumetto").rect.center();
  s.w.frames.hover(at);
  s.w.frames.events.push_back(gui::event::PointerButton{at, gui::PointerButton::Primary, true, {}});
  s.frame();
  // Moves down 10, 20 and 30 points with a frame for each, so the strip sees a pointer travelling
  // with the button held.
  for (int i = 1; i <= 3; ++i) {
    s.w.frames.hover({at.x, at.y + 10.0F * static_cast<float>(i)});
    s.frame();
  }
  // Stops here without a drag, as the checks below dereference it.
  ASSERT_TRUE(s.w.ui.pin_drag);
  EXPECT_EQ(s.w.ui.pin_drag->app, "lumetto");
  EXPECT_EQ(s.w.ui.pin_drag->pinned, (std::vector<std::string>{"nodric", "lumetto"}));
}

}  // namespace

}  // namespace job_strip_test
