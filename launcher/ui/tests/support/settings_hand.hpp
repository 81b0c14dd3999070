#pragma once
// The tests' hand on a window's settings: a test stands in for the frame, which alone changes them
// and hands them to the rooms that do.

#include <palevo_launcher_ui/window_state.hpp>

namespace palevo_launcher_ui::app {

struct SettingsHand {
  static settings::Settings& of(WindowState& state) { return state.settings_; }
};

}  // namespace palevo_launcher_ui::app

namespace launcher_ui_support {

inline palevo_launcher_ui::settings::Settings& settings_of(palevo_launcher_ui::app::WindowState& state) {
  return palevo_launcher_ui::app::SettingsHand::of(state);
}

}  // namespace launcher_ui_support
