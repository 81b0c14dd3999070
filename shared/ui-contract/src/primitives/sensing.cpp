/*
 * Reports no open press for every context and viewport, reading neither argument.
 */
#include "tovrin_ui_contract/primitives/sensing.hpp"

namespace tovrin_ui_contract::primitives::sensing {

bool any_press_open(const gui::Context& /*ctx*/, gui::ViewportId /*viewport*/) { return false; }

}  // namespace tovrin_ui_contract::primitives::sensing
