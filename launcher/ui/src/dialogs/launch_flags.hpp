#pragma once
// The launch options of one app: extra command-line flags, checked as they are typed and stored as
// the trimmed text.

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

struct LaunchFlagsDialog {
  // `payload.options` is the text being edited.
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings,
          app::Dialog::LaunchFlags& payload);
};

}  // namespace palevo_launcher_ui::dialogs
