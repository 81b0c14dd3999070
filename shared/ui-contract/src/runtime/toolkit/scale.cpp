#include "runtime/toolkit/scale.hpp"

#include <gui/context.hpp>

namespace tovrin_ui_contract::runtime::toolkit::scale {

float pixels_per_point(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) { return input.pixels_per_point; });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::scale
