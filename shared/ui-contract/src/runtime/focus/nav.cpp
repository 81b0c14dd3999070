/*
 * Moves focus inside groups of stops for the arrow, paging and Home/End keys, and builds the list
 * of entries that Tab walks. Both rest on Lists, which turns a group into slots: a stop directly
 * in it, or a child group standing for all its stops. A key climbs from the stop's group to the
 * first one that handles it, the stepping algorithm picks a slot by index, and a child group is
 * then entered at its arrival stop. The overloads that take a context only borrow the state and
 * call the ones that take it directly.
 */
#include "tovrin_ui_contract/runtime/focus/nav.hpp"

#include <algorithm>

#include <tovrin_behavior/nav/step.hpp>

#include "tovrin_ui_contract/runtime/focus.hpp"

namespace tovrin_ui_contract::runtime::focus::nav {

namespace {

namespace step = tovrin_behavior::nav::step;

// What the stepping algorithm sees of a group: only the number of slots and the first column.
class Members final : public step::NavOutline {
 public:
  Members(std::optional<std::size_t> first_column, std::size_t len) : first_column_(first_column), len_(len) {}
  std::size_t len() const override { return len_; }
  std::size_t depth(std::size_t) const override { return 0; }
  bool has_children(std::size_t) const override { return false; }
  bool open(std::size_t) const override { return false; }
  bool is_section(std::size_t) const override { return false; }
  bool enabled(std::size_t) const override { return true; }
  std::optional<std::size_t> row_len(std::size_t) const override { return 0; }
  std::ptrdiff_t column_shift(std::size_t, std::size_t) const override { return 0; }
  std::size_t columns() const override { return 1; }
  std::optional<std::size_t> first_column() const override { return first_column_; }
  std::optional<tovrin_behavior::geom::Rect> rect(std::size_t) const override { return std::nullopt; }

 private:
  std::optional<std::size_t> first_column_;
  std::size_t len_;
};

// A refusal does not end the key: roving_move goes on to the parent group. With the command
// modifier down, a group with jump_moves lets Left and Right go but still takes Up and Down.
bool handles(const registration::Group& g, NavMove m, MoveMods mods) {
  const bool jump = mods.command != 0;
  switch (m) {
    case NavMove::Left:
    case NavMove::Right:
      return (g.axes == registration::GroupAxes::Both || g.axes == registration::GroupAxes::Horizontal) &&
             !(jump && g.jump_moves);
    case NavMove::Up:
    case NavMove::Down: return g.axes == registration::GroupAxes::Both || g.axes == registration::GroupAxes::Vertical;
    case NavMove::PageUp:
    case NavMove::PageDown: return g.kind != registration::GroupKind::Plain && !jump;
    // The jump is refused only for the line unit; with another unit a jump_moves group still takes
    // Home and End.
    case NavMove::Home:
    case NavMove::End: return g.home_end && !(jump && g.jump_moves && mods.unit == MoveMods::UNIT_LINE);
  }
  return false;
}

NavMove mirror(NavMove m) {
  if (m == NavMove::Left) return NavMove::Right;
  if (m == NavMove::Right) return NavMove::Left;
  return m;
}

// Enters a stop as roving does: by keyboard.
Acts enter_by_key(State& s, const StopRec& rec) { return s.enter_stop(rec, FocusOrigin::Keyboard); }

// Owners are looked up as whole stops, without a part.
const StopRec* owner_stop(const State& s, gui::Id owner) {
  if (owner == gui::Id{}) return nullptr;
  return s.find_stop(Target{owner, std::nullopt});
}

}  // namespace

// Registered groups win over rows. A row has no group record of its own, so one is made up here
// from its row list, with the owner to go back to and no parent set.
std::optional<registration::Group> Lists::group(gui::Id id) const {
  if (const auto it = groups.find(id); it != groups.end()) return it->second;
  for (const auto& rg : rows) {
    // The search needs each row list sorted by id value; in an unsorted list a row could be missed
    // and its stops would count as ungrouped.
    if (std::binary_search(rg.rows.begin(), rg.rows.end(), id,
                           [](gui::Id a, gui::Id b) { return a.value() < b.value(); })) {
      registration::Group g;
      g.home_end = true;
      g.id = id;
      g.owner = rg.owner;
      g.row = true;
      g.mirrored = rg.flag;
      return g;
    }
  }
  return std::nullopt;
}

// Climbs from the stop's group until the parent is `g`. For a stop in C, with C inside B and B
// inside A, the slot in A is the child group B, and the slot in C is the stop itself.
std::optional<Lists::Slot> Lists::slot_in(const StopRec& stop, gui::Id g) const {
  if (!stop.group) return std::nullopt;
  gui::Id b = *stop.group;
  if (b == g) return Slot{&stop, {}};
  // The bound also ends the climb when parents form a ring.
  for (std::size_t i = 0; i < MAX_DEPTH - 1; ++i) {
    const auto rg = group(b);
    if (!rg || rg->parent == gui::Id{}) return std::nullopt;
    if (rg->parent == g) return Slot{nullptr, b};
    b = rg->parent;
  }
  return std::nullopt;
}

// Slots follow the order of the stops, and a child group takes the place of its first stop. Stops
// a, then b and c in child H, then d give the three slots a, H, d.
void Lists::slots(gui::Id g, Slots& out) const {
  out.clear();
  for (const auto& r : stops) {
    const auto slot = slot_in(r, g);
    if (!slot) continue;
    if (slot->stop == nullptr &&
        std::any_of(out.begin(), out.end(), [&](const Slot& o) { return o.stop == nullptr && o.sub == slot->sub; })) {
      continue;
    }
    out.push_back(*slot);
  }
}

// The stop that focus lands on when it enters a group: the remembered one while it is still
// registered under the group, else the first slot. When that slot is a child group the same choice
// is made again one level down, with the child's own remembered stop.
const StopRec* Lists::arrival(const registration::Group& first) const {
  std::optional<registration::Group> g = first;
  Slots found;
  for (std::size_t level = 0; level < MAX_DEPTH && g; ++level) {
    if (g->remembered) {
      for (const auto& r : stops) {
        if (r.id == g->remembered->id && r.part == g->remembered->part && slot_in(r, g->id)) return &r;
      }
    }
    slots(g->id, found);
    if (found.empty()) return nullptr;
    if (found.front().stop != nullptr) return found.front().stop;
    g = group(found.front().sub);
  }
  return nullptr;
}

// Gives back the id itself when the group is unknown or has no parent.
gui::Id Lists::outermost(gui::Id id) const {
  for (std::size_t i = 0; i < MAX_DEPTH; ++i) {
    const auto g = group(id);
    if (!g || g->parent == gui::Id{}) break;
    id = g->parent;
  }
  return id;
}

// ---- Moves ----

std::optional<Acts> roving_move(State& s, const Target& target, NavMove move, MoveMods mods, bool left_right) {
  // The result has three meanings: no value leaves the key unhandled, an empty list takes the key
  // without moving, and a filled list moves the focus.
  const StopRec* stop = s.find_stop(target);
  if (stop == nullptr) return std::nullopt;
  const Lists lists = Lists::last(s);
  std::optional<registration::Group> g;
  if (stop->group) {
    g = lists.group(*stop->group);
  } else if (stop->group_owner != gui::Id{}) {
    // A stop outside the group can still drive it as its owner, as a field above a list would:
    // only with Up and Down, only into a vertical group, and only when the stop is tab_always and
    // has not switched this off. It has no slot there, so `current` stays empty.
    auto owner = lists.group(stop->group_owner);
    if (owner && owner->axes == registration::GroupAxes::Vertical && (move == NavMove::Up || move == NavMove::Down) &&
        stop->tab_always && !stop->key_settings.owner_steps_off) {
      g = std::move(owner);
    }
  }
  if (!g) return std::nullopt;

  gui::Id came_up{};
  NavMove m = move;
  for (std::size_t level = 0;; ++level) {
    if (level >= MAX_DEPTH || !g) return std::nullopt;
    // Every level mirrors the key as it was pressed, not the result of the level below. Left from
    // a mirrored child in a mirrored parent is Right for both; mirroring twice would turn it back.
    m = left_right && g->mirrored ? mirror(move) : move;
    if (handles(*g, m, mods)) break;
    if (g->parent == gui::Id{}) return std::nullopt;
    came_up = g->id;
    g = lists.group(g->parent);
  }

  Lists::Slots slots;
  lists.slots(g->id, slots);
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto& sl = slots[i];
    // After a climb the position is the child group's slot, not the stop's: with slots a, H, d, a
    // key coming up from H starts at index 1.
    const bool hit = came_up != gui::Id{}
                         ? (sl.stop == nullptr && sl.sub == came_up)
                         : (sl.stop != nullptr ? sl.stop->id == target.id && sl.stop->part == target.part
                                               : std::any_of(lists.stops.begin(), lists.stops.end(), [&](const StopRec& r) {
                                                   if (r.id != target.id) return false;
                                                   const auto in = lists.slot_in(r, g->id);
                                                   return in && in->stop == nullptr && in->sub == sl.sub;
                                                 }));
    if (hit) {
      current = i;
      break;
    }
  }

  // Left at the start of a row goes back to the row's owner. The test uses the mirrored move, so
  // in a mirrored row with `left_right` set the Right key does this. Without an owner stop the key
  // is stepped as usual.
  if (m == NavMove::Left && g->row && current == std::size_t{0} && g->owner != gui::Id{}) {
    if (const StopRec* owner = owner_stop(s, g->owner)) return enter_by_key(s, *owner);
  }

  step::NavCursor cursor;
  // With no_current the algorithm steps as if nothing in the group had the focus.
  cursor.focus = g->no_current ? std::nullopt : current;
  // A paged group that gives no page size falls back to 10 slots, as the other kinds do.
  cursor.page = g->kind == registration::GroupKind::Paged && g->page != 0 ? g->page : 10;
  cursor.wrap = g->wraps;
  const Members members(g->first_column, slots.size());
  const auto result = step::step(g->step, members, cursor, m, mods);
  // At an edge a bubbling group leaves the key unhandled, while any other group swallows it.
  if (result.code == step::StepResult::Code::Nothing) {
    if (g->bubbles) return std::nullopt;
    // The in_place form makes a present but empty list; a plain empty optional would mean the key
    // was not handled.
    return std::optional<Acts>(std::in_place);
  }
  if (result.code != step::StepResult::Code::Moved || result.index >= slots.size()) return std::optional<Acts>(std::in_place);
  const auto& chosen = slots[result.index];
  if (chosen.stop != nullptr) return enter_by_key(s, *chosen.stop);
  // The chosen slot is a child group, so focus goes to the stop that arrival picks inside it.
  const auto sub = lists.group(chosen.sub);
  if (!sub) return std::nullopt;
  const StopRec* arrival = lists.arrival(*sub);
  if (arrival == nullptr) return std::nullopt;
  return enter_by_key(s, *arrival);
}

std::optional<Acts> enter_row(State& s, gui::Id row) {
  const Lists lists = Lists::last(s);
  const auto g = lists.group(row);
  if (!g) return std::nullopt;
  const StopRec* arrival = lists.arrival(*g);
  if (arrival == nullptr) return std::nullopt;
  return enter_by_key(s, *arrival);
}

// Succeeds only for a stop directly in a row whose owner is still a registered stop. The owner's
// id is returned beside the acts, so the caller knows where focus went.
std::optional<std::pair<gui::Id, Acts>> leave_row(State& s, const Target& target) {
  const StopRec* stop = s.find_stop(target);
  if (stop == nullptr || !stop->group) return std::nullopt;
  const auto g = Lists::last(s).group(*stop->group);
  if (!g || !g->row || g->owner == gui::Id{}) return std::nullopt;
  const StopRec* owner = owner_stop(s, g->owner);
  if (owner == nullptr) return std::nullopt;
  const gui::Id id = g->owner;
  return std::pair{id, enter_by_key(s, *owner)};
}

std::optional<Acts> roving_move(const gui::Context& ctx, const Target& target, NavMove move, MoveMods mods,
                                bool left_right) {
  return with_state(ctx, [&](State& s) noexcept { return roving_move(s, target, move, mods, left_right); });
}

std::optional<Acts> enter_row(const gui::Context& ctx, gui::Id row) {
  return with_state(ctx, [&](State& s) noexcept { return enter_row(s, row); });
}

std::optional<std::pair<gui::Id, Acts>> leave_row(const gui::Context& ctx, const Target& target) {
  return with_state(ctx, [&](State& s) noexcept { return leave_row(s, target); });
}

// Counts only stops directly in the row; those in a group nested inside it do not match.
bool row_has_stops(const gui::Context& ctx, gui::Id row) {
  return with_state(ctx, [&](State& s) noexcept {
    return std::any_of(s.last_stops.begin(), s.last_stops.end(), [&](const StopRec& r) { return r.group == row; });
  });
}

}  // namespace tovrin_ui_contract::runtime::focus::nav

namespace tovrin_ui_contract::runtime::focus {

std::optional<registration::Group> State::group(gui::Id id) const { return nav::Lists::last(*this).group(id); }

const StopRec* State::arrival(const registration::Group& g) const { return nav::Lists::last(*this).arrival(g); }

bool State::is_row_child(const StopRec& stop) const {
  if (!stop.group) return false;
  const auto g = group(*stop.group);
  return g && g->row;
}

bool State::in_row_child() const {
  const StopRec* s = stop_of_focus();
  return s != nullptr && is_row_child(*s);
}

// An empty scope takes in every stop of the last pass. The entries point into last_stops, so they
// must be dropped before that list changes.
void State::entries(gui::Id scope, bool all_controls, std::vector<Entry>& out) const {
  out.clear();
  const nav::Lists lists = nav::Lists::last(*this);
  absl::InlinedVector<gui::Id, 8> groups_met;
  for (const auto& r : last_stops) {
    if (scope != gui::Id{}) {
      bool keep = false;
      // With no scope records there are no parents to walk, so only stops registered directly in
      // the scope count.
      if (last_scopes.empty()) {
        keep = r.scope == scope;
      } else {
        gui::Id at = r.scope;
        std::size_t left = walk_limit();
        while (at != gui::Id{} && left-- > 0) {
          if (at == scope) {
            keep = true;
            break;
          }
          const auto it = last_scopes.find(at);
          if (it == last_scopes.end()) break;
          const auto& p = it->second.policy;
          const bool passed = p.trap || p.returns_focus || p.initial != policy::Initial::None ||
                              it->second.autofocus == policy::Autofocus::OnShowing;
          if (!passed) break;
          at = it->second.parent;
        }
      }
      if (!keep) continue;
    }
    if (r.group) {
      // A group is one Tab entry however deep its stops are nested, placed where its first stop
      // was met. A stop whose outermost group has no record is treated as ungrouped.
      const gui::Id outer = lists.outermost(*r.group);
      if (const auto g = lists.group(outer)) {
        // Rows stay out of the Tab order: their stops are reached through the owner, and
        // tab_reference counts them at the owner's place.
        if (g->row) continue;
        if (std::find(groups_met.begin(), groups_met.end(), outer) != groups_met.end()) continue;
        groups_met.push_back(outer);
        if (const StopRec* a = lists.arrival(*g)) out.push_back(Entry{a, outer});
        continue;
      }
    }
    // A selectable text is a stop for the pointer's selection and the copy keys; the keyboard
    // cannot hold it, and Tab left nothing focused there.
    if (!r.unreachable && !r.selection && (r.tab_always || all_controls)) out.push_back(Entry{&r, {}});
  }
}

}  // namespace tovrin_ui_contract::runtime::focus
