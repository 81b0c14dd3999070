#pragma once
// How much motion the environment allows (all of it, reduced motion, or none) and how an animation
// takes it. A value header, so the environment and a layer's props carry it without the motion module.

#include <cstdint>

namespace tovrin_ui_contract::runtime::motion {

enum class MotionLevel : std::uint8_t { Full, Reduced, Off };

// Which motion token an animation uses, in the order of the tokens' fields.
enum class MotionSlot : std::uint8_t { Hover, Open, Move, Caret, Outline };

// Which motion levels still animate: a plain animation jumps only when motion is off, a full-only
// one (a glide, a run) at any level below full.
enum class MotionCategory : std::uint8_t { Plain = 0, FullOnly = 1 };

}  // namespace tovrin_ui_contract::runtime::motion
