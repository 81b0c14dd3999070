// A room that is not handed the settings, planting a write of a setting each way a reader might
// reach them: each case, chosen by its macro, must not compile. With none chosen the room compiles,
// so a case fails by its own write alone.

#include <functional>
#include <string>

#include "palevo_launcher_ui/app.hpp"

namespace planted {

namespace app = palevo_launcher_ui::app;
namespace settings = palevo_launcher_ui::settings;

// What a room the frame hands the settings to may do.
void handed(settings::Settings& s) { s.sort_descending = !s.sort_descending; }

void room(app::LauncherUi& window, const app::Records& records) {
  // Reading them is everyone's; a copy is the reader's own.
  settings::Settings copy = window.settings();
  handed(copy);
  (void)records.settings.language.size();
#if defined(PLANT_MEMBER)
  window.settings_.sort_descending = true;
#elif defined(PLANT_VIEW)
  window.settings().sort_descending = true;
#elif defined(PLANT_ALIAS)
  auto& alias = window.settings();
  alias.pinned.push_back("lumetto");
#elif defined(PLANT_AUTO_PARAMETER)
  [](auto& s) { s.hidden.clear(); }(window.settings());
#elif defined(PLANT_REFERENCE_WRAPPER)
  std::reference_wrapper wrapped = std::ref(window.settings());
  wrapped.get().close_to_tray = false;
#elif defined(PLANT_HANDED_ON)
  handed(window.settings());
#elif defined(PLANT_RECORDS)
  records.settings.filter = settings::Filter::Hidden;
#endif
}

}  // namespace planted
