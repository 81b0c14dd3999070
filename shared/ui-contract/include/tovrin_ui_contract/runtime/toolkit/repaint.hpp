#pragma once

#include <gui/id.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::repaint {

// Asks for another pass of the toolkit's current viewport.
void request(const gui::Context& ctx);
// Asks for a pass of the viewport after `seconds`: negative or NaN count as 0, what no clock can
// reach (infinite) as never.
void request_after(const gui::Context& ctx, gui::ViewportId viewport, double seconds);

}  // namespace tovrin_ui_contract::runtime::toolkit::repaint
