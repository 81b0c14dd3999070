/*
 * Passes repaint wishes on to the toolkit, either without a delay or for a named viewport after a
 * number of seconds.
 */
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

#include <gui/context.hpp>

namespace tovrin_ui_contract::runtime::toolkit::repaint {

void request(const gui::Context& ctx) { ctx.request_repaint(); }

void request_after(const gui::Context& ctx, gui::ViewportId viewport, double seconds) {
  ctx.request_repaint_after_for(gui::delay_from_secs(seconds), viewport);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::repaint
