#include "tovrin_platform/appearance.hpp"

namespace tovrin_platform::appearance {

bool Signal::send() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return !full_ || receiver_gone_; });
  if (receiver_gone_) return false;
  full_ = true;
  cv_.notify_all();
  return true;
}

bool Signal::receive_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_until(lock, deadline, [&] { return full_ || sender_gone_; })) return false;
  if (!full_) return false;
  full_ = false;
  cv_.notify_all();
  return true;
}

void Signal::close_sender() {
  std::lock_guard lock(mutex_);
  sender_gone_ = true;
  cv_.notify_all();
}

void Signal::close_receiver() {
  std::lock_guard lock(mutex_);
  receiver_gone_ = true;
  cv_.notify_all();
}

Appearance Shared::current() const {
  return Appearance{static_cast<Scheme>(scheme.load()), static_cast<Contrast>(contrast.load()),
                    static_cast<Motion>(motion.load())};
}

void Shared::publish(const Appearance& a) {
  if (current() == a) return;
  scheme = static_cast<std::uint8_t>(a.scheme);
  contrast = static_cast<std::uint8_t>(a.contrast);
  motion = static_cast<std::uint8_t>(a.motion);
  changes.fetch_add(1);
}

Watcher Watcher::start(Reader reader, std::chrono::milliseconds interval) {
  auto shared = std::make_shared<Shared>();
  auto stop = std::make_shared<Signal>();
  auto done = std::make_shared<Signal>();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([shared, stop, done, ended, reader = std::move(reader), interval] {
    while (shared->keep_watching.load()) {
      shared->publish(reader().value_or(Appearance{}));
      std::unique_lock lock(shared->mutex);
      if (shared->wake.wait_for(lock, interval, [&] { return shared->stop_requested; })) break;
      lock.unlock();
      if (stop->receive_until(std::chrono::steady_clock::now())) break;
    }
    stop->close_receiver();
    done->send();
    done->close_sender();
    ended->store(true);
  });
  return Watcher(shared, stop, done, std::move(worker), ended);
}

Watcher::Watcher(std::shared_ptr<Shared> shared, std::shared_ptr<Signal> stop, std::shared_ptr<Signal> done,
                 std::optional<std::thread> worker, std::shared_ptr<std::atomic<bool>> worker_ended)
    : shared_(std::move(shared)),
      stop_(std::move(stop)),
      done_(std::move(done)),
      worker_(std::move(worker)),
      worker_ended_(std::move(worker_ended)) {}

Watcher::~Watcher() {
  if (!shared_) return;  // moved from
  shared_->keep_watching.store(false);
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop_requested = true;
  }
  shared_->wake.notify_all();
  stop_->send();
  if (!worker_) return;
  done_->receive_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  done_->close_receiver();
  if (worker_->joinable()) {
    if (worker_ended_ && worker_ended_->load()) {
      worker_->join();
    } else {
      worker_->detach();
    }
  }
}

}  // namespace tovrin_platform::appearance
