#pragma once
// The announcements' alerts: the first current one as a popup over the window that only "OK" closes,
// drawn while no dialog is open; the next follows when it is confirmed.

#include <cstdint>

#include "palevo_launcher_ui/window_state.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::dialogs {

// The first alert that is unexpired at `now` and not dismissed; none when there is none.
const app::Notice* current_alert(const app::Apps& w, const app::Reports& reports, std::int64_t now);

struct AlertPopup {
  // Focus goes to "OK" as the popup opens from the keyboard, and back to where it was when the
  // last alert is confirmed.
  void show(const gui::Context& ctx, app::Apps& w, app::OpenDialog& open, const app::Reports& reports);
};

}  // namespace palevo_launcher_ui::dialogs
