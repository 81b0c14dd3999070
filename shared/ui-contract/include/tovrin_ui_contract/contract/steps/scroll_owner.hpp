#pragma once
// What scroll owners are asked this pass: the navigation moves queued for an owner (Page Down,
// Home, …) and the rectangle a descendant asked to reveal.

#include <gui/id.hpp>

#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::contract::steps::scroll_owner {

struct QueuedMove {
  tovrin_behavior::intent::NavMove move = tovrin_behavior::intent::NavMove::Down;
  tovrin_behavior::intent::MoveMods mods{};
  friend bool operator==(QueuedMove, QueuedMove) = default;
};

struct ScrollMoves {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::ScrollMoves;
  std::vector<std::pair<gui::Id, QueuedMove>> queued{};
};

struct Reveals {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::Reveals;
  std::vector<std::pair<gui::Id, tovrin_behavior::geom::Rect>> queued{};
};

void queue_move(const gui::Context& ctx, gui::Id owner, QueuedMove move);
// The owner's queued moves in order: looked at while measuring, taken otherwise.
std::vector<QueuedMove> scroll_and_fallback_moves(const gui::Context& ctx, gui::Id owner, bool measuring);

// A later request for the same owner replaces the earlier one.
void queue_reveal(const gui::Context& ctx, gui::Id owner, tovrin_behavior::geom::Rect target);
std::optional<tovrin_behavior::geom::Rect> peek_reveal(const gui::Context& ctx, gui::Id owner);
std::optional<tovrin_behavior::geom::Rect> take_reveal(const gui::Context& ctx, gui::Id owner);

}  // namespace tovrin_ui_contract::contract::steps::scroll_owner
