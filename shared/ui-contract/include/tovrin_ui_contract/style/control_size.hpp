#pragma once
// The size a control is drawn at, which picks between the theme's small and medium control metrics.

#include <cstdint>

namespace tovrin_ui_contract::style::control_size {

// The numbers are the ones style keys and memo keys hold.
enum class ControlSize : std::uint8_t { Small = 0, Medium = 1 };

}  // namespace tovrin_ui_contract::style::control_size
