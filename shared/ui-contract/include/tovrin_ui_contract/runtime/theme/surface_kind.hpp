#pragma once
// The surface kinds of the theme: what a body, a control or a collection stands on. Low in the
// layers so that an environment can carry the one its content stands on.

#include <cstddef>
#include <cstdint>

namespace tovrin_ui_contract::runtime::theme {

// In the theme's order.
enum class SurfaceKind : std::uint8_t {
  Background,
  Canvas,
  Chrome,
  Panel,
  Raised,
  Pressed,
  Well,
  Field,
  Knob,
  Tooltip,
  Popup,
  Floating,
  Scrim,
  Outline,
  Accent,
};
inline constexpr std::size_t SURFACE_KIND_COUNT = 15;

}  // namespace tovrin_ui_contract::runtime::theme
