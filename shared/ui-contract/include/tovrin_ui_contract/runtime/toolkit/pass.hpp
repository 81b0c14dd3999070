#pragma once
// The facts of the pass under way, as the toolkit and this thread's running passes tell them.

#include <gui/id.hpp>

#include <cstdint>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::pass {

// The viewport of the context's newest running pass when it names one, else the top of the
// toolkit's viewport stack, else the root viewport.
gui::ViewportId current_viewport(const gui::Context& ctx);
// The running pass's number when that pass is of `viewport`, else the toolkit's count of its passes.
std::uint64_t pass_nr(const gui::Context& ctx, gui::ViewportId viewport);
// The input time of the toolkit's current viewport, in seconds.
double now(const gui::Context& ctx);
// The time step of the toolkit's current viewport's frame, in seconds, as the toolkit measured it.
float time_step(const gui::Context& ctx);
// Every viewport the current viewport's raw input lists, in no particular order.
std::vector<gui::ViewportId> live_viewports(const gui::Context& ctx);
// The same into `out`, whose storage is kept: a caller asking every pass allocates nothing.
void live_viewports_into(const gui::Context& ctx, std::vector<gui::ViewportId>& out);

}  // namespace tovrin_ui_contract::runtime::toolkit::pass
