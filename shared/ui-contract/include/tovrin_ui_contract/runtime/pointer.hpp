#pragma once
// Pointer routing: presses, hit shapes and the pass's pointer facts.

#include <cstdint>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::pointer {

// The number of the current pass: the running pass's when it is in the current viewport, else the
// toolkit's count of the current viewport's passes.
std::uint64_t pass_of(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::pointer
