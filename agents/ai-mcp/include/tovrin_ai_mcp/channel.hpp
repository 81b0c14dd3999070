#pragma once
// A bounded queue between threads. Senders are counted: when the last one leaves, the receiver sees
// the queue closed once it is empty; when the receiver leaves, every send fails.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace tovrin_ai_mcp::channel {

enum class Recv { Item, Timeout, Closed };

template <class T>
class Queue {
 public:
  explicit Queue(std::size_t capacity, std::size_t senders) : capacity_(capacity), senders_(senders) {}

  // Waits while the queue is full; false when the receiver is gone.
  bool send(T item) {
    std::unique_lock lock(m_);
    not_full_.wait(lock, [&] { return !receiver_ || items_.size() < capacity_; });
    if (!receiver_) return false;
    items_.push_back(std::move(item));
    not_empty_.notify_one();
    return true;
  }

  enum class TrySend { Sent, Full, Closed };
  TrySend try_send(T item) {
    std::lock_guard lock(m_);
    if (!receiver_) return TrySend::Closed;
    if (items_.size() >= capacity_) return TrySend::Full;
    items_.push_back(std::move(item));
    not_empty_.notify_one();
    return TrySend::Sent;
  }

  // Waits for an item until the deadline (forever without one).
  Recv receive(T& out, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    std::unique_lock lock(m_);
    auto ready = [&] { return !items_.empty() || senders_ == 0; };
    if (deadline) {
      if (!not_empty_.wait_until(lock, *deadline, ready)) return Recv::Timeout;
    } else {
      not_empty_.wait(lock, ready);
    }
    if (items_.empty()) return Recv::Closed;
    out = std::move(items_.front());
    items_.pop_front();
    not_full_.notify_one();
    return Recv::Item;
  }

  Recv try_receive(T& out) {
    std::lock_guard lock(m_);
    if (items_.empty()) return senders_ == 0 ? Recv::Closed : Recv::Timeout;
    out = std::move(items_.front());
    items_.pop_front();
    not_full_.notify_one();
    return Recv::Item;
  }

  void sender_done() {
    std::lock_guard lock(m_);
    if (senders_ > 0) --senders_;
    not_empty_.notify_all();
  }

  void receiver_done() {
    std::lock_guard lock(m_);
    receiver_ = false;
    items_.clear();
    not_full_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable not_empty_, not_full_;
  std::deque<T> items_;
  std::size_t capacity_;
  std::size_t senders_;
  bool receiver_ = true;
};

}  // namespace tovrin_ai_mcp::channel
