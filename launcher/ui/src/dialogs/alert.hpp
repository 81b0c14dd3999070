#pragma once
// The announcements' alerts: the first current one as a popup over the window that only "OK" closes,
// drawn while no dialog is open; the next follows when it is confirmed.

#include <cstdint>
#include <string_view>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::dialogs {

// The id of the back end's own alert about the install record; no announcement has it.
inline constexpr std::string_view RECORD_ALERT_ID = "launcher:install-record";

// The back end's own alert, else the first announcements' alert that is unexpired at `now` and not
// dismissed; none when there is none.
const app::Notice* current_alert(const app::Apps& apps, const app::Reports& reports, std::int64_t now);

struct AlertPopup {
  // Focus goes to "OK" as the popup opens from the keyboard, and back to where it was when the
  // last alert is confirmed. The back end's own alert is shown in the interface's language, and
  // "OK" drops it without marking it dismissed: it shows again at the next start while it holds.
  void show(const gui::Context& ctx, app::Apps& apps, app::OpenDialog& open, app::Reports& reports);
};

}  // namespace palevo_launcher_ui::dialogs
