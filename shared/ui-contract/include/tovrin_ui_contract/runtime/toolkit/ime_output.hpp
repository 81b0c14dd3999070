#pragma once
// The input method's output at the end of a pass: who owns it for the platform, a framework
// editor or one of the toolkit's own text widgets, and what the platform is told.

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::ime {

// The end-of-pass stage for the current viewport.
void end_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::ime
