#pragma once
// Passes without any window: the application's logic keeps running on a timer or on messages.

#include <chrono>
#include <functional>
#include <optional>

#include <gui/context.hpp>

namespace gui_sdl::windowless {

// The input of one pass without a window: only the root viewport, described by default
// information, and the window not focused.
gui::RawInput no_window_input();

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

enum class Wait : std::uint8_t {
  Message,  // the caller's channel delivered something
  Deadline, // the deadline passed
  Closed,   // the caller's channel has no senders left
};

struct Loop {
  // One pass's work; false ends the loop.
  std::function<bool(const gui::Context&)> pass;
  // Waits on the caller's channel until the deadline (none: without a limit).
  std::function<Wait(Deadline)> wait;
};

// Runs passes until `pass` says stop, or the channel closes with no repaint pending. Between
// passes it sleeps until a message or the earliest repaint asked for in the pass.
void run(const gui::Context& ctx, const Loop& loop,
         const std::function<std::chrono::steady_clock::time_point()>& now = std::chrono::steady_clock::now);

}  // namespace gui_sdl::windowless
