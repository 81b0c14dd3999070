#pragma once
// The toasts on screen per viewport, grouped by the window they show in. Whoever draws them adds
// them and sets their flags during a pass; the end of every pass counts their time limits down,
// drops the ones that ran out and wakes the viewport when the next limit runs out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/env/shell.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toast {

struct Toast {
  std::string title{};
  std::string text{};
  friend bool operator==(const Toast&, const Toast&) = default;
};

struct Live {
  Toast toast{};
  std::uint64_t id = 0;
  std::optional<float> remaining{};  // seconds; none: no time limit
  bool visible = false;              // the countdown runs only while set
  bool paused = false;
  bool held = false;                 // set for one pass by whoever draws the toast
};

enum class Ending : std::uint8_t { TimedOut };

inline constexpr std::size_t FINISHED_MAX = 32;

// One viewport's toasts. Lives in a per-viewport store of a service, so it outlasts pass states.
struct Queue {
  std::optional<double> last_clock{};
  // A window is kept only while it holds a toast.
  std::vector<std::pair<env::shell::WindowKey, std::vector<Live>>> windows{};
  std::vector<std::pair<std::uint64_t, Ending>> finished{};  // oldest first, at most FINISHED_MAX

  // Counts down with the time since the last step, drops what ran out and answers the seconds
  // until the next time limit runs out, none when nothing counts down.
  std::optional<float> step(double now);
};

// The end-of-pass stage for the current viewport.
void end_pass(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toast
