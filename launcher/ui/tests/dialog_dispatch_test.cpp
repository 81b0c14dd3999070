#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gui/containers.hpp>
#include <gui/keys.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_ui/app.hpp>

#include "support/settings_hand.hpp"
#include "support/window_kit.hpp"
#include "window/rooms.hpp"

namespace dialog_dispatch_test {

using launcher_ui_support::settings_of;

namespace {

namespace core = palevo_launcher_core;
namespace cmd = core::protocol::commands;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::DialogBodies;
using palevo_launcher_ui::app::Host;
using palevo_launcher_ui::app::LauncherUi;

// What the scripted body does on its next pass.
struct BodyScript {
  int runs = 0;
  bool close = false;
  std::string_view close_only;         // when set, only a dialog of this kind word closes
  std::optional<Dialog> open;          // its opening recorded, as a body replaces itself
  std::string type;                    // appended to an edited text
  bool popup = false;                  // keeps a popup open under a button
  std::optional<core::protocol::VersionTrack> track;  // written for the versions dialog's app
  bool clear_track_before = false;     // as the versions dialog's install does
  std::optional<gui::Id> settings_button;  // the settings dialog's "Choose", as last drawn
};
thread_local BodyScript body_script;

const gui::Id POPUP = gui::Id::make("dialog-test-popup");

void scripted_body(gui::Ui& ui, bool& close, LauncherUi& window, palevo_launcher_ui::settings::Settings& settings,
                   Dialog& payload, Host&) {
  BodyScript& s = body_script;
  ++s.runs;
  ui.set_min_width(300);
  const gui::Response button = ui.button("Choose");
  if (std::holds_alternative<Dialog::Settings>(payload.value)) s.settings_button = button.id();
  if (s.popup) {
    if (!gui::popup::is_open(ui.ctx(), POPUP)) gui::popup::open(ui.ctx(), POPUP);
    gui::popup::below_widget(ui.ctx(), POPUP, button, 120, [](gui::Ui& inner) { inner.label("First"); });
  }
  if (auto* flags = std::get_if<Dialog::LaunchFlags>(&payload.value)) flags->options += s.type;
  if (s.track) {
    if (const auto* version = std::get_if<Dialog::Version>(&payload.value)) {
      // The choice goes to the back end at once.
      if (s.track->is_stable()) {
        settings.versions.erase(version->app);
      } else {
        settings.versions[version->app] = *s.track;
      }
      palevo_launcher_ui::app::configure(window.apps(), settings, window.view(), window.reports(), window.backend());
    }
  }
  if (s.clear_track_before) window.rooms().version.track_before.reset();
  if (s.open) window.queues().open(*s.open);
  if (s.close && (s.close_only.empty() || s.close_only == payload.kind_word())) close = true;
}

DialogBodies scripted() {
  DialogBodies bodies{};
  bodies.fill(&scripted_body);
  return bodies;
}

struct Dispatch : ::testing::Test {
  Window w;
  DialogBodies bodies = scripted();
  void SetUp() override { body_script = {}; }
  // As the window's frame does, the focus as the frame begins is where a dialog opened now returns it.
  gui::FullOutput frame() {
    w.ui.focus_returns.frame_start = w.frames.ctx.focused();
    return w.dialog_frame(bodies);
  }
  std::size_t refreshes() const { return w.script->count<cmd::RefreshAgents>(); }
};

}  // namespace

TEST_F(Dispatch, StaysOpenAndKeepsPayloadEdits) {
  w.ui.dialog = Dialog{Dialog::LaunchFlags{"lumetto", "--a"}};
  body_script.type = "x";
  frame();
  frame();
  // Each pass types once; the toolkit may run a frame's pass more than once.
  ASSERT_GE(body_script.runs, 2);
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::LaunchFlags{"lumetto", "--a" + std::string(body_script.runs, 'x')}}));
}

TEST_F(Dispatch, ClosesByButtonEscapeOrBackdrop) {
  const Dialog notes{Dialog::Notes{"lumetto"}};
  const Dialog other_unlock{Dialog::UnlockVersion{"lumetto", "v1.0.0"}};
  const Dialog own_unlock{Dialog::UnlockVersion{"palevo-launcher", "0.1.0"}};
  enum class Way { Button, Escape, Backdrop };
  for (Way way : {Way::Button, Way::Escape, Way::Backdrop}) {
    for (const Dialog& d : {notes, other_unlock, own_unlock}) {
      body_script = {};
      w.ui.dialog = d;
      frame();  // the modal is laid out and can be hit
      ASSERT_EQ(w.ui.dialog, d);
      if (way == Way::Button) body_script.close = true;
      if (way == Way::Escape) w.frames.key(gui::Key::Escape);
      if (way == Way::Backdrop) w.frames.click({4, 4});
      const gui::FullOutput closing = frame();
      // The launcher's own unlock dialog came from the settings dialog and returns to it.
      const std::optional<Dialog> after = d == own_unlock ? std::optional(Dialog{Dialog::Settings{}}) : std::nullopt;
      EXPECT_EQ(w.ui.dialog, after) << static_cast<int>(way) << " " << d.kind_word();
      // The closing pass drew the dialog, and nothing had the focus to take back (the press and
      // its release came in one frame): the next frame follows at once, or the window would rest
      // showing a dialog that is gone.
      EXPECT_EQ(closing.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::Duration::zero())
          << static_cast<int>(way) << " " << d.kind_word();
      w.ui.dialog.reset();
      frame();
    }
  }
}

TEST_F(Dispatch, EscapeClosesAPopupFirst) {
  w.ui.dialog = Dialog{Dialog::Version{"lumetto"}};
  body_script.popup = true;
  frame();
  ASSERT_TRUE(gui::popup::is_open(w.frames.ctx, POPUP));
  w.frames.key(gui::Key::Escape);
  frame();
  EXPECT_TRUE(w.ui.dialog);
  EXPECT_FALSE(gui::popup::is_open(w.frames.ctx, POPUP));
  body_script.popup = false;
  w.frames.key(gui::Key::Escape);
  frame();
  EXPECT_FALSE(w.ui.dialog);
}

TEST_F(Dispatch, ReplacedDialogStaysOpenAndSkipsClosingEffects) {
  settings_of(w.ui).versions["lumetto"] = core::protocol::Pinned{"v1.0.0"};
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  const std::size_t sent = w.script->sent.size();
  w.ui.dialog = Dialog{Dialog::Version{"lumetto"}};
  w.ui.rooms().version.track_before = {"lumetto", core::protocol::Pinned{"v1.0.0"}};
  frame();
  body_script.track = core::protocol::VersionTrack{};
  body_script.open = Dialog{Dialog::Install{"nodric", "/Apps"}};
  w.frames.click({4, 4});  // the backdrop too, in the same pass
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Install{"nodric", "/Apps"}}));
  EXPECT_FALSE(w.ui.settings().versions.contains("lumetto"));  // the track was not put back
  EXPECT_EQ(w.script->count<cmd::Check>(), 0u);
  EXPECT_EQ(w.script->sent.size(), sent + 1);  // only the picker's own change
  // Another app's install dialog is another dialog, with its own text.
  body_script = {};
  body_script.open = Dialog{Dialog::Install{"cinvara", ""}};
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Install{"cinvara", ""}}));
}

TEST_F(Dispatch, VersionDialogPutsTheTrackBack) {
  settings_of(w.ui).versions["lumetto"] = core::protocol::Pinned{"v1.0.0"};
  palevo_launcher_ui::app::configure(w.ui.apps(), settings_of(w.ui), w.ui.view(), w.ui.reports(), w.ui.backend());
  const auto open_versions = [&] {
    w.ui.dialog = Dialog{Dialog::Version{"lumetto"}};
    w.ui.rooms().version.track_before = {"lumetto", w.ui.settings().versions.contains("lumetto")
                                                        ? w.ui.settings().versions.at("lumetto")
                                                        : core::protocol::VersionTrack{}};
  };
  // Changed to Stable and closed without installing: the pin comes back, with options and a check.
  open_versions();
  body_script.track = core::protocol::VersionTrack{};
  frame();
  body_script.close = true;
  frame();
  EXPECT_FALSE(w.ui.dialog);
  EXPECT_FALSE(w.ui.rooms().version.track_before);
  EXPECT_EQ(w.ui.settings().versions.at("lumetto"), core::protocol::VersionTrack(core::protocol::Pinned{"v1.0.0"}));
  EXPECT_EQ(w.script->count<cmd::Configure>(), 3u);  // at start, the body's change, and its undoing
  EXPECT_EQ(w.script->sent_of<cmd::Configure>().back().options.versions.at("lumetto"),
            core::protocol::VersionTrack(core::protocol::Pinned{"v1.0.0"}));
  EXPECT_EQ(w.script->count<cmd::Check>(), 1u);
  EXPECT_TRUE(w.script->sent_of<cmd::Check>()[0].forced);

  // Closed without a change: nothing is sent.
  const std::size_t sent = w.script->sent.size();
  body_script = {};
  open_versions();
  frame();
  w.frames.key(gui::Key::Escape);
  frame();
  EXPECT_FALSE(w.ui.dialog);
  EXPECT_EQ(w.script->sent.size(), sent);

  // Installed: the new choice stays.
  body_script = {};
  open_versions();
  body_script.track = core::protocol::VersionTrack{core::protocol::Pinned{"v1.1.0"}};
  body_script.clear_track_before = true;
  body_script.close = true;
  frame();
  EXPECT_EQ(w.ui.settings().versions.at("lumetto"), core::protocol::VersionTrack(core::protocol::Pinned{"v1.1.0"}));
  EXPECT_EQ(w.script->count<cmd::Check>(), 1u);
}

TEST_F(Dispatch, SettingsAsksForTheAgentsStateOncePerOpening) {
  w.ui.dialog = Dialog{Dialog::Settings{}};
  frame();
  frame();
  frame();
  EXPECT_EQ(refreshes(), 1u);
  // To the launcher's unlock dialog and back: no pass without a dialog came between.
  body_script.open = Dialog{Dialog::UnlockVersion{"palevo-launcher", "0.1.0"}};
  frame();
  body_script.open.reset();
  body_script.close = true;
  body_script.close_only = "unlock-version";
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Settings{}}));
  body_script.close = false;
  body_script.close_only = {};
  frame();
  EXPECT_EQ(refreshes(), 1u);
  // Closed, then opened again.
  body_script.close = true;
  frame();
  EXPECT_FALSE(w.ui.dialog);
  frame();
  body_script.close = false;
  w.ui.dialog = Dialog{Dialog::Settings{}};
  frame();
  EXPECT_EQ(refreshes(), 2u);
}

// The settings dialog gives way to the developer builds' consent it asks for, and comes back when
// the consent is declined, as it was: not opened again, with focus on the control that asked.
TEST_F(Dispatch, TheDeveloperBuildsConsentTakesTheSettingsDialogsPlaceAndGivesItBack) {
  w.ui.dialog = Dialog{Dialog::Settings{}};
  frame();
  frame();
  ASSERT_TRUE(body_script.settings_button);
  w.frames.ctx.request_focus(*body_script.settings_button);
  frame();
  const Dialog consent{Dialog::DeveloperConsent{.from_settings = true}};
  body_script.open = consent;
  frame();
  body_script.open.reset();
  EXPECT_EQ(w.ui.dialog, consent);
  frame();
  EXPECT_EQ(w.ui.dialog, consent);
  w.frames.key(gui::Key::Escape);
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Settings{}}));
  frame();
  frame();
  EXPECT_TRUE(w.frames.ctx.has_focus(*body_script.settings_button));
  EXPECT_EQ(refreshes(), 1u);

  // Asked from elsewhere, declining it leaves no dialog.
  w.ui.dialog = Dialog{Dialog::DeveloperConsent{}};
  frame();
  w.frames.key(gui::Key::Escape);
  frame();
  EXPECT_FALSE(w.ui.dialog);
}

// With no dialog open the first current alert opens; Escape and the backdrop leave it, its body
// alone closes it, and the next alert follows.
TEST_F(Dispatch, TheFirstCurrentAlertOpensAndOnlyItsBodyClosesIt) {
  core::notices::Notice first;
  first.id = "alert:first";
  core::notices::Notice second;
  second.id = "alert:second";
  w.ui.alerts = {first, second};
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Alert{"alert:first"}}));
  w.frames.key(gui::Key::Escape);
  frame();
  w.frames.click({4, 4});
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Alert{"alert:first"}}));
  // Closed, it is dismissed only by what its body records; the same alert opens again.
  body_script.close = true;
  frame();
  body_script.close = false;
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Alert{"alert:first"}}));
  settings_of(w.ui).dismissed_notices.insert("alert:first");
  body_script.close = true;
  frame();
  body_script.close = false;
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Alert{"alert:second"}}));
  // Any other dialog takes its place, and the alert comes back after it.
  body_script.open = Dialog{Dialog::Notes{"lumetto"}};
  frame();
  body_script.open.reset();
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Notes{"lumetto"}}));
  body_script.close = true;
  body_script.close_only = "notes";
  frame();
  frame();
  EXPECT_EQ(w.ui.dialog, (Dialog{Dialog::Alert{"alert:second"}}));
}

TEST_F(Dispatch, DialogsWhoseSubjectIsGoneCloseQuietly) {
  for (const Dialog& d : {Dialog{Dialog::Notes{"no-such-app"}}, Dialog{Dialog::GoBackFallback{"no-such-app", "1", "2", "3"}}}) {
    w.ui.dialog = d;
    w.dialog_frame(palevo_launcher_ui::app::dialog_bodies());
    EXPECT_FALSE(w.ui.dialog) << d.kind_word();
  }
  EXPECT_TRUE(w.ui.toast_queue.empty());
}

TEST(DialogIdentity, KindWordAndKeyText) {
  EXPECT_TRUE((Dialog{Dialog::Install{"lumetto", "/a"}}).same_dialog(Dialog{Dialog::Install{"lumetto", "/b"}}));
  EXPECT_FALSE((Dialog{Dialog::Install{"lumetto", ""}}).same_dialog(Dialog{Dialog::Install{"nodric", ""}}));
  EXPECT_FALSE((Dialog{Dialog::Notes{"lumetto"}}).same_dialog(Dialog{Dialog::Uninstall{"lumetto"}}));
  core::release::Release r;
  r.tag = "palevo-v0.2.0";
  EXPECT_EQ((Dialog{Dialog::LauncherUpdate{r}}).key_text(), "palevo-v0.2.0");
  EXPECT_EQ((Dialog{Dialog::Settings{}}).key_text(), "");
  EXPECT_EQ((Dialog{Dialog::Version{"x"}}).kind_word(), "versions");
  EXPECT_EQ((Dialog{Dialog::GoBackFallback{}}).kind_word(), "go-back-fallback");
}

}  // namespace dialog_dispatch_test
