/*
 * Maps an icon pack's identifier to its IconSet by comparing it with a fixed table; the match is
 * exact and case-sensitive, and an unknown identifier gives an empty optional.
 */
#include "tovrin_ui_contract/primitives/svg_set.hpp"

#include <array>
#include <utility>

namespace tovrin_ui_contract::primitives::svg_set {

std::optional<IconSet> IconSet::of_pack(std::string_view pack) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> PACKS{{
      {"tovrin.lucide", LUCIDE},
      {"tovrin.phosphor", PHOSPHOR},
      {"tovrin.carbon", CARBON},
      {"tovrin.tabler", TABLER},
  }};
  for (const auto& [id, index] : PACKS) {
    if (id == pack) return IconSet{index};
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::primitives::svg_set
