#pragma once
// Edits of a component's value and how they reach the binding: the edit operations behind
// `Cx::begin`, `propose`, `set`, `commit` and `cancel` with the gesture they keep in widget memory,
// the apply step, the check that discards a pass an edit made stale, and the settle step that folds
// in edits queued by untyped code.

#include <gui/id.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_behavior/value.hpp>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/contract/steps/edit_state.hpp"
#include "tovrin_ui_contract/contract/steps/value.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/memory/stage.hpp"

namespace tovrin_ui_contract::contract::steps::apply {

using values::CancelReason;
using values::EditEvent;
using values::GestureId;

// ---- The untyped pieces ----

// Edits are dropped while the environment is disabled or locked.
bool refuses_edits(const CxCore& core);
// The component or one of its parts is pressed, held or dragging this pass.
bool held_now(const CxCore& core);
// The component's id: its response's once sensed, else its run's.
gui::Id component_id(const CxCore& core);
GestureId next_gesture(const CxCore& core);
// The edit origin the environment carries, copied for each event.
tovrin_behavior::value::EditSource edit_origin(const CxCore& core);
// Keeps the component's removal watch armed exactly while a gesture is open.
void watch_removal(const CxCore& core, bool open);
void note_running(const CxCore& core);
// Asks the pass to run again when the edit made an earlier read of the pass stale.
void rerun_after_edit(ErasedPass& pass, const ApplyOutcome& outcome, bool leaf);
// A queued reveal of the component's rectangle, or of a part of it; settled by the settle step.
void queue_reveal(CxCore& core, gui::Rect rect);
// The settle step's reveal and popup write-back.
void settle_reveal(CxCore& core, bool in_flow);
void write_popups(CxCore& core);
// Tells the accessibility scope the reset value's words and whether the value differs from it.
void register_reset(const CxCore& core, std::optional<std::string> text, bool differs);
// Queues an edit for the component from code that holds only its core; the settle step applies it.
void defer_edit(CxCore& core, runtime::AnyBox event);
std::vector<runtime::AnyBox> take_deferred(CxCore& core);
void give_deferred_back(CxCore& core);

// ---- The typed operations ----

template <class V>
values::Gesture<V>& gesture_slot(const CxCore& core) {
  return core.stage->template shown<values::Gesture<V>>(values::gesture_id(component_id(core)));
}

template <class V>
bool starts_mixed(const EditState<V>& s) {
  return !s.current || s.mixed;
}

template <class V>
std::optional<V> current_value(const EditState<V>& s) {
  if (starts_mixed(s)) return std::nullopt;
  return *s.current;
}

template <class V>
void set_current(EditState<V>& s, const V& v) {
  if (!(s.current && !s.mixed && *s.current == v)) s.current = std::make_shared<const V>(v);
  s.mixed = false;
}

// Shows the event's value, sharing it rather than copying.
template <class V>
void share_current(EditState<V>& s, const values::Shared<V>& v) {
  if (!(s.current && !s.mixed && *s.current == v.get())) {
    s.current = v.ptr() ? v.ptr() : std::make_shared<const V>();
  }
  s.mixed = false;
}

template <class V>
void begin(CxCore& core, EditState<V>& s) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  if (refuses_edits(core) || core.stage == nullptr) return;
  G& g = gesture_slot<V>(core);
  if (g.state != G::State::None || g.held) return;
  g.id = next_gesture(core);
  g.state = starts_mixed(s) ? G::State::Mixed : G::State::Single;
  g.start = current_value(s);
  s.events.push_back(Event{typename Event::Begin{g.id, g.start, edit_origin(core)}});
}

template <class V>
void propose(CxCore& core, EditState<V>& s, const V& value) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  if (refuses_edits(core) || core.stage == nullptr) return;
  const bool mixed_start = starts_mixed(s);
  G& g = gesture_slot<V>(core);
  if (g.held) return;
  if (g.state == G::State::None) {
    g.id = next_gesture(core);
    g.state = mixed_start ? G::State::Mixed : G::State::Single;
    g.start = current_value(s);
    g.recorded.reset();
    s.events.push_back(Event{typename Event::Begin{g.id, g.start, edit_origin(core)}});
  }
  g.proposed = value;
  bool record = !g.recorded;
  if constexpr (!std::is_same_v<V, values::NoValue>) record = record || !(*g.recorded == value);
  if (record) {
    g.recorded = value;
    // One shared value for the event and what the component shows.
    values::Shared<V> shared(value);
    share_current(s, shared);
    s.events.push_back(Event{typename Event::Propose{g.id, std::move(shared)}});
    return;
  }
  set_current(s, value);
}

template <class V>
void set(CxCore& core, EditState<V>& s, const V& value) {
  using Event = EditEvent<V>;
  if (refuses_edits(core)) return;
  values::Shared<V> shared(value);
  std::optional<V> from = current_value(s);
  share_current(s, shared);
  s.events.push_back(Event{typename Event::Set{std::move(shared), std::move(from), edit_origin(core)}});
}

namespace detail {
// Takes the open gesture out, leaving the slot closed; `cancel_mark` and the kept byte stay.
template <class V>
values::Gesture<V> close(values::Gesture<V>& g, bool held) {
  values::Gesture<V> out = std::move(g);
  g.state = values::Gesture<V>::State::None;
  g.start.reset();
  g.proposed.reset();
  g.recorded.reset();
  g.expected.reset();
  g.host_seen.reset();
  g.held = held;
  return out;
}

template <class V>
typename EditEvent<V>::Restore restore_of(const values::Gesture<V>& g, CancelReason reason) {
  using Event = EditEvent<V>;
  if (reason == CancelReason::HostMoved || reason == CancelReason::Removed) return typename Event::Keep{};
  if (g.state == values::Gesture<V>::State::Single && g.start) return typename Event::BackTo{*g.start};
  return typename Event::BackToMixed{};
}

// `current` after a cancel: the start value back, the mixed state back, or as it is.
template <class V>
void restore_current(EditState<V>& s, const typename EditEvent<V>::Restore& r) {
  using Event = EditEvent<V>;
  if (const auto* back = std::get_if<typename Event::BackTo>(&r)) {
    s.current = std::make_shared<const V>(back->value);
    s.mixed = false;
  } else if (std::holds_alternative<typename Event::BackToMixed>(r)) {
    s.current.reset();
    s.mixed = true;
  }
}
}  // namespace detail

template <class V>
void commit(CxCore& core, EditState<V>& s) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  if (core.stage == nullptr) return;
  G& slot = gesture_slot<V>(core);
  if (slot.state == G::State::None) return;
  const G g = detail::close(slot, false);
  watch_removal(core, false);
  if (g.proposed) {
    values::Shared<V> committed = s.current && !s.mixed ? values::Shared<V>(s.current) : values::Shared<V>(*g.proposed);
    s.events.push_back(Event{typename Event::Commit{g.id, std::move(committed), g.start}});
  } else if (g.state == G::State::Mixed) {
    s.events.push_back(Event{typename Event::Cancel{g.id, CancelReason::Abandoned, typename Event::BackToMixed{}}});
  } else {
    s.events.push_back(Event{typename Event::Commit{g.id, g.start ? *g.start : V{}, g.start}});
  }
}

template <class V>
void cancel(CxCore& core, EditState<V>& s, CancelReason reason) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  if (core.stage == nullptr) return;
  // A press, or an outer edit running, holds the gesture off until the gate clears it.
  const bool held = held_now(core) || runtime::edit::outer_running(core.ctx);
  G& slot = gesture_slot<V>(core);
  if (slot.state == G::State::None) return;
  const G g = detail::close(slot, held);
  watch_removal(core, false);
  auto restore = detail::restore_of(g, reason);
  detail::restore_current(s, restore);
  s.events.push_back(Event{typename Event::Cancel{g.id, reason, std::move(restore)}});
}

template <class V>
GesturePhase gesture_phase(const CxCore& core, const EditState<V>& s) {
  using Event = EditEvent<V>;
  if (!s.events.empty()) {
    if (std::holds_alternative<typename Event::Commit>(s.events.back().kind)) return GesturePhase::Committed;
    if (std::holds_alternative<typename Event::Cancel>(s.events.back().kind)) return GesturePhase::Cancelled;
  }
  if (core.stage == nullptr) return GesturePhase::None;
  const auto g = core.stage->template recall<values::Gesture<V>>(values::gesture_id(component_id(core)));
  if (g.state == values::Gesture<V>::State::None) return GesturePhase::None;
  bool began = false;
  for (const Event& e : s.events) {
    if (std::holds_alternative<typename Event::Propose>(e.kind)) return GesturePhase::Changing;
    began = began || std::holds_alternative<typename Event::Begin>(e.kind);
  }
  return began ? GesturePhase::Began : GesturePhase::Changing;
}

// The gesture gate: a gesture cancelled while held lets new ones start once nothing is pressed.
template <class V>
void gesture_gate(const CxCore& core) {
  if (core.stage == nullptr || held_now(core)) return;
  // Only a held gesture is written: a component that edits nothing stages no slot.
  if (!core.stage->template recall<values::Gesture<V>>(values::gesture_id(component_id(core))).held) return;
  gesture_slot<V>(core).held = false;
}

// The reason an ended press cancels a gesture with, from the press's end reason.
CancelReason press_end_reason(std::uint8_t ended);
// The ended press of the component or one of its parts, when the gesture should end with it.
std::optional<std::uint8_t> ended_press(const CxCore& core);
// Takes the first untaken cancel intent when nothing else holds it (an anchored layer, a modal).
bool take_cancel_intent(CxCore& core);

// The edit intents' cancel half: an untaken cancel intent, else an ended press, ends the gesture.
template <class V>
void cancel_by_intents(CxCore& core, EditState<V>& s) {
  using Event = EditEvent<V>;
  if (core.stage == nullptr) return;
  if (!s.events.empty() && (std::holds_alternative<typename Event::Commit>(s.events.back().kind) ||
                            std::holds_alternative<typename Event::Cancel>(s.events.back().kind))) {
    return;
  }
  const auto g = core.stage->template recall<values::Gesture<V>>(values::gesture_id(component_id(core)));
  if (g.state == values::Gesture<V>::State::None) return;
  if (take_cancel_intent(core)) {
    cancel(core, s, CancelReason::Escaped);
  } else if (const auto ended = ended_press(core)) {
    cancel(core, s, press_end_reason(*ended));
  }
}

// The apply step over the events added since the last one, through the component's binding (none
// without one). Compiled once per value type, not per component type.
template <class V>
ApplyOutcome apply_bound(std::optional<values::BindMut<V>> binding, CxCore& core, EditState<V>& s) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  using Vd = values::Validity<V>;
  const std::size_t first = s.applied;
  s.applied = s.events.size();
  ApplyOutcome out;
  if (refuses_edits(core)) {
    std::vector<Event> kept(s.events.begin(), s.events.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t i = first; i < s.events.size(); ++i) {
      if (std::holds_alternative<typename Event::Cancel>(s.events[i].kind)) kept.push_back(std::move(s.events[i]));
    }
    s.events = std::move(kept);
    s.applied = s.events.size();
    return out;
  }
  if (binding) out.key = binding->bind_key(component_id(core));
  const std::shared_ptr<const V> before = s.current;
  const bool before_mixed = s.mixed;

  const values::Shared<V>* last_proposed = nullptr;
  std::optional<V> last_expected;
  std::optional<V> host_seen;
  bool wrote = false;
  for (std::size_t i = first; i < s.events.size();) {
    Event& e = s.events[i];
    values::Shared<V>* carried = nullptr;
    if (auto* p = std::get_if<typename Event::Propose>(&e.kind)) carried = &p->value;
    if (auto* c = std::get_if<typename Event::Commit>(&e.kind)) carried = &c->value;
    if (auto* t = std::get_if<typename Event::Set>(&e.kind)) carried = &t->value;
    if (carried != nullptr && binding && binding->check != nullptr) {
      Vd verdict = binding->check->validity(carried->get());
      if (auto* fixed = std::get_if<typename Vd::Corrected>(&verdict.kind)) {
        *carried = std::move(fixed->value);
      } else if (std::holds_alternative<typename Vd::Rejected>(verdict.kind)) {
        if (const auto* t = std::get_if<typename Event::Set>(&e.kind)) {
          // The component shows what it showed before the rejected value.
          if (t->from) {
            set_current(s, *t->from);
          } else {
            s.current.reset();
            s.mixed = true;
          }
          s.events.erase(s.events.begin() + static_cast<std::ptrdiff_t>(i));
          s.applied = s.events.size();
          continue;
        }
        if (auto* c = std::get_if<typename Event::Commit>(&e.kind)) {
          // A rejected commit takes back what the gesture proposed.
          typename Event::Restore restore{typename Event::BackToMixed{}};
          if (c->from) restore = typename Event::BackTo{*c->from};
          const GestureId id = c->gesture;
          if (core.stage != nullptr) gesture_slot<V>(core).held = held_now(core);
          detail::restore_current(s, restore);
          e = Event{typename Event::Cancel{id, CancelReason::Rejected, std::move(restore)}};
          carried = nullptr;
        }
      }
    }
    const bool is_propose = std::holds_alternative<typename Event::Propose>(e.kind);
    if (binding) {
      const bool skip = (is_propose && binding->commit_only) || binding->is_kept();
      if (binding->is_view()) {
        if (carried != nullptr) {
          const V* host = binding->peek();
          if (host == nullptr || !(*host == carried->get())) out.repaint_only = true;
          if (host != nullptr) host_seen = *host;
        }
      } else if (!skip) {
        const bool counted = binding->is_counted();
        const auto* c = std::get_if<typename Event::Cancel>(&e.kind);
        const bool keeps = c != nullptr && std::holds_alternative<typename Event::Keep>(c->restore);
        if (!(counted && (std::holds_alternative<typename Event::Begin>(e.kind) || keeps))) {
          if (binding->apply(e) != values::Applied::Unchanged) wrote = true;
        }
      }
    }
    if (carried != nullptr) {
      if (is_propose) last_proposed = carried;
      if (is_propose && !(binding && binding->commit_only)) last_expected = carried->get();
    }
    if (const auto* b = std::get_if<typename Event::Begin>(&e.kind)) {
      if (b->start && !(binding && binding->commit_only)) last_expected = *b->start;
    }
    ++i;
  }

  bool open = false;
  if (core.stage != nullptr) {
    const auto peek = core.stage->template recall<G>(values::gesture_id(component_id(core)));
    open = peek.state != G::State::None;
    if (open) {
      note_running(core);
      G& g = gesture_slot<V>(core);
      if (last_proposed != nullptr) g.proposed = last_proposed->get();
      if (last_expected) g.expected = last_expected;
      if (host_seen) g.host_seen = host_seen;
    }
    if (first < s.events.size() || open) watch_removal(core, open);
  }
  const values::Shared<V>* shown = nullptr;
  for (std::size_t i = first; i < s.events.size(); ++i) {
    const Event& e = s.events[i];
    if (const auto* p = std::get_if<typename Event::Propose>(&e.kind)) shown = &p->value;
    if (const auto* c = std::get_if<typename Event::Commit>(&e.kind)) shown = &c->value;
    if (const auto* t = std::get_if<typename Event::Set>(&e.kind)) shown = &t->value;
    // A later cancel already put back what it restores.
    if (std::holds_alternative<typename Event::Cancel>(e.kind)) shown = nullptr;
  }
  if (shown != nullptr) {
    share_current(s, *shown);
    if (binding && binding->is_kept() && core.stage != nullptr) {
      auto& kept = binding->kept_slot(*core.stage, component_id(core));
      if (!kept.value || !(*kept.value == shown->get())) {
        kept.value = s.current;
        wrote = true;
      }
    }
  }
  out.written = wrote;
  if constexpr (std::is_same_v<V, values::NoValue>) {
    out.shown_changed = before_mixed != s.mixed || (before == nullptr) != (s.current == nullptr);
  } else {
    const bool same = before_mixed == s.mixed && ((!before && !s.current) || (before && s.current && *before == *s.current));
    out.shown_changed = !same;
  }
  return out;
}

template <class W>
ApplyOutcome apply_values(const W& w, CxCore& core, EditState<steps::value::ValueOf<W>>& s) {
  return apply_bound(steps::value::binding_of(w), core, s);
}

// Folds the deferred edits of the value type into the run's events, as the matching operation
// would have, and applies them.
template <class V>
ApplyOutcome settle_bound(std::optional<values::BindMut<V>> binding, CxCore& core, EditState<V>& s) {
  using Event = EditEvent<V>;
  using G = values::Gesture<V>;
  std::vector<runtime::AnyBox> deferred = take_deferred(core);
  for (runtime::AnyBox& box : deferred) {
    Event* e = box.template get<Event>();
    if (e == nullptr || core.stage == nullptr) continue;
    const bool held = held_now(core);
    const GestureId id = next_gesture(core);
    G& g = gesture_slot<V>(core);
    const bool open = g.state != G::State::None;
    if (auto* b = std::get_if<typename Event::Begin>(&e->kind)) {
      detail::close(g, false);
      g.id = id;
      g.state = b->start ? G::State::Single : G::State::Mixed;
      g.start = b->start;
      b->gesture = id;
    } else if (auto* p = std::get_if<typename Event::Propose>(&e->kind)) {
      g.proposed = p->value.get();
      p->gesture = open ? g.id : id;
    } else if (auto* c = std::get_if<typename Event::Commit>(&e->kind)) {
      const G was = detail::close(g, false);
      c->gesture = open ? was.id : id;
      if (open) c->from = was.state == G::State::Mixed ? std::nullopt : was.start;
    } else if (auto* k = std::get_if<typename Event::Cancel>(&e->kind)) {
      if (!open) continue;
      const G was = detail::close(g, held);
      k->gesture = was.id;
      k->restore = detail::restore_of(was, k->reason);
      detail::restore_current(s, k->restore);
    } else {
      detail::close(g, false);
    }
    s.events.push_back(std::move(*e));
  }
  give_deferred_back(core);
  return apply_bound(std::move(binding), core, s);
}

template <class W>
ApplyOutcome settle_values(const W& w, CxCore& core, EditState<steps::value::ValueOf<W>>& s) {
  return settle_bound(steps::value::binding_of(w), core, s);
}

}  // namespace tovrin_ui_contract::contract::steps::apply
