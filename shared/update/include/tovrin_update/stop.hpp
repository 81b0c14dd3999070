#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace tovrin_update::http {

// Why a job stops before its end.
enum class Halt : std::uint8_t { Paused, Cancelled };

// The words a stopped job ends with: "paused", "cancelled".
constexpr std::string_view words(Halt halt) { return halt == Halt::Paused ? "paused" : "cancelled"; }

// A job's shared pause and cancel switch, set from other threads and read between steps.
class Stop {
 public:
  static constexpr std::uint8_t RUN = 0;
  static constexpr std::uint8_t PAUSED = 1;
  static constexpr std::uint8_t CANCELLED = 2;

  void pause() { state_.store(PAUSED); }
  void cancel() { state_.store(CANCELLED); }
  void resume() { state_.store(RUN); }
  std::uint8_t state() const { return state_.load(); }

  // Why the job should stop, while it should.
  std::expected<void, Halt> check() const {
    switch (state()) {
      case PAUSED: return std::unexpected(Halt::Paused);
      case CANCELLED: return std::unexpected(Halt::Cancelled);
      default: return {};
    }
  }

 private:
  std::atomic<std::uint8_t> state_{RUN};
};

using SharedStop = std::shared_ptr<Stop>;

}  // namespace tovrin_update::http
