// The initial answer of the accessibility scroll actions: none are applied yet. The body run's own
// version replaces this source.
#include "tovrin_ui_contract/contract/body/hooks.hpp"

namespace tovrin_ui_contract::contract::body {

void BodyHooks::access_scroll(const StepCx& /*cx*/, const container::Scroll& /*setting*/, double& /*x*/,
                              double& /*y*/) const {}

}  // namespace tovrin_ui_contract::contract::body
