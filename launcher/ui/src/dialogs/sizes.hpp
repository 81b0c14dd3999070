#pragma once
// How wide the launcher's dialogs are for a window of a given content size, in points.

#include <algorithm>

namespace palevo_launcher_ui::dialog_sizes {

// Room kept between a small dialog and the window's sides.
inline constexpr float SIDE_ROOM = 80.0F;

// The window's width less the side room, at most `cap`, never below nothing.
constexpr float capped(float window, float cap) { return std::max(0.0F, std::min(window - SIDE_ROOM, cap)); }
// The same held within `low` … `high`.
constexpr float clamped(float window, float low, float high) { return std::clamp(window - SIDE_ROOM, low, high); }

inline constexpr float INSTALL = 440.0F;       // also replace, going back and alerts
inline constexpr float LAUNCH_FLAGS = 460.0F;
inline constexpr float UNINSTALL = 420.0F;      // whatever the window
inline constexpr float UNLOCK_LOW = 240.0F;
inline constexpr float UNLOCK_HIGH = 440.0F;
inline constexpr float VERSION_LOW = 240.0F;
inline constexpr float VERSION_HIGH = 480.0F;

struct NotesBox {
  float width = 0.0F;
  float max_height = 0.0F;
};

// The release notes sheet grows with the zoom (never below 1) up to what the window leaves.
constexpr NotesBox notes(float window_width, float window_height, float zoom) {
  const float s = std::max(zoom, 1.0F);
  return {std::min(880.0F * s, std::max(1.0F, window_width - 64.0F)),
          std::min(760.0F * s, std::max(1.0F, window_height - 48.0F))};
}

}  // namespace palevo_launcher_ui::dialog_sizes
