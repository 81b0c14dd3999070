#pragma once
// The size a control is drawn at, which picks between the theme's small and medium control metrics.
// Low in the layers so that the root environment and every scope can carry one.

#include <cstdint>

namespace tovrin_ui_contract::runtime::theme {

// The numbers are the ones style keys and memo keys hold.
enum class ControlSize : std::uint8_t { Small = 0, Medium = 1 };

}  // namespace tovrin_ui_contract::runtime::theme
