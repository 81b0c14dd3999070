/*
 * Matches accessibility updates to the viewports that produced them, using a stack of ended passes
 * and a list with at most one update per viewport. The end of a pass must be noted before its
 * output is recorded, because recording takes the newest noted viewport.
 */
#include "runtime/toolkit/settled.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/type_id.hpp"

namespace tovrin_ui_contract::runtime::toolkit::settled {

namespace {

using SettledService = toolkit::memory::Service<Settled>;

}  // namespace

void note_ended(const gui::Context& ctx, gui::ViewportId viewport) {
  SettledService::run(ctx, [&](Settled& s) noexcept { s.ended.push_back(viewport); });
}

void record(const gui::Context& ctx, const std::optional<gui::access::TreeUpdate>& update) {
  // Closed viewports' updates go with the frame's pruning.
  frame::register_prune(ctx, type_id::of<Settled>(), &prune);
  // Copied before the service runs, so that the step inside can move the update into the list.
  std::optional<gui::access::TreeUpdate> copy = update;
  SettledService::run(ctx, [&](Settled& s) noexcept {
    if (s.ended.empty()) return;
    // Newest first: when A ends and then B, the first update recorded goes to B and the next to A.
    const gui::ViewportId viewport = s.ended.back();
    s.ended.pop_back();
    auto it = std::find_if(s.updates.begin(), s.updates.end(), [&](const auto& u) { return u.first == viewport; });
    if (!copy) {
      // Erased rather than kept, so that update_of does not answer with a tree from an earlier
      // pass.
      if (it != s.updates.end()) s.updates.erase(it);
    } else if (it != s.updates.end()) {
      it->second = std::move(*copy);
    } else {
      s.updates.emplace_back(viewport, std::move(*copy));
    }
  });
}

std::optional<gui::access::TreeUpdate> update_of(const gui::Context& ctx, gui::ViewportId viewport) {
  return SettledService::run(ctx, [&](Settled& s) noexcept -> std::optional<gui::access::TreeUpdate> {
    for (const auto& [v, u] : s.updates) {
      if (v == viewport) return u;
    }
    return std::nullopt;
  });
}

void prune(const gui::Context& ctx, std::span<const gui::ViewportId> live) {
  SettledService::run(ctx, [&](Settled& s) noexcept {
    std::erase_if(s.updates, [&](const auto& u) { return std::find(live.begin(), live.end(), u.first) == live.end(); });
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::settled
