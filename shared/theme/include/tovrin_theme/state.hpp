#pragma once
// The interaction state a stateful value is resolved in, apart from the values, for the records that
// carry it.

#include <cstdint>

namespace tovrin_theme::stateful {

enum class State : std::uint8_t { Rest, Hovered, Pressed, Disabled };

}  // namespace tovrin_theme::stateful
