#pragma once
// Inputs a pass has consumed, handed back for a later frame's input. A platform layer or harness
// that fills one writes over the viewports it still lists (`write_viewports`), so a steady frame
// allocates no map nodes for its input. Kept per thread.

#include <span>
#include <utility>

#include "gui/event.hpp"

namespace gui {

// A default input, but for the viewports a consumed input listed (their nodes kept for writing
// over) and the room of its event list; a fresh one when none is kept.
RawInput take_spare_input();
// Keeps the consumed input for `take_spare_input`; beyond a few, it goes.
void give_back_input(RawInput&& input);
// Makes `input.viewports` list exactly `viewports`, reusing the nodes of ids it lists already.
void write_viewports(RawInput& input, std::span<const std::pair<ViewportId, ViewportInfo>> viewports);

}  // namespace gui
