#include "tovrin_ui_contract/contract/steps/scroll_owner.hpp"

#include <algorithm>
#include <variant>

#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "tovrin_ui_contract/runtime/toolkit/repaint.hpp"

namespace tovrin_ui_contract::contract::steps::scroll_owner {

namespace {

using tovrin_behavior::intent::Intent;

// The platform accessibility action that asks to scroll the target into view.
constexpr std::uint8_t SCROLL_INTO_VIEW = 15;

tovrin_behavior::geom::Rect owner_rect(gui::Rect r) {
  return tovrin_behavior::geom::Rect{{r.min.x, r.min.y}, {r.max.x, r.max.y}};
}

// Takes the untaken moves the filter accepts, in order.
template <class Accept>
std::vector<QueuedMove> take_moves(CxCore& core, Accept accept) {
  std::vector<QueuedMove> out;
  for (auto& [intent, taken] : core.intents.items) {
    if (taken) continue;
    const auto* m = std::get_if<Intent::Move>(&intent.kind);
    if (m == nullptr || !accept(m->move)) continue;
    taken = true;
    out.push_back({m->move, m->mods});
  }
  return out;
}

void append_moves(const gui::Context& ctx, gui::Id owner, const std::vector<QueuedMove>& moves, bool fallback) {
  runtime::pass_state::with<ScrollMoves>(ctx, [&](ScrollMoves& s) noexcept {
    for (const QueuedMove& m : moves) s.entries.push_back({owner, m.mods, m.move, fallback});
  });
}

template <class Pick>
std::vector<QueuedMove> owner_moves(const gui::Context& ctx, gui::Id owner, bool keep, Pick pick) {
  return runtime::pass_state::with<ScrollMoves>(ctx, [&](ScrollMoves& s) noexcept {
    std::vector<QueuedMove> out;
    for (const MoveEntry& e : s.entries) {
      if (e.owner == owner) pick(out, e);
    }
    if (!keep) std::erase_if(s.entries, [&](const MoveEntry& e) { return e.owner == owner; });
    return out;
  });
}

}  // namespace

void route_to_scroll_owner(CxCore& core, const runtime::env::Env& env) {
  const auto& room = env->room;
  const std::optional<gui::Id> self = core.response ? std::optional(core.response->id()) : std::nullopt;
  if (room.fallback_owner && room.fallback_owner != self) {
    const auto moves = take_moves(core, [](NavMove) { return true; });
    for (const QueuedMove& m : moves) {
      if (kept_move(m.move)) core.steps.fallback_moves.push_back(m.move);
    }
    if (!moves.empty()) {
      append_moves(core.ctx, *room.fallback_owner, moves, true);
      runtime::toolkit::repaint::request(core.ctx);
    }
  }
  const auto moves = take_moves(core, [](NavMove m) { return !kept_move(m); });
  const auto request = core.intents.take_access_where(
      [](const tovrin_behavior::intent::AccessRequest& r) { return r.action == SCROLL_INTO_VIEW; });
  if (!room.scroll_owner || (moves.empty() && !request)) return;
  append_moves(core.ctx, *room.scroll_owner, moves, false);
  if (request) queue_reveal(core.ctx, *room.scroll_owner, owner_rect(core.rect));
  runtime::toolkit::repaint::request(core.ctx);
}

void queue_move(const gui::Context& ctx, gui::Id owner, QueuedMove move, bool fallback) {
  append_moves(ctx, owner, {move}, fallback);
}

void queue_reveal(const gui::Context& ctx, gui::Id owner, tovrin_behavior::geom::Rect target) {
  runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept {
    r.entries.push_back({RevealEntry::Kind::Rect, target, gui::Id{}, owner});
  });
}

void queue_child_reveal(const gui::Context& ctx, gui::Id owner, gui::Id child) {
  runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept {
    r.entries.push_back({RevealEntry::Kind::Child, {}, child, owner});
  });
}

std::vector<QueuedMove> scroll_moves(const gui::Context& ctx, gui::Id owner, bool keep) {
  return owner_moves(ctx, owner, keep, [](std::vector<QueuedMove>& out, const MoveEntry& e) {
    out.push_back({e.move, e.mods});
  });
}

SplitMoves scroll_and_fallback_moves(const gui::Context& ctx, gui::Id owner, bool keep) {
  SplitMoves out;
  const auto all = owner_moves(ctx, owner, keep, [&](std::vector<QueuedMove>& list, const MoveEntry& e) {
    (e.fallback ? out.fallback : list).push_back({e.move, e.mods});
  });
  out.regular = all;
  return out;
}

namespace {
template <class Found>
auto first_reveal(const gui::Context& ctx, gui::Id owner, RevealEntry::Kind kind, bool take, Found found) {
  return runtime::pass_state::with<Reveals>(ctx, [&](Reveals& r) noexcept {
    const auto it = std::find_if(r.entries.begin(), r.entries.end(),
                                 [&](const RevealEntry& e) { return e.owner == owner && e.kind == kind; });
    decltype(found(*it)) out{};
    if (it == r.entries.end()) return out;
    out = found(*it);
    if (take) r.entries.erase(it);
    return out;
  });
}
}  // namespace

std::optional<tovrin_behavior::geom::Rect> peek_reveal(const gui::Context& ctx, gui::Id owner) {
  return first_reveal(ctx, owner, RevealEntry::Kind::Rect, false,
                      [](const RevealEntry& e) { return std::optional(e.rect); });
}

std::optional<tovrin_behavior::geom::Rect> take_reveal(const gui::Context& ctx, gui::Id owner) {
  return first_reveal(ctx, owner, RevealEntry::Kind::Rect, true,
                      [](const RevealEntry& e) { return std::optional(e.rect); });
}

std::optional<gui::Id> child_reveal(const gui::Context& ctx, gui::Id owner, bool keep) {
  return first_reveal(ctx, owner, RevealEntry::Kind::Child, !keep,
                      [](const RevealEntry& e) { return std::optional(e.child); });
}

}  // namespace tovrin_ui_contract::contract::steps::scroll_owner
