// The dialog dispatcher: the one open dialog as a modal over the window, its body run inside one
// shared frame, and what closing it does.

#include <utility>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "dialog_kit.hpp"
#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/dialog_sizes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "palevo_launcher_ui/widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

// The shared root of the dialog ids; the kind and the key are mixed in when a dialog is shown.
const gui::Id DIALOG_BASE_ID = gui::Id::make("palevo-launcher-dialog");
constexpr gui::Color32 DIALOG_BACKDROP{0, 0, 0, 100};

// An edge-to-edge body gets no inner margin and has to space itself; the others get 24 points on
// each side.
gui::Frame dialog_frame(const theme::Palette& p, bool edge_to_edge) {
  gui::Frame frame;
  frame.fill = p.canvas;
  frame.stroke = {1.0F, p.line_strong};
  frame.shadow = gui::Shadow{{0, 8}, 24, 0, gui::Color32{0, 0, 0, static_cast<std::uint8_t>(p.dark ? 140 : 36)}};
  frame.inner_margin = gui::Margin::same(edge_to_edge ? 0.0F : 24.0F);
  return frame;
}

constexpr float ALERT_TITLE_SIZE = 18.0F;
// What `FocusReturns::shown_kind` holds while the alert popup shows.
constexpr std::size_t ALERT_SHOWN = Dialog::KINDS + 1;

// One body per kind, in `Dialog`'s order.
constexpr DialogBodies BODIES{
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.notes_dialog(ui, close, std::get<Dialog::Notes>(d.value));
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.uninstall_dialog(ui, close, std::get<Dialog::Uninstall>(d.value));
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.unlock_version_dialog(ui, close, std::get<Dialog::UnlockVersion>(d.value));
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host& host) {
      w.install_dialog(ui, close, std::get<Dialog::Install>(d.value), host);
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.replace_dialog(ui, close, std::get<Dialog::Replace>(d.value));
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.go_back_fallback_dialog(ui, std::get<Dialog::GoBackFallback>(d.value), close);
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog&, Host& host) {
      if (w.settings_dialog(ui, host)) close = true;
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.launcher_update_dialog(ui, std::get<Dialog::LauncherUpdate>(d.value).release, close);
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      w.version_dialog(ui, std::get<Dialog::Version>(d.value).app, close);
    },
    [](gui::Ui& ui, bool& close, LauncherUi& w, Dialog& d, Host&) {
      auto& flags = std::get<Dialog::LaunchFlags>(d.value);
      w.launch_flags_dialog(ui, flags.app, flags.options, close);
    },
};

}  // namespace

// The table is indexed by Dialog's kind, so a new kind needs its entry at the matching position.
const DialogBodies& dialog_bodies() { return BODIES; }

// Uses the table set in the seams if there is one, else the built-in one.
void LauncherUi::dialogs(const gui::Context& ctx, Host& host) {
  dialogs(ctx, host, seams_.dialog_bodies != nullptr ? *seams_.dialog_bodies : dialog_bodies());
}

// Runs one pass of the open dialog: note a change of dialog for focus, draw the body in the modal,
// then either keep the dialog or close it and apply what closing brings. Without a dialog the
// alert gets its turn, so the two are not shown together.
void LauncherUi::dialogs(const gui::Context& ctx, Host& host, const DialogBodies& bodies) {
  FocusReturns& focus = focus_returns;
  if (!dialog) {
    // Cleared while no dialog is open, so the next opening of the settings asks for the agents
    // again.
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
    alert_popup(ctx);
    return;
  }
  // The body works on a copy, so it may replace `dialog` itself without destroying the payload it
  // is still using. The copy is stored back at the end of a pass that keeps the dialog.
  Dialog open = *dialog;
  // Kind and key together tell dialogs apart: the same kind for another app counts as newly
  // opened, while edits inside a dialog that keep its key don't disturb the focus.
  if (open.kind() != focus.shown_kind || open.key_text() != focus.shown_key) {
    // The flag is set when the launcher's unlock dialog returns to the settings. It is used up
    // here, and that return isn't treated as an opening, which would overwrite the settings'
    // opener and move focus to the first control.
    if (std::exchange(focus.back_to_settings, false)) {
      // Focus went back to the control inside that opened the dialog on top.
    } else {
      // With a dialog already showing, its opener moves to the outer slot. Opening the settings
      // from button A and the unlock dialog from B inside leaves A in `outer_opener` and B in
      // `dialog_opener`.
      if (focus.shown_kind != Dialog::KINDS) focus.outer_opener = focus.dialog_opener;
      // The focus from the start of the frame is taken, before the new dialog's controls can claim
      // it.
      focus.dialog_opener = focus.frame_start;
      focus.dialog_first = true;
    }
    focus.shown_kind = open.kind();
    focus.shown_key.assign(open.key_text());
  }
  const bool is_settings = std::holds_alternative<Dialog::Settings>(open.value);
  // The request goes out once per opening, not on each pass.
  if (is_settings && !settings_announced) {
    actions.push_back({UiAction::Send{cmd::RefreshAgents{}}});
    settings_announced = true;
  }
  const bool edge_to_edge = is_settings || std::holds_alternative<Dialog::Notes>(open.value);
  const gui::Id id = DIALOG_BASE_ID.with(open.kind_word()).with(open.key_text());
  bool close = false;
  const DialogBody body = bodies[open.kind()];
  // Counted before the modal adds its controls; focus_first_stop below needs the count from this
  // point.
  const std::size_t stops = ctx.focus_interest_count();
  const gui::ModalResponse shown =
      gui::Modal(id)
          .with_frame(dialog_frame(theme::palette(ctx), edge_to_edge))
          .backdrop_color(DIALOG_BACKDROP)
          .show(ctx, [&](gui::Ui& ui) {
            // A kind without a body closes at once rather than leaving an empty modal over the
            // window.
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
  // Three things close it: the body, the modal itself, or the developer-builds consent opening.
  const bool closes = close || shown.should_close || nightly.consent_open;
  if (!closes) {
    // Carries the body's edits, such as a half-typed install folder, into the next pass.
    dialog = std::move(open);
    return;
  }
  const auto* unlock = std::get_if<Dialog::UnlockVersion>(&open.value);
  // The launcher's own unlock dialog leads back to the settings instead of to the window.
  if (unlock && unlock->app == LAUNCHER_ID) {
    dialog = Dialog{Dialog::Settings{}};
    // The order matters: focus goes to the control inside the settings first, and then the
    // settings' own opener moves back into place for when they close in turn.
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
  // A track still remembered when the version dialog closes is put back if the setting differs by
  // now. Taking it out with the exchange makes this happen once.
  if (std::holds_alternative<Dialog::Version>(open.value)) {
    if (auto before = std::exchange(track_before_dialog, std::nullopt)) {
      const auto current = settings.versions.find(before->first);
      // An app without an entry counts as having the default track, which is also why a stable
      // track is restored by erasing the entry.
      const VersionTrack now = current == settings.versions.end() ? VersionTrack{} : current->second;
      if (!(now == before->second)) {
        if (before->second.is_stable()) {
          settings.versions.erase(before->first);
        } else {
          settings.versions.insert_or_assign(before->first, before->second);
        }
        // The restored settings are passed on before the new check is queued.
        configure();
        actions.push_back({UiAction::CheckNow{}});
      }
    }
  }
}

// Gives the first alert in list order that is neither expired nor dismissed, or null. The expiry
// is exclusive: with `expires` at 100 an alert still shows at 99 and is gone at 100. The pointer
// refers into `alerts`, so it holds only while that list is unchanged.
const Notice* LauncherUi::current_alert(std::int64_t now) const {
  for (const Notice& alert : alerts) {
    if (alert.expires && *alert.expires <= now) continue;
    if (settings.dismissed_notices.contains(alert.id)) continue;
    return &alert;
  }
  return nullptr;
}

void LauncherUi::alert_popup(const gui::Context& ctx) {
  namespace tr = i18n::translate;
  FocusReturns& focus = focus_returns;
  const Notice* current = current_alert(backend->now());
  if (current == nullptr) {
    // The alert can vanish by expiring, without "OK". The focus record is then reset so that the
    // next dialog counts as freshly opened.
    if (focus.shown_kind == ALERT_SHOWN) {
      focus.shown_kind = Dialog::KINDS;
      focus.dialog_first = false;
    }
    return;
  }
  // A copy keeps the texts and the id valid for the rest of the pass, whatever happens to the
  // list.
  const Notice alert = *current;
  if (focus.shown_kind != ALERT_SHOWN || focus.shown_key != alert.id) {
    // The next alert of a row keeps the first one's way back.
    if (focus.shown_kind != ALERT_SHOWN) focus.dialog_opener = focus.frame_start;
    focus.shown_kind = ALERT_SHOWN;
    focus.shown_key.assign(alert.id);
    focus.dialog_first = true;
  }
  const theme::Palette p = theme::palette(ctx);
  const gui::Vec2 window = dialog_kit::window_size(ctx);
  bool confirmed = false;
  std::optional<gui::Id> ok_button;
  const std::size_t stops = ctx.focus_interest_count();
  // Only "OK" closes it: Escape and the backdrop are ignored.
  const gui::Id alert_id = gui::Id::make("palevo-launcher-alert").with(alert.id);
  modal_rect = gui::Modal(alert_id)
      .with_frame(dialog_frame(p, false))
      .backdrop_color(DIALOG_BACKDROP)
      .show(ctx, [&](gui::Ui& ui) {
        dialog_kit::set_width(ui, dialog_sizes::capped(window.x, dialog_sizes::INSTALL));
        const gui::Response title = ui.add(gui::Label(gui::RichText(alert.title)
                                                          .with_size(ALERT_TITLE_SIZE)
                                                          .with_family(theme::family(theme::SEMIBOLD))
                                                          .with_color(p.ink_strong))
                                               .wrap());
        widgets::support::report(title, gui::access::Role::Heading, alert.title);
        dialog_kit::name_dialog(ui, title);
        ui.add_space(6);
        gui::ScrollArea::vertical()
            .id_salt("alert-body")
            .auto_shrink(false, true)
            .max_height(window.y * 0.5F)
            .show(ui, [&](gui::Ui& area) { dialog_kit::muted(area, alert.body); });
        ui.add_space(14);
        dialog_kit::button_row(ui, true, [&](gui::Ui& row) {
          const gui::Response ok = dialog_kit::button(row, tr::t("OK"), 90, widgets::ButtonTone::Solid);
          confirmed = ok.clicked();
          ok_button = ok.id();
          if (alert.link) {
            const gui::Response open = dialog_kit::button(row, tr::t("Open link"), 110, widgets::ButtonTone::Outline);
            gui::on_hover_text(open, *alert.link);
            if (open.clicked()) widgets::open_external_link(ctx, *alert.link);
          }
        });
      }).response.rect();
  dialog_kit::dialog_node(ctx, alert_id);
  // Its one way out is its default button.
  if (focus.dialog_first && dialog_kit::focus_first_stop(ctx, stops, ok_button)) focus.dialog_first = false;
  if (!confirmed) return;
  // The id goes into the set that current_alert skips, which is what takes the alert off the
  // screen.
  settings.dismissed_notices.insert(alert.id);
  // With another alert waiting, the kind and the opener stay as they are. The next pass sees only
  // a new key and keeps the way back, and focus returns to the window after the last one.
  if (current_alert(backend->now()) != nullptr) return;
  dialog_kit::focus_back(ctx, focus.dialog_opener);
  focus.dialog_opener.reset();
  focus.shown_kind = Dialog::KINDS;
  focus.dialog_first = false;
}

}  // namespace palevo_launcher_ui::app
