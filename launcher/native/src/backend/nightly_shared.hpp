#pragma once
// What the nightly channel's modules share: the build an install takes and a lookup's result.

#include <cstdint>

#include "backend/shared.hpp"

namespace palevo_launcher_native::backend {

// The one nightly build an install would take: equal selections name the same build, package
// and lookup generation, so a selection made before an invalidation never matches a later one.
struct NightlySelection {
  Release release;
  Asset asset;
  std::uint64_t generation = 0;
  PackageKind kind = PackageKind::Dmg;
  bool operator==(const NightlySelection&) const = default;
};

// One lookup's outcome and the lookup generation it was made under.
struct NightlyResult {
  nightly_lookup::Outcome outcome;
  std::uint64_t generation = 0;
  bool from_maker_api = false;  // else from the code host
};

// How long, in seconds, a nightly build's listing counts as fresh.
inline constexpr std::int64_t LISTING_FRESH = 7200;

// Differences and sums of Unix times that stop at the limits instead of wrapping.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
inline std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

}  // namespace palevo_launcher_native::backend
