/*
 * Decides which registered area gets the wheel, zoom, rotation and pan of a pass. While a pass is
 * drawn, register_taker collects its areas; at the start of the next, begin_step gathers the input
 * into Facts and calls route, which picks owners among the areas of the pass before and leaves
 * their shares in the viewport's State. Owners then fetch them with peek or take, so begin_step
 * has to run before they ask or register. A latch in State keeps a gesture with one taker across
 * passes, and route returns the time a value taker's latch has left, for which begin_step books a
 * repaint.
 */
#include "tovrin_ui_contract/runtime/wheel.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/input.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::runtime::wheel {

namespace {

using tovrin_behavior::wheel::Wheel;

template <class F>
auto with_wheel_state(const gui::Context& ctx, F&& f) {
  return frame::PerViewport<State>::with(ctx, toolkit::pass::current_viewport(ctx), std::forward<F>(f));
}

// First match in registration order. The pointer reaches into the caller's storage, so it is good
// only until that list is changed.
const Taker* taker_of(std::span<const Taker> takers, gui::Id owner) {
  for (const Taker& t : takers) {
    if (t.owner == owner) return &t;
  }
  return nullptr;
}

// An owner that was never recorded and one recorded without a parent both give nullopt; the
// callers treat the two alike.
std::optional<gui::Id> parent_of(std::span<const std::pair<gui::Id, std::optional<gui::Id>>> parents, gui::Id owner) {
  for (const auto& [id, parent] : parents) {
    if (id == owner) return parent;
  }
  return std::nullopt;
}

// A share that scrolls nothing and carries just the modifiers; it tells a taker that its gesture
// is over.
Share closing_share(const Facts& facts) {
  Share s;
  s.wheel.mods = {facts.mods.cmd, facts.mods.ctrl, facts.mods.alt, facts.mods.shift};
  return s;
}

// Lines and pages become points by the receiving taker's notch and size.
Vec2 in_points(Vec2 d, Unit unit, const Taker* t) {
  // With no taker there is no size or notch to convert by, so the delta stays as it came.
  if (unit == Unit::Points || t == nullptr) return d;
  const float w = t->rect.width();
  const float h = t->rect.height();
  if (unit == Unit::Pages) return {d.x * w, d.y * h};
  // A notch in points ignores the size: 3 lines at an amount of 40 give 120 points. The other kind
  // is a fraction of the size: 2 lines at 0.1 in a taker 300 high give 60.
  if (t->notch.kind == WheelNotch::Kind::Points) return {d.x * t->notch.amount, d.y * t->notch.amount};
  return {d.x * t->notch.amount * w, d.y * t->notch.amount * h};
}

bool has_room_for(const Taker& t, float dy) {
  // A taker that reports no room counts as having some, so it is not passed over.
  if (!t.room) return true;
  return (dy > 0.0F ? t.room->positive.y : t.room->negative.y) > 0.0F;
}

bool rect_inside(const tovrin_behavior::geom::Rect& inner, const tovrin_behavior::geom::Rect& outer) {
  // Shared edges count as inside, so a rectangle lies inside itself and a field that scrolls
  // vertically can be its own target in retarget.
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// The smallest vertical scroller with room inside the field and under the pointer; later wins ties.
std::optional<gui::Id> retarget(std::span<const Taker> takers, const Taker& field, Point pointer, float dy) {
  const Taker* best = nullptr;
  float best_area = 0.0F;
  for (const Taker& t : takers) {
    if (!t.scrolls || !t.vertical || !rect_inside(t.rect, field.rect) || !t.rect.contains(pointer)) continue;
    if (!has_room_for(t, dy)) continue;
    // Negative sizes are clamped to zero, since two of them would multiply to a positive area.
    const float area = std::fmax(t.rect.width(), 0.0F) * std::fmax(t.rect.height(), 0.0F);
    if (best == nullptr || area <= best_area) {
      best = &t;
      best_area = area;
    }
  }
  if (best == nullptr) return std::nullopt;
  return best->owner;
}

// The layer a taker of the last pass was drawn in: its owner's widget's, else its overlay's.
std::optional<gui::LayerId> layer_of(const gui::Context& ctx,
                                     std::span<const std::pair<gui::Id, std::optional<gui::Id>>> parents,
                                     gui::Id owner) {
  if (const auto widget = toolkit::areas::last_pass_layer_of(ctx, owner)) return widget;
  // The overlay is found through the parent recorded with the taker, so callers pass the parents
  // of the same pass as the takers.
  if (const auto parent = parent_of(parents, owner)) {
    if (const auto entry = overlay::entry(ctx, *parent)) return entry->layer;
  }
  return std::nullopt;
}

// Merges into the owner's entry by adding up delta and raw; modifiers, position, unit, zoom and
// the rest stay as the first entry had them. An owner without an entry gets the part whole.
void add_share(std::vector<std::pair<gui::Id, Share>>& shares, gui::Id owner, const Share& part) {
  for (auto& [o, s] : shares) {
    if (o == owner) {
      s.wheel.delta = s.wheel.delta + part.wheel.delta;
      s.raw = s.raw + part.raw;
      return;
    }
  }
  shares.emplace_back(owner, part);
}

}  // namespace

void register_taker(const gui::Context& ctx, const Taker& taker) {
  // An overlay on its way out registers nothing, so the next pass cannot route a wheel to it.
  if (overlay::drawing_exiting(ctx)) return;
  const auto parent = overlay::drawing_parent(ctx);
  with_wheel_state(ctx, [&](State& s) noexcept {
    bool replaced = false;
    // One parent per owner, the latest winning; the takers list below is not checked for repeats,
    // and lookups there find the first.
    for (auto& [id, p] : s.parents) {
      if (id == taker.owner) {
        p = parent;
        replaced = true;
      }
    }
    if (!replaced) s.parents.emplace_back(taker.owner, parent);
    s.takers.push_back(taker);
  });
}

// Leaves the share in place, so others can still read or take it during the pass.
std::optional<Share> peek(const gui::Context& ctx, gui::Id owner) {
  return with_wheel_state(ctx, [&](State& s) noexcept -> std::optional<Share> {
    for (const auto& [o, share] : s.routed) {
      if (o == owner) return share;
    }
    return std::nullopt;
  });
}

// Removes the entry it hands out, so the same scroll is not applied twice.
std::optional<Share> take(const gui::Context& ctx, gui::Id owner) {
  return with_wheel_state(ctx, [&](State& s) noexcept -> std::optional<Share> {
    for (auto it = s.routed.begin(); it != s.routed.end(); ++it) {
      if (it->first == owner) {
        Share out = std::move(it->second);
        s.routed.erase(it);
        return out;
      }
    }
    return std::nullopt;
  });
}

// Runs once at the start of a pass. The numbered steps depend on their order: the latch is expired
// before it is consulted, candidates are filtered before they are split, and units are converted
// after the final owner is known.
std::optional<double> route(const gui::Context& ctx, const Facts& f) {
  return with_wheel_state(ctx, [&](State& s) noexcept -> std::optional<double> {
    // 1. The previous pass's takers are the candidates.
    std::swap(s.routed_from, s.takers);
    // After the swap this holds the list from two passes ago; clearing it makes room for the new
    // pass's registrations and keeps the storage. The parents are swapped alongside so that they
    // match the takers being routed.
    s.takers.clear();
    std::swap(s.previous_parents, s.parents);
    s.parents.clear();
    s.routed.clear();

    // Seconds until a live latch on a value taker runs out: one set 0.1 s ago has LATCH_SECS - 0.1
    // left. Without such a latch there is nothing to wake up for. It is evaluated at the return,
    // so it sees the latch as the steps left it.
    const auto result = [&]() -> std::optional<double> {
      if (!s.latched || s.latch_released || !std::isfinite(s.latched_at)) return std::nullopt;
      const Taker* t = taker_of(s.routed_from, *s.latched);
      if (t == nullptr || !t->value || f.now - s.latched_at >= LATCH_SECS) return std::nullopt;
      return s.latched_at + LATCH_SECS - f.now;
    };

    // 2. The gated taker a primary press picked keeps the hover while the pointer stays on it.
    if (f.press_winner) {
      const Taker* t = taker_of(s.routed_from, *f.press_winner);
      // A press won by something that is not a gated taker drops the earlier hover.
      s.hover_taker = t != nullptr && t->gated ? f.press_winner : std::nullopt;
    }
    if (s.hover_taker) {
      const Taker* t = taker_of(s.routed_from, *s.hover_taker);
      // The hover also ends when its taker was not registered in the last pass or the pointer is
      // gone.
      if (t == nullptr || !f.pointer || !t->rect.contains(*f.pointer)) s.hover_taker.reset();
    }

    // 3. Latch expiry; a value taker whose latch ran out is told once, so it can settle.
    std::optional<gui::Id> closed;
    // Minus infinity stands for no latch time; without the finite check that state would look
    // expired on every pass. A released latch ends here without a closing share, because step 13
    // saw to its last share in the pass of the release.
    if (std::isfinite(s.latched_at) && (f.now - s.latched_at >= LATCH_SECS || s.latch_released)) {
      if (!s.latch_released && s.latched) {
        const Taker* t = taker_of(s.routed_from, *s.latched);
        if (t != nullptr && t->value) {
          closed = s.latched;
          s.routed.emplace_back(*s.latched, closing_share(f));
        }
      }
      s.latched.reset();
      s.latched_at = -std::numeric_limits<double>::infinity();
      s.latch_released = false;
    }
    // The running sum belongs to one latch and must not leak into the next.
    if (!s.latched) {
      s.latch_sum = {};
      s.latch_phase.reset();
    }

    // 4.
    if (!f.has_frame || !f.pointer || f.sampler_forbids) return result();
    const Point pointer = *f.pointer;

    // 5. The pass's wheel, in the platform's units until a taker is known.
    const Raw raw = f.raw.value_or(Raw{});
    Wheel w;
    // The modifiers that came with the wheel win over the frame's.
    const auto m = raw.mods.value_or(f.mods);
    w.mods = {m.cmd, m.ctrl, m.alt, m.shift};
    w.delta = raw.delta;
    w.pos = {pointer.x, pointer.y};
    w.zoom = {f.zoom, f.zoom};
    w.twist = {f.rotation, 0.0F};
    if (f.gesture_pan) w.pan = *f.gesture_pan;
    const bool momentum = raw.phase && raw.phase->momentum != 0;
    const bool has_scroll = raw.delta != Vec2{};
    const bool extra = f.zoom != 1.0F || f.rotation != 0.0F || f.gesture_pan.has_value();
    if (!has_scroll && !extra && !momentum) return result();

    // 6. Latch resolution; momentum after a lifted gesture goes back to its taker.
    bool holds = s.latched && f.now - s.latched_at < LATCH_SECS && !s.latch_released;
    if (!holds) {
      // Step 14 renews resume_at on each continuing pass that gets there, so the limit is on the
      // gap between momentum events, not on the length of the whole run.
      if (s.resume_taker && raw.phase && raw.phase->continues() && f.now - s.resume_at < LATCH_SECS) {
        s.latched = s.resume_taker;
        s.latch_sum = s.resume_sum;
        s.latch_phase = s.resume_phase;
        holds = true;
      } else {
        s.latch_sum = {};
        s.latch_phase.reset();
      }
    }
    // 7.
    if (holds && s.latched) {
      const Taker* t = taker_of(s.routed_from, *s.latched);
      // Plain scrollers keep their latch when the pointer leaves; just value takers are cut off.
      if (t != nullptr && t->value && !t->rect.contains(pointer)) {
        // The pointer left a value taker mid-gesture: it is told, as on expiry, so its gesture ends.
        closed = s.latched;
        s.routed.emplace_back(*s.latched, closing_share(f));
        s.latched.reset();
        s.latched_at = -std::numeric_limits<double>::infinity();
        s.latch_sum = {};
        s.latch_phase.reset();
        holds = false;
      }
    }

    // 8. Under a modal, only the modal's own family takes the wheel.
    std::vector<Taker>& candidates = s.candidates;
    candidates.clear();
    for (const Taker& t : s.routed_from) {
      if (f.modal_family) {
        // A taker without a parent cannot belong to the modal's family and is dropped as well.
        const auto parent = parent_of(s.previous_parents, t.owner);
        if (!parent || std::find(f.modal_family->begin(), f.modal_family->end(), *parent) == f.modal_family->end()) {
          continue;
        }
      }
      candidates.push_back(t);
    }
    // What is drawn on top under the pointer takes the wheel, and nothing beneath it: a list under
    // an open popup, a page under a dialog or a menu. A taker whose layer is unknown stays.
    if (f.top_layer) {
      std::erase_if(candidates, [&](const Taker& t) {
        const auto layer = layer_of(ctx, s.previous_parents, t.owner);
        return layer && !toolkit::areas::one_stack(ctx, *layer, *f.top_layer);
      });
    }

    // 9. A focused field takes a plain scroll before any area under the pointer.
    std::optional<gui::Id> field;
    if (f.focused) {
      // Looked up among the filtered candidates, so a focused field shut out by a modal or a
      // higher layer does not claim the scroll.
      for (const Taker& t : candidates) {
        if (t.owner == *f.focused && t.field) field = t.owner;
      }
    }
    // A sideways scroll counts only with shift held: (0, 12) without modifiers is plain, (8, 0) is
    // not, (8, 0) with shift is. Command, control or alt rule it out.
    const bool plain = !m.cmd && !m.ctrl && !m.alt && (raw.delta.y != 0.0F || (raw.delta.x != 0.0F && m.shift));
    // Kept for the thread's next pass: a wheel turned routes every pass. Nothing below comes back here.
    thread_local std::vector<std::pair<gui::Id, Wheel>> split;
    thread_local std::vector<const Taker*> under_pointer;
    split.clear();
    bool split_ran = false;
    std::vector<std::pair<gui::Id, Share>>& shares = s.shares;
    shares.clear();
    // Here the scroll goes straight to the focused field, while zoom, rotation and pan are still
    // split by the pointer, with the delta zeroed so that it is not handed out twice. Text being
    // edited without a field among the candidates sends the scroll to nobody.
    if (!f.held_back && (field || f.text_edit) && plain) {
      if (extra) {
        Wheel rest = w;
        rest.delta = {};
        tovrin_behavior::wheel::split_into<gui::Id>(candidates, rest, field.value_or(gui::Id{}),
                                                    s.hover_taker.value_or(gui::Id{}), pointer, holds, s.latched,
                                                    split, under_pointer);
        split_ran = true;
      }
      for (auto& [o, part] : split) shares.emplace_back(o, Share{.wheel = part, .raw = part.delta, .unit = raw.unit});
      if (field) {
        Share own{.wheel = w, .raw = raw.delta, .unit = raw.unit};
        // The split above has already dealt with these, so the field's own share carries them as
        // neutral values.
        own.wheel.zoom = {1.0F, 1.0F};
        own.wheel.twist = {};
        own.wheel.pan = {};
        // Merged, not appended, since the split may have given the field a share already.
        add_share(shares, *field, own);
      }
    } else {
      tovrin_behavior::wheel::split_into<gui::Id>(candidates, w, field.value_or(gui::Id{}),
                                                  s.hover_taker.value_or(gui::Id{}), pointer, holds, s.latched, split,
                                                  under_pointer);
      split_ran = true;
      for (auto& [o, part] : split) shares.emplace_back(o, Share{.wheel = part, .raw = part.delta, .unit = raw.unit});
    }

    // 10. A vertical scroll over a field goes to the scroller under the pointer inside it.
    for (auto& [owner, share] : shares) {
      // The owner is rewritten in place, so the conversion below and the latch both follow the
      // inner scroller. Just the sign of the delta matters here, which is why it may still be in
      // lines or pages.
      if (share.wheel.delta.y == 0.0F) continue;
      const Taker* t = taker_of(candidates, owner);
      if (t == nullptr || !t->field) continue;
      if (auto to = retarget(candidates, *t, pointer, share.wheel.delta.y)) owner = *to;
    }

    // 11, 12.
    for (auto& [owner, share] : shares) {
      share.phase = raw.phase;
      // Has to come after retargeting: notch and size must be those of the taker that finally
      // receives the share.
      share.wheel.delta = in_points(share.wheel.delta, raw.unit, taker_of(candidates, owner));
      // This owner already holds a closing share; a second one in the same pass would reopen the
      // gesture it has just been told to end.
      if (closed && owner == *closed) continue;  // 15
      if (s.latched && owner == *s.latched) {
        // Summed in points: 10 and then 15 under one latch give the taker a latch_sum of 25.
        s.latch_sum = s.latch_sum + share.wheel.delta;
        share.latch_sum = s.latch_sum;
      }
      s.routed.emplace_back(owner, share);
    }

    // 13. The latch.
    if (!s.latched && !shares.empty()) s.latched = shares.front().first;
    // A scroll handed straight to a focused field does not renew the latch time; a split does.
    if (split_ran) s.latched_at = f.now;
    if (raw.phase) s.latch_phase = raw.phase;
    if (raw.phase && raw.phase->ends()) {
      // Just marked here; step 3 of the next pass drops the latch, so the taker still owns it
      // during this one.
      s.latch_released = true;
      if (s.latched) {
        const bool has = std::any_of(s.routed.begin(), s.routed.end(), [&](const auto& e) { return e.first == *s.latched; });
        // If nothing was routed to the latched taker, it gets a zero share with the phase and the
        // sum, so that it still learns of the end.
        if (!has) {
          Share zero = closing_share(f);
          zero.phase = raw.phase;
          zero.latch_sum = s.latch_sum;
          s.routed.emplace_back(*s.latched, zero);
        }
      }
    }
    // 14.
    if (raw.phase && (raw.phase->ends() || raw.phase->continues())) {
      // Kept apart from the latch, which is dropped on release, so step 6 can restore taker, sum
      // and phase when momentum follows.
      s.resume_taker = s.latched;
      s.resume_at = f.now;
      s.resume_sum = s.latch_sum;
      s.resume_phase = s.latch_phase;
    }
    return result();
  });
}

void begin_step(const gui::Context& ctx) {
  Facts f;
  const auto pp = pointer::pass_pointer(ctx);
  f.pointer = pp->hit_pos;
  f.now = frame::clock(ctx);
  if (pp->frame) {
    const auto& fr = *pp->frame;
    f.has_frame = true;
    f.mods = fr.mods;
    f.zoom = fr.zoom_delta;
    f.rotation = fr.rotation_delta;
    if (fr.gesture) {
      // Zoom factors multiply and rotations add: 1.1 from the frame and 1.2 from the gesture make
      // 1.32.
      f.zoom *= fr.gesture->zoom;
      f.rotation += fr.gesture->rotation;
      f.gesture_pan = fr.gesture->pan;
    }
    // Without a primary press, press_winner stays empty and route leaves the hover taker to the
    // pointer test alone.
    if (fr.press && fr.press->button == pointer::PointerButton::Primary) {
      const auto winners = pointer::press_winners(ctx, pp->press_targets.click_widget, pp->press_targets.drag_widget,
                                                  false, fr.press->pos);
      if (winners.press) f.press_winner = winners.press->second;
    }
  }
  f.raw = toolkit::input::wheel_read(ctx, 1.0F, 1.0F);
  bool in_hole = false;
  if (f.pointer) {
    f.sampler_forbids = !sampler::wheel_allowed(ctx, *f.pointer);
    if (const auto hole = sampler::hole_of_pass(ctx)) in_hole = hole->contains(*f.pointer);
    // Held back, a focused field loses its precedence and the scroll is split by the pointer like
    // the rest.
    f.held_back = in_hole || focus::popup_above_focus(ctx, {f.pointer->x, f.pointer->y});
    // Only a pass that routes a wheel needs it: most do not.
    if ((f.raw && (f.raw->delta != Vec2{} || f.raw->phase)) || f.zoom != 1.0F || f.rotation != 0.0F || f.gesture_pan) {
      f.top_layer = toolkit::areas::layer_at(ctx, {f.pointer->x, f.pointer->y});
    }
  }
  if (const auto stop = focus::focused_stop(ctx)) f.focused = stop->id;
  f.text_edit = focus::record(ctx).text_edit;
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  // Kept per thread: a steady pass under a modal refills the family in its own room.
  thread_local std::vector<gui::Id> family_room;
  // Over the hole the modal's family is not set, so the modal does not narrow the candidates
  // there.
  if (!in_hole) {
    if (const auto top = overlay::top_modal_in(ctx, viewport)) {
      const auto family = overlay::family(ctx, top->id);
      family_room.assign(family.begin(), family.end());
      f.modal_family = std::move(family_room);
    }
  }
  const auto delay = route(ctx, f);
  // Takes the vector back once route is done with it; otherwise its storage would go with f.
  if (f.modal_family) family_room = std::move(*f.modal_family);
  if (delay) toolkit::repaint::request_after(ctx, viewport, std::max(*delay, 0.0));
}

}  // namespace tovrin_ui_contract::runtime::wheel
