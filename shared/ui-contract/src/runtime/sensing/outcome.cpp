// A root's outcome of one pass: the press record walked through the pass's pointer events, once per
// pass, with the hover records the pointer runtime gives for the root.

#include <gui/context.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include "arena_access.hpp"
#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::runtime::sensing {

namespace sensing_outcome {

using tovrin_behavior::press::PointerEvent;
using tovrin_behavior::press::PressCancel;

// The winner a root takes for a button press.
struct RootWinner {
  gui::Id owner{};
  std::optional<PartRef> part{};
  Sense sense{};
  bool drag_only = false;  // the click winner above it passes drags on
};

// The working state of one walk: outcome_in loads press and secondary from the arena, events
// changes them, and outcome_in stores back what is left. A press moves from Held to Clicked or
// NotClicked, and goes to ended once its release may be reported.
struct Walk {
  const gui::Context& ctx;
  ArenaId root;
  std::optional<gui::LayerId> layer;
  runtime::pointer::PressTargets targets;

  std::optional<Press> press{};
  // A secondary button pressed while the primary press is held. It waits here for its own release,
  // which turns it into context_click without touching the primary press.
  std::optional<Named> secondary{};
  std::optional<Press> ended{};  // the release this pass reports
  std::optional<Named> context_click{};
  bool released_in_walk = false;
  // Set when pass_on made a drag in this walk; the choice of phase in outcome_in depends on it.
  bool passed_on = false;

  // The press and drag winners for a button at a position, as far as they belong to the root.
  std::optional<RootWinner> winner(PointerButton button, Point pos) const {
    if (root.value() == 0) return std::nullopt;
    const bool context = button == PointerButton::Secondary;
    const auto w = runtime::pointer::press_winners(ctx, targets.click_widget, targets.drag_widget, context, pos);
    // The click and the drag at one position can go to different roots, so each role is tested
    // alone. A root that holds neither gets no press.
    const bool click_role = w.press && w.press->second == root;
    const bool drag_role = w.drag && w.drag->second == root;
    if (!click_role && !drag_role) return std::nullopt;
    // Inside the sampler hole its owner alone can take the press, and the modal layer test is
    // skipped. Elsewhere a root with a layer must be above the modal layer, and a root without one
    // takes nothing while a modal layer exists.
    if (const auto hole = runtime::sampler::hole_of_pass(ctx); hole && hole->contains(pos)) {
      if (hole->owner != root) return std::nullopt;
    } else if (layer ? !ctx.is_above_modal_layer(*layer) : ctx.top_modal_layer().has_value()) {
      return std::nullopt;
    }
    // With both roles the click winner names the owner and part. A role the root did not win is
    // taken out of the sense below, so a root that won just the drag can never report a click.
    const auto& won = click_role ? w.press->first : w.drag->first;
    RootWinner out{gui::Id::from_hash(won.owner), won.part, won.sense, false};
    if (!click_role) out.sense = out.sense - Sense::CLICK;
    if (!drag_role) out.sense = out.sense - Sense::DRAG;
    // A drag widget that counts as a foreign target keeps its drag, so the root is left with the
    // click at most.
    if (drag_role && targets.drag_widget && runtime::pointer::foreign_target(ctx, *targets.drag_widget)) {
      out.sense = out.sense - Sense::DRAG;
    }
    // Another root holds the click here but lets drags through. The press is then kept silently
    // until it moves far enough to be a drag.
    out.drag_only = !click_role && w.press && w.press->first.sense.contains(Sense::PASSES_DRAG);
    return out;
  }

  void close_ended() {
    ended = press;
    press.reset();
  }

  void pressed(const PointerEvent::Pressed& e) {
    // A release still held back for its reports gives way to the new press, since one press at a
    // time is tracked.
    if (press && press->end != Press::End::Held) close_ended();
    if (e.button == PointerButton::Secondary && press && press->button == PointerButton::Primary && !secondary) {
      if (const auto w = winner(e.button, e.pos); w && w->sense.contains(Sense::CONTEXT_CLICK)) {
        secondary = Named{w->owner, w->part};
      }
      // Also without a winner, the secondary button never replaces the primary press that is held.
      return;
    }
    if (press) return;
    if (e.button != PointerButton::Primary && e.button != PointerButton::Secondary && e.button != PointerButton::Middle) return;
    auto w = winner(e.button, e.pos);
    if (!w) return;
    Sense sense = w->sense;
    if (e.button == PointerButton::Secondary && !sense.contains(Sense::CONTEXT_CLICK)) return;
    // The middle button may drag without sensing middle clicks. Taking CLICK out makes its release
    // end as NotClicked.
    if (e.button == PointerButton::Middle && !sense.contains(Sense::MIDDLE_CLICK)) {
      if (!sense.contains(Sense::DRAG)) return;
      sense = sense - Sense::CLICK;
    }
    Press p;
    p.owner = w->owner;
    p.part = w->part;
    p.button = e.button;
    p.origin = e.pos;
    p.at = e.pos;
    p.time = e.time;
    p.mods = e.mods;
    p.sense = sense;
    p.clicks = e.clicks;
    // A silent press counts as reported from the start, so its first visible phase is DragStarted,
    // and if it never drags it ends without any report.
    if (w->drag_only && sense.contains(Sense::DRAG)) {
      p.silent = true;
      p.reported = true;
    }
    press = p;
  }

  void moved(Point pos, float slop) {
    if (!press || press->end != Press::End::Held) return;
    Press& p = *press;
    p.at = pos;
    // The press is decided once. Later moves update its position but cannot turn a drag back into
    // a click.
    if (p.dragging || p.passed || p.spoiled) return;
    // The distance must exceed the slop, not just reach it. With a slop of 6 and an origin of (10,
    // 10), a move to (13, 14) is 5 away and changes nothing; (16, 18) is 10 away and decides the
    // press.
    if (!(std::hypot(pos.x - p.origin.x, pos.y - p.origin.y) > slop)) return;
    if (p.sense.contains(Sense::DRAG)) {
      p.dragging = true;
      p.silent = false;
    } else if (p.sense.contains(Sense::CLICK | Sense::PASSES_DRAG)) {
      // The drag is offered to what lies below: pass_on takes it up after the events if this root
      // also won the drag. Another root that won it holds its own silent press, which starts to
      // drag in that root's walk.
      p.passed = true;
    } else {
      p.spoiled = true;
    }
  }

  void released(const PointerEvent::Released& e) {
    if (e.button == PointerButton::Secondary && secondary) {
      context_click = secondary;
      secondary.reset();
      return;
    }
    // Releases of other buttons, and a second release after the press has ended, leave it as it
    // is.
    if (!press || press->end != Press::End::Held || e.button != press->button) return;
    Press& p = *press;
    p.at = e.pos;
    const bool click = p.sense.contains(Sense::CLICK) && !p.passed && !p.lost && !p.dragging && !p.spoiled;
    // The end is recorded even when the release cannot be reported yet, so a later pass knows
    // whether it was a click.
    p.end = click ? Press::End::Clicked : Press::End::NotClicked;
    released_in_walk = true;
    // The press is reported, and its drag started, before its release: a later pass ends it then.
    if (!p.reported || (p.dragging && !p.drag_reported) || p.passed) return;
    close_ended();
  }

  void events(const runtime::pointer::PassPointer& pointer) {
    const float slop = pointer.frame ? pointer.frame->click_slop : 0.0F;
    for (const PointerEvent& e : pointer.events) {
      std::visit(
          [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, PointerEvent::Pressed>) {
              // A position that is not a number never starts a press.
              if (std::isfinite(k.pos.x) && std::isfinite(k.pos.y)) pressed(k);
            } else if constexpr (std::is_same_v<K, PointerEvent::Released>) {
              released(k);
            } else if constexpr (std::is_same_v<K, PointerEvent::Gone>) {
              // A pointer that is gone does not end the press, but its release can no longer be a
              // click.
              if (press && press->end == Press::End::Held) press->lost = true;
            } else {
              if (std::isfinite(k.pos.x) && std::isfinite(k.pos.y)) moved(k.pos, slop);
            }
          },
          e.kind);
    }
  }

  // A press that passed its drag on continues as a drag of the root's own drag winner at its origin.
  void pass_on() {
    if (!press || !press->passed || press->end != Press::End::Held) return;
    const bool context = press->button == PointerButton::Secondary;
    // The winner is asked for at the origin, not at the current position, so the drag belongs to
    // what was under the pointer when the button went down.
    const auto w = runtime::pointer::press_winners(ctx, targets.click_widget, targets.drag_widget, context, press->origin);
    if (!w.drag || w.drag->second != root || !w.drag->first.sense.contains(Sense::DRAG) || press->spoiled) return;
    Press& p = *press;
    p.owner = gui::Id::from_hash(w.drag->first.owner);
    p.part = w.drag->first.part;
    p.sense = w.drag->first.sense;
    // If this stayed set, the next pass would treat the press as one nobody took and spoil it.
    p.passed = false;
    p.dragging = true;
    passed_on = true;
  }
};

Named named(const HoverPart& h) { return {gui::Id::from_hash(h.owner), h.part}; }

std::optional<LayerTransform> transform_of(const gui::Context& ctx, std::optional<gui::LayerId> layer) {
  if (!layer) return std::nullopt;
  const auto t = runtime::toolkit::areas::transform_of(ctx, *layer);
  // An identity transform is dropped, so an absent transform stands both for no layer and for a
  // layer that changes nothing.
  if (!t || t->is_identity()) return std::nullopt;
  return LayerTransform{t->scaling, {t->translation.x, t->translation.y}};
}

// What the first arena access hands out, so that the walk itself runs outside the arena callback.
struct Taken {
  std::optional<Outcome> cached{};
  std::optional<Press> press{};
  std::optional<Named> secondary{};
  std::optional<gui::LayerId> layer{};
  bool created = false;
};

}  // namespace sensing_outcome

namespace detail {

// Fills what every phase shares, with both positions in the owner's space. The click, drag end and
// cancel fields are left to the caller, as they depend on how the press ended.
PressState state_of(const Press& p, Phase phase, const std::optional<LayerTransform>& t) {
  PressState s;
  s.phase = phase;
  s.button = p.button;
  s.clicks = p.clicks;
  s.time = p.time;
  s.origin = in_owner_space(p.origin, t);
  s.at = in_owner_space(p.at, t);
  s.mods = p.mods;
  return s;
}

}  // namespace detail

// Takes the press out of the arena, walks it, builds the outcome and stores both again. The first
// call in a pass does the work; later calls get the cached outcome, so no event is applied twice.
Outcome outcome_in(const gui::Context& ctx, const PassRead& read, ArenaId root, bool allow_cancel) {
  using namespace sensing_outcome;
  const Taken taken = detail::with_arena(ctx, read.viewport, read.pass, root, [&](ArenaState& a, bool created) noexcept {
    Taken t;
    if (a.cached_outcome && a.cached_outcome->pass == read.pass) {
      t.cached = a.cached_outcome;
      return t;
    }
    // Keeps the state from before the pass's first walk. If the root is walked again in this pass
    // without a cached outcome, it starts from the same state and not from a half-walked one.
    if (a.walk_pass != read.pass) {
      a.walk_pass = read.pass;
      a.walk_start = a.open_press;
      a.walk_start_secondary = a.secondary;
    }
    t.press = a.walk_start;
    t.secondary = a.walk_start_secondary;
    // The arena holds no open press from here until the second access below writes back what the
    // walk left.
    a.open_press.reset();
    a.secondary.reset();
    t.layer = a.sensing_layer ? a.sensing_layer : a.root_layer;
    t.created = created;
    return t;
  });
  if (taken.cached) return *taken.cached;

  const runtime::pointer::PassPointer& pointer = *read.pointer;
  const auto transform = transform_of(ctx, taken.layer);
  const Hovered hovered = runtime::pointer::hovered_root(ctx, root);
  const std::optional<PressCancel> cancel = allow_cancel ? runtime::pointer::cancel_of_pass(ctx) : std::nullopt;

  Walk w{ctx, root, taken.layer, pointer.press_targets};
  w.press = taken.press;
  w.secondary = taken.secondary;

  // Before the first event: a pass-on nobody took spoils the press; a release held back for its
  // reports ends now.
  if (w.press && w.press->passed) {
    w.press->passed = false;
    w.press->spoiled = true;
    // A press that passed its drag in the pass that showed it as Pressed was left unreported.
    // Marking it now lets its release end.
    w.press->reported = true;
  }
  // A quick drag needs three passes: press, move and release in one pass give Pressed, then
  // DragStarted, then Released with drag_ended. This condition holds the release back in the
  // second pass and lets it go in the third.
  if (w.press && w.press->end != Press::End::Held && w.press->reported && !(w.press->dragging && !w.press->drag_reported)) {
    w.close_ended();
  }
  std::optional<Press> cancelled;
  // A press whose release is merely held back is not cancelled. When a held one is, the events of
  // this pass are not walked, so none of them can start a new press.
  if (cancel && w.press && w.press->end == Press::End::Held) {
    cancelled = w.press;
    w.press.reset();
    w.secondary.reset();
  } else {
    w.events(pointer);
  }
  // A held press whose release the walk never saw ends once no button is down.
  const bool any_down = pointer.frame && !pointer.frame->buttons.empty();
  if (w.press && w.press->end == Press::End::Held && !any_down && !w.released_in_walk) w.press.reset();
  w.pass_on();
  // A waiting secondary press lives no longer than the primary press it was made under.
  if (!w.press) w.secondary.reset();

  Outcome out;
  out.pass = read.pass;
  out.layer = taken.layer;
  out.transform = transform;
  out.context_click = w.context_click;
  if (pointer.frame) {
    PointerRecord rec;
    if (pointer.frame->pos) rec.pos = in_owner_space(*pointer.frame->pos, transform);
    rec.mods = pointer.frame->mods;
    if (w.press && pointer.frame->pos) rec.delta = in_owner_space(*pointer.frame->pos - w.press->origin, transform);
    out.pointer = rec;
  }

  if (cancelled) {
    // A silent press was never shown to its owner, so its cancel sets no state, yet the frame is
    // still told of it below.
    if (!cancelled->silent) {
      out.state = detail::state_of(*cancelled, Phase::Cancelled, transform);
      out.state.cancel = *cancel;
      out.press = Named{cancelled->owner, cancelled->part};
    }
  } else if (w.ended) {
    const Press& e = *w.ended;
    if (!e.silent) {
      const bool clicked = e.end == Press::End::Clicked;
      out.state = detail::state_of(e, Phase::Released, transform);
      out.state.clicked = clicked;
      out.state.drag_ended = e.dragging;
      out.press = Named{e.owner, e.part};
      // Other buttons show a click through the state alone; the click record is for the primary
      // button.
      if (clicked && e.button == PointerButton::Primary) out.click = out.press;
    }
  } else if (w.press && !w.press->silent) {
    Press& p = *w.press;
    Phase phase = Phase::Held;
    if (w.passed_on) {
      // If the press began in this same pass, its owner hears of Pressed first, and drag_reported
      // stays unset so that DragStarted follows in the next pass.
      phase = p.reported ? Phase::DragStarted : Phase::Pressed;
      if (phase == Phase::DragStarted) p.drag_reported = true;
      p.reported = true;
    } else if (!p.reported) {
      phase = Phase::Pressed;
      // A passed drag that nobody took leaves the press unreported; the start of the next pass
      // settles it.
      if (!p.passed) p.reported = true;
    } else if (p.dragging && !p.drag_reported) {
      phase = Phase::DragStarted;
      p.drag_reported = true;
    } else if (p.dragging) {
      phase = Phase::Dragging;
    }
    out.state = detail::state_of(p, phase, transform);
    out.press = Named{p.owner, p.part};
  }

  // Hover: what the runtime finds under the pointer for the root, also while a press lasts, so a
  // dragged member reads as not hovered once the pointer leaves it. A root first seen while another
  // press holds the pointer shows no hover.
  if (!(taken.created && hovered.captured)) {
    if (hovered.press_or_drag) out.hover = named(*hovered.press_or_drag);
    if (hovered.passive) out.hover_passive = named(*hovered.passive);
  }

  // An ended press left in the walk still owes a report, and without a repaint request it could
  // wait until the next input.
  const bool unsettled = w.press && w.press->end != Press::End::Held;
  detail::with_arena(ctx, read.viewport, read.pass, root, [&](ArenaState& a, bool) noexcept {
    a.open_press = w.press;
    a.secondary = w.secondary;
    a.cached_outcome = out;
  });
  if (cancelled) runtime::frame::note_cancelled_press(ctx);
  if (unsettled) {
    // The pass that reports the held-back release follows at once.
    tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
    runtime::frame::request_repaint(ctx);
  }
  return out;
}

// Reads without walking: if the root has no outcome for this pass, the result is an empty one and
// the events stay untouched.
Outcome read_outcome(const gui::Context& ctx, ArenaId root) {
  const PassRead read = PassRead::of(ctx);
  const auto found = detail::Store::with_existing(ctx, read.viewport, [&](Arenas& arenas) noexcept -> std::optional<Outcome> {
    const auto it = arenas.states.find(root);
    if (it == arenas.states.end() || !it->second.cached_outcome || it->second.cached_outcome->pass != read.pass) {
      return std::nullopt;
    }
    return it->second.cached_outcome;
  });
  // The outer optional tells whether the store lookup ran, the inner one whether this root had a
  // current outcome.
  return found && *found ? **found : Outcome{};
}

}  // namespace tovrin_ui_contract::runtime::sensing
