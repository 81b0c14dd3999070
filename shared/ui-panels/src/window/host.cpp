/*
 * Answers panels' questions about the window they are drawn in and passes minimize and maximize
 * actions to it. The calls find their window through the gui context, either as the host's current
 * window or as the viewport of the running frame, so callers hand over no window id.
 */
#include "tovrin_ui_panels/window/host.hpp"

#include <gui/ui.hpp>

#include <tovrin_ui_contract/runtime/frame/records.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_contract/runtime/windows/host.hpp>
#include <tovrin_ui_contract/runtime/windows/native.hpp>
#include <tovrin_ui_contract/runtime/windows/shell.hpp>

namespace tovrin_ui_panels::window::host {

namespace windows = tovrin_ui_contract::runtime::windows;

tovrin_host::target::Os os(const gui::Ui& ui) { return windows::shell::os_of(ui.ctx()); }

std::optional<RunningPass> running_pass(const gui::Ui& ui) {
  const gui::Context& ctx = ui.ctx();
  // A measuring run gives no pass, so its caller sees no frame number or dt to act on.
  if (tovrin_ui_contract::runtime::measure::active(ctx)) return std::nullopt;
  const auto* running = tovrin_ui_contract::runtime::frame::running_of(ctx);
  if (running == nullptr || !running->viewport) return std::nullopt;
  const auto facts = windows::host::WindowHost(ctx).facts(*running->viewport);
  // Missing window facts count as unfocused; the pass is still returned.
  return RunningPass{running->frame, running->dt, facts && facts->focused};
}

std::optional<Caption> caption(const gui::Ui& ui) {
  const windows::host::WindowHost host(ui.ctx());
  auto regions = host.caption_regions(host.current());
  if (!regions) return std::nullopt;
  Caption c{std::move(regions->captions), std::move(regions->holes), {}};
  // The key of each button entry is dropped; just the rectangles go on, in the order the host
  // lists them.
  for (const auto& [button, r] : regions->buttons) c.buttons.push_back(r);
  return c;
}

CaptionFacts caption_facts(const gui::Ui& ui) {
  const windows::host::WindowHost host(ui.ctx());
  const auto shell = windows::shell::shell_of(ui.ctx(), host.current());
  return {host.frame(), shell.title_bar_action, shell.window.state == tovrin_host::target::STATE_MAXIMIZED};
}

void minimize(const gui::Ui& ui) {
  const windows::host::WindowHost host(ui.ctx());
  (void)windows::native::act(ui.ctx(), host.current(), windows::native::action::Minimize{});
}

void set_maximized(const gui::Ui& ui, bool on) {
  const windows::host::WindowHost host(ui.ctx());
  (void)windows::native::act(ui.ctx(), host.current(), windows::native::action::SetMaximized{on});
}

}  // namespace tovrin_ui_panels::window::host
