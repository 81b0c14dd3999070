#pragma once
// The icon sets whose drawings the icon catalogue holds.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovrin_ui_contract::primitives::svg_set {

struct IconSet {
  std::uint8_t index = 0;

  static constexpr std::uint8_t LUCIDE = 0;
  static constexpr std::uint8_t PHOSPHOR = 1;
  static constexpr std::uint8_t CARBON = 2;
  static constexpr std::uint8_t TABLER = 3;

  // "tovrin.lucide", "tovrin.phosphor", "tovrin.carbon", "tovrin.tabler"; none for any other text.
  static std::optional<IconSet> of_pack(std::string_view pack);

  friend constexpr bool operator==(IconSet, IconSet) = default;
};

}  // namespace tovrin_ui_contract::primitives::svg_set
