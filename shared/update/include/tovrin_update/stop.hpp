#pragma once
// A job's pause and cancel switch, and the words a stopped job ends with.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin_update::http {

// Why a job stops before its end.
enum class Halt : std::uint8_t { Paused, Cancelled };

// The words a stopped job ends with, "paused" or "cancelled": the one mapping from a stop to words.
constexpr std::string_view words(Halt halt) { return halt == Halt::Paused ? "paused" : "cancelled"; }

// Set from other threads and read between a job's steps; a job shares it as std::shared_ptr<Stop>.
class Stop {
 public:
  enum class State : std::uint8_t { Running, Paused, Cancelled };

  void pause() { state_.store(State::Paused); }
  void cancel() { state_.store(State::Cancelled); }
  void resume() { state_.store(State::Running); }
  State state() const { return state_.load(); }
  bool running() const { return state() == State::Running; }

  // Why the job should stop, while it should.
  std::expected<void, Halt> check() const {
    switch (state()) {
      case State::Paused: return std::unexpected(Halt::Paused);
      case State::Cancelled: return std::unexpected(Halt::Cancelled);
      case State::Running: break;
    }
    return {};
  }

 private:
  std::atomic<State> state_{State::Running};
};

}  // namespace tovrin_update::http
