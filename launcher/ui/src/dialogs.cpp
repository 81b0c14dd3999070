// The dialog dispatcher: the one open dialog as a modal over the window, its body run inside one
// shared frame, and what closing it does.

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include "palevo_launcher_ui/app.hpp"
#include "palevo_launcher_ui/theme.hpp"

namespace palevo_launcher_ui::app {

namespace {

namespace cmd = palevo_launcher_core::protocol::commands;

const gui::Id DIALOG_BASE_ID = gui::Id::make("palevo-launcher-dialog");
constexpr gui::Color32 DIALOG_BACKDROP{0, 0, 0, 100};

gui::Frame dialog_frame(const theme::Palette& p, bool edge_to_edge) {
  gui::Frame frame;
  frame.fill = p.canvas;
  frame.stroke = {1.0F, p.line_strong};
  frame.shadow = gui::Shadow{{0, 8}, 24, 0, gui::Color32{0, 0, 0, static_cast<std::uint8_t>(p.dark ? 140 : 36)}};
  frame.inner_margin = gui::Margin::same(edge_to_edge ? 0.0F : 24.0F);
  return frame;
}

// The dialogs whose bodies have landed; the others close on their first pass, as a body whose
// subject is gone does.
constexpr DialogBodies BODIES{};

}  // namespace

const DialogBodies& dialog_bodies() { return BODIES; }

void LauncherUi::dialogs(const gui::Context& ctx, Host& host) { dialogs(ctx, host, dialog_bodies()); }

void LauncherUi::dialogs(const gui::Context& ctx, Host& host, const DialogBodies& bodies) {
  if (!dialog) {
    settings_announced = false;
    // The alert popup takes this place once it lands.
    return;
  }
  Dialog open = *dialog;
  const bool is_settings = std::holds_alternative<Dialog::Settings>(open.value);
  if (is_settings && !settings_announced) {
    actions.push_back({UiAction::Send{cmd::RefreshAgents{}}});
    settings_announced = true;
  }
  const bool edge_to_edge = is_settings || std::holds_alternative<Dialog::Notes>(open.value);
  const gui::Id id = DIALOG_BASE_ID.with(open.kind_word()).with(open.key_text());
  bool close = false;
  const DialogBody body = bodies[open.kind()];
  const gui::ModalResponse shown =
      gui::Modal(id)
          .with_frame(dialog_frame(theme::palette(ctx), edge_to_edge))
          .backdrop_color(DIALOG_BACKDROP)
          .show(ctx, [&](gui::Ui& ui) {
            if (body == nullptr) {
              close = true;
              return;
            }
            body(ui, close, *this, open, host);
          });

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
  } else {
    dialog.reset();
  }
  if (std::holds_alternative<Dialog::Version>(open.value)) {
    if (auto before = std::exchange(track_before_dialog, std::nullopt)) {
      const auto current = settings.versions.find(before->first);
      const VersionTrack now = current == settings.versions.end() ? VersionTrack{} : current->second;
      if (!(now == before->second)) {
        if (before->second.is_stable()) {
          settings.versions.erase(before->first);
        } else {
          settings.versions.insert_or_assign(before->first, before->second);
        }
        configure();
        actions.push_back({UiAction::CheckNow{}});
      }
    }
  }
}

}  // namespace palevo_launcher_ui::app
