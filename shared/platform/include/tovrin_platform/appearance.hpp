#pragma once
// Follows the desktop's appearance settings on a worker thread and publishes them in a shared
// record. Dropping the watcher stops the worker, waiting for it at most about 100 ms.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tovrin_platform::appearance {

enum class Scheme : std::uint8_t { Unknown, Light, Dark };
enum class Contrast : std::uint8_t { Unknown, Normal, High };
enum class Motion : std::uint8_t { Unknown, Normal, Reduced };

struct Appearance {
  Scheme scheme = Scheme::Unknown;
  Contrast contrast = Contrast::Unknown;
  Motion motion = Motion::Unknown;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

// A one-way channel of empty messages holding at most one; either end may go away.
class Signal {
 public:
  // False when the receiving side is gone; waits while a message is still unread.
  bool send();
  // True when a message came before the deadline; false on time-out or when the sender is gone.
  bool receive_until(std::chrono::steady_clock::time_point deadline);
  void close_sender();
  void close_receiver();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool full_ = false;
  bool sender_gone_ = false;
  bool receiver_gone_ = false;
};

struct Shared {
  std::atomic<bool> keep_watching{true};
  std::mutex mutex;
  bool stop_requested = false;
  std::condition_variable wake;
  std::atomic<std::uint8_t> scheme{0};
  std::atomic<std::uint8_t> contrast{0};
  std::atomic<std::uint8_t> motion{0};
  std::atomic<std::uint64_t> changes{0};

  Appearance current() const;
  // Stores the values; counts a change when they differ.
  void publish(const Appearance& appearance);
};

// Reads the desktop's appearance once; none when there is nothing to ask.
using Reader = std::function<std::optional<Appearance>()>;

// The freedesktop settings portal's "org.freedesktop.appearance" keys over the session bus; none
// when there is no bus or no portal.
std::optional<Appearance> read_portal();

class Watcher {
 public:
  // Reads at once, then again every `interval` until stopped.
  static Watcher start(Reader reader = read_portal, std::chrono::milliseconds interval = std::chrono::seconds(2));
  // Takes over a worker that was started elsewhere: it must end when asked through `shared` or
  // `stop`, and send one message on `done` as it ends.
  Watcher(std::shared_ptr<Shared> shared, std::shared_ptr<Signal> stop, std::shared_ptr<Signal> done,
          std::optional<std::thread> worker, std::shared_ptr<std::atomic<bool>> worker_ended);
  Watcher(Watcher&&) noexcept = default;
  Watcher& operator=(Watcher&&) noexcept = delete;
  ~Watcher();

  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Signal> stop_;
  std::shared_ptr<Signal> done_;
  std::optional<std::thread> worker_;
  std::shared_ptr<std::atomic<bool>> worker_ended_;
};

}  // namespace tovrin_platform::appearance
