#pragma once
// An allocator that keeps freed single objects of one size on a list and hands them out
// again, so records made and dropped every pass (shared records, one-element lists) cost no heap
// call once warm.

#include <cstddef>
#include <mutex>
#include <new>

namespace gui::detail {

template <std::size_t Size>
struct RecycledBlocks {
  struct Block {
    Block* next;
  };
  static constexpr std::size_t KEEP = 4096;

  // One list per size for the whole process: a lock costs less than the heap, and no thread-local
  // state has to outlive its thread. The kept blocks are reachable from here until the process ends.
  struct List {
    std::mutex m;
    Block* head = nullptr;
    std::size_t count = 0;
  };
  static List& list() {
    static List* l = new List;  // never destroyed: frees may come during static destruction
    return *l;
  }

  static void* take() {
    List& l = list();
    {
      std::lock_guard lock(l.m);
      if (l.head != nullptr) {
        Block* b = l.head;
        l.head = b->next;
        --l.count;
        return b;
      }
    }
    return ::operator new(Size);
  }

  static void give(void* p) noexcept {
    List& l = list();
    {
      std::lock_guard lock(l.m);
      if (l.count < KEEP) {
        l.head = new (p) Block{l.head};
        ++l.count;
        return;
      }
    }
    ::operator delete(p);
  }
};

template <class T>
struct Recycling {
  using value_type = T;
  Recycling() = default;
  template <class U>
  Recycling(const Recycling<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(RecycledBlocks<block_size()>::take());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete(static_cast<void*>(p));
      return;
    }
    RecycledBlocks<block_size()>::give(p);
  }

  template <class U>
  friend bool operator==(const Recycling&, const Recycling<U>&) noexcept {
    return true;
  }

 private:
  static constexpr std::size_t block_size() {
    return sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T);
  }
};

}  // namespace gui::detail
