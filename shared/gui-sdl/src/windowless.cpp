/*
 * Runs the toolkit's passes with no window: each gets an unfocused input with just the root
 * viewport, and the shorter repaint delay afterwards sets the deadline of the wait. The loop ends
 * when a pass returns false, or when the wait reports Closed and no repaint is due.
 */
#include "gui_sdl/windowless.hpp"

#include <thread>

namespace gui_sdl::windowless {

gui::RawInput no_window_input() {
  gui::RawInput input;
  input.viewports.clear();
  input.viewports.emplace(gui::ViewportId::ROOT, gui::ViewportInfo{});
  input.focused = false;
  return input;
}

void run(const gui::Context& ctx, const Loop& loop, const std::function<std::chrono::steady_clock::time_point()>& now) {
  for (;;) {
    bool go_on = true;
    auto output = ctx.run(no_window_input(), [&](const gui::Context& c) { go_on = loop.pass(c); });
    if (!go_on) return;
    Deadline deadline;
    gui::Duration delay = gui::NEVER;
    if (auto it = output.viewport_output.find(gui::ViewportId::ROOT); it != output.viewport_output.end()) {
      delay = it->second.repaint_delay;
    }
    delay = std::min(delay, ctx.repaint_delay(gui::ViewportId::ROOT));
    if (delay != gui::NEVER) {
      const auto start = now();
      // A delay too large to add to the clock is no limit.
      if (delay < std::chrono::duration_cast<gui::Duration>(std::chrono::steady_clock::time_point::max() - start)) {
        deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(delay);
      }
    }
    const Wait woke = loop.wait(deadline);
    if (woke == Wait::Closed) {
      if (!deadline) return;
      // The scheduled repaint is still owed after a close, so the thread sleeps until it is due
      // instead of running the next pass early.
      std::this_thread::sleep_until(*deadline);
    }
  }
}

}  // namespace gui_sdl::windowless
