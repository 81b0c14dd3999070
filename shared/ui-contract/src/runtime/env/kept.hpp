#pragma once
// Scopes that a site of the layout copies from its parent's scope in every pass, kept per viewport:
// while the parent record and what the site sets in the copy stay the same, a pass gets the record
// of the latest pass again. So a steady pass copies no scope, and the scopes derived below it stay
// the same records too.

#include <absl/functional/function_ref.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env::kept {

// What a site sets in its copy, word for word; the words a site does not use stay 0.
using Edit = std::array<std::uint64_t, 4>;

// Two floats in one word, bit for bit.
inline std::uint64_t pair_bits(float a, float b) {
  return (std::uint64_t{std::bit_cast<std::uint32_t>(a)} << 32U) | std::bit_cast<std::uint32_t>(b);
}
// An optional float in one word: its bits and, above them, whether it is present.
inline std::uint64_t optional_bits(std::optional<float> v) {
  return v ? (std::uint64_t{1} << 32U) | std::bit_cast<std::uint32_t>(*v) : 0;
}

// `parent` as copied at `site` with `edit`: the copy a latest pass of the viewport made from the same
// record with the same edit, else `make()`'s, kept for the passes that follow. `make` copies `parent`
// and sets what `edit` says; a site that no pass reaches for two passes lets its copy go.
Env copy_of(const gui::Context& ctx, std::uint64_t site, const Env& parent, const Edit& edit,
            absl::FunctionRef<Env()> make);

}  // namespace tovrin_ui_contract::runtime::env::kept
