/*
 * Keeps freed arrays for reuse in free lists, one for each power-of-two size. take_array pops a
 * block or asks the heap, and give_array pushes it back or frees it. Both work out the list from
 * the byte count, so a block must be given back with the count it was taken with. Each list has
 * its own lock.
 */
#include "gui/recycling.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace gui::detail {

namespace {

constexpr std::size_t SMALLEST_ARRAY_SHIFT = 4;
constexpr std::size_t ARRAY_CLASSES = std::bit_width(LARGEST_KEPT_ARRAY) - SMALLEST_ARRAY_SHIFT;
// Kept blocks per size: a class holds at most about 4 MiB, and at least a few of the largest.
constexpr std::size_t KEPT_BYTES_PER_CLASS = std::size_t{4} << 20;

// The link lives inside the free block itself, overwriting its old contents; the smallest size, 16
// bytes, has room for it.
struct ArrayBlock {
  ArrayBlock* next;
};

struct ArrayClass {
  std::mutex m;
  ArrayBlock* head = nullptr;
  std::size_t count = 0;
};

std::array<ArrayClass, ARRAY_CLASSES>& array_classes() {
  static auto* classes = new std::array<ArrayClass, ARRAY_CLASSES>;  // never destroyed, as for single blocks
  return *classes;
}

// 100 bytes round up to 128, whose bit width is 8, so the index is 8 - 1 - 4 = 3. Anything up to
// 16 bytes, zero included, gets index 0.
std::size_t array_class_of(std::size_t bytes) {
  const std::size_t rounded = std::bit_ceil(bytes < (std::size_t{1} << SMALLEST_ARRAY_SHIFT) ? (std::size_t{1} << SMALLEST_ARRAY_SHIFT) : bytes);
  return static_cast<std::size_t>(std::bit_width(rounded)) - 1 - SMALLEST_ARRAY_SHIFT;
}

std::size_t array_class_bytes(std::size_t index) { return std::size_t{1} << (index + SMALLEST_ARRAY_SHIFT); }

}  // namespace

void* take_array(std::size_t bytes) {
  const std::size_t index = array_class_of(bytes);
  ArrayClass& c = array_classes()[index];
  {
    std::lock_guard lock(c.m);
    if (c.head != nullptr) {
      ArrayBlock* b = c.head;
      c.head = b->next;
      --c.count;
      return b;
    }
  }
  // Allocates the full class size, not the bytes asked for, so that the block later fits any
  // request of its class.
  return ::operator new(array_class_bytes(index));
}

void give_array(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  const std::size_t index = array_class_of(bytes);
  ArrayClass& c = array_classes()[index];
  const std::size_t keep = std::max<std::size_t>(4, KEPT_BYTES_PER_CLASS / array_class_bytes(index));
  {
    std::lock_guard lock(c.m);
    if (c.count < keep) {
      c.head = new (p) ArrayBlock{c.head};
      ++c.count;
      return;
    }
  }
  ::operator delete(p);
}

}  // namespace gui::detail
