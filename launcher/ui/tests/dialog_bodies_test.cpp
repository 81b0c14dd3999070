/*
 * Opens the launcher's dialogs in a scripted window and checks what they show, send and leave in
 * the settings. `Dialogs` carries the window: a test prepares entries and settings, opens a
 * dialog, which draws one frame, and reads controls from that frame's accessibility tree and texts
 * from its painted shapes. Clicks and keys are queued and take effect in the next frame, so a test
 * draws again before checking, and more than once where a popup has to settle. Commands are read
 * back from the window's Script. `Pages` reuses the same helpers for settings pages drawn without
 * a dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/keys.hpp>
#include <palevo_launcher_core/version.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>

#include "support/settings_hand.hpp"
#include "dialogs/sizes.hpp"
#include "settings_dialog/dialog.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "support/logic_kit.hpp"
#include "support/release_kit.hpp"
#include "support/window_kit.hpp"
#include "versions/rules.hpp"
#include "models/views.hpp"
#include "window/rooms.hpp"

namespace dialog_bodies_test {

using launcher_ui_support::settings_of;

using palevo_launcher_core::status::Origin;

namespace {

namespace core = palevo_launcher_core;
namespace proto = core::protocol;
namespace cmd = proto::commands;
namespace sizes = palevo_launcher_ui::dialog_sizes;
namespace versions = palevo_launcher_ui::versions;
namespace settings_dialog = palevo_launcher_ui::settings_dialog;
using core::platform::Arch;
using core::platform::Os;
using core::platform::PackageKind;
using launcher_ui_support::Script;
using launcher_ui_support::Window;
using palevo_launcher_ui::app::Dialog;
using palevo_launcher_ui::app::UiAction;

// The platform has to be in the script before the window is built from it, so a test for another
// system passes on(...) to the constructor instead of changing the script later.
std::shared_ptr<Script> on(Os os, Arch arch = Arch::X64) {
  auto s = std::make_shared<Script>();
  s->platform = core::platform::Platform{os, arch};
  return s;
}

// A latest release of `id` at `version` with a disk image for Apple silicon.
proto::LatestRelease mac_latest(std::string_view id, const std::string& version) {
  // The tag gets a "v" in front, so version "1.5.0" becomes release v1.5.0, the form the dialogs
  // and pins are compared with.
  return launcher_ui_support::latest_of(
      launcher_ui_support::release_of("v" + version, {{launcher_ui_support::mac_dmg(id, version), 1'000}}));
}

// The window's dialogs with the landed bodies, in a window of `screen`, read back through the
// accessibility tree and the painted text.
struct Dialogs {
  // The language is fixed to English because the tests compare whole sentences.
  explicit Dialogs(std::shared_ptr<Script> script = {}, gui::Vec2 screen = {960, 640})
      : w({}, std::move(script), launcher_ui_support::english_here(), screen) {
    // Has to happen before the first frame is drawn: node() and the helpers built on it find
    // nothing without the tree.
    gui::access::set_enabled(w.frames.ctx, true);
  }
  Window w;
  // The latest frame's output. node() returns pointers into it, so a pointer is stale once another
  // frame has been drawn; tests look the control up again or finish with it first.
  gui::FullOutput out;

  // Sets the dialog straight into the window's state, without the button that would normally lead
  // to it. A dialog whose subject is missing is already closed again when this returns.
  void open(Dialog d) {
    w.ui.dialog = std::move(d);
    frame();
  }
  const gui::FullOutput& frame() {
    out = w.dialog_frame(palevo_launcher_ui::app::dialog_bodies());
    return out;
  }
  // The control named or valued `label` (a closed drop-down shows its choice as its value).
  const gui::access::Node* node(std::string_view label) const {
    if (!out.platform_output.accessibility_update) return nullptr;
    // Names are searched before values, so a control called `label` wins over a drop-down that
    // merely shows it. A named node may lack bounds, which is why the helpers that click or hover
    // check for them; a match by value must have them.
    for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
      if (n.label && *n.label == label && !n.hidden) return &n;
    for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
      if (n.value && *n.value == label && !n.hidden && n.bounds) return &n;
    return nullptr;
  }
  // Holds the addresses opened in the latest frame alone, so it has to be read right after the
  // click, before another frame is drawn.
  std::vector<std::string> opened_urls() const {
    std::vector<std::string> urls;
    for (const auto& c : out.platform_output.commands)
      if (const auto* open = std::get_if<gui::command::OpenUrl>(&c)) urls.push_back(open->url);
    return urls;
  }
  bool button(std::string_view label) const {
    const auto* n = node(label);
    return n != nullptr && n->role == gui::access::Role::Button;
  }
  // False for a missing control as well as for a disabled one. Tests that expect "disabled"
  // therefore check with button() first that the control is there.
  bool enabled(std::string_view label) const {
    const auto* n = node(label);
    return n != nullptr && !n->disabled;
  }
  // Clicks the control and runs the frame that sees it.
  void click(std::string_view label) {
    const auto* n = node(label);
    // A failed ASSERT leaves just this helper, not the test that called it; the checks after the
    // call still run.
    ASSERT_TRUE(n != nullptr && n->bounds) << label;
    // The position is taken while `n` still points into the current output, which frame() then
    // replaces.
    w.frames.click(n->bounds->center());
    frame();
  }
  void hover(std::string_view label) {
    const auto* n = node(label);
    ASSERT_TRUE(n != nullptr && n->bounds) << label;
    w.frames.hover(n->bounds->center());
    // The first frame takes in the new pointer position and the second can react to it. A tooltip
    // may need still more, so tests for one keep drawing until it shows.
    frame();
    frame();
  }
  void entry_latest(std::string_view id, const std::string& version) { w.entry(id).latest = mac_latest(id, version); }
  // Looks for `text` inside single painted runs, with capitals as drawn. Part of a sentence is
  // enough, but a sentence painted as two runs is not found as a whole.
  bool shows(std::string_view text) const {
    for (const auto& layer : out.layers)
      for (const auto& s : layer.shapes)
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text.find(text) != std::string::npos)
          return true;
    return false;
  }
  // The painted texts no shown node of the tree reads (by name, value or description; capitals
  // drawn for a mixed-case name count as that name).
  std::vector<std::string> unread() const {
    const auto upper = [](std::string_view text) {
      std::string out(text);
      // The cast to unsigned char matters: bytes of UTF-8 text may be negative as char, and
      // toupper is undefined for such values. The same holds for isalnum below.
      for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return out;
    };
    // Collects what can be heard from the nodes that aren't hidden. A text that sits on a hidden
    // node alone counts as unread.
    std::vector<std::string> read;
    if (out.platform_output.accessibility_update)
      for (const auto& [id, n] : out.platform_output.accessibility_update->nodes)
        if (!n.hidden)
          for (const auto* text : {&n.label, &n.value, &n.description})
            if (*text) read.push_back(upper(**text));
    std::vector<std::string> missed;
    for (const auto& layer : out.layers)
      for (const auto& sh : layer.shapes) {
        const auto* t = std::get_if<gui::shape::Text>(&sh.shape.v);
        if (t == nullptr) continue;
        // A view into the galley's text, so the mark can be cut off without a copy. The four bytes
        // removed are the space and the three bytes the arrow takes in UTF-8.
        std::string_view shown = t->galley->text;
        // A link's mark for "opens outside" and a list's bullet are drawn only.
        if (shown.ends_with(" \u2197")) shown.remove_suffix(4);
        // A run without a letter or digit, such as a lone bullet, has nothing to read and is
        // skipped.
        if (std::ranges::none_of(shown, [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }))
          continue;
        // The whole run has to equal a name, value or description; being part of a longer one is
        // not enough. That makes it stricter than shows().
        if (std::ranges::find(read, upper(shown)) == read.end()) missed.emplace_back(shown);
      }
    return missed;
  }
  // The name a screen reader hears for the shown dialog: its own label or its heading's.
  std::optional<std::string> dialog_name() const {
    if (!out.platform_output.accessibility_update) return std::nullopt;
    const auto& update = *out.platform_output.accessibility_update;
    for (const auto& [id, n] : update.nodes) {
      // A dialog without the modal flag is passed over, so finding a name also shows that the
      // dialog is announced as modal.
      if (n.role != gui::access::Role::Dialog || n.hidden || !n.modal) continue;
      if (n.label) return n.label;
      for (const auto by : n.labelled_by)
        if (const auto* heading = update.find(by); heading != nullptr && heading->label) return heading->label;
      // An empty string means that a modal dialog is shown but no name was found; std::nullopt
      // means that none is shown. Tests that care about the title compare the text and not just
      // its presence.
      return std::string();
    }
    return std::nullopt;
  }
  // The colour the first painted run holding `text` was drawn in.
  std::optional<gui::Color32> colour_of(std::string_view text) const {
    for (const auto& layer : out.layers)
      for (const auto& s : layer.shapes)
        if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v); t && t->galley->text.find(text) != std::string::npos) {
          // A colour set for the whole run overrides those of its sections, so it is asked first;
          // otherwise the first section's colour counts. A run with neither is passed over and the
          // search goes on.
          if (t->override_text_color) return t->override_text_color;
          if (t->galley->job && !t->galley->job->sections.empty()) return t->galley->job->sections.front().format.color;
        }
    return std::nullopt;
  }
};

}  // namespace

// The capped widths are the window's width less 80, held between 0 and the dialog's own maximum:
// 400 gives 320, 500 gives 420, 1000 stops at 440 for the install dialog, and 60 gives 0 instead
// of −20. The clamped ones never fall below their lower bound, so a 300 wide window still gets
// 240.
TEST(DialogSizes, FollowTheWindowWithinTheirBounds) {
  struct Case {
    const char* what;
    float got;
    float want;
  };
  // For the notes sheet the width is the smaller of the window's less 64 and 880 times the zoom:
  // 700 gives 636 at zoom 1 and at zoom 2, while 2000 at zoom 2 gives 1760. A zoom below 1 doesn't
  // shrink it. The height is the window's less 48, at most 760. Both stop at 1, so a tiny window
  // gives no zero or negative size.
  const Case cases[] = {
      {"install, 400 wide", sizes::capped(400, sizes::INSTALL), 320},
      {"install, wide window", sizes::capped(1000, sizes::INSTALL), 440},
      {"install, narrower than its room", sizes::capped(60, sizes::INSTALL), 0},
      {"launch options", sizes::capped(1000, sizes::LAUNCH_FLAGS), 460},
      {"alert capped like install", sizes::capped(500, sizes::INSTALL), 420},
      {"unlock, narrow", sizes::clamped(300, sizes::UNLOCK_LOW, sizes::UNLOCK_HIGH), 240},
      {"unlock, wide", sizes::clamped(1000, sizes::UNLOCK_LOW, sizes::UNLOCK_HIGH), 440},
      {"version, narrow", sizes::clamped(310, sizes::VERSION_LOW, sizes::VERSION_HIGH), 240},
      {"version, wide", sizes::clamped(1000, sizes::VERSION_LOW, sizes::VERSION_HIGH), 480},
      {"uninstall", sizes::UNINSTALL, 420},
      {"notes, 700 wide", sizes::notes(700, 900, 1).width, 636},
      {"notes, zoom 2 still bound by the window", sizes::notes(700, 900, 2).width, 636},
      {"notes, zoom 2 on a wide window", sizes::notes(2000, 900, 2).width, 1760},
      {"notes, zoom below 1 counts as 1", sizes::notes(2000, 2000, 0.5F).width, 880},
      {"notes height", sizes::notes(2000, 700, 1).max_height, 652},
      {"notes height capped", sizes::notes(2000, 2000, 1).max_height, 760},
      {"notes height, tiny window", sizes::notes(2000, 30, 1).max_height, 1},
      {"notes width, tiny window", sizes::notes(20, 30, 3).width, 1},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
}

// Each dialog's confirm button records its effect and closes; Cancel, Escape and the backdrop
// close it with nothing recorded.
TEST(DialogBodies, ConfirmActsAndEveryOtherWayOutDoesNothing) {
  // One row for each dialog with a confirming button: the button's name, what has to be in place
  // for the dialog to stay open, the dialog, and how to tell that confirming took effect.
  struct Case {
    const char* confirm;
    std::function<void(Dialogs&)> set_up;
    Dialog dialog;
    std::function<bool(const Dialogs&)> acted;
  };
  // Builds a check that exactly one command of this type was sent and that it equals the expected
  // one, so a command sent twice fails as well.
  const auto sent = [](auto command) {
    return [command](const Dialogs& d) {
      const auto all = d.w.script->sent_of<decltype(command)>();
      return all.size() == 1 && all.front() == command;
    };
  };
  const auto none = [](Dialogs&) {};
  // The effects differ in where they land. Installing and removing send a command, unlocking and
  // launch options change the settings, and the developer build's uninstall is queued as a frame
  // action. The options are typed with spaces around them and must be stored as "--safe". The
  // unlock row needs its pin set up first, as the dialog drops a pin only if it matches.
  const Case cases[] = {
      {"Install", none, Dialog{Dialog::Install{"lumetto", "/opt/apps"}}, sent(cmd::Install{"lumetto"})},
      {"Replace", none, Dialog{Dialog::Replace{"lumetto", "/Applications/Lumetto.app"}},
       sent(cmd::InstallReplacing{"lumetto", "/Applications/Lumetto.app"})},
      {"Uninstall", none, Dialog{Dialog::Uninstall{"lumetto"}}, sent(cmd::Uninstall{"lumetto"})},
      {"Go back", none, Dialog{Dialog::GoBackFallback{"lumetto", "1.4.0", "v1.2.0", "v1.3.0"}},
       sent(cmd::InstallVersion{"lumetto", "v1.2.0", "v1.3.0"})},
      {"Unlock", [](Dialogs& d) { settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.2.0"}; },
       Dialog{Dialog::UnlockVersion{"lumetto", "v1.2.0"}},
       [](const Dialogs& d) { return !d.w.ui.settings().versions.contains("lumetto"); }},
      {"Save", none, Dialog{Dialog::LaunchFlags{"lumetto", "  --safe  "}},
       [](const Dialogs& d) { return d.w.ui.settings().launch_flags.at("lumetto") == "--safe"; }},
      {"Close", [](Dialogs& d) { d.entry_latest("lumetto", "1.0.0"); }, Dialog{Dialog::Notes{"lumetto"}},
       [](const Dialogs&) { return true; }},
      {"Enable developer builds", none, Dialog{Dialog::DeveloperConsent{}},
       [](const Dialogs& d) { return d.w.ui.settings().nightly_enabled && d.w.ui.nightly.channel; }},
      {"Uninstall developer build", none, Dialog{Dialog::DeveloperUninstall{"lumetto"}},
       [](const Dialogs& d) {
         return std::ranges::count(d.w.ui.frame_actions, UiAction{UiAction::SendNightly{cmd::Uninstall{"lumetto"}}}) ==
                1;
       }},
  };
  enum class Way { Confirm, Cancel, Escape, Backdrop };
  for (const Case& c : cases) {
    for (Way way : {Way::Confirm, Way::Cancel, Way::Escape, Way::Backdrop}) {
      // Each way out gets a window of its own, so that nothing sent or stored by one can be
      // mistaken for the effect of the next.
      Dialogs d;
      c.set_up(d);
      // Copied after the set-up and before the dialog opens, so the comparison below also catches
      // a change made by merely opening it.
      const auto settings_before = d.w.ui.settings();
      d.open(c.dialog);
      ASSERT_TRUE(d.w.ui.dialog) << c.confirm;
      ASSERT_TRUE(d.button(c.confirm)) << c.confirm;
      // The notes sheet has no Cancel. For it the Cancel way presses Close, the same button as the
      // Confirm way.
      const std::string notes_close = c.dialog.kind_word() == "notes" ? "Close" : "Cancel";
      switch (way) {
        case Way::Confirm: d.click(c.confirm); break;
        case Way::Cancel: d.click(notes_close); break;
        case Way::Escape: d.w.frames.key(gui::Key::Escape); d.frame(); break;
        // A point in the window's corner, outside the centred dialog, so the click lands on the
        // backdrop.
        case Way::Backdrop: d.w.frames.click({3, 3}); d.frame(); break;
      }
      EXPECT_FALSE(d.w.ui.dialog) << c.confirm << " " << static_cast<int>(way);
      if (way == Way::Confirm) {
        EXPECT_TRUE(c.acted(d)) << c.confirm;
      } else {
        EXPECT_EQ(settings_of(d.w.ui), settings_before) << c.confirm << " " << static_cast<int>(way);
        // These two commands pass on settings and may go out without a button being pressed.
        // Anything else, such as an install or an uninstall, would mean that dismissing the dialog
        // acted.
        for (const auto& command : d.w.script->sent) {
          EXPECT_TRUE(std::holds_alternative<cmd::Configure>(command) || std::holds_alternative<cmd::SetDownloadOrder>(command))
              << c.confirm << " " << static_cast<int>(way);
        }
        // Developer build requests travel as frame actions and not through the script's commands,
        // so they are looked for separately.
        EXPECT_TRUE(std::ranges::none_of(d.w.ui.frame_actions,
                                         [](const UiAction& a) {
                                           return std::holds_alternative<UiAction::SendNightly>(a.value) ||
                                                  std::holds_alternative<UiAction::SetNightly>(a.value);
                                         }))
            << c.confirm << " " << static_cast<int>(way);
      }
    }
  }
}

// A dialog names its app by id, and the entry can be missing. Each of these kinds has to close in
// the very frame that would first draw it, with no install sent.
TEST(DialogBodies, UnknownAppsCloseAtOnce) {
  const Dialog dialogs[] = {
      Dialog{Dialog::Notes{"nope"}},          Dialog{Dialog::Uninstall{"nope"}},
      Dialog{Dialog::UnlockVersion{"nope", "1"}}, Dialog{Dialog::Install{"nope", ""}},
      Dialog{Dialog::Replace{"nope", "/x"}},  Dialog{Dialog::GoBackFallback{"nope", "1", "v0.9", "v1"}},
      Dialog{Dialog::Version{"nope"}},        Dialog{Dialog::LaunchFlags{"nope", ""}},
  };
  for (const Dialog& dialog : dialogs) {
    Dialogs d;
    d.open(dialog);
    EXPECT_FALSE(d.w.ui.dialog) << dialog.kind_word();
    EXPECT_TRUE(d.w.script->sent_of<cmd::Install>().empty());
  }
  // Notes without a latest release have no subject either.
  Dialogs d;
  // The app is known here, but the sheet takes its text from the latest release, so clearing that
  // leaves nothing to show.
  d.w.entry("lumetto").latest.reset();
  d.open(Dialog{Dialog::Notes{"lumetto"}});
  EXPECT_FALSE(d.w.ui.dialog);
}

namespace {

// A dialog of each kind whose subject is there. A kind added without one here does not compile.
Dialog sample(std::type_identity<Dialog::Notes>) { return Dialog{Dialog::Notes{"lumetto"}}; }
Dialog sample(std::type_identity<Dialog::Uninstall>) { return Dialog{Dialog::Uninstall{"lumetto"}}; }
Dialog sample(std::type_identity<Dialog::UnlockVersion>) { return Dialog{Dialog::UnlockVersion{"lumetto", "v1.2.0"}}; }
Dialog sample(std::type_identity<Dialog::Install>) { return Dialog{Dialog::Install{"lumetto", "/opt/apps"}}; }
Dialog sample(std::type_identity<Dialog::Replace>) {
  return Dialog{Dialog::Replace{"lumetto", "/Applications/Lumetto.app"}};
}
// In order: the app, the version now installed, the tag to go back to, and the tag to reinstall if
// going back fails.
Dialog sample(std::type_identity<Dialog::GoBackFallback>) {
  return Dialog{Dialog::GoBackFallback{"lumetto", "1.4.0", "v1.2.0", "v1.3.0"}};
}
Dialog sample(std::type_identity<Dialog::Settings>) { return Dialog{Dialog::Settings{}}; }
Dialog sample(std::type_identity<Dialog::LauncherUpdate>) {
  core::release::Release release;
  release.tag = "palevo-v0.2.0";
  return Dialog{Dialog::LauncherUpdate{release}};
}
Dialog sample(std::type_identity<Dialog::Version>) { return Dialog{Dialog::Version{"lumetto"}}; }
Dialog sample(std::type_identity<Dialog::LaunchFlags>) { return Dialog{Dialog::LaunchFlags{"lumetto", "--safe"}}; }
// Names a notice by id. The test that opens it has to put a notice with this id among the window's
// alerts, or the dialog has no subject.
Dialog sample(std::type_identity<Dialog::Alert>) { return Dialog{Dialog::Alert{"alert:sample"}}; }
Dialog sample(std::type_identity<Dialog::DeveloperConsent>) { return Dialog{Dialog::DeveloperConsent{}}; }
Dialog sample(std::type_identity<Dialog::DeveloperUninstall>) { return Dialog{Dialog::DeveloperUninstall{"lumetto"}}; }

template <std::size_t... KIND>
std::vector<Dialog> one_of_each(std::index_sequence<KIND...>) {
  // Expands to one sample() call for each alternative of the variant. The empty type_identity
  // value does nothing but select the overload, and the result keeps the variant's order.
  return {sample(std::type_identity<std::variant_alternative_t<KIND, Dialog::Kinds>>{})...};
}

}  // namespace

// Every kind opens as a named modal under a word of its own, and Escape closes it; the alert, which
// only its "OK" closes, stays.
TEST(DialogBodies, EveryKindOpensAndEscapeClosesIt) {
  // The length comes from KINDS, so a new kind joins this test without an edit here.
  const std::vector<Dialog> dialogs = one_of_each(std::make_index_sequence<Dialog::KINDS>{});
  std::set<std::string_view> words;
  for (const Dialog& dialog : dialogs) {
    // insert() reports false in `second` for a word that is already there, which is how two kinds
    // sharing a word are found.
    EXPECT_TRUE(words.insert(dialog.kind_word()).second) << dialog.kind_word();
    Dialogs d;
    // Set for each kind, though just some need them: the unlock dialog wants its pin and the notes
    // want a release. This keeps the loop free of special cases.
    settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.2.0"};
    d.entry_latest("lumetto", "1.0.0");
    core::notices::Notice alert;
    alert.id = "alert:sample";
    alert.title = "Heads up";
    // Queued for the alert kind alone. With any other kind a waiting alert would open once the
    // dialog closed, and the check at the end that no dialog is shown would find it.
    if (dialog.is_alert()) d.w.ui.alerts = {alert};
    d.open(dialog);
    d.frame();
    ASSERT_TRUE(d.w.ui.dialog) << dialog.kind_word();
    EXPECT_TRUE(d.w.ui.dialog->same_dialog(dialog)) << dialog.kind_word();
    EXPECT_TRUE(d.dialog_name()) << dialog.kind_word();
    d.w.frames.key(gui::Key::Escape);
    d.frame();
    const bool alert_kind = dialog.is_alert();
    // One comparison covers both outcomes: after Escape a dialog is still open exactly when it is
    // the alert.
    EXPECT_EQ(d.w.ui.dialog.has_value(), alert_kind) << dialog.kind_word();
    if (alert_kind) {
      d.click("OK");
      EXPECT_FALSE(d.w.ui.dialog) << dialog.kind_word();
      // The alert confirmed, none is left to open.
      EXPECT_TRUE(d.w.ui.settings().dismissed_notices.contains(alert.id));
    }
    // The frame that closed it drew it a last time.
    d.frame();
    EXPECT_FALSE(d.dialog_name()) << dialog.kind_word();
  }
}

// The version dialog keeps the track it opened on: closed without an install, a track changed
// meanwhile goes back to it.
TEST(DialogBodies, TheVersionDialogClosedWithoutAnInstallPutsTheTrackBack) {
  // The opening frame is where the track is remembered, so the pin has to be in the settings
  // before open() and the change has to come after it.
  Dialogs d;
  settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.2.0"};
  d.open(Dialog{Dialog::Version{"lumetto"}});
  // As choosing Stable in its picker does.
  settings_of(d.w.ui).versions.erase("lumetto");
  // Draws the dialog once with the changed track, so the restore is tested after a frame that has
  // seen the change and not merely against an untouched dialog.
  d.frame();
  d.w.frames.key(gui::Key::Escape);
  d.frame();
  EXPECT_FALSE(d.w.ui.dialog);
  ASSERT_TRUE(d.w.ui.settings().versions.contains("lumetto"));
  EXPECT_EQ(d.w.ui.settings().versions.at("lumetto"), proto::VersionTrack(proto::Pinned{"v1.2.0"}));
}

TEST(DialogBodies, SentencesNameTheAppAndHowItGoes) {
  struct Case {
    std::optional<Origin> origin;  // none: no installed copy detected
    const char* sentence;
  };
  // The sentence depends on where the installed copy came from: a bundle goes to the Trash, a
  // Windows installation is removed by Windows, and packages go through the package manager. An
  // unknown origin gets the same sentence as the launcher's own record. The RPM and Arch rows give
  // just the beginning, which is enough because shows() finds parts.
  const Case cases[] = {
      {Origin::LauncherRecord, "The app will be removed. Your documents and settings stay."},
      {Origin::AppBundle, "The app will be moved to the Trash. Your documents and settings stay."},
      {Origin::WindowsInstaller,
       "Windows will remove it like any installed program. Your documents and settings stay."},
      {Origin::DebianPackage, "Your system's package manager will remove it, and may ask for your password."},
      {Origin::RpmPackage, "Your system's package manager will remove it"},
      {Origin::ArchPackage, "Your system's package manager will remove it"},
      {Origin::Flatpak, "The app will be removed. Your documents and settings stay."},
      {std::nullopt, "The app will be removed. Your documents and settings stay."},
  };
  for (const Case& c : cases) {
    Dialogs d;
    auto& e = d.w.entry("lumetto");
    // Cleared first, so the row without an origin really has no installed copy, whatever the
    // window's fixture put there.
    e.installed.reset();
    if (c.origin) {
      e.installed = app_fixture::installed("1.0.0");
      e.installed->origin = *c.origin;
    }
    d.open(Dialog{Dialog::Uninstall{"lumetto"}});
    EXPECT_TRUE(d.shows("Uninstall Lumetto?"));
    EXPECT_TRUE(d.shows(c.sentence)) << (c.origin ? static_cast<int>(*c.origin) : -1);
  }

  Dialogs d;
  d.open(Dialog{Dialog::Replace{"lumetto", "/Applications/Lumetto {name}.app"}});
  EXPECT_TRUE(d.shows("Replace what's there?"));
  // The path is filled in as given, after the lookup; its own braces stay.
  EXPECT_TRUE(d.shows("/Applications/Lumetto {name}.app already exists. Installing Lumetto will overwrite it."));
}

// A screen reader hears every text a dialog draws, and the dialog by its title.
TEST(DialogBodies, EveryTextIsOnTheTreeAndTheDialogIsNamedByItsTitle) {
  struct Case {
    const char* title;
    std::function<void(Dialogs&)> set_up;
    Dialog dialog;
  };
  const auto none = [](Dialogs&) {};
  const auto notes = [](std::string text) {
    // The text is captured by value because the returned function runs later, when `text` of the
    // outer lambda is gone.
    return [text](Dialogs& d) {
      auto release = launcher_ui_support::release_of("v1.5.0", {{launcher_ui_support::mac_dmg("lumetto", "1.5.0"), 1'000}});
      release.notes = text;
      d.w.entry("lumetto").latest = launcher_ui_support::latest_of(release);
    };
  };
  // Stores an error in place of the list of releases. The version picker then has a reason to show
  // where its entries would be, and that reason must be read out too.
  const auto versions = [](Dialogs& d) {
    auto& e = d.w.entry("lumetto");
    e.installed = app_fixture::installed("1.2.0");
    e.latest = mac_latest("lumetto", "1.5.0");
    d.w.ui.versions["lumetto"] =
        std::unexpected(std::string("The launcher has used its GitHub requests for now; try again in 59 min."));
  };
  // Some rows are chosen to draw more than the plain dialog. The launch options hold a quote that
  // isn't closed, which adds the warning, and the notes appear once with paragraphs and a list and
  // once empty, which brings up the sentence that stands in for them.
  const Case cases[] = {
      {"Uninstall Lumetto?", none, Dialog{Dialog::Uninstall{"lumetto"}}},
      {"Unlock version?", [](Dialogs& d) { settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.2.0"}; },
       Dialog{Dialog::UnlockVersion{"lumetto", "v1.2.0"}}},
      {"Lumetto · Choose version", versions, Dialog{Dialog::Version{"lumetto"}}},
      {"Lumetto", none, Dialog{Dialog::Install{"lumetto", "/opt/apps"}}},
      {"Replace what's there?", none, Dialog{Dialog::Replace{"lumetto", "/Applications/Lumetto.app"}}},
      {"Go back to 1.2.0?", none, Dialog{Dialog::GoBackFallback{"lumetto", "1.4.0", "v1.2.0", "v1.3.0"}}},
      {"Lumetto launch options", none, Dialog{Dialog::LaunchFlags{"lumetto", "--safe \"open"}}},
      {"Lumetto 1.5.0", notes("Faster brushes\n\n- Softer edges\n- A **bolder** ink"),
       Dialog{Dialog::Notes{"lumetto"}}},
      {"Lumetto 1.5.0", notes(""), Dialog{Dialog::Notes{"lumetto"}}},
  };
  for (const Case& c : cases) {
    // Linux is used because the install dialog adds its sentence about AppImage there, giving one
    // more text that must be on the tree.
    Dialogs d(on(Os::Linux));
    c.set_up(d);
    d.open(c.dialog);
    d.frame();
    ASSERT_TRUE(d.w.ui.dialog) << c.title;
    EXPECT_EQ(d.dialog_name(), std::optional<std::string>(c.title));
    // Compared with an empty list instead of asking empty(), so that a failure prints the texts
    // that were missed.
    EXPECT_EQ(d.unread(), std::vector<std::string>{}) << c.title;
  }

  // The version picker's popup, open: its reason for having no list is read too.
  Dialogs d(on(Os::Linux));
  versions(d);
  d.open(Dialog{Dialog::Version{"lumetto"}});
  const auto* picker = d.node("Latest release");
  ASSERT_NE(picker, nullptr);
  // click() looks the drop-down up again by the value it shows. It draws the frame that takes the
  // click, and the next frame shows the popup.
  d.click("Latest release");
  d.frame();
  EXPECT_TRUE(d.shows("The launcher has used its GitHub requests for now; try again in 59 min."));
  EXPECT_EQ(d.unread(), std::vector<std::string>{});

  // The alert popup is named by its title too.
  Dialogs alert;
  core::notices::Notice n;
  n.id = "alert:x";
  n.title = "Heads up";
  n.body = "Servers are down for an hour.";
  // An alert needs no open(): drawing a frame while no dialog is set brings up the first one
  // waiting.
  alert.w.ui.alerts = {n};
  alert.frame();
  EXPECT_EQ(alert.dialog_name(), std::optional<std::string>("Heads up"));
  EXPECT_EQ(alert.unread(), std::vector<std::string>{});
}

// Each picker reports the face it shows as its value.
TEST(VersionDialog, ThePickerReportsItsChoice) {
  Dialogs d;
  auto& e = d.w.entry("lumetto");
  e.installed = app_fixture::installed("1.2.0");
  e.latest = mac_latest("lumetto", "1.5.0");
  // This pin is neither the installed nor the latest version. The picker must still show it as it
  // is stored instead of falling back to a known release.
  settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.0.0"};
  d.open(Dialog{Dialog::Version{"lumetto"}});
  // Found by its value, since the drop-down takes its name from the caption beside it. The checks
  // below follow labelled_by to that caption.
  const auto* picker = d.node("v1.0.0");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->role, gui::access::Role::ComboBox);
  EXPECT_EQ(picker->value, std::optional<std::string>("v1.0.0"));
  ASSERT_EQ(picker->labelled_by.size(), 1U);
  const auto* caption = d.out.platform_output.accessibility_update->find(picker->labelled_by.front());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->label, std::optional<std::string>("Version"));
}

namespace {

// The open list of a dialog's drop-down: the largest filled frame of the layer drawn on top.
std::optional<gui::Rect> open_list(const gui::FullOutput& out) {
  std::optional<gui::Rect> list;
  if (out.layers.empty()) return list;
  // Layers are kept in drawing order, so the last one is on top; while a drop-down is open that is
  // its list.
  for (const auto& s : out.layers.back().shapes) {
    const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v);
    // Frames with a fully transparent fill are left out, as they cover nothing. Of the rest the
    // one with the largest area wins, because rows within the list may have filled frames of their
    // own.
    if (r != nullptr && r->fill.a > 0 && (!list || r->rect.width() * r->rect.height() > list->width() * list->height()))
      list = r->rect;
  }
  return list;
}

// Whether the layer drawn on top shows `text`.
bool on_top(const gui::FullOutput& out, std::string_view text) {
  // Asked first because back() on an empty vector is undefined.
  if (out.layers.empty()) return false;
  return std::ranges::any_of(out.layers.back().shapes, [&](const gui::ClippedShape& s) {
    const auto* t = std::get_if<gui::shape::Text>(&s.shape.v);
    // The whole text must match, unlike shows(), and just the top layer counts. The closed box
    // shows the same words in a lower layer, so a looser search would pass without an open list.
    return t != nullptr && t->galley->text == text;
  });
}

// The texts of the layers beneath the top one that lie across the rows of `list`, with their places.
std::vector<std::pair<std::string, gui::Rect>> texts_under(const gui::FullOutput& out, gui::Rect list) {
  std::vector<std::pair<std::string, gui::Rect>> under;
  // Written as i + 1 < size() so that an output without layers doesn't wrap the unsigned
  // subtraction. It also leaves out the top layer, which is the list itself.
  for (std::size_t i = 0; i + 1 < out.layers.size(); ++i) {
    for (const auto& s : out.layers[i].shapes) {
      const auto* t = std::get_if<gui::shape::Text>(&s.shape.v);
      if (t == nullptr || t->galley->text.empty()) continue;
      const gui::Rect text = gui::Rect::from_min_size(t->pos, t->galley->rect.size());
      // Only the heights are compared; whether a text sticks out sideways is for the caller to
      // judge. A text that merely touches the list's upper or lower edge doesn't count as under
      // it.
      if (text.max.y <= list.min.y || text.min.y >= list.max.y) continue;
      under.emplace_back(t->galley->text, text);
    }
  }
  return under;
}

}  // namespace

// The version dialog's open list covers the sentences it lies over whole, at the dialog's widest,
// its narrowest and between: no letter of them shows beside it.
TEST(VersionDialog, TheOpenListCoversTheSentencesUnderIt) {
  // The window's width decides the dialog's, so these three give an in-between, a widest and a
  // narrowest one. The low heights leave little room below the box.
  for (const gui::Vec2 screen : {gui::Vec2{560, 300}, gui::Vec2{960, 640}, gui::Vec2{300, 420}}) {
    SCOPED_TRACE(screen.x);
    Dialogs d({}, screen);
    d.open(Dialog{Dialog::Version{"lumetto"}});
    d.frame();
    d.click("Latest release");
    d.frame();
    d.frame();
    const auto list = open_list(d.out);
    ASSERT_TRUE(list) << "the list opened";
    const auto under = texts_under(d.out, *list);
    for (const auto& [shown, text] : under) {
      // The list has to span each such text from left to right. A text from 40 to 300 under a list
      // from 60 to 320 would leave its first letters standing beside the list.
      EXPECT_TRUE(list->min.x <= text.min.x && text.max.x <= list->max.x)
          << shown << " shows beside the list: " << text.min.x << ".." << text.max.x << " under " << list->min.x << ".."
          << list->max.x;
    }
    // Keeps the loop above from passing for want of anything to check, as it would if the list
    // opened where no text lies.
    EXPECT_FALSE(under.empty()) << "the list lies over the sentences";
  }
}

// A list of one release, published within the hour, is short; open, it still reaches past the
// sentences under the box: none shows cut in two at its edge, half under it and half below.
TEST(VersionDialog, AShortOpenListCutsNoSentenceAtItsEdge) {
  for (const gui::Vec2 screen : {gui::Vec2{560, 420}, gui::Vec2{960, 640}, gui::Vec2{300, 520}}) {
    SCOPED_TRACE(screen.x);
    Dialogs d({}, screen);
    auto release =
        launcher_ui_support::release_of("v1.5.0", {{launcher_ui_support::mac_dmg("lumetto", "1.5.0"), 1'000}});
    // Twenty minutes before the script's clock, in seconds. The script's own time is used so that
    // the result doesn't depend on when the test runs.
    release.published_at = d.w.script->now - 20 * 60;
    d.w.entry("lumetto").latest = launcher_ui_support::latest_of(release);
    // The same release is both the latest and the whole list, which leaves the popup a single
    // entry.
    d.w.ui.versions["lumetto"] = std::vector<palevo_launcher_core::release::Release>{release};
    d.open(Dialog{Dialog::Version{"lumetto"}});
    d.frame();
    d.click("v1.5.0 (latest release)");
    d.frame();
    d.frame();
    const auto list = open_list(d.out);
    // Checks that the entry itself is on the top layer. open_list() alone would accept the largest
    // frame of whatever happened to be drawn last.
    ASSERT_TRUE(list && on_top(d.out, "v1.5.0 (latest release)")) << "the list opened with its one entry";
    const auto under = texts_under(d.out, *list);
    for (const auto& [shown, text] : under) {
      // A text that starts within the list's height must also end within it. One from 190 to 206
      // under a list ending at 200 would show its lower 6 points.
      EXPECT_LE(text.max.y, list->max.y) << shown << " shows below the list's edge: " << text.min.y << ".."
                                         << text.max.y << " under a list ending at " << list->max.y;
    }
    EXPECT_FALSE(under.empty()) << "the list lies over the sentences";
  }
}

// A toast that answers a press in a dialog is drawn over the dialog, clear of its foot, and takes
// its own click there: the click dismisses it and leaves the dialog open.
TEST(DialogBodies, AToastShowsOverTheOpenDialogAndTakesItsClick) {
  Dialogs d({}, {960, 640});
  // Set directly and not through open(), because the helper's frame draws just the dialogs and
  // this test needs the toasts in the same frame.
  d.w.ui.dialog = Dialog{Dialog::Settings{}};
  d.w.ui.queue_toast("the file is not valid JSON", palevo_launcher_ui::app::ToastKind::Error);
  // Mirrors the order of a window's frame: a new frame number opens the action queue, the dialogs
  // are drawn, their actions are flushed, and the toasts come last. Drawing the toasts before the
  // dialogs would change which of them ends up on top.
  const auto frame = [&] {
    d.w.ui.begin_actions_frame(++d.w.frame_nr);
    d.out = d.w.frames.frame([&](const gui::Context& c) {
      d.w.ui.dialogs(c, d.w.host, palevo_launcher_ui::app::dialog_bodies());
      d.w.ui.flush_actions();
      d.w.ui.rooms().toasts.show(c, d.w.ui, d.w.ui);
    });
  };
  frame();
  frame();
  const auto* toast = d.node("the file is not valid JSON");
  ASSERT_TRUE(toast != nullptr && toast->bounds);
  const auto* done = d.node("Done");
  ASSERT_TRUE(done != nullptr && done->bounds);
  const gui::Rect both = toast->bounds->intersect(*done->bounds);
  // Rectangles that don't meet intersect to a negative size in at least one direction, so a real
  // overlap needs both width and height above zero.
  EXPECT_FALSE(both.width() > 0 && both.height() > 0) << "the toast covers the dialog's button";
  // Drawn after the dialog's own layer.
  std::optional<std::size_t> dialog_at, toast_at;
  // Notes the layer in which each text was painted, the last one if it occurs more than once. The
  // button's text is accepted in capitals or as written, so a change of button style doesn't break
  // the test.
  for (std::size_t i = 0; i < d.out.layers.size(); ++i)
    for (const auto& sh : d.out.layers[i].shapes)
      if (const auto* t = std::get_if<gui::shape::Text>(&sh.shape.v)) {
        if (t->galley->text == "DONE" || t->galley->text == "Done") dialog_at = i;
        if (t->galley->text == "the file is not valid JSON") toast_at = i;
      }
  ASSERT_TRUE(dialog_at && toast_at);
  EXPECT_GT(*toast_at, *dialog_at);
  // `toast` points into the current output, so its position has to be used before frame() replaces
  // it.
  d.w.frames.click(toast->bounds->center());
  frame();
  frame();
  EXPECT_TRUE(d.w.ui.rooms().toasts.shown.empty());
  // The toast lies outside the dialog's buttons, where a click could pass for one on the backdrop.
  // The dialog staying open shows that the toast took the click for itself.
  EXPECT_TRUE(d.w.ui.dialog);
}

// The folder typed in the dialog is a setting and not part of the install command. If the command
// went out first, the back end would still be working with the old folder.
TEST(DialogBodies, InstallStoresThePerAppFolderBeforeItsCommand) {
  for (const bool typed : {true, false}) {
    Dialogs d;
    // An older folder is in place for both rounds: a typed one must replace it, and an empty field
    // must remove the app's own entry instead of storing an empty path.
    settings_of(d.w.ui).install_locations.per_app["lumetto"] = "/old";
    d.open(Dialog{Dialog::Install{"lumetto", typed ? "/opt/apps" : ""}});
    EXPECT_TRUE(d.shows("Install folder"));
    EXPECT_FALSE(d.shows("Custom folders use AppImage on Linux."));
    d.click("Install");
    const auto& per_app = settings_of(d.w.ui).install_locations.per_app;
    EXPECT_EQ(per_app.contains("lumetto"), typed);
    if (typed) {
      EXPECT_EQ(per_app.at("lumetto"), "/opt/apps");
    }
    // The options carrying the folder reach the back end before the install.
    const auto& sent = d.w.script->sent;
    // ASSERT guards the search that follows, which uses this position as its end.
    const auto install = std::ranges::find(sent, proto::Command{cmd::Install{"lumetto"}});
    ASSERT_NE(install, sent.end());
    // Searches just the stretch before the install and returns `install` itself when nothing is
    // found. A Configure sent afterwards, or one with the old folders, therefore fails the check
    // below.
    const auto configure = std::find_if(sent.begin(), install, [&](const proto::Command& c) {
      const auto* x = std::get_if<cmd::Configure>(&c);
      return x != nullptr && x->options.install_locations == d.w.ui.settings().install_locations;
    });
    EXPECT_NE(configure, install) << typed;
  }
  // On Linux the field is told about AppImage; the hint is the root when one is set.
  Dialogs d(on(Os::Linux));
  settings_of(d.w.ui).install_locations.root = "/srv/apps";
  // The field is empty, so "/srv/apps" can be found only because the empty field shows the common
  // folder as its hint.
  d.open(Dialog{Dialog::Install{"lumetto", ""}});
  EXPECT_TRUE(d.shows("Custom folders use AppImage on Linux."));
  EXPECT_TRUE(d.shows("/srv/apps"));
}

TEST(DialogBodies, NotesShowDateOrTheNotFetchedSentence) {
  Dialogs d;
  auto release = launcher_ui_support::release_of("v1.5.0", {{launcher_ui_support::mac_dmg("lumetto", "1.5.0"), 1'000}});
  release.notes = "Faster brushes";
  d.w.entry("lumetto").latest = launcher_ui_support::latest_of(release);
  d.open(Dialog{Dialog::Notes{"lumetto"}});
  EXPECT_TRUE(d.shows("Lumetto 1.5.0"));
  EXPECT_TRUE(d.shows("Faster brushes"));
  std::string released = "Released " + palevo_launcher_ui::views::date_text(*release.published_at);
  // The line may be painted in capitals, so both forms are accepted, and the wording is checked
  // without tying the test to the text style.
  std::string capitals = released;
  for (char& ch : capitals) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(d.shows(released) || d.shows(capitals));
  EXPECT_TRUE(d.button("Close"));

  // Empty notes stand for text that wasn't fetched, and the sheet then points to the release page.
  // Without a publishing date the whole "Released" line has to go. The sheet is still open, so
  // this also shows that it reads the entry anew in each frame.
  release.notes.clear();
  release.published_at.reset();
  d.w.entry("lumetto").latest = launcher_ui_support::latest_of(release);
  d.frame();
  EXPECT_TRUE(d.shows("These notes weren't fetched (GitHub's request limit was reached). They're on the release page."));
  EXPECT_FALSE(d.shows("Released") || d.shows("RELEASED"));
  // Removing the app closes the sheet on the next pass.
  std::erase_if(d.w.ui.entries, [](const auto& e) { return e.app->id == "lumetto"; });
  d.frame();
  EXPECT_FALSE(d.w.ui.dialog);
}

// The usual starting point for the version dialog: 1.2.0 is installed, 1.5.0 is the latest, and
// nothing is pinned, so the dialog offers v1.5.0 unless a test changes the entry before
// open_version().
struct VersionCase : Dialogs {
  VersionCase() {
    auto& e = w.entry("lumetto");
    e.installed = app_fixture::installed("1.2.0");
    e.latest = mac_latest("lumetto", "1.5.0");
    // Puts a remembered track in place before the dialog opens, so a test can see whether
    // installing clears it.
    w.ui.rooms().version.track_before = std::pair{std::string("lumetto"), proto::VersionTrack{}};
  }
  void open_version() { open(Dialog{Dialog::Version{"lumetto"}}); }
};

TEST(VersionDialog, InstallButtonStates) {
  {
    VersionCase d;
    d.open_version();
    EXPECT_TRUE(d.shows("Lumetto · Choose version"));
    EXPECT_TRUE(d.shows("Nightly builds use a separate install and settings. Stable updates stay unchanged."));
    ASSERT_TRUE(d.button("Install version v1.5.0"));
    EXPECT_TRUE(d.enabled("Install version v1.5.0"));
    d.click("Install version v1.5.0");
    EXPECT_EQ(d.w.script->sent_of<cmd::Install>(), std::vector{cmd::Install{"lumetto"}});
    // Installing confirms the track. Were the remembered one left here, closing the dialog would
    // put it back over the choice just installed.
    EXPECT_FALSE(d.w.ui.rooms().version.track_before);
    EXPECT_FALSE(d.w.ui.dialog);
  }
  {
    // Installed already, though a refusal would apply.
    VersionCase d;
    // Two reasons to disable the button meet: the version is there already and no download fits.
    // The face must say "Installed", which tells the user more than a refusal would.
    auto& e = d.w.entry("lumetto");
    e.installed = app_fixture::installed("1.5.0");
    e.downloadable = false;
    d.open_version();
    ASSERT_TRUE(d.button("Installed"));
    EXPECT_FALSE(d.enabled("Installed"));
  }
  {
    // No download for this copy: disabled, the refusal on hover.
    VersionCase d;
    d.w.entry("lumetto").downloadable = false;
    d.open_version();
    ASSERT_TRUE(d.button("Install version v1.5.0"));
    EXPECT_FALSE(d.enabled("Install version v1.5.0"));
    // Takes the sentence from the rule the app itself has for it, so the test follows a change of
    // wording. The ASSERT makes sure there is a refusal before it is dereferenced.
    const auto refusal = versions::version_refusal(d.w.ui, d.w.entry("lumetto"), "v1.5.0");
    ASSERT_TRUE(refusal);
    d.hover("Install version v1.5.0");
    // Draws up to six more frames and stops as soon as the tooltip is there, so the test doesn't
    // depend on its exact delay.
    for (int i = 0; i < 6 && !d.shows(*refusal); ++i) d.frame();
    EXPECT_TRUE(d.shows(*refusal));
    // Clicking the disabled button is tried as well: it has to be without effect and not merely
    // look disabled.
    d.click("Install version v1.5.0");
    EXPECT_TRUE(d.w.script->sent_of<cmd::Install>().empty());
  }
  // The same state twice, with and without a check running. With no version to offer there is an
  // inactive "Checking…" button during the check and none afterwards, while Close is there both
  // times.
  for (const bool checking : {true, false}) {
    // The nightly track before any developer build is known.
    VersionCase d;
    settings_of(d.w.ui).versions["lumetto"] = proto::Nightly{};
    d.w.ui.check_running = checking;
    d.open_version();
    if (versions::chosen_tag(d.w.ui, settings_of(d.w.ui), d.w.entry("lumetto")))
      GTEST_SKIP() << "the nightly track picked a release";
    EXPECT_EQ(d.button("Checking…"), checking);
    if (checking) {
      EXPECT_FALSE(d.enabled("Checking…"));
    }
    EXPECT_TRUE(d.button("Close"));
  }
  {
    VersionCase d;
    // Where the launcher can't install at all, the install button is left out altogether instead
    // of being shown disabled.
    d.w.ui.capabilities.installs = false;
    d.open_version();
    EXPECT_TRUE(d.button("Close"));
    EXPECT_FALSE(d.button("Install version v1.5.0"));
  }
}

TEST(VersionDialog, InstallsByTheTrackAndNotes) {
  {
    // A pin older than the installed version installs as the pin says.
    VersionCase d;
    // Newer than the pin, so following the pin means going back. The plain install is enough for
    // that, since the pin in the settings already names the version.
    d.w.entry("lumetto").installed = app_fixture::installed("1.6.0");
    settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"v1.5.0"};
    d.open_version();
    ASSERT_TRUE(d.enabled("Install version v1.5.0"));
    d.click("Install version v1.5.0");
    EXPECT_EQ(d.w.script->sent_of<cmd::Install>().size(), 1U);
    EXPECT_TRUE(d.w.script->sent_of<cmd::InstallVersion>().empty());
  }
  {
    // Going back without a pin goes through the versioned install, with no fallback.
    VersionCase d;
    // The same step back from 1.6.0 to 1.5.0, this time without a pin. The command has to name the
    // version itself, so InstallVersion is sent in place of Install.
    d.w.entry("lumetto").installed = app_fixture::installed("1.6.0");
    d.open_version();
    ASSERT_TRUE(d.enabled("Install version v1.5.0"));
    d.click("Install version v1.5.0");
    const std::vector want{cmd::InstallVersion{"lumetto", "v1.5.0", std::nullopt}};
    EXPECT_EQ(d.w.script->sent_of<cmd::InstallVersion>(), want);
    EXPECT_TRUE(d.w.script->sent_of<cmd::Install>().empty());
  }
  {
    VersionCase d;
    // Added by hand so that the dialog finds this app's entry; without one it would close at once.
    d.w.ui.entries.push_back(app_fixture::entry("brontel"));
    d.open(Dialog{Dialog::Version{"brontel"}});
    EXPECT_TRUE(d.shows("Enable automatic installs in Settings to follow new nightly builds."));
    // The first dialog is taken away and a frame drawn without it, so that the window can finish
    // with it before the next one opens.
    d.w.ui.dialog.reset();
    d.frame();
    // The launcher itself is accepted as a subject here, under an id of its own.
    d.open(Dialog{Dialog::Version{"palevo-launcher"}});
    EXPECT_TRUE(d.shows("Enable automatic installs in Settings to follow new nightly builds."));
    EXPECT_TRUE(d.button("Close"));
  }
}

TEST(GoBackDialog, TitleAndSentenceUseVersionTexts) {
  Dialogs d;
  // Shows how tags become text: "v1.2.0" is written 1.2.0, a suffix such as "-beta" is kept, and
  // "release-x", which holds no version number, appears as it is.
  d.open(Dialog{Dialog::GoBackFallback{"lumetto", "1.4.0-beta", "v1.2.0", "release-x"}});
  EXPECT_TRUE(d.shows("Go back to 1.2.0?"));
  EXPECT_TRUE(d.shows("Lumetto 1.4.0-beta isn't published, so if going back to 1.2.0 fails, the launcher reinstalls "
                      "release-x instead."));
}

TEST(UnlockDialog, DropsOnlyTheSamePin) {
  {
    Dialogs d;
    settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"1.2.0"};
    d.open(Dialog{Dialog::UnlockVersion{"lumetto", "1.2.0"}});
    EXPECT_TRUE(d.shows("Lumetto is pinned to 1.2.0. Follow the latest release instead?"));
    // Counted after opening, as Configure may already have been sent by then. The test then asks
    // for exactly one more.
    const std::size_t configured = d.w.script->count<cmd::Configure>();
    d.click("Unlock");
    EXPECT_FALSE(d.w.ui.settings().versions.contains("lumetto"));
    EXPECT_EQ(d.w.script->count<cmd::Configure>(), configured + 1);
    // Following the latest release again calls for a fresh look at what that is, so unlocking
    // sends one check along with the changed settings.
    EXPECT_EQ(d.w.script->count<cmd::Check>(), 1U);
    EXPECT_FALSE(d.w.ui.dialog);
  }
  {
    // The launcher's own pin, from the settings dialog, which comes back.
    Dialogs d;
    // The launcher's pin lives in a field of its own and not in the map of app versions, so
    // unlocking has to tell the two apart by the id.
    settings_of(d.w.ui).launcher_version = proto::Pinned{"0.1.0"};
    d.open(Dialog{Dialog::UnlockVersion{"palevo-launcher", "0.1.0"}});
    d.click("Unlock");
    EXPECT_TRUE(d.w.ui.settings().launcher_version.is_stable());
    EXPECT_EQ(d.w.ui.dialog, (Dialog{Dialog::Settings{}}));
  }
  {
    // The pin moved while the dialog was open: nothing is sent, the dialog still closes.
    Dialogs d;
    settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"1.2.0"};
    d.open(Dialog{Dialog::UnlockVersion{"lumetto", "1.2.0"}});
    // The dialog still holds 1.2.0 while the settings now say 1.3.0. Unlocking compares the two
    // and leaves a pin that the user didn't confirm.
    settings_of(d.w.ui).versions["lumetto"] = proto::Pinned{"1.3.0"};
    const auto sent = d.w.script->sent.size();
    d.click("Unlock");
    EXPECT_EQ(d.w.ui.settings().versions.at("lumetto"), proto::VersionTrack{proto::Pinned{"1.3.0"}});
    EXPECT_EQ(d.w.script->sent.size(), sent);
    EXPECT_FALSE(d.w.ui.dialog);
  }
}

TEST(LaunchFlagsDialog, ChecksEachKeystrokeAndStoresTheTrimmedText) {
  struct Case {
    const char* text;
    bool valid;
    std::optional<std::string> stored;  // none: the entry is removed
  };
  // The quoting rules, row by row. Double quotes may stand within single ones. A backslash doesn't
  // shield a quote, so the third text leaves one open. White space alone counts as empty and
  // removes the entry, whereas a pair of empty quotes is a real, empty argument and is stored.
  const Case cases[] = {
      {R"(--mode "two words" 'say "hi"')", true, R"(--mode "two words" 'say "hi"')"},
      {R"(--mode "open)", false, {}},
      {R"(\"escaped)", false, {}},
      {"    ", true, std::nullopt},
      {"\u3000 --x \u3000", true, "--x"},  // an ideographic space is white space too
      {R"("")", true, R"("")"},
      {"", true, std::nullopt},
  };
  for (const Case& c : cases) {
    Dialogs d;
    // An earlier value is there in each case, so that storing, removing and refusing leave three
    // different results.
    settings_of(d.w.ui).launch_flags["lumetto"] = "--before";
    const std::string text = c.text;
    d.open(Dialog{Dialog::LaunchFlags{"lumetto", text}});
    EXPECT_TRUE(d.shows("Lumetto launch options"));
    EXPECT_EQ(d.enabled("Save"), c.valid) << c.text;
    if (c.valid) {
      EXPECT_TRUE(d.shows("Separate flags with spaces. Quote a value that has spaces in it.")) << c.text;
    } else {
      // A missing warning fails here too, since colour_of() returns nothing for a text that isn't
      // painted.
      EXPECT_EQ(d.colour_of("A quote isn't closed."), palevo_launcher_ui::theme::Palette::LIGHT.bad) << c.text;
    }
    // Pressed for the invalid texts as well. There the button is disabled, so the dialog must stay
    // open and the earlier options must stay stored.
    d.click("Save");
    if (!c.valid) {
      EXPECT_TRUE(d.w.ui.dialog) << c.text;
      EXPECT_EQ(d.w.ui.settings().launch_flags.at("lumetto"), "--before");
      continue;
    }
    EXPECT_FALSE(d.w.ui.dialog);
    if (c.stored) {
      EXPECT_EQ(d.w.ui.settings().launch_flags.at("lumetto"), *c.stored) << c.text;
    } else {
      EXPECT_FALSE(d.w.ui.settings().launch_flags.contains("lumetto")) << c.text;
    }
  }
}

// Enter pressed while typing must not count as the Save button: the dialog stays open and no
// options are stored.
TEST(LaunchFlagsDialog, EnterInTheFieldDoesNotSave) {
  Dialogs d;
  d.open(Dialog{Dialog::LaunchFlags{"lumetto", "--x"}});
  // The field is found by its accessible name, and the click gives it the focus that the key press
  // needs.
  d.click("Flags added each time the app is opened");
  d.w.frames.key(gui::Key::Enter);
  d.frame();
  EXPECT_TRUE(d.w.ui.dialog);
  EXPECT_FALSE(d.w.ui.settings().launch_flags.contains("lumetto"));
}

// The install pages drawn on their own, each frame as the settings dialog draws them.
struct Pages : Dialogs {
  using Dialogs::Dialogs;
  // Stores the page's output in the inherited `out`, so node(), shows() and the others work on a
  // bare page as they do on a dialog.
  void draw(const std::function<void(gui::Ui&)>& page) {
    out = w.frames.page([&](gui::Ui& ui) { page(ui); });
  }
  void install_page() {
    draw([&](gui::Ui& ui) { settings_dialog::settings_install(ui, w.ui, settings_of(w.ui), w.host); });
  }
  // Clicks a control of the install page and draws the page that sees it.
  void press(std::string_view label) {
    // Stands in for click(), which would draw a dialog frame next and not the page that has to see
    // the press.
    const auto* n = node(label);
    ASSERT_TRUE(n != nullptr && n->bounds) << label;
    w.frames.click(n->bounds->center());
    install_page();
  }
  void keep(std::initializer_list<std::string_view> ids) { w.keep_only(ids); }
};

TEST(InstallPages, SystemDefaultIsTheOneFolderAllAppsShare) {
  Pages d(on(Os::Windows));
  // The default folder depends on all the listed apps, so the list is cut to the two whose
  // releases the test controls.
  d.keep({"lumetto", "pigmora"});
  d.w.host.folders = {{PackageKind::Msi, "C:\\Program Files"}, {PackageKind::PortableZip, "C:\\Users\\u\\Apps"}};
  // No latest release known yet.
  EXPECT_EQ(settings_dialog::system_install_folder(d.w.ui, settings_of(d.w.ui), d.w.host), std::nullopt);
  d.install_page();
  EXPECT_TRUE(d.shows("System default"));

  // The end of the file name decides the kind of package, so the test picks an app's kind by its
  // tail: ".msi" for the installer, "-portable.zip" for the portable one.
  const auto windows_latest = [](std::string_view id, std::string_view tail) {
    return launcher_ui_support::latest_of(
        launcher_ui_support::release_of("v1.0.0", {{std::string(id) + std::string(tail), 1'000}}));
  };
  d.w.entry("lumetto").latest = windows_latest("lumetto", "_1.0.0_x64_en-US.msi");
  d.w.entry("pigmora").latest = windows_latest("pigmora", "_1.0.0_x64_en-US.msi");
  EXPECT_EQ(settings_dialog::system_install_folder(d.w.ui, settings_of(d.w.ui), d.w.host), "C:\\Program Files");
  d.install_page();
  EXPECT_TRUE(d.shows("C:\\Program Files"));
  EXPECT_FALSE(d.shows("On Linux, custom folders use AppImage format."));

  // Now one app would go to Program Files and the other to the user's folder. With no single
  // answer, the page must say "System default" and not show one of the two.
  d.w.entry("pigmora").latest = windows_latest("pigmora", "-1.0.0-windows-x64-portable.zip");
  EXPECT_EQ(settings_dialog::system_install_folder(d.w.ui, settings_of(d.w.ui), d.w.host), std::nullopt);
  d.install_page();
  EXPECT_TRUE(d.shows("System default"));
  EXPECT_FALSE(d.shows("C:\\Program Files"));

  // A kind the host has no folder for leaves no default.
  d.w.host.folders.erase(PackageKind::PortableZip);
  // The host's general fallback is emptied too, as it could otherwise stand in for the folder just
  // erased.
  d.w.host.default_folder.clear();
  EXPECT_EQ(settings_dialog::system_install_folder(d.w.ui, settings_of(d.w.ui), d.w.host), std::nullopt);
}

TEST(InstallPages, FolderWritesBackEveryFrame) {
  Pages d;
  // A reference into the window's settings, the same object the page writes to, so each check sees
  // what the latest frame stored.
  auto& root = settings_of(d.w.ui).install_locations.root;
  // An empty text becomes "no folder" as soon as the page is drawn. Three spaces are not empty and
  // stay as typed, so the page doesn't trim under the user's hands.
  root = "";
  d.install_page();
  EXPECT_EQ(root, std::nullopt);
  root = "   ";
  d.install_page();
  EXPECT_EQ(root, "   ");

  // Browse starts at the folder, else the default; a cancelled pick changes nothing.
  d.w.host.picked.reset();
  d.press("Browse…");
  EXPECT_EQ(d.w.host.folder_requests.back(), "   ");
  EXPECT_EQ(root, "   ");
  d.w.host.picked = "/Volumes/Apps";
  d.press("Browse…");
  EXPECT_EQ(root, "/Volumes/Apps");
  d.press("Use default");
  EXPECT_EQ(root, std::nullopt);
  // A known release gives its kind and with it a default folder. The root was cleared by "Use
  // default", so Browse now has /Applications to start from.
  d.w.entry("lumetto").latest = mac_latest("lumetto", "1.0.0");
  d.w.host.picked.reset();
  d.press("Browse…");
  EXPECT_EQ(d.w.host.folder_requests.back(), "/Applications");
}

TEST(InstallPages, KindsPagesWriteBack) {
  {
    Pages d(on(Os::Windows));
    auto& s = settings_of(d.w.ui);
    // A disk image is no choice on Windows, so drawing the page replaces it with the installer.
    // The mark for an explicit choice stays unset, because the user hasn't picked anything.
    s.preferred_kinds = {PackageKind::Dmg};
    s.preferred_kinds_explicit = std::nullopt;
    d.draw([&](gui::Ui& ui) { settings_dialog::windows_kinds(ui, settings_of(d.w.ui)); });
    EXPECT_TRUE(d.shows("Installer (.msi)"));
    EXPECT_EQ(s.preferred_kinds, std::vector{PackageKind::Msi});
    EXPECT_EQ(s.preferred_kinds_explicit, std::nullopt);
  }
  {
    Pages d(on(Os::Linux));
    auto& s = settings_of(d.w.ui);
    // Here a kind is stored but marked as not chosen by the user. The page shows "Auto" and leaves
    // the stored kind alone.
    s.preferred_kinds = {PackageKind::Deb};
    s.preferred_kinds_explicit = false;
    d.draw([&](gui::Ui& ui) { settings_dialog::linux_kinds(ui, settings_of(d.w.ui)); });
    EXPECT_TRUE(d.shows("Auto"));
    EXPECT_EQ(s.preferred_kinds, std::vector{PackageKind::Deb});
    // An explicit tarball is shown and kept, even though the list doesn't offer that kind for
    // picking.
    s.preferred_kinds = {PackageKind::TarGz};
    s.preferred_kinds_explicit = true;
    d.draw([&](gui::Ui& ui) { settings_dialog::linux_kinds(ui, settings_of(d.w.ui)); });
    EXPECT_TRUE(d.shows("Tarball (.tar.gz)"));
    EXPECT_EQ(s.preferred_kinds, std::vector{PackageKind::TarGz});
  }
}

TEST(InstallPages, PickingAKindWritesOnlyAChange) {
  Pages d(on(Os::Linux));
  auto& s = settings_of(d.w.ui);
  s.preferred_kinds = {PackageKind::Deb};
  s.preferred_kinds_explicit = false;
  const auto linux_page = [&] { d.draw([&](gui::Ui& ui) { settings_dialog::linux_kinds(ui, settings_of(d.w.ui)); }); };
  // Opens the drop-down that should show `face` and picks `entry`. A failed ASSERT inside leaves
  // just this lambda, so the checks after each call still run.
  const auto pick = [&](std::string_view face, std::string_view entry) {
    linux_page();
    EXPECT_TRUE(d.shows(face));
    // The drop-down is the node the row's label names.
    const gui::access::Node* combo = nullptr;
    for (const auto& [id, n] : d.out.platform_output.accessibility_update->nodes)
      if (!n.labelled_by.empty()) combo = &n;
    ASSERT_TRUE(combo != nullptr && combo->bounds) << face;
    d.w.frames.click(combo->bounds->center());
    // One frame takes the click and the next draws the open list; the same pair follows the choice
    // below.
    linux_page();
    linux_page();
    // The list offers no tarball.
    EXPECT_EQ(d.node("Tarball (.tar.gz)"), nullptr);
    const auto* choice = d.node(entry);
    ASSERT_TRUE(choice != nullptr && choice->bounds) << entry;
    d.w.frames.click(choice->bounds->center());
    linux_page();
    linux_page();
  };
  // The stored kind is the same before and after, so the explicit mark alone tells "Auto" from a
  // chosen Debian package.
  pick("Auto", "Debian package (.deb)");
  EXPECT_EQ(s.preferred_kinds, std::vector{PackageKind::Deb});
  EXPECT_EQ(s.preferred_kinds_explicit, true);
  // Going back to "Auto" clears both: the list is empty and the choice no longer counts as
  // explicit.
  pick("Debian package (.deb)", "Auto");
  EXPECT_TRUE(s.preferred_kinds.empty());
  EXPECT_EQ(s.preferred_kinds_explicit, false);
}

// "Install new apps as" lists each system's kinds in their order.
TEST(InstallPages, KindChoicesInTheirOrder) {
  struct Case {
    Os os;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {Os::Windows, {"Installer (.msi)", "Portable (.zip)"}},
      {Os::Linux,
       {"Auto", "Debian package (.deb)", "RPM package (.rpm)", "Arch package (.pkg.tar.zst)", "Flatpak bundle",
        "AppImage"}},
  };
  for (const Case& c : cases) {
    Pages d(on(c.os));
    const auto page = [&] {
      d.draw([&](gui::Ui& ui) {
        if (c.os == Os::Windows) {
          settings_dialog::windows_kinds(ui, settings_of(d.w.ui));
        } else {
          settings_dialog::linux_kinds(ui, settings_of(d.w.ui));
        }
      });
    };
    page();
    const gui::access::Node* combo = nullptr;
    for (const auto& [id, n] : d.out.platform_output.accessibility_update->nodes)
      if (!n.labelled_by.empty()) combo = &n;
    ASSERT_TRUE(combo != nullptr && combo->bounds) << core::platform::name(c.os);
    d.w.frames.click(combo->bounds->center());
    page();
    page();
    // Pairs of height and name, since the tree's own order need not be the one on the screen.
    // Sorting them gives the entries from top to bottom.
    std::vector<std::pair<float, std::string>> shown;
    for (const auto& [id, n] : d.out.platform_output.accessibility_update->nodes)
      if (n.role == gui::access::Role::Button && n.label && n.bounds && !n.hidden)
        shown.emplace_back(n.bounds->min.y, *n.label);
    std::ranges::sort(shown);
    std::vector<std::string> entries;
    for (const auto& [y, label] : shown) entries.push_back(label);
    // Compares the complete list, so an extra entry fails as well as a missing or misplaced one.
    // The drop-down itself isn't collected above, because its role isn't Button.
    EXPECT_EQ(entries, c.entries) << core::platform::name(c.os);
  }
}

TEST(InstallPages, SystemManagedPlaces) {
  // Each round tests one reason by itself: FreeBSD although installing is possible, and then macOS
  // with installing switched off.
  for (const bool bsd : {true, false}) {
    Pages d(on(bsd ? Os::FreeBsd : Os::MacOs));
    d.w.ui.capabilities.installs = bsd;
    settings_of(d.w.ui).install_locations.root = "/kept";
    d.install_page();
    EXPECT_TRUE(d.shows("The system manages install locations here."));
    // The page has no folder field here and must not write one back, so a folder set earlier
    // survives being shown.
    EXPECT_EQ(d.w.ui.settings().install_locations.root, "/kept");
  }
}

TEST(AlertPopup, ShowsTheFirstCurrentAlertUntilOk) {
  Dialogs d;
  const std::int64_t now = d.w.script->now;
  const auto alert = [](std::string id, std::optional<std::int64_t> expires, std::optional<std::string> link = {}) {
    core::notices::Notice n;
    n.id = "alert:" + id;
    n.title = "Title " + id;
    n.body = "Body " + id;
    n.expires = expires;
    n.link = std::move(link);
    return n;
  };
  // An alert is over at the very second it expires: the one ending at `now` is passed over, while
  // the one ending a second later is still current. The order of the list decides which is shown
  // first.
  d.w.ui.alerts = {alert("gone", now), alert("first", std::nullopt, "https://example.org/a"), alert("second", now + 1)};
  d.frame();
  EXPECT_FALSE(d.shows("Title gone"));
  ASSERT_TRUE(d.shows("Title first"));
  EXPECT_TRUE(d.button("Open link"));

  // Escape, the backdrop and "Open link" leave it open and unconfirmed.
  d.w.frames.key(gui::Key::Escape);
  d.frame();
  // Unlike the other dialogs, an alert has to be confirmed, so neither Escape nor a click on the
  // backdrop may close it or mark it as read.
  d.w.frames.click({3, 3});
  d.frame();
  d.click("Open link");
  // Read before the next frame, as the output lists just the addresses opened in its own frame.
  EXPECT_EQ(d.opened_urls(), std::vector<std::string>{"https://example.org/a"});
  d.frame();
  EXPECT_TRUE(d.shows("Title first"));
  EXPECT_TRUE(d.w.ui.settings().dismissed_notices.empty());

  // A dialog hides it for as long as it is open.
  d.open(Dialog{Dialog::Uninstall{"lumetto"}});
  EXPECT_FALSE(d.shows("Title first"));
  // Closing the dialog is no answer to the alert, so the alert comes back on the next frame.
  d.click("Cancel");
  d.frame();
  EXPECT_TRUE(d.shows("Title first"));

  d.click("OK");
  EXPECT_TRUE(d.w.ui.settings().dismissed_notices.contains("alert:first"));
  d.frame();
  // Confirming the first alert makes way for the next one. That one has no link and therefore no
  // "Open link" button.
  EXPECT_TRUE(d.shows("Title second"));
  EXPECT_FALSE(d.button("Open link"));
  d.click("OK");
  d.frame();
  EXPECT_FALSE(d.shows("Title"));
}

TEST(AlertPopup, AnUnsafeLinkIsNotOpened) {
  Dialogs d;
  core::notices::Notice n;
  n.id = "alert:x";
  n.title = "Heads up";
  // The button is still shown for such an address, but pressing it opens nothing and leaves the
  // alert in place.
  n.link = "javascript:alert(1)";
  d.w.ui.alerts = {n};
  d.frame();
  d.click("Open link");
  EXPECT_TRUE(d.opened_urls().empty());
  EXPECT_TRUE(d.shows("Heads up"));
}

// The back end's notice that the install record can't be saved shows before the announcements'
// alerts, in the window's language. "OK" drops it for this run without marking anything dismissed;
// told again, it shows again, and it goes when the back end says the record is kept aside.
TEST(AlertPopup, TheInstallRecordNoticeShowsFirstUntilOkOrCleared) {
  namespace translate = palevo_launcher_ui::i18n::translate;
  Dialogs d;
  core::notices::Notice announced;
  announced.id = "alert:maker";
  announced.title = "From the maker";
  d.w.ui.alerts = {announced};
  const std::string problem = proto::install_record_damaged("/Users/a/installed.json");
  // Delivers the event through the window's logic, as the back end would, and then draws. Without
  // a text it says that the problem is over.
  const auto told = [&](std::optional<std::string> text) {
    launcher_ui_support::logic_frame(d.w, {proto::events::InstallRecordProblem{std::move(text)}});
    d.frame();
  };

  told(problem);
  EXPECT_TRUE(d.shows("The install record is damaged"));
  EXPECT_TRUE(d.shows(problem));
  EXPECT_FALSE(d.shows("From the maker"));
  translate::set_current(*palevo_launcher_ui::i18n::lang::Lang::from_code("de"));
  d.frame();
  // Both texts are read into a flag while German is set. The language is put back before the
  // check, so it can't leak into later tests whatever the result.
  const bool german = d.shows("Die Installationsliste ist beschädigt") &&
                      d.shows("Die Installationsliste /Users/a/installed.json ist beschädigt");
  translate::set_current({});
  EXPECT_TRUE(german);

  // Redraws in English, so that the click works on the current texts and positions.
  d.frame();
  d.click("OK");
  d.frame();
  // The notice belongs to this run and has no announcement id to remember. If it were stored as
  // dismissed, the same damage could stay hidden at a later start.
  EXPECT_TRUE(d.w.ui.settings().dismissed_notices.empty());
  EXPECT_FALSE(d.shows("The install record is damaged"));
  EXPECT_TRUE(d.shows("From the maker"));

  told(problem);
  EXPECT_TRUE(d.shows("The install record is damaged"));
  // The notice was open and unconfirmed here. It leaves by itself, and the announcement behind it
  // takes its place.
  told(std::nullopt);
  EXPECT_FALSE(d.shows("The install record is damaged"));
  EXPECT_TRUE(d.shows("From the maker"));
}

}  // namespace dialog_bodies_test
