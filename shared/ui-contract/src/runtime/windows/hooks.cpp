/*
 * Ties each pass of a window to the platform and to the other windows. input_hook amends the raw
 * input with events the platform swallowed, begin refreshes the window's facts and brings up a
 * blocking modal, and end publishes the hit regions and, for the root window alone, follows focus,
 * modals and placement across the application. logic answers a request to close the root window.
 * They share a Record per viewport and one Shared state, so what one hook writes, such as the
 * hand-off, the presses or the focus deadline, steers later ones.
 */
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"

#include <gui/context.hpp>
#include <tovrin_quit/quit.hpp>
#include <tovrin_window/store.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tovrin_ui_contract/runtime/cursor.hpp"
#include "runtime/env/system.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "runtime/windows/placement.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::windows {

namespace {

namespace ev = gui::event;
using toolkit::viewports::Facts;

// How long a new modal waits for the user's focus to reach it before it brings itself up.
constexpr double MODAL_FOCUS_DELAY = 0.2;
// A platform resize of a drawn-chrome window counts above this, in points.
constexpr float RESIZE_SLACK = 0.05F;

// The reported viewports of a pass end, kept so that a steady pass allocates nothing.
thread_local std::vector<std::pair<gui::ViewportId, Facts>> HOOK_REPORTED;

// The button's enum value is its bit position, value 1 giving mask 2; this has to agree with the
// bits in HeldButtons.
constexpr std::uint8_t button_bit(gui::PointerButton b) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(b)); }

struct Scan {
  bool wheel = false;
  bool moved_or_gone = false;
  bool any_button = false;
  bool primary_release = false;
  bool primary_press = false;
  std::optional<gui::Pos2> last_moved;
};

// One walk over the events as they arrived, before input_hook adds its own. A press and a release
// in the same batch set both flags, and last_moved ends as the latest position.
Scan scan_events(const std::vector<gui::Event>& events) {
  Scan s;
  for (const auto& e : events) {
    if (std::holds_alternative<ev::MouseWheel>(e)) s.wheel = true;
    if (const auto* m = std::get_if<ev::PointerMoved>(&e)) {
      s.moved_or_gone = true;
      s.last_moved = m->pos;
    }
    if (std::holds_alternative<ev::PointerGone>(e)) s.moved_or_gone = true;
    if (const auto* b = std::get_if<ev::PointerButton>(&e)) {
      s.any_button = true;
      if (b->button == gui::PointerButton::Primary) (b->pressed ? s.primary_press : s.primary_release) = true;
    }
  }
  return s;
}

std::optional<Facts> facts_of_record(const gui::Context& ctx, gui::ViewportId viewport) {
  // Reads without creating a record; a missing record and a record without facts both come out as
  // nullopt.
  return frame::PerViewport<Record>::with_existing(ctx, viewport, [](Record& r) noexcept { return r.facts; })
      .value_or(std::nullopt);
}

// A reported viewport other than the modal's, blocked by it and outside its family.
bool blocked_elsewhere(const gui::Context& ctx, gui::ViewportId modal, bool needs_confirmed_focus) {
  // Works on HOOK_REPORTED, so the list has to be refilled first, as end does before it calls
  // focus_modal.
  for (const auto& [w, facts] : HOOK_REPORTED) {
    if (w == modal) continue;
    if (needs_confirmed_focus) {
      const auto own = facts_of_record(ctx, w);
      if (!own || !own->focus_confirmed) continue;
    }
    if (overlay::modal_viewport(ctx, w) != modal) continue;
    if (reaches(ctx, w, modal)) continue;
    return true;
  }
  return false;
}

struct Activity {
  std::optional<gui::ViewportId> raise;
  bool changed = false;
};

// Compares this pass with the last and moves the raise of a new modal on by one step a call:
// Waiting until something was shown, then Shown, then Raised, when the viewport to raise is
// returned. Because each step is its own branch, the raise comes at the earliest one call after
// the showing was seen.
Activity follow_activity(const gui::Context& ctx, std::optional<gui::ViewportId> modal, bool away, bool minimized,
                         double now) {
  return with_shared(ctx, [&](Shared& s) noexcept {
    Activity out;
    const auto before = s.app_state;
    bool became_one = false;
    // A different modal starts the wait afresh, even when it replaces another directly.
    if (modal && modal != before.app_modal) {
      s.focus_deadline = now + MODAL_FOCUS_DELAY;
      s.raise_phase = Shared::RaisePhase::Waiting;
    } else if (!modal && before.app_modal) {
      s.focus_deadline.reset();
      s.raise_phase = Shared::RaisePhase::Waiting;
    } else if (s.raise_phase == Shared::RaisePhase::Waiting && s.shown) {
      s.raise_phase = Shared::RaisePhase::Shown;
      // Reported as a change, so the root repaints and the following pass can do the raise.
      became_one = true;
    } else if (s.raise_phase == Shared::RaisePhase::Shown) {
      s.raise_phase = Shared::RaisePhase::Raised;
      out.raise = modal;
    }
    // Used up here; it counts for the next call only if it is set again in between.
    s.shown = false;
    s.app_state = spec::AppState{modal, away, minimized};
    // The first call has nothing to compare with, so it does not report differences of state as a
    // change.
    const bool seen = std::exchange(s.app_state_seen, true);
    out.changed =
        (seen && (before.away != away || before.minimized != minimized || before.app_modal != modal)) || became_one;
    return out;
  });
}

void focus_modal(const gui::Context& ctx, std::optional<gui::ViewportId> modal, double now) {
  if (!modal) return;
  const auto deadline = with_shared(ctx, [](Shared& s) noexcept { return s.focus_deadline; });
  if (!deadline) return;
  const double remaining = *deadline - now;
  // With a deadline of 10.2 and a clock at 10.05, another pass is asked for in 0.15 s, but just
  // when some window outside the family is being blocked.
  if (remaining > 0.0) {
    if (blocked_elsewhere(ctx, *modal, false)) toolkit::repaint::request_after(ctx, gui::ViewportId::ROOT, remaining);
    return;
  }
  // Cleared before acting, so a modal is brought up this way at most once per deadline.
  with_shared(ctx, [](Shared& s) noexcept { s.focus_deadline.reset(); });
  const auto own = facts_of_record(ctx, *modal);
  const bool modal_focused = own && own->focus_confirmed;
  // Steps in only if the modal has no confirmed focus and a window it blocks has it; while neither
  // is focused, the modal is left where it is.
  if (!modal_focused && blocked_elsewhere(ctx, *modal, true)) (void)native::act(ctx, *modal, native::action::BringUp{});
}

}  // namespace

InputHookResult input_hook(const gui::Context& ctx, gui::ViewportId viewport, gui::RawInput& input) {
  auto& events = input.events;
  Scan scan = scan_events(events);
  std::optional<gui::Rect> inner;
  // Without a reported inner rectangle, the pointer lookup and the resize check below are skipped.
  if (auto it = input.viewports.find(viewport); it != input.viewports.end()) inner = it->second.inner_rect;

  // A wheel with no pointer known reaches what lies under the system's pointer.
  if (scan.wheel && !scan.moved_or_gone && inner) {
    const bool known = ctx.input_for(viewport, [](const gui::InputState& s) { return s.pointer.hover_pos().has_value(); });
    const auto pointer = host::system_pointer(ctx);
    if (!known && pointer && inner->contains(*pointer)) {
      // Screen to window: a pointer at (500, 400) over an inner corner at (300, 250) is (200,
      // 150). It goes in front because the wheel needs a position by the time it is read.
      const gui::Pos2 local{pointer->x - inner->min.x, pointer->y - inner->min.y};
      events.insert(events.begin(), ev::PointerMoved{local});
      scan.last_moved = local;
    }
  }

  const ShellInfo shell = shell::base_shell(ctx);
  const bool drawn_resize = (shell.flags & tovrin_host::target::SHELL_RELEASE_AFTER_RESIZE) != 0U &&
                            shell::window_info(ctx, viewport, shell.window).chrome == WindowChrome::Drawn;
  std::optional<gui::Vec2> size;
  if (inner) size = inner->size();
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, viewport);

  struct Platform {
    std::optional<tovrin_window::system::HeldButtons> held;
    std::optional<bool> command;
    std::optional<gui::ViewportId> drag;
  };
  // Copied out in one visit, so the values belong together and the shared state is not held during
  // the work below.
  const Platform platform =
      with_shared(ctx, [](Shared& s) noexcept { return Platform{s.held, s.command_held, s.native_drag}; });
  const bool primary_held = platform.held && platform.held->primary();

  // During a native drag the command key's state comes from the platform and is passed on as a
  // modifier event, as command plus the platform's own key: mac_cmd on macOS, ctrl elsewhere.
  if (platform.drag && platform.command) {
    gui::Modifiers m;
    m.command = *platform.command;
    if (shell.os == tovrin_host::target::Os::MacOs) {
      m.mac_cmd = *platform.command;
    } else {
      m.ctrl = *platform.command;
    }
    events.emplace_back(ev::ModifiersChanged{m});
  }

  // Injected input never holds buttons in this system (the window host's answer is always none).
  const std::vector<gui::PointerButton> injected = host::WindowHost(ctx).injected_holds(viewport);
  InputHookResult result;
  with_record(ctx, viewport, [&](Record& r) noexcept {
    std::vector<gui::PointerButton> released;
    // A button the record holds but the platform reports as up has lost its release, so one is
    // made up. Skipped when the batch has button events of its own, when the platform gives no
    // answer, and for injected holds.
    if (!scan.any_button && platform.held) {
      for (auto b : r.held_buttons) {
        if ((platform.held->bits & button_bit(b)) != 0U) continue;
        if (std::find(injected.begin(), injected.end(), b) != injected.end()) continue;
        released.push_back(b);
      }
    }
    // Needs an earlier size, so the first pass never counts as a resize. With the slack, 800 to
    // 800.04 is no resize and 800 to 800.1 is one. A window that has not said whether the system
    // resizes it counts as if it does.
    const bool resized = r.os_resizes.value_or(true) && size && r.last_inner_size &&
                         (std::fabs(size->x - r.last_inner_size->x) > RESIZE_SLACK ||
                          std::fabs(size->y - r.last_inner_size->y) > RESIZE_SLACK);
    if (size) r.last_inner_size = size;
    bool ended = false;
    // A hand-off made in this very pass is left alone. An unknown button state counts as not held,
    // so it ends the hand-off too.
    if (r.hand_off.state == HandOff::State::HandedOff && r.hand_off.at < pass && !primary_held) {
      r.hand_off = HandOff{HandOff::State::Ended, pass};
      ended = true;
    }
    const auto holds = [](const std::vector<gui::PointerButton>& list, gui::PointerButton b) {
      return std::find(list.begin(), list.end(), b) != list.end();
    };
    bool extra_primary = false;
    // Just when the primary button is held and not already in released, so it does not get two
    // made-up releases. A resize of a drawn window forces one; an ended hand-off does so unless
    // the batch brings its own.
    if (holds(r.held_buttons, gui::PointerButton::Primary) && !holds(released, gui::PointerButton::Primary)) {
      extra_primary = resized && drawn_resize;
      if (!extra_primary && ended) extra_primary = !scan.primary_release;
    }
    if (!released.empty()) {
      // The best known position: the last move of this batch, then the record's last, then the
      // origin.
      const gui::Pos2 at = scan.last_moved.value_or(r.last_event_pos.value_or(gui::Pos2{}));
      for (auto b : released) events.emplace_back(ev::PointerButton{at, b, false, gui::Modifiers{}});
    }
    if (extra_primary) {
      events.emplace_back(ev::PointerButton{r.last_event_pos.value_or(gui::Pos2{}), gui::PointerButton::Primary, false,
                                            gui::Modifiers{}});
    }
    // Runs after the made-up events are added, so the record matches what the toolkit will see.
    // Erasing before adding keeps a repeated press from listing a button twice.
    for (const auto& e : events) {
      if (const auto* b = std::get_if<ev::PointerButton>(&e)) {
        std::erase(r.held_buttons, b->button);
        if (b->pressed) r.held_buttons.push_back(b->button);
        r.last_event_pos = b->pos;
      } else if (const auto* m = std::get_if<ev::PointerMoved>(&e)) {
        r.last_event_pos = m->pos;
      }
    }
    result = InputHookResult{extra_primary || !released.empty(), ended};
  });

  // Another window's drag is not cleared by the end of this one's hand-off.
  if (result.ended && platform.drag == viewport) with_shared(ctx, [](Shared& s) noexcept { s.native_drag.reset(); });
  if (scan.primary_press) {
    const std::uint64_t frame = ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
    with_shared(ctx, [&](Shared& s) noexcept {
      // Keeps this frame's presses and the last one's: a press of frame 10 is still there at 11
      // and gone at 12. pressed_elsewhere looks back just as far.
      std::erase_if(s.presses, [&](const auto& p) { return p.second + 1 < frame; });
      s.presses.emplace_back(viewport, frame);
    });
  }
  return result;
}

void begin(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  // Read before the refresh, so the focus of the previous pass can be compared with the present
  // one.
  const auto before = facts_of_record(ctx, viewport);
  const Facts facts = toolkit::viewports::current(ctx);
  shell::refresh(ctx, viewport, facts);
  const bool moved = ctx.input([](const gui::InputState& in) {
    return std::any_of(in.raw.events.begin(), in.raw.events.end(),
                       [](const gui::Event& e) { return std::holds_alternative<ev::PointerMoved>(e); });
  });
  if (moved) (void)reshow_cursor(ctx, viewport, toolkit::pass::pass_nr(ctx, viewport));
  const bool dropped = overlay::take_dropped_press(ctx, viewport);
  // Without earlier facts nothing counts as newly focused, so a window's first pass does not
  // trigger this.
  const bool just_focused = before && !before->focused && facts.focused;
  if (!dropped && !just_focused) return;
  // A press that was dropped, or a switch to a blocked window, brings up the modal that stands in
  // the way.
  if (auto modal = blocking_modal(ctx)) (void)native::act(ctx, *modal, native::action::BringUp{});
}

void end(const gui::Context& ctx, std::optional<bool> movable) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  hit::publish_regions(ctx, viewport);
  if (movable) sync_movable(ctx, viewport, *movable);
  with_shared(ctx, [](Shared& s) noexcept { s.close_requests.clear(); });
  // Only the root window's pass follows the application's windows as a whole.
  if (viewport != gui::ViewportId::ROOT) return;

  // Filled before follow_activity and focus_modal, which rely on it; the application counts as
  // away when none of these windows has focus.
  toolkit::viewports::reported_into(ctx, HOOK_REPORTED);
  bool any_focused = false;
  for (const auto& [w, reported] : HOOK_REPORTED) {
    const auto own = facts_of_record(ctx, w);
    if (own && own->focused) any_focused = true;
  }
  const Facts facts = toolkit::viewports::current(ctx);
  const auto modal = overlay::app_modal_viewport(ctx);
  const double now = toolkit::pass::now(ctx);
  const Activity activity = follow_activity(ctx, modal, !any_focused, facts.minimized, now);
  if (activity.raise) (void)native::act(ctx, *activity.raise, native::action::Raise{});
  focus_modal(ctx, modal, now);
  if (activity.changed) ctx.request_repaint_of(viewport);

  const bool open = overlay::any_open(ctx, overlay::OpenKind::Capturing);
  // Stores the new value and compares it with the old in one step, so a repaint is asked for just
  // when overlays open or close.
  const bool overlays_changed = with_shared(ctx, [&](Shared& s) noexcept { return std::exchange(s.popups_open, open) != open; });
  if (overlays_changed) ctx.request_repaint_of(viewport);

  // The exchange runs only while the root is focused, so layout_seen waits for the first focused
  // pass and this happens once.
  const bool first_focus = facts.focused && with_shared(ctx, [](Shared& s) noexcept { return !std::exchange(s.layout_seen, true); });
  if (first_focus) env::system::mark_reread(ctx);

  const bool has_store = with_shared(ctx, [](Shared& s) noexcept { return s.store != nullptr; });
  if (!has_store) return;
  placement::record_placement(ctx, viewport, tovrin_window::restore::store::MAIN, facts);
  placement::flush(ctx, frame::clock(ctx));
}

void logic(const gui::Context& ctx) {
  if (!root_close_asked(ctx)) return;
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  if (auto modal = blocking_modal(ctx)) {
    // The window stays open while a modal blocks it; the user is shown the modal instead.
    toolkit::viewports::command(ctx, viewport, gui::viewport_command::CancelClose{});
    (void)native::act(ctx, *modal, native::action::BringUp{});
    return;
  }
  // The application ends through its own loop, so the frame under way finishes and saves first.
  tovrin_quit::terminate_later();
  // The window's own close is cancelled on this path as well, since the quit asked for above is
  // what ends the application.
  toolkit::viewports::command(ctx, viewport, gui::viewport_command::CancelClose{});
}

bool app_away(const gui::Context& ctx) {
  // As the last finished root pass left it, so a focus change during this frame does not show yet.
  return with_shared(ctx, [](Shared& s) noexcept { return s.app_state.away; });
}

bool app_moves(const gui::Context& ctx, gui::ViewportId viewport) {
  return with_record(ctx, viewport, [](Record& r) noexcept { return r.app_moves; });
}

bool os_resizes(const gui::Context& ctx, gui::ViewportId viewport) {
  // Unset means yes, the same default input_hook uses for its resize check.
  return with_record(ctx, viewport, [](Record& r) noexcept { return r.os_resizes.value_or(true); });
}

bool reshow_cursor(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass) {
  const bool idle = with_record(ctx, viewport, [&](Record& r) noexcept {
    // Waits for a pass later than the one that ended the hand-off. Resetting the state makes the
    // cursor come back once per hand-off.
    if (r.hand_off.state != HandOff::State::Ended || r.hand_off.at >= pass) return false;
    r.hand_off = HandOff{};
    return true;
  });
  if (!idle) return false;
  cursor::push(ctx, cursor::Cursor{cursor::CursorIcon::Default}, 5);
  ctx.request_repaint_of(viewport);
  return true;
}

void sync_movable(const gui::Context& ctx, gui::ViewportId viewport, bool movable) {
  // Two layers of optional: the outer one empty means there is nothing to do, the inner one is the
  // value last applied, which may never have been set. Windows the application moves itself are
  // left out.
  const auto applied = with_record(ctx, viewport, [&](Record& r) noexcept -> std::optional<std::optional<bool>> {
    if (r.app_moves || r.movable_applied == movable) return std::nullopt;
    return r.movable_applied;
  });
  if (!applied) return;
  std::optional<bool> now = *applied;
  // Called outside the visit to the record, and what it leaves in now is stored afterwards as the
  // applied value.
  tovrin_window::mac::set_movable(movable, now);
  with_record(ctx, viewport, [&](Record& r) noexcept { r.movable_applied = now; });
}

bool pressed_elsewhere(const gui::Context& ctx, gui::ViewportId overlay_viewport, bool appeared_this_frame) {
  const gui::ViewportId me = toolkit::pass::current_viewport(ctx);
  const std::uint64_t frame = ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT);
  return with_shared(ctx, [&](Shared& s) noexcept {
    for (const auto& [w, f] : s.presses) {
      if (w == me || w == overlay_viewport) continue;
      // At frame 20 a press of frame 19 counts for an overlay that was already open, but not for
      // one that appeared in frame 20, which that press may have opened.
      const bool counts = f == frame || (!appeared_this_frame && f + 1 == frame);
      // Presses in windows that reach the overlay's own do not count as elsewhere, just like those
      // in the current window and the overlay's.
      if (counts && !reaches(ctx, w, overlay_viewport)) return true;
    }
    return false;
  });
}

}  // namespace tovrin_ui_contract::runtime::windows
