#pragma once
// The events the workers queue for the window. The queue takes no other lock and calls nothing
// while it holds its own, so a worker may append under any lock of the back end: the events then
// land in the order of the state changes they report. Waking the window is the caller's, once its
// own locks are released.

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <palevo_launcher_core/protocol.hpp>

#include "backend/lock_rank.hpp"

namespace palevo_launcher_native::backend {

class EventQueue {
 public:
  using Event = palevo_launcher_core::protocol::Event;

  // Appends every item in one step, so the window never takes some of them without the rest. An
  // item is an event, an optional event (skipped when empty) or a batch of events.
  template <class... Items>
  void append(Items&&... items) {
    std::lock_guard lock(mutex_);
    (put(std::forward<Items>(items)), ...);
  }

  // Everything queued so far, oldest first; the queue is left empty.
  std::vector<Event> take() {
    std::vector<Event> taken;
    std::lock_guard lock(mutex_);
    taken.swap(events_);
    return taken;
  }

 private:
  template <class Item>
  void put(Item&& item) {
    using T = std::remove_cvref_t<Item>;
    if constexpr (std::is_same_v<T, std::optional<Event>>) {
      if (item) events_.push_back(std::move(*item));
    } else if constexpr (std::is_same_v<T, std::vector<Event>>) {
      for (Event& e : item) events_.push_back(std::move(e));
    } else {
      events_.emplace_back(std::forward<Item>(item));
    }
  }

  RankedMutex<LockRank::Leaf> mutex_;
  std::vector<Event> events_;
};

}  // namespace palevo_launcher_native::backend
