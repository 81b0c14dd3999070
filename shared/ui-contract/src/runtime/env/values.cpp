/*
 * Gives a boolean value its style hash, taken over a single byte of 1 or 0, and prints an id as in
 * ArenaId(7).
 */
#include "tovrin_ui_contract/runtime/env/values.hpp"

#include <cstddef>

#include <fmt/format.h>
#include <tovrin_hash/siphash13.hpp>

namespace tovrin_ui_contract::runtime::env::values {

std::optional<std::uint64_t> InBar::style_hash(const InBar& v) {
  const std::byte b{static_cast<unsigned char>(v.value ? 1 : 0)};
  return tovrin_hash::siphash13::hash(std::span(&b, 1));
}

std::string ArenaId::debug() const { return fmt::format("ArenaId({})", value); }

}  // namespace tovrin_ui_contract::runtime::env::values
