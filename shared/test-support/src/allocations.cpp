#include "tovrin_test_support/allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations_made{0};

// Out of line, so that the compiler does not pair the replaced new with free.
[[gnu::noinline]] void release_counted(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The standard library's temporary buffers ask for nothrow memory: left to the sanitizer's own
// form, it would be handed back to the free above and reported as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { release_counted(p); }
void operator delete(void* p, std::size_t) noexcept { release_counted(p); }

namespace tovrin_test_support::allocations {

long count() noexcept { return allocations_made.load(std::memory_order_relaxed); }

}  // namespace tovrin_test_support::allocations
