#include "runtime/toolkit/widgets.hpp"

#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::runtime::toolkit::widgets {

std::optional<std::size_t> position_of(const gui::Context& ctx, gui::LayerId layer) {
  const std::size_t at = areas::layer_position(ctx, layer);
  if (at == 0) return std::nullopt;
  return at - 1;
}

bool above(gui::LayerId a, std::optional<std::size_t> a_position, gui::LayerId reference,
           std::optional<std::size_t> reference_position) {
  if (a.order != reference.order) return a.order > reference.order;
  return a_position && (!reference_position || *reference_position < *a_position);
}

bool above(const gui::Context& ctx, gui::LayerId a, gui::LayerId reference) {
  return above(a, position_of(ctx, a), reference, position_of(ctx, reference));
}

}  // namespace tovrin_ui_contract::runtime::toolkit::widgets
