#include "tovrin_ui_contract/runtime/keys/claims.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/keys/stage.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"

namespace tovrin_ui_contract::runtime::keys::claims {

void claim(const gui::Context& ctx, gui::Id id, const Chord& chord) {
  with_stage(ctx, [&](Stage& s) noexcept { s.claims.emplace_back(id, chord); });
}

void capture(const gui::Context& ctx, gui::Id id, const Chord& chord) {
  with_stage(ctx, [&](Stage& s) noexcept {
    const Owned entry{id, chord};
    if (std::find(s.captures.begin(), s.captures.end(), entry) == s.captures.end()) s.captures.push_back(entry);
  });
}

void hold_escape(const gui::Context& ctx, gui::Id id) {
  with_stage(ctx, [&](Stage& s) noexcept { s.escape_holders.push_back(id); });
}

bool take_claimed(const gui::Context& ctx, gui::Id id, const Chord& chord) {
  if (measure::active(ctx)) return false;
  return with_stage(ctx, [&](Stage& s) noexcept {
    const auto it = std::find(s.claimed_presses.begin(), s.claimed_presses.end(), Owned{id, chord});
    if (it == s.claimed_presses.end()) return false;
    s.claimed_presses.erase(it);
    return true;
  });
}

std::optional<std::pair<gui::Id, Chord>> fire_claimed(const gui::Context& ctx, gui::Id stop, std::optional<gui::Id> widget,
                                                      std::span<const Chord> own, std::span<const Chord> command_chords) {
  return with_stage(ctx, [&](Stage& s) noexcept -> std::optional<Owned> {
    const auto owner = [&](gui::Id id) { return id == stop || (widget && id == *widget); };
    const auto claimer_in = [&](const std::vector<Owned>& list, const Chord& c) -> std::optional<gui::Id> {
      const auto it = std::find_if(list.begin(), list.end(), [&](const Owned& e) { return e.second == c && owner(e.first); });
      if (it == list.end()) return std::nullopt;
      return it->first;
    };
    for (const Chord& c : command_chords) {
      auto claimer = claimer_in(s.standing_claims, c);
      if (!claimer) claimer = claimer_in(s.claims, c);
      if (!claimer && std::find(own.begin(), own.end(), c) != own.end()) claimer = stop;
      if (!claimer) continue;
      s.fired_claims.emplace_back(*claimer, c);
      return s.fired_claims.back();
    }
    return std::nullopt;
  });
}

}  // namespace tovrin_ui_contract::runtime::keys::claims
