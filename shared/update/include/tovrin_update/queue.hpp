#pragma once
// One-at-a-time queues shared by the whole process.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tovrin_update::queue {

class Queue;

// A held turn; dropping it frees the queue and wakes its waiters.
class Turn {
 public:
  Turn(Turn&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
  Turn& operator=(Turn&& other) noexcept;
  Turn(const Turn&) = delete;
  ~Turn();

 private:
  friend class Queue;
  explicit Turn(Queue* queue) : queue_(queue) {}
  Queue* queue_;
};

class Queue {
 public:
  // The turn when nobody holds it.
  std::optional<Turn> try_take();
  // Waits at most `timeout` for the turn (a release wakes it earlier).
  std::optional<Turn> take_within(std::chrono::milliseconds timeout);

 private:
  friend class Turn;
  void release();

  std::mutex mutex_;
  std::condition_variable freed_;
  bool busy_ = false;
};

}  // namespace tovrin_update::queue
