#pragma once
// The pen source: pen state (level, pressure, tilt, rotation) that the host's pen input keeps up to
// date, possibly from another thread: the current sample and the samples received since the last
// pass. The runtime keeps the handle; the start of every pass takes the queued samples.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>
#include <tovrin_behavior/press.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::pen {

inline constexpr float HALF_PI = 1.5707964F;

// One pen reading.
struct PenSample {
  static constexpr std::uint32_t NO_LEVEL = 0;
  static constexpr std::uint32_t LEVEL = 1;
  static constexpr std::uint32_t NO_READING = 2;

  std::uint32_t mode = NO_READING;
  float level = 0.0F;     // 0..1, meaningful with mode LEVEL
  float pressure = 1.0F;  // 0..1
  tovrin_behavior::geom::Vec2 tilt{};  // radians, each within ±π/2
  float rotation = 0.0F;  // radians

  // The same reading with every value in its range: not-a-number pressure is 1, a tilt or rotation
  // that is not finite is 0.
  PenSample clamped() const;
  // The reading as a pointer event's pen data.
  tovrin_behavior::press::PointerSample pointer_sample() const;
  friend bool operator==(const PenSample&, const PenSample&) = default;
};

struct PenState {
  PenSample current{};
  std::vector<PenSample> queue{};  // received since the last pass
  std::optional<PenSample> last_taken{};
  std::array<bool, 2> flags{};     // the second one the start of a pass writes back
};

class PenSource {
 public:
  PenSource() : cell_(std::make_shared<Cell>()) {}

  PenState read() const {
    std::lock_guard guard(cell_->mutex);
    return cell_->state;
  }
  // Runs `f` on the state under the lock, once.
  template <class F>
  decltype(auto) lock(F&& f) const {
    std::lock_guard guard(cell_->mutex);
    return std::forward<F>(f)(cell_->state);
  }
  // A new reading from the pen: it becomes current and waits for the next pass.
  void push(PenSample sample) const {
    lock([&](PenState& s) {
      s.current = sample;
      s.queue.push_back(sample);
    });
  }
  // Two handles of one state.
  friend bool operator==(const PenSource& a, const PenSource& b) { return a.cell_ == b.cell_; }
  long handles() const { return cell_.use_count(); }

 private:
  struct Cell {
    std::mutex mutex;
    PenState state;
  };
  std::shared_ptr<Cell> cell_;
};

struct InstalledPen {
  static constexpr pass_state::Slot PASS_SLOT = pass_state::Slot::InstalledPen;
  std::optional<PenSource> source{};
};

// Replaces the installed source; the previous handle is released.
void install(const gui::Context& ctx, std::optional<PenSource> source);
// A new handle to the installed source.
std::optional<PenSource> source(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::pen
