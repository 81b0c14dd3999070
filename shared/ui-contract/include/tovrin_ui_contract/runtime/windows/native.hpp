#pragma once
// The one entry through which anything asks a platform window to act: checked against what the
// shell allows, turned into the toolkit's viewport commands, with the window record kept in step.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <tovrin_window/native.hpp>

#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows::native {

namespace action {
struct Close {};
struct Minimize {};
struct ToggleMaximize {};
struct ToggleFullscreen {};
struct SetFullscreen {
  bool on = true;
};
struct SetMaximized {
  bool on = true;
};
struct BringUp {};
struct Raise {};
struct StartDrag {};
struct BeginResize {
  hit::ResizeEdge edge = hit::ResizeEdge::BottomRight;
};
struct MoveTo {
  gui::Pos2 pos{};  // outer left-top, desktop points
};
struct Resize {
  gui::Vec2 size{};  // inner size, points
};
struct Restore {};
struct SetMinSize {
  gui::Vec2 size{};
};
struct SetLevel {
  spec::WindowLevel level = spec::WindowLevel::Normal;
};
struct SetTitle {
  std::string title;
};
struct SetOpacity {
  float opacity = 1.0F;
};
// Outer left-top and size at once, for a window the application resizes itself.
struct SetOuterRect {
  gui::Rect rect{};  // desktop points
};
}  // namespace action

// In this order; the index is the action's number.
using WindowAction =
    std::variant<action::Close, action::Minimize, action::ToggleMaximize, action::ToggleFullscreen,
                 action::SetFullscreen, action::SetMaximized, action::BringUp, action::Raise, action::StartDrag,
                 action::BeginResize, action::MoveTo, action::Resize, action::Restore, action::SetMinSize,
                 action::SetLevel, action::SetTitle, action::SetOpacity, action::SetOuterRect>;

// Whether the action was performed: false when the shell forbids it or there was nothing to do.
bool act(const gui::Context& ctx, gui::ViewportId viewport, WindowAction action);
void hand_off(const gui::Context& ctx, gui::ViewportId viewport);
spec::WindowLevel level_of(const gui::Context& ctx, gui::ViewportId viewport);
spec::Standing standing(const gui::Context& ctx, gui::ViewportId viewport, spec::WindowLevel level);
std::optional<tovrin_window::native::NativeWindow> native_of(const gui::Context& ctx, gui::ViewportId viewport);
// The record side of `SetOpacity`: stores the clamped value and tells whether it must be sent.
bool set_opacity(const gui::Context& ctx, gui::ViewportId viewport, float opacity);
void route_hit_test(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::windows::native
