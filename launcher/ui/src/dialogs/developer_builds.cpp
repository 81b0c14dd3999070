// The developer builds' confirmations: whether to switch them on, and whether to remove one.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <gui/access.hpp>
#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/developer_builds.hpp"
#include "dialogs/kit.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "palevo_launcher_ui/theme.hpp"
#include "widgets/caps.hpp"
#include "widgets/support.hpp"

namespace palevo_launcher_ui::dialogs {

namespace developer_confirm {

namespace tr = i18n::translate;
namespace cmd = palevo_launcher_core::protocol::commands;

constexpr float HEADING_SIZE = 22.0F;
constexpr float SIDE_ROOM = 80.0F;
constexpr float MAX_WIDTH = 440.0F;
constexpr float MIN_WIDTH = 100.0F;

// Heading, paragraphs and the row of Cancel and the accepting button; whether it was accepted.
// Cancel takes focus when `focus_cancel` is set, and sets `close` as the accepting button does.
bool confirmation(gui::Ui& ui, bool& close, std::string_view heading, std::span<const std::string_view> paragraphs,
                  bool strong_first, std::string_view accept, bool& focus_cancel) {
  const theme::Palette p = theme::palette(ui.ctx());
  dialog_kit::set_width(ui, std::max(MIN_WIDTH, std::min(dialog_kit::window_size(ui.ctx()).x - SIDE_ROOM, MAX_WIDTH)));
  const gui::Response title = ui.add(gui::Label(widgets::heading(std::string(heading), p.ink_strong, HEADING_SIZE)));
  widgets::support::report(title, gui::access::Role::Heading, heading);
  dialog_kit::name_dialog(ui, title);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    ui.add_space(8);
    dialog_kit::sentence(ui, paragraphs[i],
                         i == 0 && strong_first ? std::optional(ui.visuals().strong_text_color()) : std::nullopt);
  }
  ui.add_space(16);
  bool accepted = false;
  dialog_kit::button_row(
      ui,
      [&](gui::Ui& row) {
        const gui::Response cancel = row.button(std::string(tr::t("Cancel")));
        widgets::support::report_button(cancel, tr::t("Cancel"));
        if (std::exchange(focus_cancel, false)) cancel.request_focus();
        if (cancel.clicked()) close = true;
      },
      [&](gui::Ui& row) {
        const gui::Response yes = row.button(std::string(accept));
        widgets::support::report_button(yes, accept);
        accepted = yes.clicked();
      });
  if (accepted) close = true;
  return accepted;
}

}  // namespace developer_confirm

void DeveloperConsentDialog::ui(gui::Ui& ui, bool& close, app::Queues& queues, app::Dialog::DeveloperConsent& payload,
                                bool& focus_cancel) {
  namespace tr = i18n::translate;
  const std::string_view paragraphs[] = {
      tr::t("Developer builds let you try new work early, but they will have bugs and may lose unsaved work."),
      tr::t("They install alongside your stable apps with their own settings and data, leaving your stable setup "
            "untouched. Always back up important files before opening them in a developer build, as newer saves "
            "may not open in stable versions."),
      tr::t("You can turn this off at any time without deleting your installed developer builds or their data.")};
  if (!developer_confirm::confirmation(ui, close, tr::t("Enable developer builds?"), paragraphs, true,
                                       tr::t("Enable developer builds"), focus_cancel))
    return;
  queues.actions.push_back({app::UiAction::SetNightly{true}});
  payload.accepted = true;
}

void DeveloperUninstallDialog::ui(gui::Ui& ui, bool& close, app::Queues& queues,
                                  app::Dialog::DeveloperUninstall& payload, bool& focus_cancel) {
  namespace tr = i18n::translate;
  const std::string_view paragraphs[] = {
      tr::t("Only this developer build will be removed. Stable copies and user data are kept.")};
  if (!developer_confirm::confirmation(ui, close, tr::t("Uninstall developer build?"), paragraphs, false,
                                       tr::t("Uninstall developer build"), focus_cancel))
    return;
  queues.actions.push_back({app::UiAction::SendNightly{developer_confirm::cmd::Uninstall{payload.app}}});
  payload.accepted = true;
}

}  // namespace palevo_launcher_ui::dialogs
