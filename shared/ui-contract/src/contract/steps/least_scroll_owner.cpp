// The initial answer of the scroll-owner queues: what collections need of them.
#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"

#include <algorithm>

namespace tovrin_ui_contract::contract::steps::scroll_owner {

// Moves are appended without merging, so an owner with several moves in a pass gets them all back
// in the order they were queued.
void queue_move(const gui::Context& ctx, gui::Id owner, QueuedMove move) {
  runtime::pass_state::with<ScrollMoves>(ctx, [&](ScrollMoves& s) noexcept { s.queued.emplace_back(owner, move); });
}

std::vector<QueuedMove> scroll_and_fallback_moves(const gui::Context& ctx, gui::Id owner, bool measuring) {
  return runtime::pass_state::with<ScrollMoves>(ctx, [&](ScrollMoves& s) noexcept {
    std::vector<QueuedMove> out;
    for (const auto& [id, move] : s.queued) {
      if (id == owner) out.push_back(move);
    }
    // A measuring run only copies the moves out, so the run that places the component still finds
    // them. Otherwise this owner's entries go, so that no move is handed out twice, and other
    // owners' entries stay.
    if (!measuring) std::erase_if(s.queued, [&](const auto& e) { return e.first == owner; });
    return out;
  });
}

void queue_reveal(const gui::Context& ctx, gui::Id owner, tovrin_behavior::geom::Rect target) {
  runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept {
    for (auto& [id, rect] : r.queued) {
      if (id == owner) {
        // The latest target replaces the earlier one in place, so an owner has at most one entry
        // and peek_reveal and take_reveal may stop at their first match.
        rect = target;
        return;
      }
    }
    r.queued.emplace_back(owner, target);
  });
}

std::optional<tovrin_behavior::geom::Rect> peek_reveal(const gui::Context& ctx, gui::Id owner) {
  return runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept -> std::optional<tovrin_behavior::geom::Rect> {
    for (const auto& [id, rect] : r.queued) {
      if (id == owner) return rect;
    }
    return std::nullopt;
  });
}

std::optional<tovrin_behavior::geom::Rect> take_reveal(const gui::Context& ctx, gui::Id owner) {
  return runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept -> std::optional<tovrin_behavior::geom::Rect> {
    const auto it = std::find_if(r.queued.begin(), r.queued.end(), [&](const auto& e) { return e.first == owner; });
    if (it == r.queued.end()) return std::nullopt;
    // The target is copied out first because erase invalidates the iterator.
    const auto rect = it->second;
    r.queued.erase(it);
    return rect;
  });
}

}  // namespace tovrin_ui_contract::contract::steps::scroll_owner
