// The dialog dispatcher: the one open dialog as a modal over the window, its body run inside one
// shared frame, and what closing it does; with none open, the first current alert.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "dialogs/alert.hpp"
#include "dialogs/kit.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "window/rooms.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

const gui::Id DIALOG_BASE_ID = gui::Id::make("palevo-launcher-dialog");

// Each kind's room: how it is drawn, what its opening and its closing do beyond showing and hiding
// it, whether its body draws edge to edge and whether Escape and the backdrop close it. A kind
// without a `draw` leaves `BODIES` below without a body to take, and does not compile; the others
// have a default.
namespace dialog_dispatch {

void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::Notes& d, Host&) {
  window.rooms().notes.ui(ui, close, window.apps(), d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::Uninstall& d, Host&) {
  window.rooms().uninstall.ui(ui, close, window.apps(), window.queues(), d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::UnlockVersion& d, Host&) {
  window.rooms().unlock.ui(ui, close, handed, window.queues(), d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::Install& d, Host& host) {
  window.rooms().install.ui(ui, close, window.apps(), handed, window.queues(), d, host);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::Replace& d, Host&) {
  window.rooms().replace.ui(ui, close, window.apps(), window.queues(), d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::GoBackFallback& d, Host&) {
  window.rooms().go_back.ui(ui, close, window.apps(), window.queues(), d);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::Settings&, Host& host) {
  if (window.rooms().settings.ui(ui, window.apps(), handed, window.queues(), window.reports(), window.open_dialog(),
                                 window.look(), window.nightly, window.agents, host, window.rooms().fonts.tab))
    close = true;
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::LauncherUpdate& d, Host&) {
  window.rooms().launcher_update.dialog(ui, close, window.apps(), window.queues(), d.release);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::Version& d, Host&) {
  window.rooms().version.ui(ui, close, window.apps(), handed, window.queues(), window.reports(), d.app);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::LaunchFlags& d, Host&) {
  window.rooms().launch_flags.ui(ui, close, window.apps(), handed, d);
}
// These three take the focus their first control is owed themselves: the alert gives it to its "OK",
// the confirmations to their Cancel whether the keyboard opened them or not.
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog::Alert& d, Host&) {
  window.rooms().alert.ui(ui, close, handed, window.reports(), window.queues(), d, window.focus_returns.dialog_first);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::DeveloperConsent& d, Host&) {
  window.rooms().developer_consent.ui(ui, close, window.queues(), d, window.focus_returns.dialog_first);
}
void draw(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings&, Dialog::DeveloperUninstall& d, Host&) {
  window.rooms().developer_uninstall.ui(ui, close, window.queues(), d, window.focus_returns.dialog_first);
}

void opened(LauncherUi&, settings::Settings&, const auto&) {}
// The track the dialog may change, put back when it closes without an install.
void opened(LauncherUi& window, settings::Settings& handed, const Dialog::Version& d) {
  window.rooms().version.opened(handed, d.app);
}
// The agents' state is read again once per opening.
void opened(LauncherUi& window, settings::Settings&, const Dialog::Settings&) {
  window.queues().actions.push_back({UiAction::Send{cmd::RefreshAgents{}}});
}

// The dialog shown once it has closed; none for most.
std::optional<Dialog> closed(LauncherUi&, settings::Settings&, const auto&) { return std::nullopt; }
std::optional<Dialog> closed(LauncherUi& window, settings::Settings& handed, const Dialog::Version&) {
  window.rooms().version.closed(handed, window.queues());
  return std::nullopt;
}
// The launcher's own unlock was asked from the settings dialog, which comes back.
std::optional<Dialog> closed(LauncherUi&, settings::Settings&, const Dialog::UnlockVersion& d) {
  if (d.app != LAUNCHER_ID) return std::nullopt;
  return Dialog{Dialog::Settings{}};
}
// Declined, the consent gives back the settings dialog it was asked from. Accepted, focus goes to
// the channel switch of the page it shows, not back to its opener.
std::optional<Dialog> closed(LauncherUi& window, settings::Settings&, const Dialog::DeveloperConsent& d) {
  if (d.accepted) window.focus_returns.dialog_opener.reset();
  if (d.accepted || !d.from_settings) return std::nullopt;
  return Dialog{Dialog::Settings{}};
}
// Accepted, the build goes: focus is not handed back to its card.
std::optional<Dialog> closed(LauncherUi& window, settings::Settings&, const Dialog::DeveloperUninstall& d) {
  if (d.accepted) window.focus_returns.dialog_opener.reset();
  return std::nullopt;
}

bool edge_to_edge(const auto&) { return false; }
bool edge_to_edge(const Dialog::Notes&) { return true; }
bool edge_to_edge(const Dialog::Settings&) { return true; }

// Escape and a click on the backdrop close a dialog; the alert only its "OK" closes.
bool dismissable(const auto&) { return true; }
bool dismissable(const Dialog::Alert&) { return false; }

template <std::size_t KIND>
void body(gui::Ui& ui, bool& close, LauncherUi& window, settings::Settings& handed, Dialog& d, Host& host) {
  draw(ui, close, window, handed, std::get<KIND>(d.value), host);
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
  modal_rect.reset();
  if (!dialog) {
    // With none open, the first current alert opens.
    if (const Notice* alert = dialogs::current_alert(settings_, reports(), reports().backend.now()))
      dialog = Dialog{Dialog::Alert{alert->id}};
  }
  if (!dialog) {
    opened_kind_ = Dialog::KINDS;
    // Gone by other means (its subject went away): nothing more is owed to it.
    if (focus.shown_kind < Dialog::KINDS) {
      focus.shown_kind = Dialog::KINDS;
      focus.dialog_opener.reset();
      focus.outer_opener.reset();
      focus.back_to_settings = false;
      focus.back_inside.reset();
      focus.dialog_first = false;
    }
    return;
  }
  Dialog open = *dialog;
  if (open.kind() != focus.shown_kind || open.key_text() != focus.shown_key) {
    const std::optional<gui::Id> asked = std::exchange(focus.asked_by, std::nullopt);
    if (std::exchange(focus.back_to_settings, false)) {
      // Focus goes back to the control inside that opened the dialog on top, once it is drawn.
    } else if (open.kind() == focus.shown_kind) {
      // The next of its kind in its place (an alert after another) keeps the first one's way back.
      focus.dialog_first = true;
    } else {
      if (focus.shown_kind != Dialog::KINDS) focus.outer_opener = focus.dialog_opener;
      focus.dialog_opener = asked ? asked : focus.frame_start;
      focus.dialog_first = true;
    }
    focus.shown_kind = open.kind();
    focus.shown_key.assign(open.key_text());
  }
  if (open.kind() != opened_kind_ || open.key_text() != opened_key_) {
    opened_kind_ = open.kind();
    opened_key_.assign(open.key_text());
    std::visit([&](const auto& payload) { dialog_dispatch::opened(*this, settings_, payload); }, open.value);
  }
  const bool edge = std::visit([](const auto& payload) { return dialog_dispatch::edge_to_edge(payload); }, open.value);
  const gui::Id id = DIALOG_BASE_ID.with(open.kind_word()).with(open.key_text());
  bool close = false;
  const DialogBody body = bodies[open.kind()];
  const std::size_t stops = ctx.focus_interest_count();
  const std::size_t recorded = actions.size();
  const gui::ModalResponse shown = gui::Modal(id)
                                       .with_frame(dialog_kit::modal_frame(theme::palette(ctx), edge))
                                       .backdrop_color(dialog_kit::BACKDROP)
                                       .show(ctx, [&](gui::Ui& ui) {
                                         if (body == nullptr) {
                                           close = true;
                                           return;
                                         }
                                         body(ui, close, *this, settings_, open, host);
                                       });
  modal_rect = shown.response.rect();
  dialog_kit::dialog_node(ctx, id);
  if (const auto inside = std::exchange(focus.back_inside, std::nullopt)) ctx.request_focus(*inside);
  // A dialog opens on its first control; the first frames of its area lay it out unseen.
  if (focus.dialog_first && dialog_kit::focus_first_stop(ctx, stops)) focus.dialog_first = false;

  // Another dialog takes its place at the end of the pass: the replaced one's closing effects don't run.
  const bool replaced =
      std::any_of(actions.begin() + static_cast<std::ptrdiff_t>(recorded), actions.end(), [&](const UiAction& action) {
        const auto* opens = std::get_if<UiAction::Open>(&action.value);
        return opens != nullptr && !opens->dialog.same_dialog(open);
      });
  if (replaced) return;
  const bool dismissed =
      shown.should_close &&
      std::visit([](const auto& payload) { return dialog_dispatch::dismissable(payload); }, open.value);
  if (!close && !dismissed) {
    dialog = std::move(open);
    return;
  }
  // This pass drew the dialog: the next one shows the window without it, also when no opener
  // takes the focus back and no further input comes (a press and its release in one frame).
  ctx.request_repaint();
  dialog =
      std::visit([&](const auto& payload) { return dialog_dispatch::closed(*this, settings_, payload); }, open.value);
  if (dialog) {
    // The dialog it returns to is shown again, not opened again, with focus handed to the control
    // inside it that opened the one that closed.
    opened_kind_ = dialog->kind();
    opened_key_.assign(dialog->key_text());
    focus.back_inside = focus.dialog_opener;
    focus.dialog_opener = std::exchange(focus.outer_opener, std::nullopt);
    focus.back_to_settings = true;
    return;
  }
  opened_kind_ = Dialog::KINDS;
  dialog_kit::focus_back(ctx, focus.dialog_opener);
  focus.shown_kind = Dialog::KINDS;
  focus.dialog_opener.reset();
  focus.outer_opener.reset();
  focus.dialog_first = false;
}

}  // namespace palevo_launcher_ui::app
