#pragma once
// The fingerprint of everything in an environment that a resolved style can depend on.

#include <cstdint>
#include <utility>

namespace tovrin_ui_contract::runtime::theme::style_key {

struct EnvKey {
  std::uint64_t value = 0;

  // Hashes identity, value, the scale's bits, kind, flag and second identity, in that order; the
  // scale comes back beside the key.
  static std::pair<EnvKey, float> new_(std::uint64_t identity, std::uint32_t value, std::uint8_t kind, bool flag,
                                       std::uint64_t second_identity, float scale);
  // Narrows a key by one further value; not symmetric.
  static EnvKey folded(EnvKey key, std::uint64_t value);
  // What a component run folds in: nothing for 0, else v + 1.
  static EnvKey folded_small(EnvKey key, std::uint64_t v) { return v == 0 ? key : folded(key, v + 1); }

  friend constexpr bool operator==(EnvKey, EnvKey) = default;
};

}  // namespace tovrin_ui_contract::runtime::theme::style_key
