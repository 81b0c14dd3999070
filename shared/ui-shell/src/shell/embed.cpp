/*
 * Compares the root window with its monitor and asks for it to be maximized when it is too large.
 * The monitor's size comes from the frame's input and the window's rectangle from the window host.
 * A flag in the context's memory ends the work once both have been seen.
 */
#include "tovrin_ui_shell/shell/embed.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include <cmath>
#include <optional>

#include <tovrin_host/host.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_contract/runtime/windows/host.hpp>
#include <tovrin_ui_contract/runtime/windows/native.hpp>
#include <tovrin_ui_contract/runtime/windows/shell.hpp>

namespace tovrin_ui_shell::shell::embed {

namespace {

namespace windows = tovrin_ui_contract::runtime::windows;
using tovrin_ui_contract::runtime::toolkit::memory::Service;

// Room the desktop's panels take off the monitor's height.
constexpr float EMBED_PANEL_ROOM = 48.0F;
// Keeps a fraction of a point from counting: on a 1280-point monitor a width of 1280.5 is left
// alone and 1281 is too wide.
constexpr float EMBED_SLACK = 0.5F;

bool embed_finite(gui::Rect r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

}  // namespace

void fit_once(const gui::Context& ctx) {
  if (Service<Fitted>::run(ctx, [](Fitted& f) noexcept { return f.fitted; })) return;

  const std::optional<gui::Vec2> monitor = ctx.input([](const gui::InputState& in) -> std::optional<gui::Vec2> {
    const gui::ViewportInfo* info = in.raw.viewport();
    return info != nullptr ? info->monitor_size : std::nullopt;
  });
  const auto facts = windows::host::WindowHost(ctx).facts(gui::ViewportId::ROOT);
  // Returns before the flag is set, so a later frame tries again.
  if (!facts || !monitor) return;

  // The outer rectangle is preferred because it can be the larger: 840 points inside may be 880
  // outside.
  const gui::Rect window = facts->outer.value_or(facts->inner);
  // A window left alone still reaches the flag below, so one that starts maximized is not checked
  // after it is restored.
  const bool left_alone = facts->state != windows::host::WindowState::Normal ||
                          windows::shell::os_of(ctx) == tovrin_host::target::Os::MacOs ||
                          !std::isfinite(monitor->x) || !std::isfinite(monitor->y) || !embed_finite(window);
  if (!left_alone) {
    const bool too_wide = monitor->x + EMBED_SLACK < window.width();
    // With a 900-point monitor the limit is 900 - 48 + 0.5 = 852.5, so 852 fits and 853 does not.
    const bool too_tall = monitor->y - EMBED_PANEL_ROOM + EMBED_SLACK < window.height();
    if (too_wide || too_tall) {
      (void)windows::native::act(ctx, gui::ViewportId::ROOT, windows::native::action::SetMaximized{true});
    }
  }
  Service<Fitted>::run(ctx, [](Fitted& f) noexcept { f.fitted = true; });
}

}  // namespace tovrin_ui_shell::shell::embed
