/*
 * Tests points against a hole's rectangles and otherwise answers as if no hole were open: no layer
 * is found, the wheel is allowed and no space is taken.
 */
#include "tovrin_ui_contract/runtime/sampler.hpp"

namespace tovrin_ui_contract::runtime::sampler {

bool Hole::contains(tovrin_behavior::geom::Pos2 p) const {
  const auto inside = [&](const tovrin_behavior::geom::Rect& r) {
    // Borders count as inside, so a point on a covering rectangle's edge is refused.
    return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y;
  };
  if (!inside(rect)) return false;
  for (const auto& c : covering) {
    if (inside(c)) return false;
  }
  return true;
}

std::optional<Hole> hole_of_pass(const gui::Context& /*ctx*/) { return std::nullopt; }

std::optional<gui::LayerId> layer_at(const gui::Context& /*ctx*/, tovrin_behavior::geom::Pos2 /*pos*/) {
  return std::nullopt;
}

bool wheel_allowed(const gui::Context& /*ctx*/, tovrin_behavior::geom::Pos2 /*pos*/) { return true; }

bool hole_takes_space(const gui::Context& /*ctx*/) { return false; }

}  // namespace tovrin_ui_contract::runtime::sampler
