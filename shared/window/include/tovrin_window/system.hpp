#pragma once
// Questions about the desktop that a window's own input does not answer. Desktop positions are in
// points from the top-left corner of the primary display, y downwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/monitor.hpp>

namespace tovrin_window::system {

using tovrin_behavior::geom::Pos2;

// Bit 0 primary, 1 secondary, 2 middle, 3 and 4 the extra buttons.
struct HeldButtons {
  std::uint8_t bits = 0;
  bool primary() const { return (bits & 1U) != 0; }
  bool secondary() const { return (bits & 2U) != 0; }
  bool middle() const { return (bits & 4U) != 0; }
  friend bool operator==(HeldButtons, HeldButtons) = default;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual std::optional<Pos2> desktop_pointer() const = 0;
  virtual std::optional<HeldButtons> buttons_held() const = 0;
  virtual bool discard_marked_text() const = 0;
  // Whether the platform's command modifier is held: Command on macOS, Control elsewhere.
  virtual std::optional<bool> command_held() const = 0;
  virtual bool warp_pointer(Pos2 desktop) const = 0;
  virtual std::vector<tovrin_behavior::monitor::Monitor> monitors() const = 0;
};

// The desktop as SDL sees it. Window, display and input-method calls answer only on the main
// thread, with the video subsystem up; elsewhere they give the answer for an unknown state.
class SdlWindows : public WindowSystem {
 public:
  std::optional<Pos2> desktop_pointer() const override;
  std::optional<HeldButtons> buttons_held() const override;
  bool discard_marked_text() const override;
  std::optional<bool> command_held() const override;
  bool warp_pointer(Pos2 desktop) const override;
  std::vector<tovrin_behavior::monitor::Monitor> monitors() const override;
};

bool on_main_thread();

// Physical pixels per point of the desktop: X11 reports no density to SDL, so it comes from the
// X resources' "Xft.dpi" (over 96), else from GDK_SCALE, else 1.
float desktop_scale();
// "Xft.dpi" from the X server's resources (what `xrdb -query` prints); none without a display
// (null: $DISPLAY) or without the resource.
std::optional<std::string> xft_dpi_resource(const char* display_name);
// The same from given values, for the runner's tests and for callers that read them elsewhere.
float scale_from(std::optional<std::string_view> xft_dpi, std::optional<std::string_view> gdk_scale);

}  // namespace tovrin_window::system
