#pragma once
// What a body's pointer steps record for the pass: a double press on its move band and presses and
// clicks on its bare surface, each in the body's widget memory for the steps and the body callback.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_contract::contract::body::press {

// The move band was double-pressed this pass (kind-0 memory of the body).
struct BandDouble {
  bool pressed = false;
  friend bool operator==(BandDouble, BandDouble) = default;
};

// A press on the body's surface this pass, whether it was at least the second of a series, and a
// press that began on the surface released on it within the click distance (kind-0 memory).
struct SurfacePress {
  bool pressed = false;
  bool double_ = false;
  bool clicked = false;
  friend bool operator==(SurfacePress, SurfacePress) = default;
};

// Where the body's bare surface is: its layer and its rectangle in that layer's space.
struct Surface {
  gui::LayerId layer{};
  gui::Rect rect{};
};

gui::Id band_double_key(gui::Id body);
gui::Id surface_press_key(gui::Id body);
gui::Id surface_point_key(gui::Id body);

// A double press on the body's move band this pass; false while measuring.
bool band_double_pressed(const runtime::memory::MemoryStage& stage, gui::Id body);

}  // namespace tovrin_ui_contract::contract::body::press
