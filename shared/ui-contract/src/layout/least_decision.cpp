// The initial answer of the shrink decisions' keeping, until the shrinking row's own work lands:
// a decision is a shrunk measure under the row-and-child key, (width, room) in both pairs and the
// dropped and shrunk flags as the given bytes.

#include "tovrin_ui_contract/layout/decision.hpp"

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

namespace tovrin_ui_contract::layout::body {

gui::Id decision_key(gui::Id row, gui::Id child) { return row.with(std::string_view("shrink")).with(child); }

void keep_decision(const gui::Context& ctx, gui::Id row, gui::Id child, const Decision& decision, float room) {
  namespace lm = runtime::layout_memory;
  const gui::Vec2 pair{decision.width, room};
  lm::emit(ctx, decision_key(row, child),
           lm::Shrunk{lm::Measured{pair, pair, 0},
                      lm::ShrinkGiven{static_cast<std::uint8_t>(decision.dropped ? 1 : 0),
                                      static_cast<std::uint8_t>(decision.shrunk ? 1 : 0)}});
}

std::optional<KeptDecision> kept_decision(const gui::Context& ctx, gui::Id row, gui::Id child) {
  const auto kept = runtime::layout_memory::shrink(ctx, decision_key(row, child));
  if (!kept) return std::nullopt;
  return KeptDecision{kept->first.pair_a.x, kept->second.first != 0, kept->second.second};
}

}  // namespace tovrin_ui_contract::layout::body
