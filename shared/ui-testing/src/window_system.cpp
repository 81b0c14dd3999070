/*
 * Queries on the script copy their answer out under the lock, so a test can swap the script while
 * another thread asks.
 */
#include "tovrin_ui_testing/window_system.hpp"

#include <utility>

namespace tovrin_ui_testing {

// Replaces the whole script, so a field left out returns to its default; recorded warps and counts
// stay.
void RecordingWindows::script(Script s) {
  std::lock_guard lock(mutex_);
  script_ = std::move(s);
}

std::vector<tovrin_window::system::Pos2> RecordingWindows::warps() const {
  std::lock_guard lock(mutex_);
  return warps_;
}

std::optional<tovrin_window::system::Pos2> RecordingWindows::desktop_pointer() const {
  std::lock_guard lock(mutex_);
  return script_.pointer;
}

std::optional<tovrin_window::system::HeldButtons> RecordingWindows::buttons_held() const {
  std::lock_guard lock(mutex_);
  return script_.buttons;
}

bool RecordingWindows::discard_marked_text() const {
  ++discards_;
  return true;
}

std::optional<bool> RecordingWindows::command_held() const {
  std::lock_guard lock(mutex_);
  return script_.command;
}

// The position is recorded whatever the scripted result, so a refused warp still appears in
// `warps()`.
bool RecordingWindows::warp_pointer(tovrin_window::system::Pos2 desktop) const {
  std::lock_guard lock(mutex_);
  warps_.push_back(desktop);
  return script_.warp_succeeds;
}

std::vector<tovrin_behavior::monitor::Monitor> RecordingWindows::monitors() const {
  ++monitor_asks_;
  std::lock_guard lock(mutex_);
  return script_.monitors;
}

}  // namespace tovrin_ui_testing
