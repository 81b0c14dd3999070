#pragma once
// How a container's body runs its children: the cases the measured body run keeps apart, chosen
// by the content step from the mount, the settings and how the body sits in its parent's row.

#include <cstdint>

#include "tovrin_ui_contract/layout/run_mode.hpp"

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::body {

using layout::body::RunMode;

// How the body sits in its parent's row this pass.
struct RunModeFacts {
  bool fills_x = false;           // its width is given
  bool stretches = false;         // it stretches to its row
  bool aligns_first_line = false; // its row lines up first lines
  bool inline_in_row = false;     // an inline body that fills the width inside a row line
};

RunMode run_mode(const container::ContainerProps& props, const RunModeFacts& facts);

}  // namespace tovrin_ui_contract::contract::body
