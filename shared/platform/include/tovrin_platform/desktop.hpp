#pragma once
// Facts of the desktop session: its animation preference, its double-click time and whether it has
// several desktops.

#include <optional>
#include <string>

typedef struct _GSettings GSettings;

namespace tovrin_platform::desktop {

// GNOME's "enable-animations" preference, read on every call (cheap: the settings backend maps
// its database). Without the schema there is no preference, and animations count as on.
class AnimationSetting {
 public:
  AnimationSetting();
  ~AnimationSetting();
  AnimationSetting(const AnimationSetting&) = delete;
  AnimationSetting& operator=(const AnimationSetting&) = delete;

  // True when the desktop asks for no animations.
  bool animations_off() const;

 private:
  GSettings* settings_ = nullptr;
};

// GNOME's double-click time for the mouse, read on every call as `AnimationSetting` reads its key.
// Without the schema the desktop says nothing.
class DoubleClickSetting {
 public:
  DoubleClickSetting();
  ~DoubleClickSetting();
  DoubleClickSetting(const DoubleClickSetting&) = delete;
  DoubleClickSetting& operator=(const DoubleClickSetting&) = delete;

  // The longest time between the two clicks of a double click, in seconds; none when the desktop
  // gives no such time.
  std::optional<double> seconds() const;

 private:
  GSettings* settings_ = nullptr;
};

// Whether the window manager of the display supports desktops (EWMH's _NET_WM_DESKTOP); false
// without a display or a window manager that says so. `display`: the X display's name, DISPLAY
// when none.
bool has_desktops(const std::optional<std::string>& display = std::nullopt);

}  // namespace tovrin_platform::desktop
