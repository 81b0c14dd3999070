/*
 * Trims the texture map by sorting the entries last used before the given frame by age, then key,
 * and erasing just the excess: 260 entries with ten older ones lose the four oldest.
 */
#include "primitives/textures/loaded.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovrin_ui_contract::primitives::textures {

void Loaded::evict(std::uint64_t frame) {
  if (entries.size() <= LIMIT) return;
  std::size_t excess = entries.size() - LIMIT;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> stale;  // (last used, key)
  for (const auto& [key, entry] : entries) {
    if (entry.last_used < frame) stale.emplace_back(entry.last_used, key);
  }
  std::sort(stale.begin(), stale.end());
  for (const auto& [used, key] : stale) {
    if (excess == 0) break;
    entries.erase(key);
    --excess;
  }
}

}  // namespace tovrin_ui_contract::primitives::textures
