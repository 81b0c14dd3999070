#pragma once
// Scrolling by holding the pointer away from where the middle button went down.

#include <cstdint>
#include <optional>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::middle_scroll {

struct MiddleScroll {
  std::optional<geom::Pos2> anchor_point;  // none: inactive
  std::uint32_t steps = 0;                 // frames that scrolled, saturating

  // This frame's scroll delta; `dt` is the frame time in seconds.
  geom::Vec2 step(bool counting, bool invert, geom::Pos2 pointer, double dt);

  friend bool operator==(const MiddleScroll&, const MiddleScroll&) = default;
};

}  // namespace tovrin_behavior::middle_scroll
