#pragma once
// The shown-command cache: whether a cached resolution still holds, and the wake that brings a
// viewport's cached resolutions up to date at the start of a pass.

#include <gui/id.hpp>

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/runtime/commands/board/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

// The board's and the view's words a cached resolution is checked against.
struct HoldWords {
  std::uint64_t generation = 0;
  std::uint64_t focus_revision = 0;
  std::uint64_t owner_changes = 0;
  std::uint64_t chain_changes = 0;
  std::uint64_t edit_changes = 0;
};

// Whether a cached resolution still holds; refreshes the key's gate words when only they moved.
bool holds(ResolveKey& key, const HoldWords& words,
           const absl::flat_hash_map<StateKey, std::uint64_t>& state_generations,
           const std::optional<std::pair<GateKey, GateAnswer>>& gate, const std::optional<Vantage>& vantage);

// Checks again the viewport's cached resolutions that can be stale, and resolves those that are.
void wake_shown(const gui::Context& ctx, gui::ViewportId viewport);

}  // namespace tovrin_ui_contract::runtime::commands::board
