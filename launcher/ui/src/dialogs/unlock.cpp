// "Unlock version?": drops an app's pin, or the launcher's own, so that it follows the latest
// release again.

#include <string>

#include <gui/ui.hpp>
#include <gui/widgets.hpp>

#include "dialogs/kit.hpp"
#include "dialogs/sizes.hpp"
#include "dialogs/unlock.hpp"
#include "palevo_launcher_ui/i18n/translate.hpp"
#include "versions/rules.hpp"

namespace palevo_launcher_ui::dialogs {

namespace {

using app::Dialog;
using app::LAUNCHER_ID;
using app::TovrinApp;
using app::UiAction;
using app::VersionTrack;

}  // namespace

void UnlockDialog::ui(gui::Ui& ui, bool& close, settings::Settings& settings, app::Queues& queues,
                      const Dialog::UnlockVersion& payload) {
  namespace tr = i18n::translate;
  const bool own = payload.app == LAUNCHER_ID;
  const TovrinApp* record = own ? &app::launcher_record() : TovrinApp::by_id(payload.app);
  if (record == nullptr) {
    close = true;
    return;
  }
  dialog_kit::set_width(ui, dialog_sizes::clamped(dialog_kit::window_size(ui.ctx()).x, dialog_sizes::UNLOCK_LOW,
                                                  dialog_sizes::UNLOCK_HIGH));
  dialog_kit::heading(ui, tr::t("Unlock version?"));
  ui.add_space(8);
  dialog_kit::sentence(ui, tr::fmt(tr::t("{app} is pinned to {version}. Follow the latest release instead?"),
                                   {{"app", record->name}, {"version", payload.version}}));
  ui.add_space(16);
  if (!dialog_kit::cancel_and(ui, close, tr::t("Unlock"), 100, widgets::ButtonTone::Solid)) return;
  close = true;
  // The pin may have changed while the dialog was open; then this answer no longer applies.
  if (versions::pinned_version(settings, payload.app) != std::optional<std::string_view>(payload.version)) return;
  if (own) {
    settings.launcher_version = VersionTrack{};
  } else {
    settings.versions.erase(payload.app);
  }
  queues.actions.push_back({UiAction::CheckNow{}});
}

}  // namespace palevo_launcher_ui::dialogs
