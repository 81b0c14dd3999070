// The focus pass: at its start the previous pass's registrations become the reference, requests
// between passes, Tab and pane keys move focus and the press is planned; at its end surrenders,
// the press plan and lost stops settle and the focused record is written.

#include <algorithm>

#include "tovrin_ui_contract/runtime/focus.hpp"
#include "tovrin_ui_contract/runtime/focus/nav.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"
#include "tovrin_ui_contract/runtime/toolkit/pass.hpp"

namespace tovrin_ui_contract::runtime::focus {

namespace {

using tovrin_behavior::sense::Sense;

// Shared by the Tab and pane moves of `begin` and by tab_neighbour at the pass end, which never
// overlap. Entries point into the stop lists, so each user clears it when done.
thread_local std::vector<Entry> ENTRY_SCRATCH;

bool anchored(const ScopeRec& s) { return s.policy.initial == policy::Initial::Anchored; }

// The nearest anchored layer around the stop has somewhere to return to: its stops leave the Tab
// order to their opener's place.
bool in_returning_layer(const State& s, const StopRec& stop) {
  const gui::Id layer = s.nearest_last(stop.scope, anchored);
  return layer != gui::Id{} && s.return_stop(layer) != nullptr;
}

// The stop that Tab counts from. A row's stop gives way to the row's owner, then a stop in an
// anchored layer to the layer's opener. Both kinds are left out of the candidates, so without the
// swap place_in would find no place and Tab would start over at an end of the order.
const StopRec* tab_reference(const State& s) {
  const StopRec* ref = s.stop_of_focus();
  if (ref == nullptr) return nullptr;
  if (ref->group) {
    const auto g = s.group(*ref->group);
    if (g && g->row && g->owner != gui::Id{}) {
      if (const StopRec* owner = s.find_stop(Target{g->owner, std::nullopt})) ref = owner;
    }
  }
  const gui::Id layer = s.nearest_last(ref->scope, anchored);
  if (layer != gui::Id{}) {
    if (const StopRec* opener = s.return_stop(layer)) ref = opener;
  }
  return ref;
}

// The last pass's Tab order that a move from `ref` walks: the entries of its trap, less the
// returning layers' stops and, in a dialog that Tab reaches only text in, every other control.
void tab_order(const State& s, const StopRec* ref, std::vector<Entry>& candidates) {
  // Without a trap the id is empty, and `entries` then takes the stops of all scopes.
  const gui::Id trap = s.trap_of(ref);
  const ScopeRec* trap_rec = trap != gui::Id{} ? s.scope_rec(trap) : nullptr;
  const bool dialog_rule = trap_rec != nullptr && trap_rec->policy.role == policy::ScopeRole::Dialog && s.dialog_text_only;
  s.entries(trap, s.all_controls && !dialog_rule, candidates);
  // `entries` adds a group's arrival without asking whether it is tab_always, so the dialog rule
  // has to be applied to the result again.
  std::erase_if(candidates, [&](const Entry& e) {
    return in_returning_layer(s, *e.stop) || (dialog_rule && !e.stop->tab_always);
  });
}

// Where `ref` stands in the Tab order: its own entry, or its outermost group's.
std::optional<std::size_t> place_in(const State& s, const StopRec& ref, std::span<const Entry> candidates) {
  const nav::Lists lists = nav::Lists::last(s);
  const gui::Id outer = ref.group ? lists.outermost(*ref.group) : gui::Id{};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Entry& e = candidates[i];
    // A group's entry holds its arrival, which need not be the stop in `ref`, so groups are
    // matched by their outermost id and only lone stops by id and part.
    const bool match = e.group != gui::Id{} ? (ref.group && e.group == outer)
                                            : (e.stop->id == ref.id && e.stop->part == ref.part);
    if (match) return i;
  }
  return std::nullopt;
}

// False when no stop can take the press: the window's controls are all the toolkit's own, and its
// move stands. Stops whose widgets are in `beneath` lie under an open modal and are skipped.
bool tab_move(State& s, bool forward, Acts& acts, std::vector<Entry>& candidates, std::span<const gui::Id> beneath) {
  const StopRec* ref = tab_reference(s);
  tab_order(s, ref, candidates);
  std::erase_if(candidates, [&](const Entry& e) {
    return std::find(beneath.begin(), beneath.end(), e.stop->widget) != beneath.end();
  });
  if (candidates.empty()) return false;
  const std::size_t n = candidates.size();
  // Without a place in the order, Tab enters at the first entry and backward Tab at the last.
  // Otherwise the move wraps: among 4 entries, backward from 0 gives (0 + 4 - 1) % 4 = 3.
  std::size_t next = forward ? 0 : n - 1;
  if (const auto at = ref != nullptr ? place_in(s, *ref, candidates) : std::nullopt) {
    next = forward ? (*at + 1) % n : (*at + n - 1) % n;
  }
  const StopRec& chosen = *candidates[next].stop;
  const Acts moved = s.enter_stop(chosen, FocusOrigin::Keyboard);
  // The press still counts as taken when entering the stop asks for nothing, as it may with a
  // single candidate.
  if (moved.empty()) return true;
  acts.insert(acts.end(), moved.begin(), moved.end());
  s.moved_this_pass = true;
  // Notes the widget that Tab took the focus from and the direction, for this pass only; `begin`
  // clears it.
  if (s.focused_at_start != gui::Id{}) s.tab_off = TabOff{s.focused_at_start, forward};
  return true;
}

gui::Id nearest_pane(const State& s, const StopRec* stop) {
  if (stop == nullptr) return {};
  return s.nearest_last(stop->scope, [](const ScopeRec& r) { return r.policy.role == policy::ScopeRole::Pane; });
}

// Does nothing while the focus is in a trap, so the pane keys cannot leave a modal scope.
void pane_move(State& s, bool next, const FocusBeginInput& in, BeginResult& out, std::vector<Entry>& entries) {
  const StopRec* focused = s.stop_of_focus();
  if (focused != nullptr && s.trap_of(focused) != gui::Id{}) return;
  absl::InlinedVector<gui::Id, 8> panes;
  // Panes are visited in the order they were opened in the last pass; a pane opened twice counts
  // once, or the cycle would stop on it twice.
  for (const gui::Id id : s.last_opened) {
    const auto it = s.last_scopes.find(id);
    if (it != s.last_scopes.end() && it->second.policy.role == policy::ScopeRole::Pane &&
        std::find(panes.begin(), panes.end(), id) == panes.end()) {
      panes.push_back(id);
    }
  }
  if (panes.empty()) return;
  const std::size_t n = panes.size();
  // With the focus outside the panes, next goes to the first pane and previous to the last.
  std::size_t chosen = next ? 0 : n - 1;
  const gui::Id current = nearest_pane(s, focused);
  if (const auto it = std::find(panes.begin(), panes.end(), current); current != gui::Id{} && it != panes.end()) {
    const auto i = static_cast<std::size_t>(it - panes.begin());
    chosen = next ? (i + 1) % n : (i + n - 1) % n;
  }
  s.entries(panes[chosen], in.all_controls, entries);
  // A pane without entries leaves the focus where it is and is not announced.
  if (entries.empty()) return;
  const StopRec& stop = *entries.front().stop;
  const Acts moved = s.enter_stop(stop, FocusOrigin::Keyboard);
  out.acts.insert(out.acts.end(), moved.begin(), moved.end());
  if (!moved.empty()) s.moved_this_pass = true;
  if (const auto it = s.last_scopes.find(panes[chosen]); it != s.last_scopes.end() && it->second.label) {
    out.announcements.push_back(*it->second.label);
  }
}

// The stop lies in a dropdown layer opened from `focused`: an anchored scope with a list that the
// focused stop's keys drive.
bool in_dropdown_of(const State& s, const StopRec& stop, const StopRec& focused) {
  // Walks outward from the pressed stop. The layer must be anchored, have a list target, not be
  // closing, and have come from the focused stop; a closing layer no longer protects the focus.
  gui::Id scope = stop.scope;
  std::size_t left = s.walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const ScopeRec* r = s.scope_rec(scope);
    if (r == nullptr) return false;
    if (r->policy.initial == policy::Initial::Anchored && r->policy.list_target && !r->closing &&
        r->came_from == focused.target()) {
      return true;
    }
    scope = r->parent;
  }
  return false;
}

// Only decides what the press will do to the focus; `settle` carries it out at the pass end, when
// the components have run and may have asked for something else. The one act added here is the
// refocus for a dropdown.
void plan_press(State& s, const FocusBeginInput& in, Acts& acts) {
  if (!in.pressed) return;
  const StopRec* focused = s.stop_of_focus();
  bool same = false;
  if (in.target) {
    const StopRec* w = s.find_stop(*in.target);
    // A part that is not registered as a stop falls back to the whole stop with the same id.
    if (w == nullptr) w = s.find_stop(Target{in.target->id, std::nullopt});
    if (w != nullptr) same = focused != nullptr && w->id == focused->id && w->part == focused->part;
    // A press in the focused stop's dropdown leaves the keyboard where the list's keys come from:
    // the toolkit's press focus goes back before any component runs, since a list that lives only
    // while its opener holds the focus would close under the press.
    if (w != nullptr && focused != nullptr && !same && in_dropdown_of(s, *w, *focused)) {
      same = true;
      acts.push_back(Act::focus(focused->widget, State::filter_of(*focused)));
    }
  } else {
    same = in.target_widget != gui::Id{} && in.target_widget == s.focused_widget;
  }
  // A press that begin_step marks with keep_held, for a popup above the focus, counts as one on
  // the focused stop itself. This holds only for a tab_always stop with alt_tap_mark, and
  // held_focus names it for the rest of the pass.
  if (focused != nullptr && focused->tab_always && focused->key_facts.alt_tap_mark && !same && in.keep_held) {
    same = true;
    s.held_focus = focused->id;
  }
  SettlePlan plan;
  plan.fallback = in.fallback_widget;
  if (in.target) {
    plan.part = in.target->part;
    plan.stop = in.target->id;
    // The order decides: a press on the focused stop stays even if its sense would take the focus,
    // and TAKE_FOCUS wins over KEEP_FOCUS when both are set.
    plan.origin = same                                         ? PressFocus::Stays
                  : in.input_flags.contains(Sense::TAKE_FOCUS) ? PressFocus::Takes
                  : in.input_flags.contains(Sense::KEEP_FOCUS) ? PressFocus::Stays
                                                               : PressFocus::Neither;
  } else if (in.target_widget != gui::Id{}) {
    // No component target was hit, but a widget was. If an unreachable stop owns that widget the
    // press is that stop's and gives it the focus; otherwise it counts as hitting nothing.
    const StopRec* hit = nullptr;
    for (const auto* list : {&s.stops, &s.last_stops}) {
      for (const auto& r : *list) {
        if (r.unreachable && r.widget == in.target_widget) {
          hit = &r;
          break;
        }
      }
      if (hit != nullptr) break;
    }
    if (hit != nullptr) {
      plan.part = hit->part;
      plan.stop = hit->id;
      plan.origin = same ? PressFocus::Stays : PressFocus::Takes;
    } else {
      plan.origin = same ? PressFocus::Stays : PressFocus::HitNothing;
    }
  } else {
    plan.origin = same ? PressFocus::Stays : PressFocus::HitNothing;
  }
  if (focused != nullptr && focused->tab_always) {
    const bool lets_go = plan.origin == PressFocus::Neither || plan.origin == PressFocus::HitNothing;
    // The focused stop is told to commit when the press drops its focus or moves it to another
    // stop. With 5 focused, a press that 8 takes sets commit to 5, and so does a press on empty
    // space; a press that stays does not.
    if (lets_go || (plan.origin == PressFocus::Takes && plan.stop != focused->id)) s.commit = focused->id;
    plan.keep = lets_go;
  }
  // The pane is found now, while the stop that is losing the focus is still the focused one.
  if (plan.keep) plan.pane = nearest_pane(s, focused);
  s.settle_plan = plan;
}

// A stop of this pass that lies in a scope of this pass that is closing counts as gone already.
bool in_closing_scope(const State& s, const StopRec& stop) {
  // Looks only at this pass's scopes; a scope not registered in this pass ends the walk and counts
  // as not closing.
  gui::Id scope = stop.scope;
  std::size_t left = s.walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const auto it = s.scopes.find(scope);
    if (it == s.scopes.end()) return false;
    if (it->second.closing) return true;
    scope = it->second.parent;
  }
  return false;
}

// Accepts only a whole stop, so focus does not return to a part that happens to share the id.
const StopRec* live_whole_stop(const State& s, gui::Id id) {
  if (id == gui::Id{}) return nullptr;
  for (const auto& r : s.stops) {
    if (r.id == id && !r.part && !in_closing_scope(s, r)) return &r;
  }
  return nullptr;
}

// This pass's stop for a last-pass entry: a group's arrival as it stands now, or the same stop.
const StopRec* live_entry(const State& s, const Entry& e) {
  const StopRec* live = nullptr;
  if (e.group != gui::Id{}) {
    // Arrival is worked out anew from this pass's lists, since the stop that stood for the group
    // in the last pass may be the one that vanished.
    const nav::Lists now = nav::Lists::current(s);
    if (const auto g = now.group(e.group)) live = now.arrival(*g);
  } else {
    const Target t = e.stop->target();
    const auto it = std::find_if(s.stops.begin(), s.stops.end(), [&](const StopRec& r) { return r.target() == t; });
    if (it != s.stops.end()) live = &*it;
  }
  return live != nullptr && !in_closing_scope(s, *live) ? live : nullptr;
}

// Where the keyboard goes when its stop vanishes with nowhere recorded to return to (a notice's
// Dismiss that was pressed): the next stop of the Tab order that is still here, else the one before.
const StopRec* tab_neighbour(const State& s, const StopRec& vanished) {
  // The order is the last pass's, the one that still contains the vanished stop.
  tab_order(s, &vanished, ENTRY_SCRATCH);
  const auto at = place_in(s, vanished, ENTRY_SCRATCH);
  const StopRec* to = nullptr;
  if (at) {
    for (std::size_t i = *at + 1; i < ENTRY_SCRATCH.size() && to == nullptr; ++i) to = live_entry(s, ENTRY_SCRATCH[i]);
    // The test lowers `i` before the body runs, so the first entry tried is the one before the
    // vanished stop. From place 2 of 4 the order is 3, then 1, then 0; unlike Tab, the search does
    // not wrap.
    for (std::size_t i = *at; i-- > 0 && to == nullptr;) to = live_entry(s, ENTRY_SCRATCH[i]);
  }
  // `to` points into this pass's stops and not into the scratch list, so it outlives the clearing.
  ENTRY_SCRATCH.clear();
  return to;
}

// A plain editor's widget does not match, because the toolkit runs its keys; a canvas editor
// counts as a component's own widget.
bool matches_widget(const StopRec& r, gui::Id id) {
  return (!r.editor || r.key_facts.canvas) && (r.widget == id || (r.id == id && !r.part));
}

// Whether a return is recorded for a scope on the stop's chain (this pass's records, then the last).
bool returns_around(const State& s, const StopRec& stop) {
  // Needs both the policy to return focus and a recorded origin; either alone does not count, and
  // the walk goes on to the parent.
  gui::Id scope = stop.scope;
  std::size_t left = s.walk_limit();
  while (scope != gui::Id{} && left-- > 0) {
    const ScopeRec* r = s.scope_rec(scope);
    if (r == nullptr) return false;
    if (r->policy.returns_focus && r->came_from) return true;
    scope = r->parent;
  }
  return false;
}

// Read from the toolkit before the state is borrowed, so that `settle` works on the state alone.
struct EndFacts {
  gui::Id focused{};
  bool gone = false;
  std::uint64_t frame = 0;
};

// Tries the sources of a focus change in turn: the press plan, then a recorded return, then a
// replacement for a vanished stop. It returns the acts for `end` to apply and writes the focused
// record as it will be once they are applied.
Acts settle(State& s, const EndFacts& f) {
  gui::Id a = f.focused;
  s.pass_number = f.frame + 1;
  // Taking the plan out means one press is settled once.
  const auto plan = std::exchange(s.settle_plan, std::nullopt);
  Acts acts;
  if (plan) {
    switch (plan->origin) {
      case PressFocus::Takes:
        if (plan->stop != gui::Id{}) {
          const StopRec* r = s.find_stop(Target{plan->stop, plan->part});
          if (r == nullptr) r = s.find_stop(Target{plan->stop, std::nullopt});
          if (r != nullptr) {
            acts = s.enter_stop(*r, FocusOrigin::Pointer);
          } else {
            // The stop was never registered, so the focus goes to the fallback widget, or to the
            // stop's id used as a widget id when there is no fallback.
            acts.push_back(Act::focus(plan->fallback != gui::Id{} ? plan->fallback : plan->stop, {}));
          }
        }
        break;
      case PressFocus::Neither:
        if (plan->keep) {
          if (plan->pane != gui::Id{}) {
            s.widget_stops.erase(a != gui::Id{} ? a : plan->pane);
            // Letting go inside a pane moves the focus to the pane itself, which keeps the pane
            // keys counting from there. Outside a pane the focus is released, unless a trapping
            // scope holds it.
            acts.push_back(Act::focus(plan->pane, {}));
          } else if (!s.in_trapping_scope() && a != gui::Id{}) {
            acts.push_back(Act::release(a));
          }
        }
        break;
      case PressFocus::HitNothing: {
        // Leaves alone a focus that is empty, belongs to a toolkit widget, or has changed since
        // the pass began; in the last case a release would undo a newer focus.
        if (a == gui::Id{} || f.gone || a != s.focused_at_start) break;
        // A canvas keeps the focus through such a press, since its surface is one stop and a press
        // inside it may hit no target.
        const bool own_canvas = std::any_of(s.stops.begin(), s.stops.end(), [&](const StopRec& r) {
          return r.widget == a && r.editor && r.key_facts.canvas;
        });
        if (!own_canvas && !s.in_trapping_scope()) acts.push_back(Act::release(a));
        break;
      }
      case PressFocus::Stays: break;
    }
  }
  // A component's own request in this pass wins over the press.
  if (s.autofocus_applied || s.requested_in_pass) acts.clear();
  // Reached with no acts also when a component's request has just cleared the plan, so a focus
  // whose stop vanished is still repaired.
  if (acts.empty()) {
    if (const StopRec* back = s.restored_focus(a)) {
      acts = s.enter_stop(*back, FocusOrigin::Keyboard);
    } else if (const auto mapped = s.widget_stops.find(a); a != gui::Id{} && mapped != s.widget_stops.end()) {
      const Target target = mapped->second;
      // A stop in a closing scope is not live, so the focus leaves in the same pass that starts
      // the closing.
      const bool live = std::any_of(s.stops.begin(), s.stops.end(), [&](const StopRec& r) {
        return r.target() == target && !in_closing_scope(s, r);
      });
      if (!live) {
        // The record can still be found although the stop is not live. Replacements are tried in
        // order: the owner of its row, its restore_to stop, its neighbour in the Tab order;
        // failing all three, the focus is released.
        if (const StopRec* rec = s.find_stop(target)) {
          const StopRec* to = nullptr;
          if (rec->group) {
            const auto g = s.group(*rec->group);
            if (g && g->row) to = live_whole_stop(s, g->owner);
          }
          if (to == nullptr) to = live_whole_stop(s, rec->restore_to);
          if (to == nullptr) to = tab_neighbour(s, *rec);
          if (to != nullptr) {
            acts = s.enter_stop(*to, FocusOrigin::Restored);
          } else {
            acts.push_back(Act::release(a));
          }
        }
      }
    }
  }
  // The last act decides where the focus ends up: a focus act gives its widget, and anything else
  // leaves none.
  if (!acts.empty()) a = acts.back().kind == Act::Kind::Focus ? acts.back().widget : gui::Id{};
  s.focused_widget = a;
  // Only the new focus keeps its link to a stop; a stale link would make a later pass look for a
  // stop that no longer matters.
  absl::erase_if(s.widget_stops, [&](const auto& e) { return e.first != a; });

  FocusedRecord rec;
  // Must come after focused_widget is set, since the record describes the stop that will hold the
  // focus, not the one that had it.
  if (const StopRec* stop = s.stop_of_focus()) {
    rec.chords = stop->key_facts.claimed_chords;
    rec.editor_facts = stop->key_facts;
    rec.stop = stop->id;
    // The widget is recorded only when it differs from the stop and the stop is not tab_always;
    // is_canvas_member relies on this to recognise stops that share a canvas's widget.
    rec.widget = stop->widget == stop->id || stop->tab_always ? gui::Id{} : stop->widget;
    if (s.menu_scope(stop->scope) != gui::Id{}) {
      // The group may not be registered in this pass, so the last pass's record serves as a second
      // source.
      if (const auto g = s.groups.find(stop->group_owner); g != s.groups.end()) {
        rec.menu_owner = g->second.owner;
      } else if (const auto lg = s.last_groups.find(stop->group_owner); lg != s.last_groups.end()) {
        rec.menu_owner = lg->second.owner;
      }
    }
    rec.toolkit_editor = stop->editor;
    rec.ctrl_tab_leaves = stop->key_settings.ctrl_tab_leaves;
  } else {
    // With no stop focused, the first canvas of this pass is named as the stop to fall back on;
    // `end` removes it again under a modal.
    const auto it = std::find_if(s.stops.begin(), s.stops.end(), [](const StopRec& r) { return r.key_facts.canvas; });
    if (it != s.stops.end()) rec.fallback_stop = it->id;
  }
  s.record = std::move(rec);
  return acts;
}

// True for a focused widget that neither the pointer books nor any stop of the last two passes
// claims, which makes it the toolkit's own. `end` uses this to decide who handles the keys. An
// empty id is not gone.
bool gone(const gui::Context& ctx, gui::Id widget) {
  if (widget == gui::Id{} || pointer::made_by_component(ctx, widget)) return false;
  return with_state(ctx, [&](State& s) noexcept {
    for (const auto* list : {&s.stops, &s.last_stops}) {
      if (std::any_of(list->begin(), list->end(), [&](const StopRec& r) { return matches_widget(r, widget); })) {
        return false;
      }
    }
    return true;
  });
}

// Used twice in covered_stops: first for the widgets of the stops, then for the ids of the
// components behind the undrawn ones.
thread_local std::vector<gui::Id> STOP_WIDGET_SCRATCH;
thread_local std::vector<gui::Id> BENEATH_SCRATCH;
thread_local std::vector<gui::Id> UNDRAWN_SCRATCH;

// The widgets of the last pass's stops that an open modal covers: whichever opened it (a dialog of
// the window's own on the toolkit, or an overlay of ours), Tab stays among the stops above it. A
// part's widget is no toolkit widget: its component's shapes tell where it lies.
void covered_stops(const gui::Context& ctx) {
  // `begin` calls this before it rotates the lists, so `stops` still holds the last pass's
  // registrations here.
  with_state(ctx, [](State& s) noexcept {
    STOP_WIDGET_SCRATCH.clear();
    for (const StopRec& r : s.stops) STOP_WIDGET_SCRATCH.push_back(r.widget);
  });
  if (!toolkit::focus::beneath_modal(ctx, STOP_WIDGET_SCRATCH, BENEATH_SCRATCH, UNDRAWN_SCRATCH)) return;
  if (UNDRAWN_SCRATCH.empty()) return;
  // Their components, read while no store is borrowed.
  STOP_WIDGET_SCRATCH.clear();
  with_state(ctx, [](State& s) noexcept {
    for (const gui::Id widget : UNDRAWN_SCRATCH) {
      const auto it = std::find_if(s.stops.begin(), s.stops.end(), [&](const StopRec& r) { return r.widget == widget; });
      // An empty id is pushed for a widget without a stop, because the loop below pairs the two
      // lists by index.
      STOP_WIDGET_SCRATCH.push_back(it == s.stops.end() ? gui::Id{} : it->id);
    }
  });
  const gui::ViewportId viewport = toolkit::pass::current_viewport(ctx);
  for (std::size_t i = 0; i < UNDRAWN_SCRATCH.size(); ++i) {
    const auto layer = pointer::last_root_layer(ctx, viewport, STOP_WIDGET_SCRATCH[i]);
    // A component whose layer is unknown is not counted as covered and stays in the Tab order.
    if (layer && !toolkit::areas::above_modal_layer(ctx, *layer)) BENEATH_SCRATCH.push_back(UNDRAWN_SCRATCH[i]);
  }
}

}  // namespace

// ---- Pass start ----

BeginResult begin(const gui::Context& ctx, const FocusBeginInput& in) {
  // Emptied even when Tab was not pressed, so that no widgets from an earlier pass are skipped.
  BENEATH_SCRATCH.clear();
  // Has to run before the state is borrowed below: it asks the toolkit and the pointer books, and
  // borrows the state itself.
  if (!in.tab_moves.empty()) covered_stops(ctx);
  return with_state(ctx, [&](State& s) noexcept {
    BeginResult out;
    out.toolkit_moves = s.toolkit_moves;
    // From here on the last pass's lists are the reference, and the lines that follow clear what
    // belongs to a single pass.
    s.rotate();
    s.app_widgets_seen = 0;
    s.autofocus_applied = false;
    s.requested_in_pass = false;
    s.tab_off = {};
    s.moved_this_pass = false;
    s.settle_plan.reset();
    s.commit = {};
    s.held_focus = {};
    s.focused_widget = in.toolkit_focus;
    s.focused_at_start = in.toolkit_focus;
    s.pass_number = in.frame;
    // Taken out so that it runs once, and before the Tab presses, so its acts stand first in the
    // list.
    if (auto pending = std::exchange(s.pending, std::nullopt)) out.acts = s.apply_target(*pending);
    bool unclaimed = false;
    // Both switches must be stored before the moves, because tab_order reads them from the state.
    s.all_controls = in.all_controls;
    s.dialog_text_only = in.dialog_text_only;
    for (const std::uint8_t forward : in.tab_moves)
      unclaimed = !tab_move(s, forward != 0, out.acts, ENTRY_SCRATCH, BENEATH_SCRATCH) || unclaimed;
    // The toolkit may move the focus by itself only if a press found no candidate and the last
    // pass had no stops at all. With stops that are merely covered or filtered out, its move is
    // not allowed on this ground.
    if (unclaimed && s.last_stops.empty()) out.toolkit_moves = true;
    for (const std::uint8_t next : in.pane_moves) pane_move(s, next != 0, in, out, ENTRY_SCRATCH);
    ENTRY_SCRATCH.clear();
    // Planned last, so the press is judged against the focus that the requests and keys have left.
    plan_press(s, in, out.acts);
    return out;
  });
}

void set_visible(const gui::Context& ctx, bool visible) {
  with_state(ctx, [&](State& s) noexcept { s.focus_visible = visible; });
}

// Looks at the stops registered so far in this pass, so the answer can change as components
// register.
bool tab_has_no_stop(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept { return s.focused_widget == gui::Id{} && s.stops.empty(); });
}

// True once a Tab or pane key has produced acts in this pass.
bool move_this_pass(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept { return s.moved_this_pass; });
}

// ---- Pass end ----

void end(const gui::Context& ctx) {
  take_app_widgets(ctx, std::nullopt);
  (void)report_undrawn_canvases(ctx);

  // Settles what the previous pass end put off. It must run before the next step, which may set
  // surrender_later again; in the other order a surrender would lose its one pass of waiting.
  if (const gui::Id later = with_state(ctx, [](State& s) noexcept { return std::exchange(s.surrender_later, {}); });
      later != gui::Id{}) {
    // Releases only if no stop is there to take the focus back; otherwise `settle` enters that
    // stop below.
    if (!with_state(ctx, [&](State& s) noexcept { return s.restored_focus(later) != nullptr; })) {
      toolkit::focus::release(ctx, later);
    }
  }
  if (const gui::Id given = with_state(ctx, [](State& s) noexcept { return std::exchange(s.surrender, {}); });
      given != gui::Id{}) {
    // A surrender inside a scope that returns focus waits one pass, which gives the scope time to
    // close and hand the focus to its origin. Without a return around it the focus is released at
    // once.
    const bool wait = with_state(ctx, [&](State& s) noexcept {
      const StopRec* stop = nullptr;
      if (const auto it = s.widget_stops.find(given); it != s.widget_stops.end()) stop = s.find_stop(it->second);
      if (stop == nullptr) {
        const auto it = std::find_if(s.stops.begin(), s.stops.end(), [&](const StopRec& r) { return r.id == given && !r.part; });
        if (it != s.stops.end()) stop = &*it;
      }
      const bool returns = stop != nullptr && returns_around(s, *stop);
      if (returns) s.surrender_later = given;
      return returns;
    });
    if (!wait) toolkit::focus::release(ctx, given);
  }

  // Read after the surrenders, so `settle` sees the focus they left behind.
  EndFacts f;
  f.focused = toolkit::focus::focused(ctx).value_or(gui::Id{});
  f.gone = gone(ctx, f.focused);
  f.frame = frame::facts(ctx).frame;
  const Acts acts = with_state(ctx, [&](State& s) noexcept { return settle(s, f); });
  focus::apply(ctx, acts);

  // The widget an act focused, once drawn, is the toolkit's to carry on with.
  const gui::Id given = with_state(ctx, [](State& s) noexcept { return s.applied_widget; });
  // applied_widget is kept for another pass while the focused widget has not been drawn, or while
  // a button is down over a toolkit widget. If the widget has lost the focus meanwhile there is
  // nothing to wait for, and it is cleared.
  bool settled = true;
  if (given != gui::Id{} && toolkit::focus::has_focus(ctx, given)) {
    if (!toolkit::focus::drawn_widget(ctx, given)) {
      settled = false;
    } else if (gone(ctx, given)) {
      if (toolkit::focus::any_button_down(ctx)) {
        settled = false;
      } else {
        toolkit::focus::hand_back(ctx, given);
      }
    }
  }
  if (settled) with_state(ctx, [](State& s) noexcept { s.applied_widget = {}; });

  const bool held = pointer::press_captured(ctx);
  const gui::Id now_focused = with_state(ctx, [](State& s) noexcept { return s.focused_widget; });
  FocusedRecord flags;
  // During a captured press all the toolkit flags stay false, so the toolkit is given no keys and
  // no Tab.
  if (!held) {
    flags.toolkit_keys = now_focused != gui::Id{} && gone(ctx, now_focused);
    const bool popup = toolkit::focus::popup_open(ctx);
    flags.toolkit_tab = flags.toolkit_keys || popup;
    // An open popup is enough for the toolkit to move focus; without one, the toolkit's focused
    // widget must also keep Tab for itself.
    flags.toolkit_moves = popup || (flags.toolkit_keys && toolkit::focus::focused_keeps_tab(ctx));
    flags.text_edit = flags.toolkit_moves && toolkit::focus::text_edit_focused(ctx);
  }
  const bool modal_on_top = overlay::top_modal_in(ctx, toolkit::pass::current_viewport(ctx)).has_value();
  // `settle` has already replaced the record, so only the fields that depend on the toolkit are
  // filled in here. Written before `settle`, they would be lost.
  with_state(ctx, [&](State& s) noexcept {
    s.record.toolkit_keys = flags.toolkit_keys;
    s.record.toolkit_tab = flags.toolkit_tab;
    s.record.toolkit_moves = flags.toolkit_moves;
    s.record.text_edit = flags.text_edit;
    s.record.toolkit_copy = false;
    // The fallback canvas would lie under the modal, so it must not receive keys.
    if (modal_on_top) s.record.fallback_stop = {};
    // Kept outside the record for the next `begin`, which hands it on as its answer on toolkit
    // moves.
    s.toolkit_moves = flags.toolkit_moves;
  });
}

FocusedRecord record(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept { return s.record; });
}

// Reading does not use the commit up: every caller between one `begin` and the next gets the same
// id.
std::optional<gui::Id> commit_now(const gui::Context& ctx) {
  return with_state(ctx, [](State& s) noexcept -> std::optional<gui::Id> {
    if (s.commit == gui::Id{}) return std::nullopt;
    return s.commit;
  });
}

}  // namespace tovrin_ui_contract::runtime::focus
