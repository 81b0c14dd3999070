/*
 * Tells how deeply measures are nested, from the pass state that Open raises.
 */
#include "tovrin_ui_contract/runtime/measure.hpp"

namespace tovrin_ui_contract::runtime::measure {

std::uint32_t depth(const gui::Context& ctx) {
  return pass_state::with<Measuring>(ctx, [](Measuring& m) noexcept { return m.depth; });
}

}  // namespace tovrin_ui_contract::runtime::measure
