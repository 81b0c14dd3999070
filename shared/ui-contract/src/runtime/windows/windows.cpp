#include "tovrin_ui_contract/runtime/windows.hpp"

#include <gui/context.hpp>

#include <cmath>
#include <utility>
#include <vector>

#include "runtime/ime.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows {

namespace {

WindowChrome chrome_of_frame(const tovrin_window::policy::Frame& frame) {
  return static_cast<WindowChrome>(frame.index());
}

// The reported viewports of a pass, kept so that a steady pass allocates nothing.
thread_local std::vector<std::pair<gui::ViewportId, toolkit::viewports::Facts>> REPORTED_SCRATCH;

}  // namespace

void Record::set_native_title(std::optional<std::string> title) {
  if (title == native_title) return;
  native_title = std::move(title);
  if (!hit_sink) native.reset();
  native_retry.reset();
}

void install(const gui::Context& ctx, Installation data) {
  std::shared_ptr<PlacementStore> released;
  with_shared(ctx, [&](Shared& s) noexcept {
    s.app_id = std::move(data.app_id);
    s.shell = data.shell;
    s.system = std::move(data.system);
    released = std::exchange(s.store, std::move(data.store));
    s.measure = data.measure != nullptr ? data.measure : &tovrin_window::mac::measure;
    if (data.decision && data.layout_watch) {
      s.layout_watch = std::move(data.layout_watch);
      s.desktop = data.decision->desktop;
      s.frame = data.decision->frame;
      // The root window's chrome follows the decision.
      if (s.shell) s.shell->window.chrome = chrome_of_frame(*s.frame);
    } else {
      s.layout_watch.reset();
      s.desktop.reset();
      s.frame.reset();
    }
  });
}

void set_input(const gui::Context& ctx) {
  auto system = with_shared(ctx, [](Shared& s) noexcept { return s.system; });
  std::optional<gui::Pos2> pointer;
  std::optional<tovrin_window::system::HeldButtons> held;
  std::optional<bool> command;
  if (system) {
    if (auto p = system->desktop_pointer()) {
      const float zoom = ctx.zoom_factor();
      const gui::Pos2 scaled{p->x / zoom, p->y / zoom};
      if (std::isfinite(scaled.x) && std::isfinite(scaled.y)) pointer = scaled;
    }
    held = system->buttons_held();
    command = system->command_held();
  }
  auto& reported = REPORTED_SCRATCH;
  toolkit::viewports::reported_into(ctx, reported);
  bool discard = false;
  for (const auto& [viewport, facts] : reported) {
    shell::refresh(ctx, viewport, facts);
    if (ime::take_discard(ctx, viewport)) discard = true;
  }
  with_shared(ctx, [&](Shared& s) noexcept {
    s.system_pointer = pointer;
    s.held = held;
    s.command_held = command;
  });
  if (discard && system) (void)system->discard_marked_text();
}

bool root_close_asked(const gui::Context& ctx) {
  if (toolkit::pass::current_viewport(ctx) != gui::ViewportId::ROOT) return false;
  if (!toolkit::viewports::current(ctx).close_requested) return false;
  return !toolkit::viewports::cancel_close_pending(ctx, gui::ViewportId::ROOT);
}

std::optional<gui::ViewportId> blocking_modal(const gui::Context& ctx) {
  return overlay::modal_viewport(ctx, toolkit::pass::current_viewport(ctx));
}

}  // namespace tovrin_ui_contract::runtime::windows
