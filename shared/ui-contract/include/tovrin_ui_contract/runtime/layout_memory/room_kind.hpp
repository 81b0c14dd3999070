#pragma once
// What a measuring call asks: the ideal size, the least size, the size at a width, or at a width
// and a height. A value header, so the component contract names it without the layout memory.

#include <cstdint>

namespace tovrin_ui_contract::runtime::layout_memory {

enum class RoomKind : std::uint32_t { Ideal = 0, Least = 1, Width = 2, Size = 3 };

}  // namespace tovrin_ui_contract::runtime::layout_memory
