// The dialog dispatcher: the one open dialog as a modal over the window, its body run inside one
// shared frame, and what closing it does.

#include <cstddef>
#include <utility>
#include <variant>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "dialogs/kit.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

const gui::Id DIALOG_BASE_ID = gui::Id::make("palevo-launcher-dialog");

// Each kind's room. A kind without one leaves `BODIES` below without a body to take, and does not
// compile.
namespace dialog_dispatch {

void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Notes& d, Host&) { w.rooms().notes.ui(ui, close, w, d); }
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Uninstall& d, Host&) {
  w.rooms().uninstall.ui(ui, close, w, w, d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::UnlockVersion& d, Host&) {
  w.rooms().unlock.ui(ui, close, w, w, w, w, d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Install& d, Host& host) {
  w.rooms().install.ui(ui, close, w, w, w, w, d, host);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Replace& d, Host&) {
  w.rooms().replace.ui(ui, close, w, w, d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::GoBackFallback& d, Host&) {
  w.rooms().go_back.ui(ui, close, w, w, w, d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Settings&, Host& host) {
  if (w.rooms().settings.ui(ui, w, w, w, w, w, w, w.nightly, w.agents, host, w.rooms().fonts.tab)) close = true;
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::LauncherUpdate& d, Host&) {
  w.rooms().launcher_update.dialog(ui, close, w, w, d.release);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::Version& d, Host&) {
  w.rooms().version.ui(ui, close, w, w, w, w, w, d.app);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& w, Dialog::LaunchFlags& d, Host&) {
  w.rooms().launch_flags.ui(ui, close, w, d);
}

template <std::size_t KIND>
void body(gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host& host) {
  draw(ui, close, w, std::get<KIND>(d.value), host);
}

template <std::size_t... KIND>
constexpr DialogBodies bodies_of(std::index_sequence<KIND...>) {
  return DialogBodies{&body<KIND>...};
}

}  // namespace dialog_dispatch

// One body per kind, in `Dialog`'s order.
constexpr DialogBodies BODIES = dialog_dispatch::bodies_of(std::make_index_sequence<Dialog::KINDS>{});

}  // namespace

const DialogBodies& dialog_bodies() { return BODIES; }

void LauncherUi::dialogs(const gui::Context& ctx, Host& host) {
  dialogs(ctx, host, seams_.dialog_bodies != nullptr ? *seams_.dialog_bodies : dialog_bodies());
}

void LauncherUi::dialogs(const gui::Context& ctx, Host& host, const DialogBodies& bodies) {
  FocusReturns& focus = focus_returns;
  if (!dialog) {
    settings_announced = false;
    // Gone by other means (its subject went away): nothing more is owed to it. The settings
    // dialog closed for the developer-builds consent comes back after it with what it had.
    if (!nightly.consent_open && focus.shown_kind < Dialog::KINDS) {
      focus.shown_kind = Dialog::KINDS;
      focus.dialog_opener.reset();
      focus.outer_opener.reset();
      focus.back_to_settings = false;
      focus.dialog_first = false;
    }
    rooms_->alert.show(ctx, apps(), open_dialog(), reports());
    return;
  }
  Dialog open = *dialog;
  if (open.kind() != focus.shown_kind || open.key_text() != focus.shown_key) {
    if (std::exchange(focus.back_to_settings, false)) {
      // Focus went back to the control inside that opened the dialog on top.
    } else {
      if (focus.shown_kind != Dialog::KINDS) focus.outer_opener = focus.dialog_opener;
      focus.dialog_opener = focus.frame_start;
      focus.dialog_first = true;
    }
    focus.shown_kind = open.kind();
    focus.shown_key.assign(open.key_text());
    // The track the version dialog may change, put back when it closes without an install.
    if (const auto* version = std::get_if<Dialog::Version>(&open.value)) {
      const auto track = settings.versions.find(version->app);
      rooms_->version.track_before = {version->app, track == settings.versions.end() ? VersionTrack{} : track->second};
    }
  }
  const bool is_settings = std::holds_alternative<Dialog::Settings>(open.value);
  if (is_settings && !settings_announced) {
    actions.push_back({UiAction::Send{cmd::RefreshAgents{}}});
    settings_announced = true;
  }
  const bool edge_to_edge = is_settings || std::holds_alternative<Dialog::Notes>(open.value);
  const gui::Id id = DIALOG_BASE_ID.with(open.kind_word()).with(open.key_text());
  bool close = false;
  const DialogBody body = bodies[open.kind()];
  const std::size_t stops = ctx.focus_interest_count();
  const gui::ModalResponse shown = gui::Modal(id)
                                       .with_frame(dialog_kit::modal_frame(theme::palette(ctx), edge_to_edge))
                                       .backdrop_color(dialog_kit::BACKDROP)
                                       .show(ctx, [&](gui::Ui& ui) {
                                         if (body == nullptr) {
                                           close = true;
                                           return;
                                         }
                                         body(ui, close, *this, open, host);
                                       });
  modal_rect = shown.response.rect();
  dialog_kit::dialog_node(ctx, id);
  // A dialog opens on its first control; the first frames of its area lay it out unseen.
  if (focus.dialog_first && dialog_kit::focus_first_stop(ctx, stops)) focus.dialog_first = false;

  // Another dialog took its place: the replaced one's closing effects don't run.
  if (dialog && !dialog->same_dialog(open)) return;
  const bool closes = close || shown.should_close || nightly.consent_open;
  if (!closes) {
    dialog = std::move(open);
    return;
  }
  const auto* unlock = std::get_if<Dialog::UnlockVersion>(&open.value);
  if (unlock && unlock->app == LAUNCHER_ID) {
    dialog = Dialog{Dialog::Settings{}};
    dialog_kit::focus_back(ctx, focus.dialog_opener);
    focus.dialog_opener = std::exchange(focus.outer_opener, std::nullopt);
    focus.back_to_settings = true;
  } else {
    dialog.reset();
    // The developer-builds consent takes focus itself and hands it back to its own opener.
    if (!nightly.consent_open) {
      dialog_kit::focus_back(ctx, focus.dialog_opener);
      focus.shown_kind = Dialog::KINDS;
      focus.dialog_opener.reset();
      focus.outer_opener.reset();
      focus.dialog_first = false;
    }
  }
  if (std::holds_alternative<Dialog::Version>(open.value)) rooms_->version.closed(apps(), queues(), reports(), view());
}

}  // namespace palevo_launcher_ui::app
