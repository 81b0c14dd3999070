#pragma once
// Keeps simultaneous release downloads within a limit and picks which waiting one goes next.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_error/error.hpp"

namespace palevo_launcher_native::downloads {

inline constexpr unsigned MAX_LIMIT = 4;
inline constexpr unsigned NO_LIMIT = std::numeric_limits<unsigned>::max();
inline constexpr std::chrono::milliseconds WAIT_SLICE{100};

struct Waiting {
  std::string app;
  std::uint64_t ticket = 0;
};

struct State {
  std::vector<Waiting> waiting;
  std::vector<std::string> order;
  unsigned active = 0;
  unsigned limit = 1;
  std::uint64_t next_ticket = 0;

  // The entry that goes next; none when nothing waits.
  std::optional<std::size_t> next() const;
};

class Downloads;

enum class ErrorKind {
  GaveUp,  // the waiting download was stopped; the text is the stop's
};
using Error = tovrin_error::Error<ErrorKind>;

// Holds one of the queue's slots while it lives.
class Turn {
 public:
  explicit Turn(Downloads& queue) : queue_(&queue) {}
  Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
  Turn& operator=(Turn&&) = delete;
  ~Turn();

 private:
  Downloads* queue_;
};

// A download waiting in the queue while it lives.
class Place {
 public:
  Place(Downloads& queue, std::uint64_t ticket) : queue_(&queue), ticket_(ticket) {}
  Place(Place&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)), ticket_(other.ticket_) {}
  Place& operator=(Place&&) = delete;
  ~Place();

  std::uint64_t ticket() const { return ticket_; }

  // Waits for a slot. `stop` runs under the queue's lock and must not use the queue; an error text
  // gives up. `waiting` is told once, only when the download has to wait.
  [[nodiscard]] std::expected<Turn, Error> turn(const std::function<std::optional<std::string>()>& stop,
                                                const std::function<void()>& waiting) &&;

 private:
  Downloads* queue_;
  std::uint64_t ticket_;
};

class Downloads {
 public:
  Place join(std::string app);
  // 0 means no limit; otherwise at most MAX_LIMIT.
  void set_limit(unsigned n);
  void set_order(std::vector<std::string> order);
  State snapshot() const;

 private:
  friend class Place;
  friend class Turn;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
};

}  // namespace palevo_launcher_native::downloads
