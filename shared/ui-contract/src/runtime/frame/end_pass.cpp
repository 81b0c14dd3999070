/*
 * Closes a pass by running its stages one after another in a fixed order, the numbers at the calls
 * matching the stage comments. The cursor stage tests the pointer against the window's resize
 * bands and passes the result on to the cursor choice. A guard created before the first stage
 * closes the running record and releases the pass state after the last one, so the stages can
 * still use both. The pass must have been opened by begin_pass(), which pushes the record and
 * holds the state.
 */
#include "tovrin_ui_contract/runtime/frame/end_pass.hpp"

#include <gui/context.hpp>
#include <gui/output.hpp>

#include <variant>

#include <tovrin_host/host.hpp>

#include "tovrin_ui_contract/runtime/access/live.hpp"
#include "tovrin_ui_contract/runtime/commands/board/publish.hpp"
#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/memory/registry.hpp"
#include "tovrin_ui_contract/runtime/motion.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "runtime/toast.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "runtime/toolkit/ime_output.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::frame {

namespace {

using tovrin_behavior::cursor::CursorIcon;
using tovrin_behavior::cursor::PaintedCursor;

// Both bands are measured inward from the content's border, in the units of its rectangle. The
// corner band is the deeper one, so a corner can be caught further in than a plain edge.
constexpr float EDGE_BAND = 4.0F;
constexpr float CORNER_BAND = 15.0F;

bool end_os_resize(const gui::Context& ctx, gui::ViewportId v, bool blocked) {
  // A blocking modal rules out resizing before the shell or pointer is looked at. After that, only
  // a window with drawn chrome that the system resizes is tested, and a pass without a pointer
  // position gives false.
  if (blocked) return false;
  const auto shell = windows::shell::shell_of(ctx, v);
  if (shell.window.chrome != tovrin_host::target::WindowChrome::Drawn) return false;
  if (!windows::os_resizes(ctx, v)) return false;
  const auto pp = pointer::pass_pointer(ctx);
  std::optional<gui::Pos2> pos;
  if (pp->frame && pp->frame->pos) pos = gui::Pos2{pp->frame->pos->x, pp->frame->pos->y};
  return on_resize_band(toolkit::areas::safe_rect_raw(ctx), pos);
}

// The toolkit's icon for a chosen cursor; a painted one the toolkit cannot name is drawn by the
// runtime, so the system pointer hides when the shell draws pointers itself.
gui::CursorIcon end_icon_of(const tovrin_behavior::cursor::Cursor& chosen, std::uint16_t shell_flags) {
  // The cast carries the numeric value over, so both CursorIcon enums must keep the same values in
  // the same order; the same holds for the badge's base icon below.
  if (const auto* icon = std::get_if<CursorIcon>(&chosen.kind)) return static_cast<gui::CursorIcon>(*icon);
  const auto& painted = std::get<PaintedCursor>(chosen.kind);
  // A badged cursor whose badge is absent is just its base icon, so it needs no painting.
  if (const auto* badged = std::get_if<PaintedCursor::Badged>(&painted.kind); badged != nullptr && !badged->badge) {
    return static_cast<gui::CursorIcon>(badged->base);
  }
  const bool software = (shell_flags & tovrin_host::target::SHELL_SOFTWARE_POINTER) != 0U;
  return software ? gui::CursorIcon::None : gui::CursorIcon::Default;
}

// Stage 2: OS resize bands and the pass's cursor.
void end_cursor(const gui::Context& ctx, gui::ViewportId v) {
  const bool blocked = windows::blocking_modal(ctx).has_value();
  const bool resize = end_os_resize(ctx, v, blocked);
  const auto chosen = cursor::end_pass(ctx, blocked, resize);
  // The custom cursor is cleared even when nothing was chosen, whereas the icon is set only for a
  // chosen cursor.
  ctx.output_mut([](gui::PlatformOutput& o) noexcept { o.custom_cursor.reset(); });
  if (chosen) ctx.set_cursor_icon(end_icon_of(*chosen, windows::shell::base_shell(ctx).flags));
}

// Stage 6.
void end_frame_layers(const gui::Context& ctx) {
  // An empty hook means there are no layers to run.
  if (const HookFn layers = frame_layers(ctx)) layers(ctx);
}

// Stage 16: the title bar is movable by its background when the window has the platform's focus,
// unless a band of this pass said otherwise.
std::optional<bool> end_movable_wish(const gui::Context& ctx, gui::ViewportId v) {
  const auto facts = toolkit::viewports::current(ctx);
  // Without confirmed focus no wish is expressed at all, which differs from a wish of false.
  if (!(facts.focus_confirmed && facts.focused)) return std::nullopt;
  const auto record = toolkit::viewports::movable_record(ctx);
  // A record counts only if it carries this pass's number; one left from an earlier pass is
  // ignored and the default of true applies.
  if (record && record->first == toolkit::pass::pass_nr(ctx, v)) return record->second;
  return true;
}

// Stage 18: undoes what the begin pass opened.
struct CloseOfPass {
  // A reference, so the context handle must be declared before this guard: locals are destroyed in
  // reverse order, and the destructor still uses it.
  const gui::Context& ctx;
  ~CloseOfPass() {
    // The pass state is released last, so it is still held while the step ends and the running
    // record is popped.
    end_step(ctx);
    pop_running(ctx);
    pass_state::release(ctx);
  }
};

}  // namespace

// For content 800 by 600 at the origin, (400, 3) is on the top edge band and (10, 10) is in a
// corner, but (10, 300) is neither: it lies beyond the 4 of the left edge and is near no corner
// vertically.
bool on_resize_band(gui::Rect content, std::optional<gui::Pos2> pointer) {
  if (!pointer) return false;
  const float x = pointer->x - content.min.x;
  const float y = pointer->y - content.min.y;
  const float w = content.width();
  const float h = content.height();
  // Points exactly on the border count as inside. Written as a negated test so that a NaN
  // coordinate is rejected too.
  if (!(x >= 0.0F && y >= 0.0F && x <= w && y <= h)) return false;
  if (y <= EDGE_BAND || y >= h - EDGE_BAND || x <= EDGE_BAND || x >= w - EDGE_BAND) return true;
  // A corner needs closeness on both axes; a single one would widen every edge to the corner's
  // depth.
  return (x <= CORNER_BAND || x >= w - CORNER_BAND) && (y <= CORNER_BAND || y >= h - CORNER_BAND);
}

// Being noexcept, an exception that escapes a stage terminates the program instead of reaching the
// toolkit.
void end_pass(const gui::Context& ctx) noexcept {
  // Held for the whole end: a stage may drop the last other handle of the context.
  const gui::Context keep = ctx;
  const CloseOfPass close{keep};

  drag::end_pass(keep);                                                   // 1
  end_cursor(keep, toolkit::pass::current_viewport(keep));               // 2
  commands::board::end(keep);                                             // 3
  access::live::end_step(keep);                                           // 4
  toolkit::access::order_children(keep);                                  // 5
  end_frame_layers(keep);                                                 // 6
  toast::end_pass(keep);                                                  // 7
  keys::intents::hand_on_cancel(keep);                                    // 8
  overlay::end_pass(keep);                                                // 9
  focus::end_step(keep);                                                  // 10
  run_end_sweeps(keep);                                                   // 11
  memory::evict(keep);                                                    // 12
  layout_memory::close_pass(keep);                                        // 13
  motion::end_pass(keep);                                                 // 14
  const gui::ViewportId v = toolkit::pass::current_viewport(keep);
  // The movable wish is an argument, so stage 16 is worked out before windows::end() starts.
  windows::end(keep, end_movable_wish(keep, v));                          // 15, 16
  toolkit::ime::end_pass(keep);                                           // 17
}

}  // namespace tovrin_ui_contract::runtime::frame
