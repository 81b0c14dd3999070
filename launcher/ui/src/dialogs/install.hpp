#pragma once
// The install road's questions: where an app is installed, whether what is already there is replaced,
// and whether an app is removed. Each sets `close` when it is done or its app is gone.

#include "palevo_launcher_ui/host.hpp"
#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

// Where a fresh install of the app goes: `payload.folder` is edited, kept for the app when confirmed
// and sent before the install.
struct InstallDialog {
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
          app::Dialog::Install& payload, app::Host& host);
};

// "Replace what's there?": the install goes on over what its path holds, or not at all.
struct ReplaceDialog {
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues, const app::Dialog::Replace& payload);
};

// "Uninstall {name}?", with what removing this kind of install takes away.
struct UninstallDialog {
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues, const app::Dialog::Uninstall& payload);
};

}  // namespace palevo_launcher_ui::dialogs
