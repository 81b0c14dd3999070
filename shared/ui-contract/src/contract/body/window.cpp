// Window-like bodies: which native window a body lives in, its parts, its own moves and resizes,
// the changes the platform made, and the edges of a placed overlay that stay put.
#include "tovrin_ui_contract/contract/body/window.hpp"

#include <gui/context.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include <tovrin_host/host.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "tovrin_ui_contract/contract/overlay/placement.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/memory/remember.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/viewports.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "tovrin_ui_contract/runtime/windows/hit.hpp"
#include "tovrin_ui_contract/runtime/windows/hooks.hpp"
#include "tovrin_ui_contract/runtime/windows/host.hpp"
#include "tovrin_ui_contract/runtime/windows/native.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::contract::body {

namespace placement = runtime::memory::shown_placement;

namespace {

using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using Change = window::PlacementChange;
using M = mount::Mount;
namespace native = runtime::windows::native;

// Decides which branch of window_move and window_resize runs. A phase in neither this set nor
// win_released counts as a lost press there.
bool win_held(Phase p) { return p == Phase::Pressed || p == Phase::Held || p == Phase::DragStarted || p == Phase::Dragging; }
// A cancelled press ends a move like a release does: window_move commits the latest position and
// doesn't go back to the start.
bool win_released(Phase p) { return p == Phase::Released || p == Phase::Cancelled; }

// NaN and infinity are turned away here because one such coordinate would spread through the
// additions that place the window.
bool win_finite(gui::Pos2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool win_finite(gui::Rect r) { return win_finite(r.min) && win_finite(r.max); }
// A window rectangle worth acting on: finite, not negative, with an area.
bool win_sane(gui::Rect r) { return win_finite(r) && r.max.x > r.min.x && r.max.y > r.min.y; }

gui::Pos2 win_pos(tovrin_ui_contract::runtime::sensing::Point p) { return {p.x, p.y}; }

// Outer is the window with its frame, inner its content. Their left-top corners differ by the
// frame, so moves work on the outer corner while pointer positions count from the inner one.
struct WinFacts {
  gui::Rect outer{};
  gui::Rect inner{};
};

// The window's outer and inner rectangles, when both make sense.
std::optional<WinFacts> win_facts(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto facts = runtime::windows::host::WindowHost(ctx).facts(viewport);
  if (!facts) return std::nullopt;
  // A host that reports no outer rectangle gets the inner one for both, which makes the frame
  // inset zero. The check that follows drops empty, inverted or non-finite rectangles, and callers
  // then leave the window alone for this pass.
  WinFacts out{facts->outer.value_or(facts->inner), facts->inner};
  if (!win_sane(out.outer) || !win_sane(out.inner)) return std::nullopt;
  return out;
}

// True when the window's shell follows a drag itself. window_move then hands the drag over at the
// press and just tracks the position, without sending MoveTo.
bool platform_drags(const gui::Context& ctx, gui::ViewportId viewport) {
  return (runtime::windows::shell::shell_of(ctx, viewport).flags & tovrin_host::target::SHELL_FOLLOW_DRAG) != 0U;
}

// Translates a grip's handle for the platform's own resize. Whatever has no case of its own
// becomes BottomRight, so pass the handle of a grip, not HANDLE_MOVE.
runtime::windows::hit::ResizeEdge win_edge(window::Handle handle) {
  using E = runtime::windows::hit::ResizeEdge;
  using H = window::Handle;
  switch (handle) {
    case H::Top: return E::Top;
    case H::Bottom: return E::Bottom;
    case H::Left: return E::Left;
    case H::Right: return E::Right;
    case H::TopLeft: return E::TopLeft;
    case H::TopRight: return E::TopRight;
    case H::BottomLeft: return E::BottomLeft;
    default: return E::BottomRight;
  }
}

}  // namespace

namespace window {

// The rectangle is stored as left, top, right, bottom. The pointer mark is 1 for changes made by
// hand, and a Cancel drops it even when the caller passes true.
PlacementChange PlacementChange::of(gui::Rect r, Phase phase, Handle handle, bool pointer) {
  PlacementChange c;
  c.pointer = pointer && phase != Phase::Cancel ? 1U : 0U;
  c.rect[0] = r.min.x;
  c.rect[1] = r.min.y;
  c.rect[2] = r.max.x;
  c.rect[3] = r.max.y;
  c.phase = phase;
  c.handle = handle;
  return c;
}

// A move can't change the size, so just the left-top of latest is kept up to date and the size
// comes from the start rectangle. Start (0,0)-(200,100) with latest (30,40) gives
// (30,40)-(230,140).
gui::Rect WindowMove::latest_rect() const {
  return gui::Rect::from_min_size({latest[0], latest[1]}, start_rect().size());
}

// Takes the signs of a direction, with y growing downwards: (1,-1) is TopRight and (-1,0) is Left.
// With dx 0, a dy of 0 gives Bottom.
Handle edge_of(int dx, int dy) {
  if (dx == 0) return dy < 0 ? Handle::Top : Handle::Bottom;
  if (dx > 0) return dy < 0 ? Handle::TopRight : dy == 0 ? Handle::Right : Handle::BottomRight;
  return dy < 0 ? Handle::TopLeft : dy == 0 ? Handle::Left : Handle::BottomLeft;
}

WindowParts WindowParts::of(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto info = runtime::windows::shell::shell_of(ctx, viewport).window;
  // The application draws the frame only with drawn chrome; the window state stands for the
  // chrome value: maximized windows keep the band, full-screen ones show neither.
  if (info.chrome != tovrin_host::target::WindowChrome::Drawn) return {};
  WindowParts parts;
  parts.move_band = info.state != tovrin_host::target::STATE_FULLSCREEN;
  // Grips need one thing more than the band: the platform must not resize this window itself, or
  // two resizes would answer the same drag.
  parts.resize_grips = info.state != tovrin_host::target::STATE_MAXIMIZED &&
                       info.state != tovrin_host::target::STATE_FULLSCREEN &&
                       !runtime::windows::os_resizes(ctx, viewport);
  return parts;
}

// Names the edge or corner that must have been dragged to turn a into b. Equal sizes mean a move,
// even if the position is equal too. From (10,10)-(110,110) to (0,10)-(110,110) the width and the
// left edge differ but the height doesn't, so the answer is Left. The comparison is exact, so a
// tiny rounding difference in size already counts as a resize.
Handle classify(gui::Rect a, gui::Rect b) {
  if (a.size() == b.size()) return HANDLE_MOVE;
  const bool top = a.min.y != b.min.y;
  const bool bottom = a.max.y != b.max.y;
  const bool height = a.height() != b.height();
  if (a.width() != b.width()) {
    if (a.min.x == b.min.x) return !height ? Handle::Right : top ? Handle::TopRight : Handle::BottomRight;
    if (!height) return Handle::Left;
    return top ? Handle::TopLeft : Handle::BottomLeft;
  }
  // Here the widths are equal and the heights differ. Top is the answer if the top edge alone
  // moved; when both edges moved, Bottom is reported.
  return top && !bottom ? Handle::Top : Handle::Bottom;
}

// Tells which edges must hold when the overlay changes size: the edge facing its anchor, and those
// its cross alignment fixes. An overlay without an anchor, or one the user can move, has no pinned
// edges from here. Below with Start pins top and left, or top and right in a right-to-left layout.
Pinned Pinned::of(const overlay::props::Overlay& o, const gui::Context& ctx, gui::Id overlay_id, bool rtl) {
  const auto* anchored = std::get_if<overlay::place_request::Anchored>(&o.place.kind);
  if (anchored == nullptr || o.movable) return {};
  using Side = overlay::place_request::Side;
  using Align = overlay::place_request::Align;
  // The side the overlay landed on wins over the side asked for. One requested Below but placed
  // Above has to hold its bottom edge, not its top.
  const Side side = runtime::overlay::placed_side(ctx, overlay_id).value_or(anchored->side);
  const Align align = anchored->cross_align;
  Pinned p;
  // Start and end are reading directions, so right-to-left swaps the two fields. Centre sets both
  // of them.
  const auto by_align_h = [&] {
    const bool start = align == Align::Start || align == Align::Centre;
    const bool end = align == Align::End || align == Align::Centre;
    (rtl ? p.right : p.left) = start;
    (rtl ? p.left : p.right) = end;
  };
  const auto by_align_v = [&] {
    p.top = align == Align::Start || align == Align::Centre;
    p.bottom = align == Align::End || align == Align::Centre;
  };
  switch (side) {
    case Side::Below: by_align_h(); p.top = true; break;
    case Side::Above: by_align_h(); p.bottom = true; break;
    // An overlay on the start side stands before its anchor, so the edge touching the anchor is
    // its end edge: right in left-to-right, left in right-to-left.
    case Side::Start: (rtl ? p.left : p.right) = true; by_align_v(); break;
    case Side::End: (rtl ? p.right : p.left) = true; by_align_v(); break;
  }
  return p;
}

// Finds the native window whose frame this body may drive, or none. Overlay and FullWindow mounts
// have none; a Window mount has its own once it is mounted as a native window; other mounts use
// the viewport being drawn.
std::optional<gui::ViewportId> os_window(const container::ContainerProps& props, const gui::Context& ctx, gui::Id id,
                                         const runtime::env::Env& env) {
  const auto* shell = env.inherited().values.find<overlay::placement::ShellEntry>();
  return std::visit(
      [&](const auto& m) -> std::optional<gui::ViewportId> {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, M::Overlay> || std::is_same_v<T, M::FullWindow>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, M::Window>) {
          if (runtime::windows::mount_window(ctx, id)) return runtime::windows::viewport::viewport_of(id);
          return std::nullopt;
        } else {
          // A shell entry with a host rectangle means the shell is drawn inside a part of some
          // window, so the body must not treat that whole window as its own.
          if (shell != nullptr && shell->host_rect) return std::nullopt;
          return runtime::toolkit::pass::current_viewport(ctx);
        }
      },
      props.mount.kind);
}

// Needs three things together: native window support in the shell, chrome drawn by the
// application, and an installed hit sink for this viewport. If one is absent, window_os does the
// moving and sizing itself.
bool answered_by_platform(const gui::Context& ctx, gui::ViewportId viewport) {
  const auto shell = runtime::windows::shell::shell_of(ctx, viewport);
  return (shell.flags & tovrin_host::target::SHELL_NATIVE_WINDOWS) != 0U &&
         shell.window.chrome == tovrin_host::target::WindowChrome::Drawn &&
         runtime::windows::hit::hit_sink_installed(ctx, viewport);
}

}  // namespace window

PointerSample PointerSample::of_pass(const gui::Context& ctx) {
  // Only this pass's own events: a position kept from an earlier pass is relative to where the
  // window was then, not to where it has been put since.
  const auto pp = runtime::pointer::pass_pointer(ctx);
  PointerSample out;
  for (const auto& e : pp->events) {
    std::visit(
        [&](const auto& k) {
          // Event kinds that carry no position are passed over. The last finite position of the
          // pass wins, and a non-finite one leaves the earlier one standing.
          if constexpr (requires { k.pos; }) {
            const gui::Pos2 p{k.pos.x, k.pos.y};
            if (win_finite(p)) out.pos = p;
          }
        },
        e.kind);
  }
  return out;
}

// Picks who moves and sizes the window for this pass. True means the platform answers by itself
// and nothing was done here; false means the steps below ran. They may ask the platform to take
// over a drag.
bool BodyHooks::window_os(const StepCx& cx, gui::ViewportId viewport, window::WindowParts parts, PointerSample pointer) {
  const gui::Context& ctx = *cx.ctx;
  const auto* o = props->overlay();
  // The platform's own hit test moves and sizes the window: nothing of ours may fight it.
  if (window::answered_by_platform(ctx, viewport)) return true;
  const bool resizable = o != nullptr && o->resizable;
  if (resizable && parts.resize_grips) {
    size::Limits limits;
    limits.bounds = o->bounds;
    limits.least = o->size_limits.min;
    if (o->size_limits.max) {
      // The upper limit is raised to the lower one, so the range can't be inverted: a least width
      // of 300 with a most of 200 gives 300 for both.
      limits.most = {std::max(o->size_limits.max->x, limits.least.x), std::max(o->size_limits.max->y, limits.least.y)};
    }
    window_resize(cx, viewport, limits, pointer);
  }
  if (runtime::windows::app_moves(ctx, viewport)) {
    // When the application moves the window, window_move follows the band over many passes.
    // Otherwise the drag is handed over once, at the pass where it starts.
    window_move(cx, viewport, pointer);
  } else if (const auto* band = cx.part("move_band"); band != nullptr && band->press.phase == Phase::DragStarted) {
    native::act(ctx, viewport, native::action::StartDrag{});
  }
  // Without a resizable overlay, the application keeps no resize state: a grip's drag is passed to
  // the platform once, in the pass it starts. The index g is both the part's key and its place in
  // GRIPS, so those two orders must agree.
  if (!resizable) {
    for (std::uint64_t g = 0; g < 8; ++g) {
      const auto* grip = cx.part("resize_grip", g);
      if (grip != nullptr && grip->press.phase == Phase::DragStarted) {
        native::act(ctx, viewport, native::action::BeginResize{win_edge(window::GRIPS[g].handle)});
      }
    }
  }
  return false;
}

// Runs the band's drag as a small state machine over window_mode.move. Application moves go from
// Idle to Moving at DragStarted; platform drags go from Idle to PlatformPressed at the press and
// to Moving once past the slop. Both push Start, then Progress, then Commit, and a platform press
// that never left the slop pushes none of them. The state is worked on as a copy and stored at the
// end.
void BodyHooks::window_move(const StepCx& cx, gui::ViewportId viewport, PointerSample pointer) {
  const auto* band = cx.part("move_band");
  if (band == nullptr) return;
  const gui::Context& ctx = *cx.ctx;
  const auto facts = win_facts(ctx, viewport);
  if (!facts) return;
  window::WindowMove mv = window_mode.move.value_or(window::WindowMove{});
  const Phase phase = band->press.phase;
  const bool platform = platform_drags(ctx, viewport);
  const gui::Vec2 inset = facts->inner.min - facts->outer.min;
  // Records the new corner in both modes, but sends it just when the application moves the window.
  // With a platform drag, a MoveTo would pull against the drag in progress.
  auto set_outer = [&](gui::Pos2 at) {
    if (!platform) native::act(ctx, viewport, native::action::MoveTo{at});
    mv.latest[0] = at.x;
    mv.latest[1] = at.y;
    mv.moved = true;
  };
  // Pointer positions are the window's own, relative to where the window was when the input came
  // with the facts of the same pass: on the desktop they are that position plus the pointer.
  auto desktop = [&](gui::Pos2 local) { return gui::Pos2{facts->inner.min.x + local.x, facts->inner.min.y + local.y}; };
  // Keeps the grabbed point under the pointer by measuring from the start of the drag. Start
  // corner (100,50), press at (120,60) and pointer at (150,80) give (130,70). Since it doesn't
  // build on the last position, errors don't add up.
  auto target = [&](gui::Pos2 pointer_desktop) {
    return gui::Pos2{mv.start[0] + (pointer_desktop.x - mv.press.x), mv.start[1] + (pointer_desktop.y - mv.press.y)};
  };
  auto push = [&](Change::Phase ph, gui::Rect r) { placement_changes.push_back(Change::of(r, ph, window::HANDLE_MOVE)); };
  auto begin = [&] {
    mv = {};
    mv.platform = platform;
    mv.press = gui::Pos2{facts->inner.min.x + band->press.origin.x, facts->inner.min.y + band->press.origin.y};
    mv.start[0] = facts->outer.min.x;
    mv.start[1] = facts->outer.min.y;
    mv.start[2] = facts->outer.max.x;
    mv.start[3] = facts->outer.max.y;
    mv.latest[0] = facts->outer.min.x;
    mv.latest[1] = facts->outer.min.y;
    mv.inset[0] = inset.x;
    mv.inset[1] = inset.y;
  };
  if (!win_finite(win_pos(band->press.origin))) return;

  if (mv.state == window::WindowMove::State::Idle) {
    // Start is pushed before the window is touched, and the travel made before the drag was
    // recognised is applied in the same pass. Without a position in this pass, the press's own
    // last one is used.
    if (!platform && phase == Phase::DragStarted) {
      begin();
      push(Change::Phase::Start, mv.start_rect());
      const gui::Pos2 local = pointer.pos.value_or(win_pos(band->press.at));
      if (win_finite(local)) set_outer(target(desktop(local)));
      push(Change::Phase::Progress, mv.latest_rect());
      mv.state = window::WindowMove::State::Moving;
    } else if (platform && phase == Phase::Pressed) {
      begin();
      // The platform is asked at the press, not at DragStarted. Listeners hear nothing yet, since
      // the press may still turn out to be a plain click.
      native::act(ctx, viewport, native::action::StartDrag{});
      mv.state = window::WindowMove::State::PlatformPressed;
    }
  } else if (win_held(phase)) {
    if (platform) {
      // The platform carries the window while the application may get no input of its own, so each
      // held pass asks for another to keep the tracked position current.
      tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
      ctx.request_repaint_of(runtime::toolkit::pass::current_viewport(ctx));
    }
    if (pointer.pos) {
      const gui::Pos2 now = desktop(*pointer.pos);
      const gui::Pos2 at = target(now);
      // A pointer that stands still yields the same corner, so no repeated Progress is pushed.
      if (at.x != mv.latest[0] || at.y != mv.latest[1]) {
        bool go = true;
        if (platform && mv.state == window::WindowMove::State::PlatformPressed) {
          // The platform path began at the press, so the slop has to be tested here. The distance
          // is taken on the desktop, since the window may already move under the pointer. With a
          // slop of 6, a travel of exactly 6 still waits.
          const float slop = runtime::frame::frame_hit(ctx).slop;
          go = now.distance(mv.press) > slop;
          if (go) push(Change::Phase::Start, mv.start_rect());
        }
        if (go) {
          set_outer(at);
          push(Change::Phase::Progress, mv.latest_rect());
          mv.state = window::WindowMove::State::Moving;
        }
      }
    }
  } else if (win_released(phase)) {
    // The window goes to the release position first, so that the Commit carries it. Without a
    // position in this pass the latest corner stands.
    if (!platform && pointer.pos) set_outer(target(desktop(*pointer.pos)));
    if (mv.state == window::WindowMove::State::Moving) push(Change::Phase::Commit, mv.latest_rect());
    mv = {};
  } else {
    // The press vanished without a release, so there may be no event with the final position. The
    // system pointer, already in desktop coordinates, gives it where available; the move is then
    // committed as if released.
    if (mv.state == window::WindowMove::State::Moving && !platform) {
      if (const auto system = runtime::windows::host::system_pointer(ctx); system && win_finite(*system)) {
        const gui::Pos2 at = target(*system);
        if (at.x != mv.latest[0] || at.y != mv.latest[1]) set_outer(at);
      }
    }
    if (mv.state == window::WindowMove::State::Moving) push(Change::Phase::Commit, mv.latest_rect());
    mv = {};
  }
  // Idle is stored as no move at all. window_placed relies on this: a value here tells it that the
  // window is being moved by this body.
  window_mode.move = mv.state == window::WindowMove::State::Idle ? std::nullopt : std::optional<window::WindowMove>(mv);
}

// Follows the resize in progress, or starts one. An active resize returns before the search for a
// new grip, so a single grip is in charge until it is released or lost. The limits come from
// window_os, with most not below least.
void BodyHooks::window_resize(const StepCx& cx, gui::ViewportId viewport, const size::Limits& limits,
                              PointerSample pointer) {
  const gui::Context& ctx = *cx.ctx;
  const auto facts = win_facts(ctx, viewport);
  if (!facts) return;
  const gui::Rect current = facts->outer;
  auto set_rect = [&](gui::Rect r) { native::act(ctx, viewport, native::action::SetOuterRect{r}); };
  auto store = [](float (&dst)[4], gui::Rect r) {
    dst[0] = r.min.x;
    dst[1] = r.min.y;
    dst[2] = r.max.x;
    dst[3] = r.max.y;
  };

  if (window_mode.size && window_mode.size->active != 0) {
    window::WindowSize& rs = *window_mode.size;
    // The mask keeps the index within the eight entries of GRIPS.
    const window::Grip grip = window::GRIPS[rs.grip & 7U];
    const auto* r = cx.part("resize_grip", rs.grip);
    auto push = [&](Change::Phase ph, gui::Rect rect) { placement_changes.push_back(Change::of(rect, ph, grip.handle)); };
    // A grip part that is no longer there counts like a released one: both fall through to the
    // Commit.
    if (r != nullptr && win_held(r->press.phase)) {
      if (pointer.pos && win_finite(*pointer.pos)) {
        // The window's own points move with its left-top: measure the pointer on the desktop.
        const gui::Rect latest = rs.latest_rect();
        const gui::Pos2 now{facts->inner.min.x + pointer.pos->x, facts->inner.min.y + pointer.pos->y};
        // The travel is measured from the press and applied to the start rectangle, not to the
        // latest. A press at x 400 and a pointer at 430 give 30, and a pointer coming back from
        // beyond a limit gives the same size as it did on the way out.
        const gui::Rect next = size::Limits::resized(limits, rs.start_rect(), grip.dx, grip.dy, now - rs.press);
        if (win_sane(next) && !(next == latest)) {
          push(Change::Phase::Progress, next);
          store(rs.latest, next);
          set_rect(next);
        }
      }
      return;
    }
    // Released or lost: the latest rectangle stands.
    push(Change::Phase::Commit, rs.latest_rect());
    window_mode.size.reset();
    window_mode.grip.reset();
    return;
  }

  // The first grip in table order whose drag starts in this pass wins, and the rest are not looked
  // at.
  for (std::uint8_t g = 0; g < 8; ++g) {
    const auto* r = cx.part("resize_grip", g);
    if (r == nullptr || r->press.phase != Phase::DragStarted) continue;
    const window::Grip grip = window::GRIPS[g];
    const gui::Pos2 origin = win_pos(r->press.origin);
    if (!win_finite(origin)) return;
    placement_changes.push_back(Change::of(current, Change::Phase::Start, grip.handle));
    const gui::Pos2 at = pointer.pos.value_or(win_pos(r->press.at));
    // A position that isn't finite counts as no travel, so the resize still starts, and later
    // passes bring it up to date.
    const gui::Vec2 travelled = win_finite(at) ? at - origin : gui::Vec2{};
    const gui::Rect next = size::Limits::resized(limits, current, grip.dx, grip.dy, travelled);
    placement_changes.push_back(Change::of(next, Change::Phase::Progress, grip.handle));
    if (!(next == current) && win_sane(next)) set_rect(next);
    window::WindowSize rs;
    rs.active = 1;
    rs.grip = g;
    // The press is kept in desktop coordinates. Dragging a left or top grip shifts the window's
    // own origin, which would make a local position drift.
    rs.press = {facts->inner.min.x + origin.x, facts->inner.min.y + origin.y};
    store(rs.start, current);
    store(rs.latest, next);
    window_mode.size = rs;
    window_mode.grip = g;
    return;
  }
}

// Notices that the platform moved or sized the window, by comparing its outer rectangle with the
// one seen last. Changes found here are reported as a single Commit without the pointer mark.
void BodyHooks::window_placed(const StepCx& cx, std::optional<gui::ViewportId> viewport) {
  if (!std::holds_alternative<M::Window>(props->mount.kind) || !viewport || cx.stage == nullptr) return;
  const auto facts = win_facts(*cx.ctx, *viewport);
  if (!facts) return;
  window::WindowPlaced& slot = cx.stage->shown<window::WindowPlaced>(cx.id.with("window.placed"));
  const window::WindowPlaced before = slot;
  // The slot is updated before the early returns, so the body's own moves become the new baseline
  // while they run. The copy taken above is needed because slot refers to the stored value itself.
  slot = {true, facts->outer};
  if (window_mode.move || (window_mode.size && window_mode.size->active != 0)) return;
  // The first sighting has nothing to compare with and just sets the baseline.
  if (!before.seen || before.rect == facts->outer) return;
  const window::Handle edge = window::classify(before.rect, facts->outer);
  const auto* o = props->overlay();
  // For a resizable overlay a change of size stops here, neither pushed nor stored; a pure move
  // goes on.
  if (o != nullptr && o->resizable && edge != window::HANDLE_MOVE) return;
  placement_changes.push_back(Change::of(facts->outer, Change::Phase::Commit, edge, false));
  // A body with a save key remembers where the platform put it: the frame's corner and the
  // content's size, as a reopened window asks for them.
  if (open_key) {
    const runtime::memory::SaveKey key = runtime::memory::SaveKey::owned(*open_key);
    placement::Placement& stored = placement::PlacementSlot{*cx.stage, cx.id, &key}.stored();
    stored.pos = std::pair{facts->outer.min.x, facts->outer.min.y};
    stored.size = std::pair{facts->inner.width(), facts->inner.height()};
  }
}

// Marks for the toolkit whether the pointer is over a band that can move the window. Where the
// application moves the window itself, nothing is recorded.
void BodyHooks::window_movable(const StepCx& cx, gui::ViewportId viewport, bool band_under_pointer) {
  const auto* band = cx.part("move_band");
  if (band == nullptr || runtime::windows::app_moves(*cx.ctx, viewport)) return;
  const bool over = band->lit && band_under_pointer;
  const std::uint64_t pass = runtime::pointer::pass_of(*cx.ctx);
  const auto record = runtime::toolkit::viewports::movable_record(*cx.ctx);
  // Several bodies can report in one pass, so the answers are joined with "or": once one band was
  // under the pointer, a later body that isn't hovered can't undo it. A record from an earlier
  // pass doesn't count.
  const bool already = record && record->first == pass && record->second;
  runtime::toolkit::viewports::write_movable(*cx.ctx, already || over);
}

}  // namespace tovrin_ui_contract::contract::body
