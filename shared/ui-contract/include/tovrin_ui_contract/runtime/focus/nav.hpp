#pragma once
// Roving focus inside focus groups: arrows, pages, Home and End step among a group's members (stops
// and nested groups) instead of moving along the Tab order; rows of a list are entered and left.

#include <gui/id.hpp>

#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/focus/state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::focus::nav {

using tovrin_behavior::intent::MoveMods;
using tovrin_behavior::intent::NavMove;

// Groups nest at most this deep.
inline constexpr std::size_t MAX_DEPTH = 8;

// A read-only view of one pass's stops, groups and rows.
struct Lists {
  const std::vector<StopRec>& stops;
  const GroupMap& groups;
  const std::vector<RowGroups>& rows;

  static Lists last(const State& s) { return {s.last_stops, s.last_groups, s.last_row_groups}; }
  static Lists current(const State& s) { return {s.stops, s.groups, s.row_groups}; }

  // A member of a group: one of its stops, or a group nested in it.
  struct Slot {
    const StopRec* stop = nullptr;
    gui::Id sub{};
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  using Slots = absl::InlinedVector<Slot, 16>;

  std::optional<registration::Group> group(gui::Id id) const;
  std::optional<Slot> slot_in(const StopRec& stop, gui::Id group) const;
  void slots(gui::Id group, Slots& out) const;
  const StopRec* arrival(const registration::Group& g) const;
  gui::Id outermost(gui::Id group) const;
};

// The state-level moves; the context operations below run them on the current viewport's state.
std::optional<Acts> roving_move(State& s, const Target& target, NavMove move, MoveMods mods, bool left_right);
std::optional<Acts> enter_row(State& s, gui::Id row);
std::optional<std::pair<gui::Id, Acts>> leave_row(State& s, const Target& target);

// None when no group handles the move; an empty list when one handled it without moving.
std::optional<Acts> roving_move(const gui::Context& ctx, const Target& target, NavMove move, MoveMods mods,
                                bool left_right);
std::optional<Acts> enter_row(const gui::Context& ctx, gui::Id row);
std::optional<std::pair<gui::Id, Acts>> leave_row(const gui::Context& ctx, const Target& target);
bool row_has_stops(const gui::Context& ctx, gui::Id row);

}  // namespace tovrin_ui_contract::runtime::focus::nav
