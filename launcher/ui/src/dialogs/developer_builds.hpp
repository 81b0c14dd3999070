#pragma once
// The developer builds' two confirmations: "Enable developer builds?" and "Uninstall developer
// build?". Each opens with its Cancel focused, however it was opened, so that Return answers Cancel.

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

struct DeveloperConsentDialog {
  // Accepted, developer builds are switched on. `focus_cancel`: Cancel takes focus, once.
  void ui(gui::Ui& ui, bool& close, app::Queues& queues, app::Dialog::DeveloperConsent& payload, bool& focus_cancel);
};

struct DeveloperUninstallDialog {
  // Accepted, the developer builds' back end removes the app's build; stable copies and data stay.
  void ui(gui::Ui& ui, bool& close, app::Queues& queues, app::Dialog::DeveloperUninstall& payload, bool& focus_cancel);
};

}  // namespace palevo_launcher_ui::dialogs
