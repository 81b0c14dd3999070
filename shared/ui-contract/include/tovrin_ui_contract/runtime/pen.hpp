#pragma once
// The pen source: a handle to pen state (pressure, tilt, twist) that the host's pen input keeps up
// to date, possibly from another thread. The runtime only keeps and hands out the handle; the pass
// pointer reads the newest sample at the start of every pass.

#include <memory>
#include <mutex>
#include <optional>

#include <tovrin_behavior/press.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::pen {

struct PenState {
  std::optional<tovrin_behavior::press::PointerSample> sample{};  // the newest, none without a pen
};

class PenSource {
 public:
  PenSource() : cell_(std::make_shared<Cell>()) {}

  // Each read and write takes the lock once.
  PenState read() const {
    std::lock_guard guard(cell_->mutex);
    return cell_->state;
  }
  void write(PenState state) const {
    std::lock_guard guard(cell_->mutex);
    cell_->state = state;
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
