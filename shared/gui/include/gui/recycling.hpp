#pragma once
// An allocator that keeps freed single objects of one size on a per-thread list and hands them out
// again, so records made and dropped every pass (shared records, one-element lists) cost no heap
// call once warm.

#include <cstddef>
#include <new>

namespace gui::detail {

template <std::size_t Size>
struct RecycledBlocks {
  struct Block {
    Block* next;
  };
  static constexpr std::size_t KEEP = 4096;

  // Trivially destructible, so it stays usable while other thread-locals are destroyed.
  struct List {
    Block* head = nullptr;
    std::size_t count = 0;
    bool closed = false;
  };
  // Frees the kept blocks when the thread ends; later frees go straight to the heap.
  struct Reaper {
    ~Reaper() {
      List& l = list();
      l.closed = true;
      while (l.head != nullptr) {
        Block* b = l.head;
        l.head = b->next;
        ::operator delete(static_cast<void*>(b));
      }
      l.count = 0;
    }
  };

  static List& list() {
    thread_local List l;
    return l;
  }

  static void* take() {
    thread_local Reaper reaper;
    (void)reaper;
    List& l = list();
    if (l.head != nullptr) {
      Block* b = l.head;
      l.head = b->next;
      --l.count;
      return b;
    }
    return ::operator new(Size);
  }

  static void give(void* p) noexcept {
    List& l = list();
    if (l.closed || l.count >= KEEP) {
      ::operator delete(p);
      return;
    }
    l.head = new (p) Block{l.head};
    ++l.count;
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
