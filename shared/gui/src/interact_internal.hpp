#pragma once
// The interaction steps that the pass machinery runs for a viewport, under the context's lock.

#include "gui/context_state.hpp"

namespace gui::detail {

// When the pass begins, after its input is read: the previous pass's widgets become the ones
// the pointer is tested against, focus keys are read, and presses, releases and drags are
// assigned to widgets.
void begin_interaction(ContextState& s, ViewportId id);
// When the pass ends, before the layers forget what was not shown: focus moves as the keys asked
// and the viewports shown from this pass are listed in its output. True when focus moved.
bool end_interaction(ContextState& s, ViewportId id, FullOutput& out);

}  // namespace gui::detail
