#include "tovrin_i18n/words.hpp"

#include <atomic>

namespace tovrin_i18n::words {

std::uint64_t next_generation() {
  static std::atomic<std::uint64_t> NEXT{0};
  return NEXT.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tovrin_i18n::words
