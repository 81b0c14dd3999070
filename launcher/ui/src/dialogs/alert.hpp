#pragma once
// The announcements' alerts: the first current one, which the frame opens as a dialog while no other
// is open and only "OK" closes; the next follows when it is confirmed.

#include <cstdint>
#include <string_view>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

// The id of the back end's own alert about the install record; no announcement has it.
inline constexpr std::string_view RECORD_ALERT_ID = "launcher:install-record";

// The back end's own alert, else the first announcements' alert that is unexpired at `now` and not
// dismissed; none when there is none.
const app::Notice* current_alert(const settings::Settings& settings, const app::Reports& reports, std::int64_t now);

struct AlertDialog {
  // The alert of `payload` while it is the current one: gone (expired, cleared), it closes; another
  // come first takes its place. "OK" confirms it; focus goes to "OK" as it opens from the keyboard
  // (`focus_first`, cleared once given). The back end's own alert is shown in the interface's
  // language, and "OK" drops it without marking it dismissed: it shows again at the next start
  // while it holds.
  void ui(gui::Ui& ui, bool& close, const settings::Settings& settings, const app::Reports& reports,
          app::Queues& queues, const app::Dialog::Alert& payload, bool& focus_first);
};

}  // namespace palevo_launcher_ui::dialogs
