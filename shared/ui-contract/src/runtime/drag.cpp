/*
 * Gives fixed answers whatever the arguments: no pointer from another window and no running drag.
 */
#include "tovrin_ui_contract/runtime/drag.hpp"

namespace tovrin_ui_contract::runtime::drag {

std::optional<tovrin_behavior::geom::Pos2> cross_window_pointer(const gui::Context& /*ctx*/, gui::ViewportId /*viewport*/) {
  return std::nullopt;
}

bool running(const gui::Context& /*ctx*/) { return false; }

}  // namespace tovrin_ui_contract::runtime::drag
