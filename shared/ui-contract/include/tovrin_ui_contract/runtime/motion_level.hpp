#pragma once
// How much motion the environment allows: all of it, reduced motion, or none. A value header, so
// the environment can carry it without the motion module.

#include <cstdint>

namespace tovrin_ui_contract::runtime::motion {

enum class MotionLevel : std::uint8_t { Full, Reduced, Off };

}  // namespace tovrin_ui_contract::runtime::motion
