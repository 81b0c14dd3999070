#pragma once
// The first byte of a shape's key-routing description: how arrow keys treat its items.

#include <cstdint>

namespace tovrin_ui_contract::runtime::focus::registration {

// `Reorder`: a section that moves among its siblings by keys; `CurrentOnly`: arrows move the
// current item only and the choice stays until picked; `None`: no role of its own.
enum class KeyRole : std::uint8_t { Reorder, CurrentOnly, None };

// The keys a stop keeps for itself rather than for moving focus.
enum class KeptKeys : std::uint8_t { None, Tab, LeftRight, Arrows };

}  // namespace tovrin_ui_contract::runtime::focus::registration
