// A room the list names, which changes the settings: the check passes it.
#include <palevo_launcher_ui/settings_record.hpp>

void toggle_view(palevo_launcher_ui::settings::Settings& settings) {
  using palevo_launcher_ui::settings::ViewMode;
  settings.view = settings.view == ViewMode::Grid ? ViewMode::Table : ViewMode::Grid;
}
