// The begin of a pass, step by step in the order the runtime's modules depend on: each step reads
// what the ones before it prepared, and none skips another.

#include "runtime/frame/begin_pass.hpp"

#include <gui/context.hpp>
#include <gui/style.hpp>

#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/access/live.hpp"
#include "runtime/commands/board/begin.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "runtime/ime/engine.hpp"
#include "tovrin_ui_contract/runtime/inputs.hpp"
#include "runtime/keys/input.hpp"
#include "runtime/keys/route.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/wheel.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

using tovrin_behavior::press::PointerEvent;

// Kept between passes so a steady pass allocates none of its lists.
struct BeginScratch {
  std::vector<gui::ViewportId> live;
};
thread_local BeginScratch BEGIN_SCRATCH;

tovrin_keymap::chord::Mods mods_of_held(const HeldModifiers& h) {
  return {.cmd = h.primary, .ctrl = h.secondary, .alt = h.alt, .shift = h.shift};
}

bool press_changed(const std::vector<PointerEvent>& events) {
  for (const PointerEvent& e : events) {
    if (std::holds_alternative<PointerEvent::Pressed>(e.kind) || std::holds_alternative<PointerEvent::Released>(e.kind)) {
      return true;
    }
  }
  return false;
}

// Input generations: what components memoise on the pointer learns whether it moved, and presses whether
// one came or went.
void input_generations(const gui::Context& ctx) {
  const auto pp = pointer::pass_pointer(ctx);
  if (!pp->frame) return;
  const pointer::PointerFrame& f = *pp->frame;
  const std::optional<pointer::Point> origin = f.press ? std::optional(f.press->pos) : std::nullopt;
  inputs::observe(ctx, inputs::Kind::Modifiers, f.mods);
  inputs::observe(ctx, inputs::Kind::Pointer, std::tuple{f.pos, f.buttons.bits, origin, pp->primary_down});
  const bool presses = press_changed(pp->events);
  const bool at_rest = f.wheel.x == 0.0F && f.wheel.y == 0.0F && f.zoom_delta == 1.0F && f.rotation_delta == 0.0F &&
                       pp->events.empty() && !presses && !f.tap && !f.gesture && !f.focus_lost;
  if (!at_rest) inputs::bump(ctx, inputs::Kind::Pointer);
  if (presses || overlay::absorbed_press_raw(ctx)) inputs::bump(ctx, inputs::Kind::Presses);
}

// The root's control size reaches the toolkit's two styles as their host flag (set for medium),
// written only when it differs.
void copy_host_flag(const gui::Context& ctx, bool flag) {
  for (const gui::Theme theme : {gui::Theme::Dark, gui::Theme::Light}) {
    const auto style = gui::style_of(ctx, theme);
    if (style->host_flag == flag) continue;
    gui::Style changed = *style;
    changed.host_flag = flag;
    gui::set_style_of(ctx, theme, std::move(changed));
  }
}

// Tab presses that toggle the window chrome are queued for the host while the
// focus lies where the application takes keys; a press whose command runs now goes back to the key
// stage, and one that no command consumes is the focus pass's move (into `moves`).
void chrome_toggles(const gui::Context& ctx, gui::ViewportId viewport, std::vector<std::uint8_t>& moves) {
  moves.clear();
  auto [nav, presses] = keys::input::take_nav(ctx);
  if (presses.empty()) {
    keys::input::give_back_nav(ctx, std::move(nav), std::move(presses));
    return;
  }
  const auto layout = keys::route::layout_of(ctx);
  const auto runs = [&](const keys::TabPress& p) {
    for (const auto& chord : layout.candidates(p.press)) {
      if (commands::board::runs_now(ctx, viewport, chord)) return true;
    }
    return false;
  };
  const auto move_of = [&](const keys::TabPress& p) { moves.push_back(p.press.mods.shift ? 0 : 1); };
  {
    bool allowed = true;
    if (const auto stop = focus::focused_rec(ctx)) {
      const std::vector<gui::Id> chain = focus::scope_chain(ctx, *stop);
      const auto layer = overlay::key_layer(ctx, chain, std::nullopt);
      allowed = layer == overlay::KeyLayer::Base || layer == overlay::KeyLayer::App || layer == overlay::KeyLayer::Widget;
    }
    allowed = allowed && !focus::record(ctx).toolkit_editor;
    // A toggle is the host's; a press whose command runs now goes back; one with no command that
    // runs passes through to the focus pass.
    std::erase_if(presses, [&](const keys::TabPress& p) {
      if (allowed) {
        if (const auto toggle = keys::input::chrome_toggle_of(ctx, p.press)) {
          if (!p.repeat) {
            queue_toggle(ctx, viewport, *toggle);
            request_chrome_toggle(ctx, viewport, *toggle);
          }
          return true;
        }
      }
      if (runs(p)) return allowed && p.repeat;
      move_of(p);
      return true;
    });
  }
  keys::input::give_back_nav(ctx, std::move(nav), std::move(presses));
}

// Escape during a captured press or a drag cancels them; one taken otherwise ends what
// the toolkit itself drags.
void route_keys(const gui::Context& ctx) {
  const bool busy = pointer::press_captured(ctx) || drag::running(ctx);
  const auto routed = keys::route::begin(ctx, busy);
  if (routed.escape_while_busy) {
    pointer::cancel_press(ctx, pointer::PressCancel{pointer::PressCancel::KEY_ROUTING});
    drag::cancel(ctx, drag::CancelBy::Escape);
  } else if (routed.escapes_taken > 0 && ctx.dragged_id()) {
    ctx.stop_dragging();
  }
}

}  // namespace

void begin_pass(const gui::Context& ctx) {
  // The toolkit's own current viewport, not the running records.
  const gui::ViewportId viewport = ctx.viewport_id();
  const bool root = viewport == gui::ViewportId::ROOT;
  std::optional<std::uint64_t> root_pass;
  if (root) root_pass = toolkit::pass::pass_nr(ctx, viewport);

  // The pass's facts, its running record, and the pass state held for it.
  const std::optional<FrameInput> input = begin_step(ctx, root_pass);
  const double now = ctx.input_for(viewport, [](const gui::InputState& s) { return s.time; });
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);
  const std::uint64_t frame = ctx.cumulative_frame_nr_for(viewport);
  const auto [dt, cancelled] =
      PerViewport<ViewportRecord>::with(ctx, viewport, [&](ViewportRecord& r) noexcept { return r.begin(now); });
  push_running({ctx, viewport, pass, frame, now, dt});
  pass_state::hold(ctx);

  // Stores of closed viewports go on the first root pass of a frame, not on its reruns.
  if (root && ctx.current_pass_index() == 0) {
    auto& live = BEGIN_SCRATCH.live;
    toolkit::pass::live_viewports_into(ctx, live);
    prune_closed(ctx, live);
  }
  // A press cancelled in the last pass stops what the toolkit drags.
  if (cancelled) ctx.stop_dragging();

  // The window's start: its shell, a hidden cursor shown again, a blocking modal brought up.
  windows::begin(ctx);

  // The pass pointer, from the pen, the key stir, the raw input and the host's modifiers.
  std::optional<tovrin_keymap::chord::Mods> held;
  if (input) held = mods_of_held(input->held_modifiers);
  pointer::begin(ctx, held, keys::input::stirred(ctx));
  input_generations(ctx);

  // Hooks other modules registered.
  run_begin_hooks(ctx);

  // A drag cancelled by the pointer, then files from the operating system.
  if (drag::source_viewport(ctx) == viewport && pointer::cancel_of_pass(ctx)) drag::cancel(ctx, drag::CancelBy::PressLost);
  drag::os_files(ctx);

  // The environment of the pass, from the input's root environment or the fallback.
  {
    const env::root::RootEnv root_env = input ? input->root : env::root::RootEnv::fallback(ctx);
    env::Env env = env::Env::from_root(ctx, root_env, input ? input->host : nullptr, ctx.pixels_per_point());
    copy_host_flag(ctx, env->presentation.control_size == theme::ControlSize::Medium);
    env::Env::set_root(ctx, viewport, std::move(env));
  }

  // Chrome toggles, focus, and the input method of the focused editor.
  thread_local std::vector<std::uint8_t> tab_moves;
  chrome_toggles(ctx, viewport, tab_moves);
  focus::begin_step(ctx, tab_moves);
  {
    const focus::FocusedRecord record = focus::record(ctx);
    ime::begin(ctx, record.editor_facts ? record.stop : gui::Id{});
  }

  // Keys, wheel, the command board, live announcements.
  route_keys(ctx);
  wheel::begin_step(ctx);
  commands::board::begin(ctx);
  access::live::begin_step(ctx);
}

}  // namespace tovrin_ui_contract::runtime::frame
