// The first current alert, drawn as a popup over the window that only "OK" closes, while no dialog
// is open.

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
// What `FocusReturns::shown_kind` holds while the alert popup shows.
constexpr std::size_t ALERT_SHOWN = app::Dialog::KINDS + 1;

}  // namespace

const Notice* current_alert(const app::Apps& apps, const app::Reports& reports, std::int64_t now) {
  if (reports.record_alert) return &*reports.record_alert;
  for (const Notice& alert : reports.alerts) {
    if (alert.expires && *alert.expires <= now) continue;
    if (apps.settings.dismissed_notices.contains(alert.id)) continue;
    return &alert;
  }
  return nullptr;
}

void AlertPopup::show(const gui::Context& ctx, app::Apps& apps, app::OpenDialog& open, app::Reports& reports) {
  namespace tr = i18n::translate;
  app::FocusReturns& focus = open.focus_returns;
  const Notice* current = current_alert(apps, reports, reports.backend->now());
  if (current == nullptr) {
    if (focus.shown_kind == ALERT_SHOWN) {
      focus.shown_kind = app::Dialog::KINDS;
      focus.dialog_first = false;
    }
    return;
  }
  const bool own = reports.record_alert && current == &*reports.record_alert;
  Notice alert = *current;
  if (own) {
    alert.title = tr::t(current->title);
    alert.body = tr::msg(current->body);
  }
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
  open.modal_rect =
      gui::Modal(alert_id)
          .with_frame(dialog_kit::modal_frame(p, false))
          .backdrop_color(dialog_kit::BACKDROP)
          .show(ctx,
                [&](gui::Ui& ui) {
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
                  dialog_kit::button_row(
                      ui,
                      [&](gui::Ui& row) {
                        if (!alert.link) return;
                        const gui::Response open =
                            dialog_kit::button(row, tr::t("Open link"), 110, widgets::ButtonTone::Outline);
                        gui::on_hover_text(open, *alert.link);
                        if (open.clicked()) widgets::open_external_link(ctx, *alert.link);
                      },
                      [&](gui::Ui& row) {
                        const gui::Response ok = dialog_kit::button(row, tr::t("OK"), 90, widgets::ButtonTone::Solid);
                        confirmed = ok.clicked();
                        ok_button = ok.id();
                      });
                })
          .response.rect();
  dialog_kit::dialog_node(ctx, alert_id);
  // Its one way out is its default button.
  if (focus.dialog_first && dialog_kit::focus_first_stop(ctx, stops, ok_button)) focus.dialog_first = false;
  if (!confirmed) return;
  if (own) {
    reports.record_alert.reset();
  } else {
    apps.settings.dismissed_notices.insert(alert.id);
  }
  if (current_alert(apps, reports, reports.backend->now()) != nullptr) return;
  dialog_kit::focus_back(ctx, focus.dialog_opener);
  focus.dialog_opener.reset();
  focus.shown_kind = app::Dialog::KINDS;
  focus.dialog_first = false;
}

}  // namespace palevo_launcher_ui::dialogs
