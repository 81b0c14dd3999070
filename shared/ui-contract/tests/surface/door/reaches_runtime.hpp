// A widget helper that includes a runtime header past the author headers: the check must name it,
// and pass over the author header beside it.
#pragma once
#include <tovrin_ui_contract/runtime/wheel.hpp>
#include "tovrin_ui_contract/widget.hpp"
