/*
 * Works out the opening through which an offered root can still be reached while its host layer is
 * the top modal. An owner calls `offer`; `armed` accepts the offer while it is fresh, `open_hole`
 * checks the modals and finds the root's bounds, and `hole_of_pass` adds the covering rectangles
 * and caches the result per viewport and pass. The questions about layers, presses, wheel and
 * space go through that cache. `through` calls `open_hole` directly, as it may ask about another
 * viewport.
 */
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"

#include <gui/context.hpp>
#include <gui/input_state.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/windows/shell.hpp"

namespace tovrin_ui_contract::runtime::sampler {

// Per viewport: the pass the hole was worked out for, and that pass's hole.
struct Seen {
  // Empty until the first question, and an empty value equals no pass number, so that question
  // misses the cache.
  std::optional<std::uint64_t> pass{};
  std::optional<Hole> hole{};
};

namespace {

using RegistryService = toolkit::memory::Service<Registry>;

bool inside_rect(const Rect& r, Point p) { return r.min.x <= p.x && p.x <= r.max.x && r.min.y <= p.y && p.y <= r.max.y; }

// Counting by the root viewport gives offers from different viewports one common clock.
std::uint64_t sampler_frame(const gui::Context& ctx) { return ctx.cumulative_frame_nr_for(gui::ViewportId::ROOT); }

// At frame 10, offers of frames 10 and 9 count and one of 8 doesn't. The extra frame covers
// questions asked before this frame's offer. Adding on the left avoids an underflow at frame 0.
bool fresh(const Offer& o, std::uint64_t frame) { return o.frame == frame || o.frame + 1 == frame; }

bool need_holds(CanvasGesture::Need need, bool down) {
  using Need = CanvasGesture::Need;
  return need == Need::Any || (need == Need::Down && down) || (need == Need::Up && !down);
}

Rect sampler_global(const gui::Context& ctx, gui::LayerId layer, Rect r) {
  const auto t = toolkit::areas::transform_of(ctx, layer);
  if (!t) return r;
  const auto a = t->apply(gui::Pos2{r.min.x, r.min.y});
  const auto b = t->apply(gui::Pos2{r.max.x, r.max.y});
  // The corners are sorted again after the transform, so `min` stays below `max` even if the
  // transform flips an axis.
  return {{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
}

}  // namespace

bool Hole::contains(Point p) const {
  if (!inside_rect(rect, p)) return false;
  return std::none_of(covering.begin(), covering.end(), [&](const Rect& c) { return inside_rect(c, p); });
}

bool Hole::admits_press(PointerButton button, const tovrin_keymap::chord::Mods& mods, Point p) const {
  if (button == PointerButton::Middle) return contains(p);
  if (button == PointerButton::Primary && primary_wide) return contains(p);
  // Without platform modifiers, ctrl also counts as command. Holding ctrl then makes both true, so
  // a gesture that needs command down and ctrl up doesn't match.
  const bool command = platform_mods ? mods.cmd : mods.ctrl || mods.cmd;
  for (const CanvasGesture& g : gestures) {
    if (g.button != button) continue;
    // All four modifiers must fit the same gesture; the middle button and a wide primary button
    // have skipped this check above.
    if (need_holds(g.command, command) && need_holds(g.shift, mods.shift) && need_holds(g.alt, mods.alt) &&
        need_holds(g.ctrl, mods.ctrl)) {
      return contains(p);
    }
  }
  return false;
}

void offer(const gui::Context& ctx, gui::Id owner, gui::LayerId host_layer, std::vector<CanvasGesture> gestures,
           bool primary_wide) {
  const std::uint64_t frame = sampler_frame(ctx);
  RegistryService::run(ctx, [&](Registry& r) noexcept {
    // Moves the stored offer back when the frame changes. A second offer in the same frame
    // replaces the first and leaves `previous` as it was.
    if (r.current && r.current->frame != frame) r.previous = std::move(r.current);
    r.current = Offer{owner, host_layer, frame, std::move(gestures)};
    r.primary_wide = primary_wide;
  });
}

std::optional<Armed> armed(const gui::Context& ctx) {
  const std::uint64_t frame = sampler_frame(ctx);
  return RegistryService::run(ctx, [&](Registry& r) noexcept -> std::optional<Armed> {
    if (!r.current || !fresh(*r.current, frame)) return std::nullopt;
    Armed out{r.current->owner, r.current->host_layer, r.current->gestures};
    // Adds the gestures of the offer before, without duplicates, if the owner is the same. A
    // gesture offered in frame 9 but not in 10 thus still works in frame 10.
    if (r.previous && r.previous->owner == out.owner && fresh(*r.previous, frame)) {
      for (const auto& g : r.previous->gestures) {
        if (std::find(out.gestures.begin(), out.gestures.end(), g) == out.gestures.end()) out.gestures.push_back(g);
      }
    }
    return out;
  });
}

std::optional<Hole> open_hole(const gui::Context& ctx) {
  const auto a = armed(ctx);
  if (!a) return std::nullopt;
  const gui::Id host = a->host_layer.id;
  if (!overlay::is_top_modal(ctx, host)) return std::nullopt;
  const auto live = toolkit::pass::live_viewports(ctx);
  for (const gui::ViewportId vp : live) {
    const auto top = overlay::top_modal_in(ctx, vp);
    // A different top modal in any live viewport closes the hole, while a viewport without a modal
    // doesn't.
    if (top && top->id != host) return std::nullopt;
  }
  const bool primary_wide = RegistryService::run(ctx, [](Registry& r) noexcept { return r.primary_wide; });
  for (const gui::ViewportId vp : live) {
    const auto bounds = pointer::root_bounds(ctx, vp, a->owner);
    // The first live viewport that has bounds for the owner supplies the hole.
    if (!bounds) continue;
    Hole h;
    h.rect = sampler_global(ctx, bounds->first, bounds->second);
    h.layer = bounds->first;
    h.viewport = vp;
    h.owner = a->owner;
    h.gestures = a->gestures;
    h.primary_wide = primary_wide;
    h.platform_mods = windows::shell::os_of(ctx) == windows::shell::Os::MacOs;
    return h;
  }
  return std::nullopt;
}

std::optional<Hole> hole_of_pass(const gui::Context& ctx) {
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  const std::uint64_t pass = pointer::pass_of(ctx);
  // The outer optional tells whether this pass is cached, the inner one is the hole. A cached "no
  // hole" is therefore a hit too and isn't worked out again.
  const auto cached = frame::PerViewport<Seen>::with(ctx, viewport, [&](Seen& s) noexcept -> std::optional<std::optional<Hole>> {
    if (s.pass == pass) return s.hole;
    return std::nullopt;
  });
  if (cached) return *cached;
  // Nothing armed: the common case costs one registry look-up.
  std::optional<Hole> hole;
  if (armed(ctx)) {
    hole = open_hole(ctx);
    // A hole in another viewport is stored as none for this one.
    if (hole && hole->viewport != viewport) hole.reset();
    if (hole) {
      for (const gui::Rect& r : toolkit::areas::rects_over(ctx, hole->layer)) {
        hole->covering.push_back({{r.min.x, r.min.y}, {r.max.x, r.max.y}});
      }
    }
  }
  // From here on the answer is fixed for the pass: an offer made later in it doesn't change what
  // this viewport sees.
  frame::PerViewport<Seen>::visit(ctx, viewport, [&](Seen& s) noexcept {
    s.pass = pass;
    s.hole = hole;
  });
  return hole;
}

std::optional<gui::LayerId> layer_at(const gui::Context& ctx, Point pos) {
  const auto hole = hole_of_pass(ctx);
  if (!hole || !hole->contains(pos)) return std::nullopt;
  return hole->layer;
}

bool admitted_press(const gui::Context& ctx, float x, float y) {
  const auto hole = hole_of_pass(ctx);
  if (!hole) return false;
  const auto mods = pointer::with_frame(ctx, pointer::mods(ctx), [](const pointer::PointerFrame& f) {
    // The modifiers held when the press began take precedence over those held now.
    return f.press_mods.value_or(f.mods);
  });
  return hole->admits_press(PointerButton::Primary, mods, {x, y});
}

bool wheel_allowed(const gui::Context& ctx, Point pos) {
  if (!overlay::top_modal_in(ctx, toolkit::pass::current_viewport(ctx))) return true;
  if (const auto hole = hole_of_pass(ctx); hole && hole->contains(pos)) return true;
  const auto under = toolkit::areas::layers_under(ctx, {pos.x, pos.y});
  // With a modal open and the point outside the hole, the first layer reported under the point
  // decides; with no layer there, the wheel is refused.
  if (under.empty()) return false;
  return toolkit::areas::above_modal_layer(ctx, under.front());
}

std::optional<Rect> through(const gui::Context& ctx, gui::ViewportId viewport, gui::LayerId overlay_layer) {
  const auto a = armed(ctx);
  // Other overlay layers leave here, before the costlier search for the hole.
  if (!a || !(a->host_layer == overlay_layer)) return std::nullopt;
  const auto hole = open_hole(ctx);
  if (!hole || hole->viewport != viewport) return std::nullopt;
  return hole->rect;
}

void hook(const gui::Context& ctx, const std::vector<gui::Event>& events) {
  const auto hole = hole_of_pass(ctx);
  bool pressed = false;
  bool wheeled = false;
  if (hole) {
    // A press is tested at its own position, but the wheel at the hover position, so without hover
    // no wheel counts.
    const std::optional<gui::Pos2> hover = ctx.input([](const gui::InputState& i) { return i.pointer.hover_pos(); });
    for (const gui::Event& e : events) {
      if (const auto* b = std::get_if<gui::event::PointerButton>(&e); b && b->pressed && hole->contains({b->pos.x, b->pos.y})) {
        pressed = true;
      }
      if (std::holds_alternative<gui::event::MouseWheel>(e) && hover && hole->contains({hover->x, hover->y})) wheeled = true;
    }
  }
  // Written on every call, also without a hole, so flags of an earlier call don't linger.
  RegistryService::run(ctx, [&](Registry& r) noexcept {
    r.pressed_in_hole = pressed;
    r.wheel_in_hole = wheeled;
  });
}

bool hole_takes_space(const gui::Context& ctx) { return hole_of_pass(ctx).has_value(); }

}  // namespace tovrin_ui_contract::runtime::sampler
