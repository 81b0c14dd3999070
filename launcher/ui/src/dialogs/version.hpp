#pragma once
// The version dialog, where one app's track is chosen and installed, and the confirmation before
// going back from a version that is no longer published.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::dialogs {

class VersionDialog {
 public:
  // The picker of `app` (the launcher's own for its id) and the install of the chosen version.
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, settings::Settings& settings, app::Queues& queues,
          const app::Reports& reports, std::string_view app);
  // The dialog opened: the app's track is noted as `track_before`.
  void opened(const settings::Settings& settings, std::string_view app);
  // The dialog closed without an install: a track changed since `track_before` was noted goes back
  // to it, sent and checked at once.
  void closed(settings::Settings& settings, app::Queues& queues);

  // The app and the track it followed before the dialog changed it; an install keeps the new one.
  std::optional<std::pair<std::string, app::VersionTrack>> track_before;
  // From the version box's bottom to the end of the sentences under it, as last drawn: how far its
  // open list reaches.
  float sentences_height = 0.0F;
};

struct GoBackDialog {
  void ui(gui::Ui& ui, bool& close, const app::Apps& apps, app::Queues& queues,
          const app::Dialog::GoBackFallback& payload);
};

}  // namespace palevo_launcher_ui::dialogs
