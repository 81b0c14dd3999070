#pragma once
// Toasts: short messages in the window's bottom-right corner, over a dialog at its top, that go away
// by themselves or on a click.

#include <string>
#include <utility>
#include <vector>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::toasts {

inline constexpr double INFO_LIFETIME = 4.5;
inline constexpr double ERROR_LIFETIME = 8.0;
// Moves the queue into the shown list (at most four, the oldest dropped) and removes the toasts
// expired at `now`.
void take_toasts(std::vector<app::Toast>& toasts, std::vector<app::QueuedToast>& queue, double now);

struct Toasts {
  // Takes the queued toasts, drops the expired ones and draws the rest; a click dismisses one.
  void show(const gui::Context& ctx, app::Queues& queues, const app::OpenDialog& open);

  // Shown now, oldest first.
  std::vector<app::Toast> shown;
};

}  // namespace palevo_launcher_ui::toasts
