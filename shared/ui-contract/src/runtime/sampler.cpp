#include "tovrin_ui_contract/runtime/sampler.hpp"

namespace tovrin_ui_contract::runtime::sampler {

std::optional<gui::LayerId> layer_at(const gui::Context& /*ctx*/, tovrin_behavior::geom::Pos2 /*pos*/) {
  return std::nullopt;
}

bool wheel_allowed(const gui::Context& /*ctx*/, tovrin_behavior::geom::Pos2 /*pos*/) { return true; }

bool hole_takes_space(const gui::Context& /*ctx*/) { return false; }

}  // namespace tovrin_ui_contract::runtime::sampler
