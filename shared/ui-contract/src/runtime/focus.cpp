/*
 * Keeps the record of focus stops and groups for a context and moves the toolkit's focus.
 * Decisions are made on the state inside with_state and come back as acts, which apply then
 * carries out in the toolkit once that borrow has ended. Stops are kept in the order they
 * register, and widgets of the application itself are taken in ahead of each new stop so that they
 * keep their place among them. A request acts at once during a pass and otherwise waits as pending
 * for the repaint it asks for.
 */
#include "tovrin_ui_contract/runtime/focus.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"
#include "tovrin_ui_contract/runtime/toolkit/focus.hpp"

namespace tovrin_ui_contract::runtime::focus {

// Counts batches of acts over all contexts, not single acts. facts hands it out, so a caller can
// see that focus was written since it last looked.
std::atomic<std::uint64_t> WRITES{0};

namespace {

// The toolkit's ordered list of focus-interested widgets, copied without allocating once warm.
thread_local std::vector<std::pair<gui::Id, bool>> APP_WIDGET_SCRATCH;

}  // namespace

// ---- Acts ----

void apply(const gui::Context& ctx, std::span<const Act> acts) {
  // An empty batch returns before the count, so it does not look like a write.
  if (acts.empty()) return;
  WRITES.fetch_add(1);
  for (const Act& act : acts) {
    if (act.kind == Act::Kind::Focus) {
      toolkit::focus::give(ctx, act.widget, act.filter);
      with_state(ctx, [&](State& s) noexcept { s.applied_widget = act.widget; });
    } else {
      toolkit::focus::release(ctx, act.widget);
    }
  }
}

// ---- Stops ----

void register_stop(const gui::Context& ctx, const registration::Stop& stop) {
  // Runs first so that application widgets made before this stop precede it in the list. The
  // stop's own widget is skipped, or it would be registered a second time as an application stop.
  take_app_widgets(ctx, stop.widget);
  // The toolkit is asked before the state is borrowed, and only for editors; other stops register
  // as not focused.
  const bool focused = stop.editor && toolkit::focus::has_focus(ctx, stop.widget);
  const Acts acts = with_state(ctx, [&](State& s) noexcept { return s.register_stop(stop, focused); });
  focus::apply(ctx, acts);
}

void register_group(const gui::Context& ctx, const registration::Group& group) {
  with_state(ctx, [&](State& s) noexcept { s.groups.insert_or_assign(group.id, group); });
}

std::optional<registration::Group> group_of(const gui::Context& ctx, gui::Id id) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<registration::Group> {
    // `groups` is searched first, so a registration there wins over an older one in `last_groups`.
    for (const GroupMap* list : {&s.groups, &s.last_groups}) {
      if (const auto it = list->find(id); it != list->end()) return it->second;
    }
    return std::nullopt;
  });
}

void register_row_groups(const gui::Context& ctx, gui::Id owner, bool flag, std::span<const gui::Id> rows) {
  with_state(ctx, [&](State& s) noexcept {
    // The rows go into a list a dropped group left, so a steady pass allocates none.
    std::vector<gui::Id> kept;
    if (!s.spare_rows.empty()) {
      kept = std::move(s.spare_rows.back());
      s.spare_rows.pop_back();
    }
    // assign reuses the list's capacity and replaces whatever it held. The rows are then sorted by
    // id value, so their order in the layout is lost.
    kept.assign(rows.begin(), rows.end());
    std::sort(kept.begin(), kept.end(), [](gui::Id a, gui::Id b) { return a.value() < b.value(); });
    s.row_groups.push_back(RowGroups{std::move(kept), owner, flag});
  });
}

void register_doc(const gui::Context& ctx, std::string_view key, gui::Id widget) {
  with_state(ctx, [&](State& s) noexcept {
    // Looking up by view first means a known key builds no string; it just gets its new widget.
    if (auto it = s.docs.find(absl::string_view(key.data(), key.size())); it != s.docs.end()) {
      it->second = widget;
    } else {
      s.docs.emplace(std::string(key), widget);
    }
  });
}

void takes_group_position(const gui::Context& ctx, gui::Id stop, gui::Id group) {
  with_state(ctx, [&](State& s) noexcept {
    // Searches from the end, so the latest matching registration is marked. Parts are passed over,
    // since a group's positions count whole stops.
    for (auto it = s.stops.rbegin(); it != s.stops.rend(); ++it) {
      if (it->id == stop && !it->part && it->group == group) {
        it->takes_position = true;
        return;
      }
    }
  });
}

std::size_t stop_count(const gui::Context& ctx) {
  // Takes in waiting application widgets first, so the count is the index the next stop will get.
  take_app_widgets(ctx, std::nullopt);
  return with_state(ctx, [](State& s) noexcept { return s.stops.size(); });
}

std::optional<StopRec> stop_rec(const gui::Context& ctx, const Target& target) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<StopRec> {
    // Returned as a copy, because the pointer is good only while the state is borrowed.
    if (const auto* r = s.find_stop(target)) return *r;
    return std::nullopt;
  });
}

std::optional<StopRec> focused_rec(const gui::Context& ctx) {
  const gui::Id widget = toolkit::focus::focused(ctx).value_or(gui::Id{});
  return with_state(ctx, [&](State& s) noexcept -> std::optional<StopRec> {
    // stop_of_focus works on the state, so the toolkit's present focus is noted there first; no
    // focus is noted as the default id.
    s.focused_widget = widget;
    if (const auto* r = s.stop_of_focus()) return *r;
    return std::nullopt;
  });
}

std::optional<Target> focused_stop(const gui::Context& ctx) {
  const auto widget = toolkit::focus::focused(ctx);
  if (!widget) return std::nullopt;
  return with_state(ctx, [&](State& s) noexcept -> std::optional<Target> {
    if (const auto it = s.widget_stops.find(*widget); it != s.widget_stops.end()) return it->second;
    for (const auto* list : {&s.stops, &s.last_stops}) {
      for (const auto& r : *list) {
        if (r.widget == *widget) return r.target();
      }
    }
    // A focused widget that no stop claims is named by its own id. None therefore means that
    // nothing has focus.
    return Target{*widget, std::nullopt};
  });
}

std::optional<policy::FocusTarget> first_stop_inside(const gui::Context& ctx, gui::Id scope, std::size_t first) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<policy::FocusTarget> {
    // `first` is the number of stops before the scope's content: if it was 5, the stop at index 5
    // is the first one inside. A scope that is itself a stop gives none, as does one that added no
    // stop.
    if (s.stop_ids.contains(scope) || first >= s.stops.size()) return std::nullopt;
    return s.stops[first].target();
  });
}

bool has_reachable_stop(const gui::Context& ctx, gui::Id stop) {
  return with_state(ctx, [&](State& s) noexcept {
    return std::any_of(s.stops.begin(), s.stops.end(), [&](const StopRec& r) { return r.id == stop && !r.unreachable; });
  });
}

std::vector<std::pair<gui::Id, access::SetPosition>> group_positions(const gui::Context& ctx, gui::Id group) {
  return with_state(ctx, [&](State& s) noexcept {
    std::vector<std::pair<gui::Id, access::SetPosition>> out;
    std::size_t n = 0;
    for (const auto& r : s.stops) {
      if (r.group == group && !r.part) ++n;
    }
    std::size_t i = 0;
    for (const auto& r : s.stops) {
      if (r.group != group || r.part) continue;
      // Size and index count all whole stops of the group, but only the marked ones are returned.
      // With three stops and the second marked, the result is size 3, index 1.
      if (r.takes_position) out.emplace_back(r.id, access::SetPosition{.size = n, .index = i});
      ++i;
    }
    return out;
  });
}

// ---- Requests ----

bool request(const gui::Context& ctx, const policy::FocusTarget& target) {
  // Measuring runs the layout without showing it, so a request made there is refused and the
  // caller is told by false.
  if (measure::depth(ctx) != 0) return false;
  if (frame::in_pass(ctx)) {
    with_state(ctx, [](State& s) noexcept { s.requested_in_pass = true; });
    request_now(ctx, target);
    return true;
  }
  // One request waits at a time; a later one replaces it.
  with_state(ctx, [&](State& s) noexcept { s.pending = target; });
  frame::request_repaint(ctx);
  return true;
}

void request_now(const gui::Context& ctx, const policy::FocusTarget& target) {
  const Acts acts = with_state(ctx, [&](State& s) noexcept { return s.apply_target(target); });
  focus::apply(ctx, acts);
}

// Prefers the component's whole stop and otherwise takes its first part in order. The acts are
// returned, not carried out, so the caller must pass them to apply. With no stop found, the state
// stays unchanged.
Acts take_request(const gui::Context& ctx, gui::Id component) {
  return with_state(ctx, [&](State& s) noexcept {
    const StopRec* found = nullptr;
    for (const auto& r : s.stops) {
      if (r.id != component) continue;
      if (!r.part) {
        found = &r;
        break;
      }
      if (found == nullptr) found = &r;
    }
    if (found == nullptr) return Acts{};
    s.autofocus_applied = true;
    return s.enter_stop(*found, FocusOrigin::Keyboard);
  });
}

void take_app_widgets(const gui::Context& ctx, std::optional<gui::Id> skip) {
  const std::size_t seen = with_state(ctx, [](State& s) noexcept { return s.app_widgets_seen; });
  auto& fresh = APP_WIDGET_SCRATCH;
  const std::size_t total = toolkit::focus::interest_since(ctx, seen, fresh);
  if (fresh.empty()) return;
  // Widgets a component made are its own stops' business, not the application's.
  std::erase_if(fresh, [&](const auto& w) { return (skip && w.first == *skip) || pointer::made_by_component(ctx, w.first); });
  const Acts acts = with_state(ctx, [&](State& s) noexcept {
    // The count also covers the widgets filtered out above, so the next call asks past them. It
    // never goes down.
    s.app_widgets_seen = std::max(s.app_widgets_seen, total);
    Acts out;
    for (const auto& [widget, text_input] : fresh) {
      // A widget already known to the state needs no second stop.
      if (s.widget_ids.contains(widget)) continue;
      registration::Stop stop;
      stop.id = widget;
      stop.widget = widget;
      stop.editor = true;
      // A text input stays a tab stop in its own right.
      stop.tab_always = text_input;
      for (const Act& a : s.push_stop(stop)) out.push_back(a);
    }
    return out;
  });
  focus::apply(ctx, acts);
}

// The outer none means no reveal waits for this component; an inner none means the reveal names no
// part. Taking it clears it, so a second call gets none, while another component's reveal stays.
std::optional<std::optional<PartRef>> take_reveal_of(const gui::Context& ctx, gui::Id component) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<std::optional<PartRef>> {
    if (!s.reveal || s.reveal->id != component) return std::nullopt;
    auto part = std::move(s.reveal->part);
    s.reveal.reset();
    return part;
  });
}

FocusFacts facts(const gui::Context& ctx, gui::Id component) {
  FocusFacts out;
  // Set even when the component has no focus, so the count can be compared in both cases.
  out.writes = WRITES.load();
  const auto stop = focused_stop(ctx);
  if (!stop || stop->id != component) return out;
  out.focused = true;
  out.part = stop->part;
  with_state(ctx, [&](State& s) noexcept {
    out.visible = s.focus_visible;
    // Arrival is reported only in the pass that the move belongs to; later passes still see the
    // focus but no arrival.
    if (s.moved_to && s.moved_to->target.id == component && s.moved_to->pass == s.pass_number) {
      out.arrived_part = s.moved_to->target.part;
      out.origin = s.moved_to->origin;
    }
  });
  return out;
}

void note_focused_part(const gui::Context& ctx, gui::Id component, gui::Rect rect) {
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, toolkit::pass::current_viewport(ctx));
  // One ring is kept per state, so a later note replaces it even if it comes from another
  // component.
  with_state(ctx, [&](State& s) noexcept { s.part_ring = State::PartRing{component, rect, pass}; });
}

std::optional<gui::Rect> focused_part_rect(const gui::Context& ctx, gui::Id component) {
  const std::uint64_t pass = toolkit::pass::pass_nr(ctx, toolkit::pass::current_viewport(ctx));
  return with_state(ctx, [&](State& s) noexcept -> std::optional<gui::Rect> {
    // A ring from an earlier pass is ignored, since the part may have moved since then.
    if (!s.part_ring || s.part_ring->component != component || s.part_ring->pass != pass) return std::nullopt;
    return s.part_ring->rect;
  });
}

std::optional<FocusOrigin> origin(const gui::Context& ctx, const Target& target) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<FocusOrigin> {
    // Only the latest move is known, and unlike in facts its pass does not matter.
    if (s.moved_to && s.moved_to->target == target) return s.moved_to->origin;
    return std::nullopt;
  });
}

std::optional<bool> tabbed_off(const gui::Context& ctx, gui::Id widget) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<bool> {
    if (s.tab_off.widget != widget) return std::nullopt;
    return s.tab_off.forward;
  });
}

std::optional<Target> pressed_stop(const gui::Context& ctx) {
  return with_state(ctx, [&](State& s) noexcept -> std::optional<Target> {
    if (!s.settle_plan || s.settle_plan->origin != PressFocus::Takes || s.settle_plan->stop == gui::Id{}) return std::nullopt;
    const StopRec* r = s.find_stop(Target{s.settle_plan->stop, s.settle_plan->part});
    // If the pressed part has no record of its own, the whole stop stands in for it.
    if (r == nullptr) r = s.find_stop(Target{s.settle_plan->stop, std::nullopt});
    if (r == nullptr) return std::nullopt;
    return r->target();
  });
}

}  // namespace tovrin_ui_contract::runtime::focus
