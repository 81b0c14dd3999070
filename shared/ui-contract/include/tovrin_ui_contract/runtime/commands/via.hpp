#pragma once
// How a fired command was set off; the numbers are those the fired records have always carried.

#include <cstdint>

namespace tovrin_ui_contract::runtime::commands {

enum class Via : std::uint8_t {
  Keyboard = 0,   // a chord the key step matched
  Overlay = 1,    // an overlay's menu
  Pass = 2,       // a component's pass, with no activation to name
  Pointer = 3,
  Assistive = 5,  // an accessibility client's action
};

}  // namespace tovrin_ui_contract::runtime::commands
