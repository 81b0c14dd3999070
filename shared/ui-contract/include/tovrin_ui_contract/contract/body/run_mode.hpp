#pragma once
// How a container's body runs its children: the cases the measured body run keeps apart, chosen
// by the content step from the mount, the settings and how the body sits in its parent's row.

#include <cstdint>

namespace tovrin_ui_contract::contract::container {
struct ContainerProps;
}  // namespace tovrin_ui_contract::contract::container

namespace tovrin_ui_contract::contract::body {

enum class RunMode : std::uint8_t {
  Fitted = 0,    // an inline body that fills, stretches or lines up with its row
  Natural = 1,   // an inline body at its own size
  Settling = 2,  // the body settles its column widths
  Labelled = 4,  // an inline column or row body with a side label
  Mounted = 5,   // a grid, a scrolled or roving body, or a body off the inline mount
};

// How the body sits in its parent's row this pass.
struct RunModeFacts {
  bool fills_x = false;           // its width is given
  bool stretches = false;         // it stretches to its row
  bool aligns_first_line = false; // its row lines up first lines
  bool inline_in_row = false;     // an inline body with `width_fill` below 2 inside a row line
};

RunMode run_mode(const container::ContainerProps& props, const RunModeFacts& facts);

}  // namespace tovrin_ui_contract::contract::body
