// A room that takes the tests' hand on the settings to change one: the check names it.
#include <palevo_launcher_ui/window_state.hpp>

namespace palevo_launcher_ui::app {
struct SettingsHand {
  static settings::Settings& of(WindowState& state);
};
}  // namespace palevo_launcher_ui::app

void show_hidden(palevo_launcher_ui::app::WindowState& state) {
  palevo_launcher_ui::app::SettingsHand::of(state).filter = palevo_launcher_ui::settings::Filter::Hidden;
}
