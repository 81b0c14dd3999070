#pragma once
// How a component takes the room its parent offers.

#include <cstdint>

namespace tovrin_ui_contract::contract::props {

// A body with `Height` fills its height only; a leaf, which never fills its height alone, takes the
// width then only where its parent stretches its children. The numbers are those the memo keys and
// the kept layouts hold.
enum class Fill : std::uint8_t { Both = 0, Width = 1, None = 2, Height = 3 };

constexpr bool takes_width(Fill f) { return f == Fill::Both || f == Fill::Width; }
constexpr bool takes_height(Fill f) { return f == Fill::Both || f == Fill::Height; }

}  // namespace tovrin_ui_contract::contract::props
