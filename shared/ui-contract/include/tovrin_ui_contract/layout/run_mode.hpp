#pragma once
// How a container's body runs its children; the layout groups the children's columns by it.

#include <cstdint>

namespace tovrin_ui_contract::layout::body {

enum class RunMode : std::uint8_t {
  Fitted = 0,    // an inline body that fills, stretches or lines up with its row
  Natural = 1,   // an inline body at its own size
  Settling = 2,  // the body settles its column widths
  Labelled = 4,  // an inline column or row body with a side label
  Mounted = 5,   // a grid, a scrolled or roving body, or a body off the inline mount
};

}  // namespace tovrin_ui_contract::layout::body
