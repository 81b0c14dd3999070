/*
 * Carries data between the host and the runtime around a frame. On the way in, set_input stores
 * the frame's input, hands the command board its commands and applies the root's zoom. On the way
 * out, take_output empties the frame's output and the board's results into one value, then acts on
 * the fired commands: quit closes the root window, while toggles and pane moves that did not come
 * from the keyboard are queued for the focused window.
 */
#include "tovrin_ui_contract/runtime/frame/io.hpp"

#include <gui/context.hpp>

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/keys/input.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "runtime/toolkit/clipboard.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

// The first viewport that is focused and has that focus confirmed wins; a focus still unconfirmed
// counts as none.
std::optional<gui::ViewportId> focused_window(const gui::Context& ctx) {
  // Asked once a frame: the list keeps its room. UI thread only.
  thread_local std::vector<std::pair<gui::ViewportId, toolkit::viewports::Facts>> io_reported;
  toolkit::viewports::reported_into(ctx, io_reported);
  for (const auto& [viewport, facts] : io_reported) {
    if (facts.focused && facts.focus_confirmed) return viewport;
  }
  return std::nullopt;
}

std::optional<ChromeKind> toggle_kind(std::string_view id) {
  if (id == "window.toggle_panels_keep_tools") return ChromeKind::PanelsKeepTools;
  if (id == "window.toggle_panels") return ChromeKind::Panels;
  return std::nullopt;
}

bool is_nav(std::string_view id) {
  return id == "window.next_pane" || id == "window.previous_pane" || id == "window.focus_menu_bar";
}

}  // namespace

void set_input(const gui::Context& ctx, FrameInput input, commands::board::CommandInput commands) {
  // Read here because the next line moves the input away.
  const float zoom = input.root.zoom;
  (void)take_input(ctx, std::move(input), toolkit::pass::pass_nr(ctx, gui::ViewportId::ROOT));
  commands.os = windows::shell::os_of(ctx);
  // The board logs each id that the app catalog and a linked set both define.
  (void)commands::board::set_input(ctx, commands);
  // A copy left pending by any write is flushed at the latest now.
  toolkit::clipboard::with(ctx, [](tovrin_platform::clipboard::facade::Clipboard&) {});
  windows::set_input(ctx);
  const float current = ctx.zoom_factor();
  // Compared first, so an unchanged zoom, such as 1.5 against 1.5, makes no call on the context.
  if (!(current == zoom)) ctx.set_zoom_factor(zoom);
}

HostOutput take_output(const gui::Context& ctx) {
  HostOutput out;
  // Swaps an empty output in, so what was collected there is handed out once.
  pass_state::with<FrameState>(ctx, [&](FrameState& f) noexcept { out.frame = std::exchange(f.output, {}); });
  out.fired = commands::board::take_fired(ctx);
  out.delivered = commands::board::take_delivered(ctx);
  out.dimmed = commands::board::take_dimmed(ctx);
  out.declined = commands::board::take_declined(ctx);
  // Asked once before the loop, so the toggles and pane moves of one call share a target window.
  const auto focused = focused_window(ctx);
  for (const auto& fired : out.fired) {
    const std::string_view id = fired.command.id;
    // Tested ahead of the keyboard and focus checks, so quit also works from a key or while no
    // window has confirmed focus.
    if (!fired.released && id == "window.quit") {
      (void)windows::native::act(ctx, gui::ViewportId::ROOT, windows::native::action::Close{});
      continue;
    }
    if (fired.via == commands::Via::Keyboard || !focused) continue;
    if (const auto kind = toggle_kind(id)) {
      queue_toggle(ctx, *focused, *kind);
    } else if (is_nav(id)) {
      keys::input::queue_nav(ctx, id);
      tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
      ctx.request_repaint_of(*focused);
    }
  }
  return out;
}

}  // namespace tovrin_ui_contract::runtime::frame
