#pragma once
// Window helpers for a self-drawn title bar: where the system's own window buttons sit, moving a
// window by its background, and window opacity. On Linux the window manager draws no buttons
// into our windows, so `measure` finds none and callers fall back to `os_default`.

#include <optional>
#include <string_view>

namespace tovrin_window::mac {

struct ButtonArea {
  float inset = 0.0F;   // width the buttons take from the leading edge, trailing margin included
  float center = 0.0F;  // from the window's top edge to the buttons' vertical centre
  bool right_to_left = false;
  friend bool operator==(const ButtonArea&, const ButtonArea&) = default;
};

// A window's title-bar measure and the scale it was taken at; invalid until a measure succeeds.
struct Cache {
  bool valid = false;
  float scale = 0.0F;
  std::optional<ButtonArea> measure{};
  friend bool operator==(const Cache&, const Cache&) = default;
};

// The standard title bar's button area for a macOS major version.
ButtonArea os_default_for(int major_version);
// For the running system; a system that is not macOS gets the layout before version 26.
ButtonArea os_default();
std::optional<ButtonArea> measure();
// Records the applied flag in `applied` when it was applied.
void set_movable(bool movable, std::optional<bool>& applied);
// Sets the opacity of every window with this title; whether any matched.
bool set_opacity(std::string_view title, float opacity);

}  // namespace tovrin_window::mac
