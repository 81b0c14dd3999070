#pragma once
// The times every stage of the developer channel reckons with: how long a listing counts as fresh,
// and sums and differences of Unix times that stop at the limits instead of wrapping.

#include <cstdint>

namespace palevo_launcher_native::backend::developer_channel {

// How long, in seconds, a nightly build's listing counts as fresh.
inline constexpr std::int64_t LISTING_FRESH = 7200;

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

}  // namespace palevo_launcher_native::backend::developer_channel
