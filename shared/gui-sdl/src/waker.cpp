/*
 * Wakes a loop that either waits on a condition variable or reads SDL events. The methods share
 * one state under a mutex, so they can be called from different threads. wait_until or take must
 * clear the pending flag, since a wake pushes an SDL event only when the flag was clear.
 */
#include "gui_sdl/waker.hpp"

#include <SDL.h>

namespace gui_sdl {

Waker::Waker() : state_(std::make_shared<State>()) {}

void Waker::wake() const {
  std::lock_guard lock(state_->mutex);
  const bool was_pending = state_->pending;
  state_->pending = true;
  state_->cv.notify_all();
  if (state_->event_type && !was_pending) {
    SDL_Event event{};
    event.type = *state_->event_type;
    SDL_PushEvent(&event);
  }
}

bool Waker::wake_attached() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->event_type) return false;
  const bool was_pending = state_->pending;
  state_->pending = true;
  state_->cv.notify_all();
  if (!was_pending) {
    SDL_Event event{};
    event.type = *state_->event_type;
    SDL_PushEvent(&event);
  }
  return true;
}

void Waker::attach(std::uint32_t event_type) const {
  std::lock_guard lock(state_->mutex);
  state_->event_type = event_type;
  // A wake from before the attach pushed no event, so it is made up for here.
  if (state_->pending) {
    SDL_Event event{};
    event.type = event_type;
    SDL_PushEvent(&event);
  }
}

void Waker::detach() const {
  std::lock_guard lock(state_->mutex);
  state_->event_type.reset();
}

bool Waker::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) const {
  std::unique_lock lock(state_->mutex);
  // Testing the flag lets an earlier wake end the wait at once and ignores spurious wakeups.
  const auto woken = [&] { return state_->pending; };
  bool got = false;
  if (deadline) {
    got = state_->cv.wait_until(lock, *deadline, woken);
  } else {
    state_->cv.wait(lock, woken);
    got = true;
  }
  state_->pending = false;
  return got;
}

bool Waker::take() const {
  std::lock_guard lock(state_->mutex);
  const bool was = state_->pending;
  state_->pending = false;
  return was;
}

}  // namespace gui_sdl
