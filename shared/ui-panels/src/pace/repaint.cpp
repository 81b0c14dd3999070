/*
 * Forwards panel code to the frame services for time, reruns, frame numbers and repaints, reaching
 * them through the Ui's context. One function instead returns a callback that asks the context
 * directly for a repaint.
 */
#include "tovrin_ui_panels/pace/repaint.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_ui_contract/runtime/frame/services.hpp>

namespace tovrin_ui_panels::pace::repaint {

double clock(const gui::Ui& ui) { return tovrin_ui_contract::runtime::frame::clock(ui.ctx()); }

bool reruns(const gui::Ui& ui) { return tovrin_ui_contract::runtime::frame::will_rerun(ui.ctx()); }

void again(const gui::Ui& ui) { again(ui.ctx()); }

void again(const gui::Context& ctx) { tovrin_ui_contract::runtime::frame::request_repaint(ctx); }

std::uint64_t frame_number(const gui::Context& ctx) { return tovrin_ui_contract::runtime::frame::facts(ctx).frame; }

void after(const gui::Ui& ui, double seconds) {
  tovrin_ui_contract::runtime::frame::request_repaint_after(ui.ctx(), seconds);
}

std::function<void()> from_any_thread(const gui::Ui& ui) {
  // A weak handle: the callback may outlive the window, and the context's own memory may hold it.
  return [weak = gui::WeakContext(ui.ctx())] {
    // Once the context is gone lock() gives null and the callback does nothing. A successful lock
    // keeps the context alive for the length of the request.
    if (const auto ctx = weak.lock()) ctx->request_repaint_of(ctx->viewport_id());
  };
}

}  // namespace tovrin_ui_panels::pace::repaint
