#pragma once
// The window host: what components, hosts and the pointer and key modules may ask of the native
// windows without reaching into their records.

#include <gui/event.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <tovrin_behavior/monitor.hpp>
#include <tovrin_window/layout.hpp>

#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows::host {

using tovrin_behavior::monitor::Monitor;
using tovrin_window::policy::Frame;

// A window's state, numbered as the host's window information holds it.
enum class WindowState : std::uint8_t { Normal = 0, Maximized = 1, Minimized = 2, Fullscreen = 3 };

// What a component may know of a window; rectangles in desktop points.
struct WindowFacts {
  std::optional<gui::Rect> outer{};
  std::optional<float> scale{};  // pixels per point
  gui::Rect inner{};
  bool focused = true;
  WindowState state = WindowState::Normal;
  friend bool operator==(const WindowFacts&, const WindowFacts&) = default;
};

class WindowHost {
 public:
  explicit WindowHost(const gui::Context& ctx) : ctx_(ctx) {}

  gui::ViewportId current() const;
  // The frame of the current viewport's window.
  Frame frame() const;
  std::optional<hit::CaptionRegions> caption_regions(gui::ViewportId viewport) const;
  std::optional<WindowFacts> facts(gui::ViewportId viewport) const;
  // The desktop pointer in the window's own coordinates, when it lies inside the window.
  std::optional<gui::Pos2> pointer_in(gui::ViewportId viewport) const;
  bool warp_pointer(gui::Pos2 desktop) const;
  std::vector<gui::PointerButton> injected_holds(gui::ViewportId viewport) const;
  std::optional<gui::Rect> inner_on_desktop(gui::ViewportId viewport) const;
  // The viewport was shown from a window spec.
  bool viewport_of(gui::ViewportId viewport) const;
  std::optional<gui::Pos2> desktop_pointer() const;

 private:
  const gui::Context& ctx_;
};

std::optional<gui::Pos2> system_pointer(const gui::Context& ctx);
// The window system's monitors, asked anew on every call; none without a window system.
std::vector<Monitor> monitors(const gui::Context& ctx);
// The first monitor whose physical rectangle holds the window's outer (else inner) left-top.
std::optional<Monitor> monitor_of(const gui::Context& ctx, const toolkit::viewports::Facts& facts);
void note_moved_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> pointer);
void note_source_pointer(const gui::Context& ctx, gui::ViewportId viewport, std::optional<gui::Pos2> local);
void clear_source_pointer(const gui::Context& ctx);
std::optional<tovrin_window::policy::Captions> frame_in(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::windows::host
