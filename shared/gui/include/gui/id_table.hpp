#pragma once
// A hash table from ids to small values that keeps its memory when cleared: per-pass records are
// rebuilt every frame, and a node-based map would allocate once per widget per frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/id.hpp"

namespace gui {

template <class V>
class IdTable {
 public:
  const V* find(Id id) const {
    if (size_ == 0) return nullptr;
    for (std::size_t i = home(id);; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;
      if (s.key == id) return &s.value;
    }
  }
  V* find(Id id) { return const_cast<V*>(static_cast<const IdTable&>(*this).find(id)); }
  bool contains(Id id) const { return find(id) != nullptr; }

  // The value of the id, value-initialised when it was not there.
  V& operator[](Id id) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t i = home(id);; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_) {
        s = Slot{id, V{}, stamp_};
        ++size_;
        return s.value;
      }
      if (s.key == id) return s.value;
    }
  }

  // Empties the table; its slots stay for the next fill.
  void clear() noexcept {
    if (size_ == 0) return;
    size_ = 0;
    if (++stamp_ == 0) {
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Calls f(id, value) for every entry, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    if (size_ == 0) return;
    for (const Slot& s : slots_) {
      if (s.stamp == stamp_) f(s.key, s.value);
    }
  }

 private:
  struct Slot {
    Id key{};
    V value{};
    std::uint32_t stamp = 0;  // the slot is in use when it equals the table's stamp
  };

  std::size_t mask() const { return slots_.size() - 1; }
  // Fibonacci hashing: ids made from small constants spread as well as hashed ones.
  std::size_t home(Id id) const { return static_cast<std::size_t>((id.value() * 0x9E3779B97F4A7C15ULL) >> shift_); }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::uint32_t old_stamp = stamp_;
    const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_.assign(capacity, Slot{});
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    stamp_ = 1;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.stamp == old_stamp) (*this)[s.key] = s.value;
    }
  }

  std::vector<Slot> slots_{};
  std::size_t size_ = 0;
  std::uint32_t stamp_ = 1;
  unsigned shift_ = 64;
};

}  // namespace gui
