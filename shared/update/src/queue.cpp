#include "tovrin_update/queue.hpp"

namespace tovrin_update::queue {

Turn::~Turn() {
  if (queue_) queue_->release();
}

Turn& Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    if (queue_) queue_->release();
    queue_ = other.queue_;
    other.queue_ = nullptr;
  }
  return *this;
}

std::optional<Turn> Queue::try_take() {
  std::lock_guard lock(mutex_);
  if (busy_) return std::nullopt;
  busy_ = true;
  return Turn(this);
}

std::optional<Turn> Queue::take_within(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (busy_) freed_.wait_for(lock, timeout, [&] { return !busy_; });
  if (busy_) return std::nullopt;
  busy_ = true;
  return Turn(this);
}

void Queue::release() {
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
  }
  freed_.notify_all();
}

}  // namespace tovrin_update::queue
