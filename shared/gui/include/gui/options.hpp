#pragma once
// Settings of a context that the application (or a framework on top) may change at any time.

#include <cstdint>
#include <vector>

#include "gui/keys.hpp"
#include "gui/tessellator.hpp"

namespace gui {

struct InputOptions {
  // A press and release count as a click when the pointer moved less than this (points)...
  float max_click_dist = 6.0F;
  // ...and the button was held no longer than this (seconds).
  double max_click_duration = 0.8;
  // Two clicks closer than this (seconds) make a double click, three a triple click.
  double max_double_click_delay = 0.3;
  // Wheel turned with these held zooms instead of scrolling.
  Modifiers zoom_modifier = Modifiers::command_only();
  // Wheel turned with these held scrolls sideways.
  Modifiers horizontal_scroll_modifier = Modifiers::shift_only();
  // Points scrolled per wheel line.
  float line_scroll_speed = 40.0F;
  // Zoom factor per point of wheel delta: factor = exp(speed × delta).
  float scroll_zoom_speed = 1.0F / 200.0F;
};

struct Options {
  InputOptions input;
  // Command +/-/0 change the zoom factor.
  bool zoom_with_keyboard = true;
  // Shortcuts that close the root viewport.
  std::vector<KeyboardShortcut> quit_shortcuts{{Modifiers::command_only(), Key::Q}};
  // Passes one frame may take when passes ask to be discarded (at least 1).
  std::uint32_t max_passes = 2;
  // How the renderer's meshes are made from the shapes.
  TessellationOptions tessellation{};
};

}  // namespace gui
