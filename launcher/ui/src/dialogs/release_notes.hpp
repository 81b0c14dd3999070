#pragma once
// The release notes sheet of one app's latest release: a hero with icon, name, version and date,
// the notes in a scroll area that follows the sheet's own zoom, and a footer with the release page.

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

class NotesDialog {
 public:
  // Closes at once when the app has no latest release.
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, const app::Dialog::Notes& payload);

  // The notes' text scale: the window's zoom keys and pinch change it while the notes are open.
  float zoom = 1.0F;
};

}  // namespace palevo_launcher_ui::dialogs
