// The container's update hook: this pass's input turned into scrolling, reveals, the open toggle,
// surface and band presses, native-window moves, pane drags, and moving and resizing a movable
// layer with the pointer or, in its keyboard Move/Size mode, with the arrow keys.
#include <gui/context.hpp>

#include <algorithm>
#include <tuple>
#include <cmath>
#include <variant>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/body/hooks.hpp"
#include "tovrin_ui_contract/runtime/memory/shown_placement.hpp"
#include "contract/body/plan.hpp"
#include "tovrin_ui_contract/contract/body/press.hpp"
#include "tovrin_ui_contract/contract/cx/decls.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"
#include "tovrin_ui_contract/runtime/commands/board/queue.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/commands/library.hpp"
#include "tovrin_ui_contract/runtime/keys/claims.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::contract::body {

namespace placement = runtime::memory::shown_placement;

namespace {

using M = mount::Mount;
using Change = window::PlacementChange;
using Phase = tovrin_ui_contract::runtime::sensing::Phase;
using tovrin_keymap::chord::Chord;
using tovrin_keymap::chord::Key;
using tovrin_keymap::chord::Mods;

// The window keys and their steps.
struct WindowKey {
  Key key;
  // A direction of -1, 0 or 1, multiplied by the keyboard step when the key is handled. Each key
  // moves along one axis, and the resize code tells which by the value that is not 0.
  float dx;
  float dy;
};
constexpr WindowKey WINDOW_KEYS[4] = {{Key::Left, -1.0F, 0.0F}, {Key::Right, 1.0F, 0.0F}, {Key::Up, 0.0F, -1.0F},
                                      {Key::Down, 0.0F, 1.0F}};

bool upd_finite(double v) { return std::isfinite(v); }
bool upd_sane(gui::Rect r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y);
}

double upd_clamp(double v, double most) {
  // Written as a negated test so that NaN also ends up at 0; `v <= 0.0` would let it through.
  if (!(v > 0.0)) return 0.0;
  // Content smaller than its view makes `most` negative. It is raised to 0 first, so a `v` of 50
  // with a `most` of -20 gives 0 and not -20.
  return std::min(v, std::max(most, 0.0));
}

// The offset a bar proposes this pass: a pointer drag or press, else a waiting accessibility click.
std::optional<double> upd_proposed(std::span<const cx::ScrollProposal> proposals, std::string_view name,
                                   const runtime::keys::intents::Intents* intents) {
  const cx::PartKey key(name);
  for (const cx::ScrollProposal& p : proposals) {
    if (p.name != key) continue;
    // An offset that is not finite is passed over and the search goes on, first to the access
    // click and then to later proposals of the same name.
    if (p.pointer && upd_finite(p.pointer_range.first)) return p.pointer_range.first;
    if (p.access && intents != nullptr && intents->access_click(key) && upd_finite(p.access_range.first)) {
      return p.access_range.first;
    }
  }
  return std::nullopt;
}

// One axis of a reveal: the view's start meets the rectangle's when it starts before the view,
// else the ends meet when it ends after; a rectangle inside or covering the view stays.
double upd_reveal_axis(double offset, float lo, float hi, float view_lo, float view_hi) {
  // Tested first, because a rectangle that reaches past the view on both sides would otherwise
  // jump to its start. With a view of 100 to 200, one of 0 to 300 leaves the offset alone.
  const bool covers = lo <= view_lo && hi >= view_hi;
  if (covers) return offset;
  // With a view of 100 to 200 and an offset of 50, a rectangle at 80 to 120 gives 30. One at 180
  // to 230 ends after the view and gives 80 in the next line.
  if (lo < view_lo) return offset + (lo - view_lo);
  if (hi > view_hi) return offset + (hi - view_hi);
  return offset;
}

}  // namespace

std::pair<double, double> BodyHooks::update_limits(const container::Scroll& s, double x, double y) const {
  // Until the view is known its size cannot be taken off, so the whole content is the limit. That
  // is looser than the real one, and a later pass with a known view narrows it.
  if (!scroll.view_known) {
    const double cx = s.axes == container::Axes::Vertical ? 0.0 : upd_clamp(x, scroll.content.x);
    const double cy = s.axes == container::Axes::Horizontal ? 0.0 : upd_clamp(y, scroll.content.y);
    return {cx, cy};
  }
  const gui::Rect view = scroll.view;
  const float strip = strip_extent(view, s, scroll.strip_depth);
  // The strips cover the top and the bottom of the view, so both are taken off its height. Content
  // of 500 in a view of 200 with strips of 20 leaves 160 visible and allows an offset up to 340.
  const double h = std::max(view.height() - 2.0F * strip, 0.0F);
  const double cy = s.axes == container::Axes::Horizontal ? 0.0 : upd_clamp(y, scroll.content.y - h);
  const double cx = s.axes == container::Axes::Vertical ? 0.0 : upd_clamp(x, scroll.content.x - view.width());
  return {cx, cy};
}

void BodyHooks::updated(const StepCx& cx, const UpdateInput& in) {
  const ContainerProps& p = *props;
  const gui::Context& ctx = *cx.ctx;
  const auto* o = p.overlay();
  // A reveal belongs to one pass. Left in place, it would be queued again for the outer scroll
  // area by the caller.
  revealed.reset();

  // 1. A native window asked to close.
  if (std::holds_alternative<M::Window>(p.mount.kind) && runtime::windows::viewport::take_close_request(ctx, cx.id)) {
    pending_close = true;
    // A reason noted earlier is kept; the native window's request fills in just an empty one.
    if (!close_reason) close_reason = runtime::overlay::CloseReason::Cascade;
  }

  // A thumb held in a drag keeps the lazy anchor from following this pass.
  const auto thumb_dragged = [&](std::string_view bar) {
    const auto* r = cx.part(bar, 0);
    return r != nullptr && r->press.phase == tovrin_ui_contract::runtime::sensing::Phase::Dragging;
  };
  bar_drag = thumb_dragged("body_scroll_x") || thumb_dragged("body_scroll_y");

  // 2. Scroll input.
  const std::optional<container::Scroll> setting = effective_scroll();
  if (setting) {
    const container::Scroll& s = *setting;
    double x = scroll.x;
    double y = scroll.y;
    if (const auto v = upd_proposed(in.proposals, "body_scroll_y", cx.intents)) y = *v;
    // The strips act when the content is taller than the view by more than half a unit, so a
    // rounding difference does not make a body scroll that fits.
    if (scroll.view_known && s.bars == container::Bars::Strips && s.axes != container::Axes::Horizontal &&
        scroll.content.y - scroll.view.height() > 0.5F) {
      // The time step is capped at a tenth of a second, so a long pause between passes does not
      // cause a leap. With a `strip_step` of 20 one pass moves at most 20 * 24 * 0.1 = 48.
      const float dt = std::clamp(runtime::toolkit::pass::time_step(ctx), 0.0F, 0.1F);
      const double step = static_cast<double>(scroll.strip_step) * 24.0 * dt;
      const auto* back = cx.part("body_scroll_strip_back");
      const auto* forward = cx.part("body_scroll_strip_forward");
      if (back != nullptr && back->lit) y -= step;
      if (forward != nullptr && forward->lit) y += step;
    }
    if (const auto v = upd_proposed(in.proposals, "body_scroll_x", cx.intents)) x = *v;
    if (cx.intents != nullptr) {
      std::pair<double, double> at{x, y};
      // Runs after the bars and the strips and starts from their result, so an accessibility
      // scroll adds to or replaces what they proposed. `x` and `y` change just when it reports
      // that it acted.
      if (access_scroll(setting, cx.right_to_left, at, *cx.intents)) std::tie(x, y) = at;
    }
    const auto [nx, ny] = update_limits(s, x, y);
    // The offset is not written here but queued as a jump. Since the limited value is compared
    // with the current one, an offset left too large by content that shrank is also pulled back
    // without any input.
    if (nx != scroll.x || ny != scroll.y) scroll::queue_jump(ctx, cx.id, {nx, ny});
  }

  // 3. A reveal routed to the body as its children's scroll owner.
  if (scroll_owner) {
    if (const auto r = steps::scroll_owner::take_reveal(ctx, cx.id)) {
      const container::Scroll s = setting.value_or(container::Scroll{});
      // Step 2 may have queued a jump in this same pass. Starting from it keeps that scrolling;
      // starting from the old offset would undo it.
      const auto jump = scroll::queued_jump(ctx, cx.id);
      const double x0 = jump ? jump->x : scroll.x;
      const double y0 = jump ? jump->y : scroll.y;
      gui::Rect view = owner_view;
      const float strip = strip_extent(view, s, scroll.strip_depth);
      // A rectangle under a strip would count as visible though it is covered, so the strips come
      // off the view first.
      view.min.y += strip;
      view.max.y -= strip;
      double x = x0;
      double y = y0;
      const gui::Rect rect{{r->min.x, r->min.y}, {r->max.x, r->max.y}};
      // One bad coordinate would spread into the offset. Such a reveal is dropped whole, and
      // `revealed` stays empty.
      if (upd_sane(rect) && upd_sane(view)) {
        if (s.axes != container::Axes::Horizontal) y = upd_reveal_axis(y0, rect.min.y, rect.max.y, view.min.y, view.max.y);
        if (s.axes != container::Axes::Vertical) {
          // From right to left, a view of 0 to 100 and a rectangle at -30 to -10 become -100 to 0
          // and 10 to 30. The end lies 30 past the view, so the offset grows by 30.
          if (cx.right_to_left) {
            // The offset runs from the right edge: mirror the rectangle into that direction.
            x = upd_reveal_axis(x0, -rect.max.x, -rect.min.x, -view.max.x, -view.min.x);
          } else {
            x = upd_reveal_axis(x0, rect.min.x, rect.max.x, view.min.x, view.max.x);
          }
        }
        const auto [nx, ny] = update_limits(s, x, y);
        if (nx != x0 || ny != y0) scroll::queue_jump(ctx, cx.id, {nx, ny});
        // Uses the limited offset, so this is how far the content really moves. A larger offset
        // moves content left and up, hence the minus signs; from right to left the horizontal sign
        // turns around.
        const float mx = static_cast<float>(cx.right_to_left ? nx - x0 : -(nx - x0));
        const float my = static_cast<float>(-(ny - y0));
        const gui::Rect moved{{rect.min.x + mx, rect.min.y + my}, {rect.max.x + mx, rect.max.y + my}};
        // The outer scroll area gets the place the rectangle will have after this jump, cut to the
        // part this view shows. Passing the old place would make it scroll too far.
        revealed = moved.intersect(view);
      }
    }
  }

  // 4. A keyboard activation opens or closes a collapsible body.
  if (p.open && in.keyboard_activated) open_wanted = !open_wanted;

  // 5. Presses on the move band and on the surface.
  band_double(cx);
  (void)surface_press(cx, in.enabled, in.surface);

  // 6. A body in a native window of its own.
  std::optional<gui::ViewportId> native;
  const bool native_candidate = (p.header && p.header->role == container::HeaderRole::MoveWindow) || std::holds_alternative<M::Window>(p.mount.kind) ||
                                std::holds_alternative<M::WindowContent>(p.mount.kind);
  // Without an environment `native` stays empty, and `window_placed` is later called with no
  // viewport.
  if (native_candidate && in.env != nullptr) {
    native = window::os_window(p, ctx, cx.id, *in.env);
    if (const auto viewport = native) {
      const PointerSample pointer = PointerSample::of_pass(ctx);
      (void)window_os(cx, *viewport, window::WindowParts::of(ctx, *viewport), pointer);
      window_movable(cx, *viewport, runtime::pointer::over_move_band(ctx, cx.id));
    }
  }

  // A layer that is a piece of the current window's frame drags and zooms that window.
  if (o != nullptr && o->window_parts && std::holds_alternative<M::Overlay>(p.mount.kind)) {
    const gui::ViewportId viewport = runtime::toolkit::pass::current_viewport(ctx);
    (void)window_os(cx, viewport, window::WindowParts::of(ctx, viewport), PointerSample::of_pass(ctx));
  }

  // 7. A docked pane's grip.
  pane_drag(cx);

  // 8 and 9. A movable or resizable layer placed by the framework.
  const bool layer = std::holds_alternative<M::Overlay>(p.mount.kind) ||
                     (std::holds_alternative<M::Window>(p.mount.kind) && !runtime::windows::mount_window(ctx, cx.id));
  // A Window mount that has no native window of its own is drawn as a layer, so it is placed here
  // like an overlay. Without a stage there is no slot to read a placement from.
  if (layer && o != nullptr && cx.stage != nullptr) place_layer(cx, *o);

  // 10. Hand-over of the pass's changes.
  window_placed(cx, native);
  // The changes of this pass move out, and the swapped-in list from before is emptied. Whatever
  // adds a change must run before this point, or it is handed over a pass late.
  handed_over.swap(placement_changes);
  placement_changes.clear();
}

// Finds the layer's current rectangle, then lets the keyboard mode and after it the pointer change
// it. Changes are both listed in `placement_changes` for the caller and, where the layer's place
// is remembered, written to the slot. A layer with a fixed rectangle or position is reported but
// not stored.
void BodyHooks::place_layer(const StepCx& cx, const overlay::props::Overlay& overlay) {
  const gui::Context& ctx = *cx.ctx;
  const ContainerProps& p = *props;
  const bool sized = overlay.resize_edges.any();
  std::optional<gui::Id> pid;
  if (overlay.movable || sized) {
    // The id under which window commands and keys arrive. A layer that can neither move nor resize
    // gets none, which shuts off the whole keyboard part below.
    pid = p.instance_scope && *p.instance_scope == "window" ? cx.id : cx.id.with(plan::WINDOW_SCOPE_SALT);
  }

  // The placement in screen space and its limits.
  const gui::TSTransform space = runtime::overlay::parent_space(ctx, cx.id);
  std::optional<overlay::props::Overlay> storage;
  const overlay::props::Overlay& screen = overlay.in_screen(space.scaling, space.translation, storage);
  size::Limits limits;
  limits.bounds = screen.bounds;
  // A negative least size becomes 0. The most size is then raised to at least that, so a minimum
  // of 200 with a maximum of 150 gives 200 for both and the limits cannot contradict each other.
  limits.least = {std::max(screen.size_limits.min.x, 0.0F), std::max(screen.size_limits.min.y, 0.0F)};
  if (screen.size_limits.max) {
    limits.most = {std::max(screen.size_limits.max->x, limits.least.x), std::max(screen.size_limits.max->y, limits.least.y)};
  }

  // The starting placement.
  placement::Placement* stored = nullptr;
  std::optional<gui::Rect> rect;
  // `stored` stays null on this path, so `store` writes nothing and the fixed rectangle remains
  // the source on the next pass.
  if (screen.fixed_rect) {
    rect = limits.bounds ? size::Limits::moved(limits, *screen.fixed_rect, {}) : *screen.fixed_rect;
  } else {
    stored = &placement::PlacementSlot{*cx.stage, cx.id, nullptr}.stored();
    // A remembered size goes first, then the size the body had, then zero.
    const gui::Vec2 size = stored->size ? gui::Vec2{stored->size->first, stored->size->second}
                                        : body_extent.value_or(gui::Vec2{});
    if (screen.fixed_pos) {
      rect = gui::Rect::from_min_size(*screen.fixed_pos, size);
      // The remembered size has been read by now; clearing the pointer keeps later moves from
      // writing a position that the fixed one would override.
      stored = nullptr;
    } else if (stored->pos) {
      rect = gui::Rect::from_min_size({stored->pos->first, stored->pos->second}, size);
    }
  }
  // While the mode runs, its own rectangle is the starting point, so key steps add up from pass to
  // pass even for a layer whose place is not stored.
  if (window_mode.key_rect && window_mode.keyboard != window::WindowMode::Keyboard::None) rect = window_mode.key_rect;
  const auto store = [&](gui::Rect r, bool with_size) {
    if (stored == nullptr) return;
    stored->pos = std::pair{r.min.x, r.min.y};
    // Leaving the size alone after a plain move lets the layer go on following its body's size
    // when none was stored before.
    if (with_size) stored->size = std::pair{r.width(), r.height()};
  };
  const auto push = [&](gui::Rect r, Change::Phase phase, window::Handle handle, bool pointer) {
    placement_changes.push_back(Change::of(r, phase, handle, pointer));
  };

  // Keyboard Move/Size mode.
  using Mode = window::WindowMode;
  auto end_mode = [&] {
    window_mode.keyboard = Mode::Keyboard::None;
    window_mode.key_rect.reset();
    window_mode.start_pos.reset();
    window_mode.start_size.reset();
  };
  if (pid && rect) {
    // Taking the command removes it, so one command switches the mode once.
    if (const auto fired = runtime::commands::board::take<runtime::commands::library::WindowCommand>(ctx, *pid)) {
      const Mode::Keyboard kind = fired->first.value == runtime::commands::library::WindowCommand::Move ? Mode::Keyboard::Move : Mode::Keyboard::Size;
      const bool running = window_mode.keyboard != Mode::Keyboard::None;
      // A running mode is committed before anything else happens. The same command again then ends
      // it, while the other command starts a new mode from the rectangle reached so far.
      if (running) push(*rect, Change::Phase::Commit, window::HANDLE_KEYBOARD, false);
      if (running && window_mode.keyboard == kind) {
        end_mode();
      } else {
        window_mode.keyboard = kind;
        // Kept apart from `key_rect`, which moves with each key, so that Escape can return to
        // where the mode began.
        window_mode.start_pos = rect->min;
        window_mode.start_size = rect->size();
        window_mode.key_rect = *rect;
        push(*rect, Change::Phase::Start, window::HANDLE_KEYBOARD, false);
      }
    }
    if (window_mode.keyboard != Mode::Keyboard::None) {
      const auto pass = runtime::pointer::pass_pointer(ctx);
      const bool pressed = pass->frame && pass->frame->press.has_value();
      // Losing focus or pressing the pointer accepts the result rather than undoing it. This comes
      // before the keys are read, so a mode that ends here claims none in this pass.
      if (!runtime::commands::board::focus_within(ctx, *pid) || pressed) {
        push(*rect, Change::Phase::Commit, window::HANDLE_KEYBOARD, false);
        end_mode();
      }
    }
    if (window_mode.keyboard != Mode::Keyboard::None) {
      const gui::Rect start =
          gui::Rect::from_min_size(window_mode.start_pos.value_or(rect->min), window_mode.start_size.value_or(rect->size()));
      const window::Pinned pin = window::Pinned::of(overlay, ctx, cx.id, cx.right_to_left);
      const overlay::props::Edges mask = overlay.resize_edges;
      // Picks the edge that the keys move on each axis: the end edge if it may be resized and is
      // not pinned, else the start edge, else none. With the left edge chosen, the Right key moves
      // it inward and makes the layer narrower.
      int ex = 0;
      if (mask.right && !pin.right) ex = 1;
      else if (mask.left && !pin.left) ex = -1;
      int ey = 0;
      if (mask.bottom && !pin.bottom) ey = 1;
      else if (mask.top && !pin.top) ey = -1;
      // A step that is negative or not finite becomes 0. The keys are then still claimed but move
      // nothing.
      const float k = std::isfinite(keyboard_step) && keyboard_step > 0.0F ? keyboard_step : 0.0F;
      const Mods none{};
      const Mods shift{.shift = true};
      gui::Rect at = *rect;
      for (const WindowKey& wk : WINDOW_KEYS) {
        for (const bool with_shift : {false, true}) {
          const Chord chord{with_shift ? shift : none, wk.key};
          runtime::keys::claims::capture(ctx, *pid, chord);
          // Several presses of one key can wait in a single pass. Each is taken in turn and works
          // on the result of the one before; a step of 8 pressed twice with Shift moves by 2 * 32
          // = 64.
          while (runtime::keys::claims::take_claimed(ctx, *pid, chord)) {
            const float f = with_shift ? 4.0F * k : k;
            const gui::Vec2 offset{wk.dx * f, wk.dy * f};
            if (window_mode.keyboard == Mode::Keyboard::Move) {
              at = size::Limits::moved(limits, at, offset);
            } else {
              const int dx = wk.dx != 0.0F ? ex : 0;
              const int dy = wk.dy != 0.0F ? ey : 0;
              // An axis without a usable edge is left as it is, though the key press is still
              // reported as progress below.
              if (dx != 0 || dy != 0) at = size::Limits::resized(limits, at, dx, dy, offset);
            }
            push(at, Change::Phase::Progress, window::HANDLE_KEYBOARD, false);
          }
        }
      }
      const Chord enter{none, Key::Enter};
      const Chord escape{none, Key::Escape};
      runtime::keys::claims::capture(ctx, *pid, enter);
      runtime::keys::claims::capture(ctx, *pid, escape);
      // Escape ends the mode, not the layer.
      runtime::keys::claims::hold_escape(ctx, *pid);
      // Escape is tested first, so it wins if both keys come in one pass. Setting `at` to the
      // start lets the store below also put the old place back.
      if (runtime::keys::claims::take_claimed(ctx, *pid, escape)) {
        push(start, Change::Phase::Cancel, window::HANDLE_KEYBOARD, false);
        at = start;
        end_mode();
      } else if (runtime::keys::claims::take_claimed(ctx, *pid, enter)) {
        push(at, Change::Phase::Commit, window::HANDLE_KEYBOARD, false);
        end_mode();
      } else {
        window_mode.key_rect = at;
      }
      // The slot is written just when the rectangle changed. For a layer with resizable edges the
      // size is stored too, even if the keys only moved it.
      if (!(at == *rect)) {
        rect = at;
        store(at, sized);
      }
    }
  }

  // Pointer moves and resizes.
  if (!rect) return;
  const tovrin_ui_contract::runtime::sensing::PartResult* hit = nullptr;
  std::optional<std::uint64_t> grip;
  const auto moving = [](const tovrin_ui_contract::runtime::sensing::PartResult* r) {
    if (r == nullptr) return false;
    switch (r->press.phase) {
      case Phase::Pressed:
      case Phase::DragStarted:
      case Phase::Dragging:
      // A cancelled press must get through, or the drag would stay open and the layer would keep
      // its half-moved place.
      case Phase::Cancelled: return true;
      // A release counts when it ends a drag. A plain click on the band or a grip is no move.
      case Phase::Released: return r->press.drag_ended;
      default: return false;
    }
  };
  // The band goes before the grips, and the first grip in motion wins, so one pass handles a
  // single drag. A layer made of window parts skips its band, since that drags the native window
  // in `updated`.
  if (const auto* band = overlay.window_parts ? nullptr : cx.part("move_band"); moving(band)) {
    hit = band;
  } else {
    for (std::uint64_t g = 0; g < 8; ++g) {
      const auto* r = cx.part("resize_grip", g);
      if (moving(r)) {
        hit = r;
        grip = g;
        break;
      }
    }
  }
  if (hit == nullptr) return;
  const window::Handle handle = grip ? window::GRIPS[*grip].handle : window::HANDLE_MOVE;
  const gui::Vec2 travel{hit->press.at.x - hit->press.origin.x, hit->press.at.y - hit->press.origin.y};
  const bool sane_travel = std::isfinite(travel.x) && std::isfinite(travel.y);
  switch (hit->press.phase) {
    // Keeps the rectangle as it was at the press. The drag is recognized later, and its travel is
    // counted from the press, so the two must belong to the same moment.
    case Phase::Pressed: window_mode.pressed_rect = *rect; return;
    case Phase::DragStarted:
      window_mode.drag_rect = window_mode.pressed_rect.value_or(*rect);
      window_mode.grip = grip;
      window_mode.pressed_rect.reset();
      push(*window_mode.drag_rect, Change::Phase::Start, handle, true);
      return;
    default: break;
  }
  // A drag whose start was not seen has no rectangle to count from and is ignored.
  if (!window_mode.drag_rect) return;
  const gui::Rect start = *window_mode.drag_rect;
  // Starting from `start` covers two cases without more code: a cancelled drag goes back there,
  // and travel that is not finite gives the start instead of a broken rectangle.
  gui::Rect next = start;
  Change::Phase phase = Change::Phase::Progress;
  if (hit->press.phase == Phase::Cancelled) {
    phase = Change::Phase::Cancel;
  } else {
    if (sane_travel) {
      if (grip) {
        const window::Grip g = window::GRIPS[*grip];
        // Works from the start rectangle each pass, not from the last result. If the pointer runs
        // 30 past a bound and returns, the edge stays at the bound until the pointer is back over
        // it, with no drift.
        next = size::Limits::resized(limits, start, g.dx, g.dy, travel);
      } else {
        next = size::Limits::moved(limits, start, travel);
      }
    }
    if (hit->press.phase == Phase::Released) phase = Change::Phase::Commit;
  }
  push(next, phase, handle, true);
  // Runs for a cancel as well, which writes the start place over the progress stored before. The
  // size is included for a grip and left out for a move.
  store(next, grip.has_value());
  if (phase != Change::Phase::Progress) {
    // Commit and cancel both end the drag. Clearing the rectangles also stops `host` from placing
    // the layer by the pointer.
    window_mode.drag_rect.reset();
    window_mode.pressed_rect.reset();
    window_mode.grip.reset();
  }
}

}  // namespace tovrin_ui_contract::contract::body
