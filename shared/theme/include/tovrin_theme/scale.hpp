#pragma once
// The animation curves named by the motion tokens.

#include <cstdint>
#include <ostream>

namespace tovrin_theme::scale {

// Cubic Bézier curves from (0, 0) to (1, 1) with control points (x1, 0) and (x2, 1).
enum class Easing : std::uint8_t { Standard, Enter, Exit };

// Eased progress 0..1 at time t; t is clamped to 0..1 first.
float at(Easing easing, float t);

std::ostream& operator<<(std::ostream& os, Easing e);

}  // namespace tovrin_theme::scale
