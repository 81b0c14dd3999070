#pragma once
// The frame's input hook of one viewport's pass, before the toolkit reads the raw input: the
// input is prepared, held events come first and each pass gets at most one new press, the
// sampler and modal filters drop what they must, keys are routed (what they defer waits for the
// next pass), absorbed presses go, and the window adds what the platform kept for itself.

#include <cstdint>
#include <vector>

#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "runtime/toolkit/prepare.hpp"

namespace gui {
class Context;
struct RawInput;
}  // namespace gui

namespace tovrin_ui_contract::runtime::frame {

void input_hook(const gui::Context& ctx, gui::RawInput& raw);

// The record's merge step: held events first, delivered up to and including the first pointer
// press; the rest are held. Nothing is merged twice in one pass. True when events stay held.
bool split_held(ViewportRecord& record, std::uint64_t pass, std::vector<toolkit::input::Arrived>& arrived);

}  // namespace tovrin_ui_contract::runtime::frame
