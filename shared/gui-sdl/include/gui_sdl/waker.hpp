#pragma once
// Wakes the runner's loop from any thread. Before the loop runs and after it ends a wake is kept
// for the next wait rather than lost.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace gui_sdl {

class Waker {
 public:
  Waker();
  // Safe from any thread; wakes coalesce until the loop takes them.
  void wake() const;
  // Wakes the loop only while one is attached; false (and nothing kept) when none is.
  bool wake_attached() const;

  // For the loop: pushes wakes into SDL's event queue as `event_type` while attached.
  void attach(std::uint32_t event_type) const;
  void detach() const;
  // For a loop without a window: waits for a wake until the deadline (none: without a limit);
  // true when woken.
  bool wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) const;
  // Takes a pending wake; true when there was one.
  bool take() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool pending = false;
    std::optional<std::uint32_t> event_type;
  };
  std::shared_ptr<State> state_;
};

}  // namespace gui_sdl
