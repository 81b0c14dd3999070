#pragma once
// What components hand their scroll owner within a pass: navigation moves they did not use and
// rectangles or children to bring into view. Entries are routed by the owner's id; the owner takes
// its own later in the same pass.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/intent.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract {
struct CxCore;
}  // namespace tovrin_ui_contract::contract

namespace tovrin_ui_contract::contract::steps::scroll_owner {

using tovrin_behavior::intent::MoveMods;
using tovrin_behavior::intent::NavMove;

struct QueuedMove {
  NavMove move = NavMove::Down;
  MoveMods mods{};
  friend bool operator==(QueuedMove, QueuedMove) = default;
};

struct MoveEntry {
  gui::Id owner{};
  MoveMods mods{};
  NavMove move = NavMove::Down;
  bool fallback = false;  // routed to a fallback owner
};

struct ScrollMoves {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::ScrollMoves;
  std::vector<MoveEntry> entries{};
};

struct RevealEntry {
  enum class Kind : std::uint8_t { Rect = 0, Child = 1 };
  Kind kind = Kind::Rect;
  tovrin_behavior::geom::Rect rect{};  // a rect entry's
  gui::Id child{};                     // a child entry's
  gui::Id owner{};
};

struct Reveals {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::Reveals;
  std::vector<RevealEntry> entries{};
};

// The arrows are the moves a component may keep for itself.
constexpr bool kept_move(NavMove m) {
  return m == NavMove::Left || m == NavMove::Right || m == NavMove::Up || m == NavMove::Down;
}

// The state step's routing: untaken navigation moves go to the fallback owner (all of them) or the
// scroll owner (moves above 3), an untaken scroll-into-view request becomes a reveal of the
// component's rectangle. Without an owner what was taken is dropped.
void route_to_scroll_owner(CxCore& core, const runtime::env::Env& env);

// Writers for code that routes by hand; entries keep their order.
void queue_move(const gui::Context& ctx, gui::Id owner, QueuedMove move, bool fallback = false);
void queue_reveal(const gui::Context& ctx, gui::Id owner, tovrin_behavior::geom::Rect target);
void queue_child_reveal(const gui::Context& ctx, gui::Id owner, gui::Id child);

// The owner's moves in routing order, regular and fallback alike; taken unless `keep`.
std::vector<QueuedMove> scroll_moves(const gui::Context& ctx, gui::Id owner, bool keep);
struct SplitMoves {
  std::vector<QueuedMove> regular{};
  std::vector<QueuedMove> fallback{};
};
// The same moves, the regular ones apart from the fallback ones.
SplitMoves scroll_and_fallback_moves(const gui::Context& ctx, gui::Id owner, bool keep);

// The first rect entry of the owner: looked at, or taken.
std::optional<tovrin_behavior::geom::Rect> peek_reveal(const gui::Context& ctx, gui::Id owner);
std::optional<tovrin_behavior::geom::Rect> take_reveal(const gui::Context& ctx, gui::Id owner);
// The first child entry of the owner; taken unless `keep`.
std::optional<gui::Id> child_reveal(const gui::Context& ctx, gui::Id owner, bool keep);

}  // namespace tovrin_ui_contract::contract::steps::scroll_owner
