#pragma once
// Measuring runs: trial layouts during which nothing with an effect outside the pass may happen.

#include <cstdint>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::measure {

struct Measuring {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::Measuring;
  std::uint32_t depth = 0;  // open measuring blocks
};

// The depth of nested measuring runs; 0 outside any.
std::uint32_t depth(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::measure
