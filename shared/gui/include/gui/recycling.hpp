#pragma once
// An allocator that keeps freed blocks on lists and hands them out again, so records and lists
// made and dropped every pass (shared records, shape lists, short point lists) cost no heap call
// once warm. Single objects keep a list per exact size; arrays are rounded up to a power of two.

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

// Arrays of up to this many bytes are kept; larger ones go to the heap every time.
inline constexpr std::size_t LARGEST_KEPT_ARRAY = std::size_t{1} << 20;
// A block of at least `bytes` (rounded up to a power of two, at least 16); `give_array` takes
// the same `bytes` back.
void* take_array(std::size_t bytes);
void give_array(void* p, std::size_t bytes) noexcept;

template <class T>
struct Recycling {
  using value_type = T;
  Recycling() = default;
  template <class U>
  Recycling(const Recycling<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    // Checked here, not in the class: a list may name an element type before it is complete.
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 1) return static_cast<T*>(RecycledBlocks<block_size()>::take());
    if (n > LARGEST_KEPT_ARRAY / sizeof(T)) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(take_array(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1) {
      RecycledBlocks<block_size()>::give(p);
    } else if (n > LARGEST_KEPT_ARRAY / sizeof(T)) {
      ::operator delete(static_cast<void*>(p));
    } else {
      give_array(p, n * sizeof(T));
    }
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
