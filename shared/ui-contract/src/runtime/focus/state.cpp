/*
 * Keeps focus as a record of stops that is rebuilt each pass: stops register into the current
 * lists, and rotate() turns those into the previous pass's lists. Lookups read both generations,
 * current first, so a stop not yet registered again in this pass can still be found. Entering a
 * stop changes the state here and returns Acts that carry the toolkit focus and its key filter to
 * the caller. A target with no record yet is parked in `deferred`, and push_stop() completes the
 * entry if that stop registers before the next rotate().
 */
#include "tovrin_ui_contract/runtime/focus/state.hpp"

#include <algorithm>

namespace tovrin_ui_contract::runtime::focus {

namespace {

bool same_target(const StopRec& r, const Target& t) { return r.id == t.id && r.part == t.part; }

// Empties a map or set and keeps its room: a steady pass allocates nothing.
template <class M>
void empty_keeping_room(M& m) {
  absl::erase_if(m, [](const auto&) { return true; });
}

}  // namespace

bool registration::KeyFacts::claims(tovrin_keymap::chord::Key key) const {
  if (!claimed_chords) return false;
  // Compares the key alone, so a chord that claims Escape together with modifiers still counts as
  // claiming Escape.
  return std::any_of(claimed_chords->begin(), claimed_chords->end(), [&](const auto& c) { return c.key == key; });
}

const StopRec* State::find_stop(const Target& t) const {
  // The result points into one of these vectors, so a later push_back or rotate() can invalidate
  // it.
  for (const auto* list : {&stops, &last_stops}) {
    for (const auto& r : *list) {
      if (same_target(r, t)) return &r;
    }
  }
  return nullptr;
}

const StopRec* State::stop_of_focus() const {
  if (focused_widget == gui::Id{}) return nullptr;
  if (const auto it = widget_stops.find(focused_widget); it != widget_stops.end()) {
    if (const auto* r = find_stop(it->second)) return r;
  }
  // The widget's recorded stop may be gone from both lists; then a stop whose id equals the widget
  // and has no part is tried, and last the first record drawn by that widget.
  if (const auto* r = find_stop(Target{focused_widget, std::nullopt})) return r;
  for (const auto* list : {&stops, &last_stops}) {
    for (const auto& r : *list) {
      if (r.widget == focused_widget) return &r;
    }
  }
  return nullptr;
}

KeyFilter State::filter_of(const registration::Stop& stop) {
  const auto keeps = stop.key_facts.keeps_keys;
  const bool grouped = stop.group.has_value();
  // Being in a group keeps both arrow axes: a grouped stop that itself keeps only LeftRight still
  // gets vertical = true, while tab stays false.
  return KeyFilter{
      .tab = keeps == registration::KeptKeys::Tab,
      .horizontal = keeps == registration::KeptKeys::LeftRight || keeps == registration::KeptKeys::Arrows || grouped,
      .vertical = keeps == registration::KeptKeys::Arrows || grouped,
      .escape = (stop.editor && stop.key_facts.canvas) || stop.key_facts.claims(tovrin_keymap::chord::Key::Escape),
  };
}

Acts State::push_stop(const registration::Stop& stop) {
  StopRec rec;
  // Assigns only the Stop part of the record, leaving the fields StopRec adds for the next line to
  // fill.
  static_cast<registration::Stop&>(rec) = stop;
  rec.scope = scope_stack.empty() ? gui::Id{} : scope_stack.back().first;
  stop_ids.insert(stop.id);
  widget_ids.insert(stop.widget);
  stops.push_back(std::move(rec));
  Acts acts;
  if (deferred && *deferred == stop.target()) {
    deferred.reset();
    // `rec` was moved from above, so the stored copy is entered.
    acts = enter_stop(stops.back(), FocusOrigin::Keyboard);
  }
  return acts;
}

Acts State::register_stop(const registration::Stop& stop, bool toolkit_focused) {
  if (stop.editor) {
    for (auto& r : stops) {
      // An editor registering again under the same id replaces its record in place and keeps its
      // position and scope. The filter is sent again only while the toolkit focus is on the
      // applied widget, since the facts behind it may have changed.
      if (!r.editor || r.id != stop.id) continue;
      widget_ids.insert(stop.widget);
      Acts acts;
      if (toolkit_focused && stop.widget == applied_widget) acts.push_back(Act::focus(stop.widget, filter_of(stop)));
      static_cast<registration::Stop&>(r) = stop;
      return acts;
    }
  }
  return push_stop(stop);
}

Acts State::enter_stop(const StopRec& rec_in, FocusOrigin origin) {
  // The record may live in a list that nothing below changes; copy what is needed anyway.
  const StopRec& rec = rec_in;
  const Target target = rec.target();
  if (const StopRec* old = stop_of_focus()) {
    const Target old_target = old->target();
    const gui::Id old_scope = old->scope;
    // Walks outward from the new stop's scope and notes the old stop as came_from in each
    // non-trapping, focus-returning scope that is being entered from outside. With B inside A,
    // moving from a stop in A to one in B marks B but not A. walk_limit() bounds both walks should
    // the parent links form a loop.
    gui::Id scope = rec.scope;
    std::size_t left = walk_limit();
    while (scope != gui::Id{} && left-- > 0) {
      const ScopeRec* s = scope_rec(scope);
      if (s == nullptr) break;
      if (!s->policy.trap && s->policy.returns_focus) {
        bool inside = false;
        // With no scopes from the previous pass there are no parents to climb, so only an exact
        // scope match counts as inside.
        if (last_scopes.empty()) {
          inside = old_scope == scope;
        } else {
          gui::Id o = old_scope;
          std::size_t n = walk_limit();
          while (o != gui::Id{} && n-- > 0) {
            if (o == scope) {
              inside = true;
              break;
            }
            const auto it = last_scopes.find(o);
            if (it == last_scopes.end()) break;
            o = it->second.parent;
          }
        }
        if (!inside) {
          if (auto it = scopes.find(scope); it != scopes.end()) it->second.came_from = old_target;
          if (auto it = last_scopes.find(scope); it != last_scopes.end()) it->second.came_from = old_target;
        }
      }
      scope = s->parent;
    }
  }
  const auto mapped = widget_stops.find(rec.widget);
  // Entering the stop that already has focus records no move, but still reveals it and sends the
  // focus act again.
  const bool again = rec.widget == focused_widget && mapped != widget_stops.end() && mapped->second == target;
  if (!again) moved_to = MovedTo{target, pass_number, origin};
  // Every entry, by key, pointer, request or return, brings the stop into view in its nearest
  // scroll area: its component hands its rectangle there when it settles.
  reveal = target;
  widget_stops.insert_or_assign(rec.widget, target);
  focused_widget = rec.widget;
  Acts acts;
  acts.push_back(Act::focus(rec.widget, filter_of(rec)));
  return acts;
}

Acts State::apply_target(const policy::FocusTarget& target) {
  Target t;
  if (const auto* d = std::get_if<policy::DocKey>(&target)) {
    auto it = docs.find(d->key);
    if (it == docs.end()) {
      it = last_docs.find(d->key);
      if (it == last_docs.end()) return {};
    }
    t = Target{it->second, std::nullopt};
  } else {
    t = std::get<Target>(target);
  }
  const StopRec* rec = find_stop(t);
  // find_stop() needs an equal part, so a target without one would miss a stop that has a part;
  // the first record with the same id is taken instead.
  if (rec == nullptr && !t.part) {
    for (const auto* list : {&stops, &last_stops}) {
      for (const auto& r : *list) {
        if (r.id == t.id) {
          rec = &r;
          break;
        }
      }
      if (rec != nullptr) break;
    }
  }
  if (rec != nullptr) {
    return enter_stop(*rec, FocusOrigin::Keyboard);
  }
  // Focus goes to the bare id with a default filter for now; push_stop() supplies the real widget
  // and filter.
  reveal = t;
  deferred = t;
  focused_widget = t.id;
  Acts acts;
  acts.push_back(Act::focus(t.id, {}));
  return acts;
}

// ---- The pass flow ----

void State::rotate() {
  // Swapping before clearing hands the older buffers back for reuse without copying.
  std::swap(stops, last_stops);
  stops.clear();
  empty_keeping_room(stop_ids);
  empty_keeping_room(widget_ids);
  std::swap(groups, last_groups);
  empty_keeping_room(groups);
  std::swap(row_groups, last_row_groups);
  // After the swap these are the older groups; their emptied row vectors go to the spare pool
  // before the groups are cleared.
  for (RowGroups& g : row_groups) {
    g.rows.clear();
    spare_rows.push_back(std::move(g.rows));
  }
  row_groups.clear();
  std::swap(docs, last_docs);
  empty_keeping_room(docs);
  std::swap(scopes, last_scopes);
  empty_keeping_room(scopes);
  std::swap(opened, last_opened);
  opened.clear();
  std::swap(held_parts, last_held_parts);
  held_parts.clear();
  scope_stack.clear();
  empty_keeping_room(body_starts);
  deferred.reset();
  canvases.clear();
}

}  // namespace tovrin_ui_contract::runtime::focus
