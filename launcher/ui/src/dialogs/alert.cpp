// The first current alert, drawn as a dialog over the window that only "OK" closes.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/alert.hpp"
#include "dialogs/kit.hpp"
#include "dialogs/sizes.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/links.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Notice;

constexpr float ALERT_TITLE_SIZE = 18.0F;

}  // namespace

// The back end's own alert comes first and skips both the expiry and the dismissal test, so it
// shows for as long as it is set. The others follow in list order, and one whose `expires` equals
// `now` is already out. The result points into `reports`.
const Notice* current_alert(const settings::Settings& settings, const app::Reports& reports, std::int64_t now) {
  if (reports.record_alert) return &*reports.record_alert;
  for (const Notice& alert : reports.alerts) {
    if (alert.expires && *alert.expires <= now) continue;
    if (settings.dismissed_notices.contains(alert.id)) continue;
    return &alert;
  }
  return nullptr;
}

// Looks up the current alert on each pass instead of trusting the payload's id. When the two
// differ, a dialog for the new id is queued, and this pass already draws the new alert.
void AlertDialog::ui(gui::Ui& ui, bool& close, const settings::Settings& settings, const app::Reports& reports,
                     app::Queues& queues, const app::Dialog::Alert& payload, bool& focus_first) {
  namespace tr = i18n::translate;
  const gui::Context& ctx = ui.ctx();
  const Notice* current = current_alert(settings, reports, reports.backend.now());
  if (current == nullptr) {
    close = true;
    return;
  }
  // The back end's own alert came before it: that one is shown in its place.
  if (current->id != payload.id) queues.open(app::Dialog{app::Dialog::Alert{current->id}});
  // Compares addresses, not ids, so a listed alert that happens to share the id isn't taken for
  // the back end's own.
  const bool own = reports.record_alert && current == &*reports.record_alert;
  // The translation below changes this copy and leaves the report as it came.
  Notice alert = *current;
  // Only the back end's own alert goes through translation; listed ones are shown in the words
  // they arrive with.
  if (own) {
    alert.title = tr::t(current->title);
    alert.body = tr::msg(current->body);
  }
  const theme::Palette p = theme::palette(ctx);
  const gui::Vec2 window = dialog_kit::window_size(ctx);
  // Taken after the early return and before the first control, as focus_first_stop below needs the
  // count from before the dialog's stops.
  const std::size_t stops = ctx.focus_interest_count();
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
  bool confirmed = false;
  std::optional<gui::Id> ok_button;
  // The first callback adds the optional link button, the second adds "OK", whose id is kept for
  // the focus step.
  dialog_kit::button_row(
      ui,
      [&](gui::Ui& row) {
        if (!alert.link) return;
        const gui::Response open = dialog_kit::button(row, tr::t("Open link"), 110, widgets::ButtonTone::Outline);
        gui::on_hover_text(open, *alert.link);
        if (open.clicked()) widgets::open_external_link(ctx, *alert.link);
      },
      [&](gui::Ui& row) {
        const gui::Response ok = dialog_kit::button(row, tr::t("OK"), 90, widgets::ButtonTone::Solid);
        confirmed = ok.clicked();
        ok_button = ok.id();
      });
  // Its one way out is its default button.
  if (focus_first && dialog_kit::focus_first_stop(ctx, stops, ok_button)) focus_first = false;
  if (!confirmed) return;
  // The confirmation is queued with the id of the alert drawn, which may differ from the
  // payload's. The settings are read-only here, so the dismissal isn't recorded in this method.
  queues.actions.push_back({app::UiAction::ConfirmAlert{alert.id}});
  close = true;
}

}  // namespace palevo_launcher_ui::dialogs
