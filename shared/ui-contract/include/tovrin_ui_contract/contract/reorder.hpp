#pragma once
// Reordering rules shared by collections and scrollable bodies: where selected items go when the
// keyboard moves them, where a pointer drop lands in a tree, and the rule that only one scrollable
// area per viewport takes an edge step in a pass while something is dragged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <tovrin_behavior/nav/step.hpp>

#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::runtime::keys::intents {
struct Intents;
}  // namespace tovrin_ui_contract::runtime::keys::intents

namespace tovrin_ui_contract::contract::reorder {

using tovrin_behavior::nav::step::NavOutline;
using runtime::drag::DropMark;

struct MoveTarget {
  std::optional<std::size_t> parent{};  // absent at the top level and in flat collections
  std::size_t gap = 0;                  // insertion position in the current order
  friend bool operator==(const MoveTarget&, const MoveTarget&) = default;
};

struct TreeGap {
  std::optional<std::size_t> parent{};
  std::size_t gap = 0;
  DropMark mark{};
  friend bool operator==(const TreeGap&, const TreeGap&) = default;
};

// Whether an edge step was taken in a viewport this pass.
struct EdgeStepTaken {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::EdgeSteps;
  bool taken = false;
};

// Takes a pending move-item intent: (toward the end, to the end).
std::optional<std::pair<bool, bool>> take_move_item(runtime::keys::intents::Intents& intents);

// `moved` holds at least one position, ascending; `outline` is absent for flat collections.
std::optional<MoveTarget> key_move(std::size_t n, const NavOutline* outline, std::span<const std::size_t> moved,
                                   bool toward_end, bool to_end);

// The drop gap at the pointer over item `i` with rectangle `rect` in view coordinates.
TreeGap tree_gap_at(const NavOutline& outline, std::size_t i, runtime::drag::Rect rect, bool right_to_left,
                    float indent, float px, float py);

void mark_edge_step(const gui::Context& ctx);
bool edge_step_taken(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::contract::reorder
