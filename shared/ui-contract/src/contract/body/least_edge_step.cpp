// The initial answer of the edge step: no step. The body presses module gives the real one.
#include "tovrin_ui_contract/contract/body/hooks.hpp"

namespace tovrin_ui_contract::contract::body {

std::optional<std::pair<double, double>> BodyHooks::edge_step_body(const container::Scroll& /*setting*/,
                                                                   const gui::Context& /*ctx*/, double /*x*/,
                                                                   double /*y*/) {
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::contract::body
