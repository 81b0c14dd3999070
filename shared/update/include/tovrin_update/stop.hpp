#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace tovrin_update::http {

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

  // "paused" or "cancelled" while the job should stop.
  std::expected<void, std::string> check() const {
    switch (state()) {
      case PAUSED: return std::unexpected(std::string("paused"));
      case CANCELLED: return std::unexpected(std::string("cancelled"));
      default: return {};
    }
  }

 private:
  std::atomic<std::uint8_t> state_{RUN};
};

using SharedStop = std::shared_ptr<Stop>;

}  // namespace tovrin_update::http
