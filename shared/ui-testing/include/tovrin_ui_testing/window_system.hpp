/*
 * Answers window-system queries from a script the test supplies and records the requests made of
 * it. One mutex guards the script and the recorded warps, while the two counters are atomics read
 * without it. The overridden calls are const, so what they record is held in mutable members.
 */
#pragma once
// A window system for headless tests: the pointer, buttons, command key and monitors are
// scripted, and every request that changes something is counted.

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include <tovrin_window/system.hpp>

namespace tovrin_ui_testing {

class RecordingWindows final : public tovrin_window::system::WindowSystem {
 public:
  // Empty optionals are handed back as they are, so a default script gives no pointer, button or
  // command state and lists no monitors.
  struct Script {
    std::optional<tovrin_window::system::Pos2> pointer{};
    std::optional<tovrin_window::system::HeldButtons> buttons{};
    std::optional<bool> command{};
    std::vector<tovrin_behavior::monitor::Monitor> monitors{};
    bool warp_succeeds = true;
  };

  void script(Script s);
  std::size_t discards() const { return discards_.load(); }
  std::size_t monitor_asks() const { return monitor_asks_.load(); }
  std::vector<tovrin_window::system::Pos2> warps() const;

  std::optional<tovrin_window::system::Pos2> desktop_pointer() const override;
  std::optional<tovrin_window::system::HeldButtons> buttons_held() const override;
  bool discard_marked_text() const override;
  std::optional<bool> command_held() const override;
  bool warp_pointer(tovrin_window::system::Pos2 desktop) const override;
  std::vector<tovrin_behavior::monitor::Monitor> monitors() const override;

 private:
  mutable std::mutex mutex_;
  Script script_{};
  mutable std::vector<tovrin_window::system::Pos2> warps_{};
  mutable std::atomic<std::size_t> discards_{0};
  mutable std::atomic<std::size_t> monitor_asks_{0};
};

}  // namespace tovrin_ui_testing
