#pragma once
// The size a control is drawn at, as the looks name it.

#include "tovrin_ui_contract/runtime/theme/control_size.hpp"

namespace tovrin_ui_contract::style::control_size {

using runtime::theme::ControlSize;

}  // namespace tovrin_ui_contract::style::control_size
