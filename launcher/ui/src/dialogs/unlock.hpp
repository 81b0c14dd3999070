#pragma once
// "Unlock version?": drops an app's pin, or the launcher's own, so that it follows the latest
// release again.

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

struct UnlockDialog {
  // Closes at once when the app is unknown; the answer applies only to the pin it was asked about.
  void ui(gui::Ui& ui, bool& close, settings::Settings& settings, app::Queues& queues,
          const app::Dialog::UnlockVersion& payload);
};

}  // namespace palevo_launcher_ui::dialogs
