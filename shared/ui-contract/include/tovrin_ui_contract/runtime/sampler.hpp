#pragma once
// The colour sampler's pass-through holes over overlays, as pointer hit testing asks them. No
// sampler opens a hole yet: every point lies outside one.

#include <gui/shape.hpp>

#include <optional>
#include <vector>

#include <tovrin_behavior/geom.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::sampler {

// A pass-through hole: presses inside `rect` and outside every cut-out reach only `owner`.
struct Hole {
  tovrin_behavior::geom::Rect rect{};
  gui::Id owner{};
  std::vector<tovrin_behavior::geom::Rect> covering{};

  bool contains(tovrin_behavior::geom::Pos2 p) const;
};

// The hole open in this pass, if any.
std::optional<Hole> hole_of_pass(const gui::Context& ctx);
// The hole's layer when the point lies in the open hole.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, tovrin_behavior::geom::Pos2 pos);
// Whether wheel and touch gestures at the point may reach what lies under it.
bool wheel_allowed(const gui::Context& ctx, tovrin_behavior::geom::Pos2 pos);
// A hole is open this pass and takes Space.
bool hole_takes_space(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::sampler
