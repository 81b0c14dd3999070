#pragma once
// Sums and differences of Unix times that stop at the limits instead of wrapping, as every stage of
// the developer channel reckons them.

#include <cstdint>

namespace palevo_launcher_native::backend::developer_channel {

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
