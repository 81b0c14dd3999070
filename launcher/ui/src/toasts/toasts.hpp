#pragma once
// Toasts: short messages in the window's bottom-right corner, over a dialog at its top, that go away
// by themselves or on a click.

#include <vector>

#include "palevo_launcher_ui/window_state.hpp"

namespace gui {
class Context;
}

namespace palevo_launcher_ui::toasts {

struct Toasts {
  // Takes the queued toasts, drops the expired ones and draws the rest; a click dismisses one.
  void show(const gui::Context& ctx, app::WindowState& window);

  // Shown now, oldest first.
  std::vector<app::Toast> shown;
};

}  // namespace palevo_launcher_ui::toasts
