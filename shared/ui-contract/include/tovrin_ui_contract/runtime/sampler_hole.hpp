#pragma once
// The sampler's pass-through hole: while a sampler is armed, a hole opens in the overlays over its
// canvas area, and presses, wheel input and taps inside it reach the canvas gestures the sampler
// admits. Nothing in this program arms a sampler, so every query gives its no-hole answer unless
// an offer is made.

#include <gui/event.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/press.hpp>
#include <tovrin_keymap/chord.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::sampler {

using Point = tovrin_behavior::geom::Pos2;
using Rect = tovrin_behavior::geom::Rect;
using tovrin_behavior::press::PointerButton;

// A canvas gesture the hole admits: a button and what each modifier must be.
struct CanvasGesture {
  enum class Need : std::uint8_t { Any, Down, Up };
  PointerButton button = PointerButton::Primary;
  Need command = Need::Any;  // the platform's command key, or Control
  Need shift = Need::Any;
  Need alt = Need::Any;
  Need ctrl = Need::Any;
  friend bool operator==(const CanvasGesture&, const CanvasGesture&) = default;
};

struct Offer {
  gui::Id owner{};
  gui::LayerId host_layer{};  // the layer of the overlay hosting the sampler
  std::uint64_t frame = 0;
  std::vector<CanvasGesture> gestures{};
};

struct Registry {
  std::optional<Offer> current{};
  std::optional<Offer> previous{};
  bool primary_wide = false;
  // Set by the input hook from the pass's arriving events.
  bool pressed_in_hole = false;
  bool wheel_in_hole = false;
};

// A pass-through hole: presses inside `rect` and outside every covering rectangle reach `owner`.
struct Hole {
  Rect rect{};
  gui::LayerId layer{};
  gui::ViewportId viewport{};
  gui::Id owner{};
  std::vector<Rect> covering{};
  std::vector<CanvasGesture> gestures{};
  bool primary_wide = false;
  bool platform_mods = false;  // the command role is the platform's command key, else Control

  bool contains(Point p) const;
  bool admits_press(PointerButton button, const tovrin_keymap::chord::Mods& mods, Point p) const;
};

struct Armed {
  gui::Id owner{};
  gui::LayerId host_layer{};
  std::vector<CanvasGesture> gestures{};
};

// The arming side: makes the offer of this frame.
void offer(const gui::Context& ctx, gui::Id owner, gui::LayerId host_layer, std::vector<CanvasGesture> gestures,
           bool primary_wide = false);
// The offer when made in this frame or the one before.
std::optional<Armed> armed(const gui::Context& ctx);
std::optional<Hole> open_hole(const gui::Context& ctx);
// The hole open in this pass of the current viewport, if any; worked out once per pass.
std::optional<Hole> hole_of_pass(const gui::Context& ctx);
// The hole's layer when the point lies in the open hole.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, Point pos);
bool admitted_press(const gui::Context& ctx, float x, float y);
// Whether wheel and touch gestures at the point may reach what lies under it.
bool wheel_allowed(const gui::Context& ctx, Point pos);
std::optional<Rect> through(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId overlay_layer);
// The input hook's part: notes presses and wheel input arriving inside the hole.
void hook(const gui::Context& ctx, const std::vector<gui::Event>& events);
// A hole is open this pass and takes Space.
bool hole_takes_space(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::sampler
