/*
 * Answers which viewport and pass are current, what time it is and which viewports exist. The
 * frame's own running record is asked first, and the toolkit's context answers when that record is
 * missing or does not fit.
 */
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

#include <gui/context.hpp>

#include "tovrin_ui_contract/runtime/frame/records.hpp"

namespace tovrin_ui_contract::runtime::toolkit::pass {

gui::ViewportId current_viewport(const gui::Context& ctx) {
  if (const auto* running = frame::running_of(ctx); running != nullptr && running->viewport) return *running->viewport;
  return ctx.viewport_id();
}

std::uint64_t pass_nr(const gui::Context& ctx, gui::ViewportId viewport) {
  // The running record counts only for its own viewport; a question about another window goes to
  // the toolkit's counter.
  if (const auto* running = frame::running_of(ctx); running != nullptr && running->viewport == viewport) {
    return running->pass;
  }
  return ctx.cumulative_pass_nr_for(viewport);
}

double now(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) { return input.time; });
}

float time_step(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& input) { return input.unstable_dt; });
}

std::vector<gui::ViewportId> live_viewports(const gui::Context& ctx) {
  std::vector<gui::ViewportId> out;
  live_viewports_into(ctx, out);
  return out;
}

void live_viewports_into(const gui::Context& ctx, std::vector<gui::ViewportId>& out) {
  // Clearing first lets a caller reuse one vector from pass to pass and keep its capacity.
  out.clear();
  ctx.input([&](const gui::InputState& input) {
    out.reserve(input.raw.viewports.size());
    for (const auto& entry : input.raw.viewports) out.push_back(entry.first);
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::pass
