#pragma once
// The frame loop's three calls into the native windows in every pass (the raw input, the start and
// the end of a pass), the root window's close logic, and small queries for hosts and bodies.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>

namespace gui {
class Context;
struct RawInput;
}  // namespace gui

namespace tovrin_ui_contract::runtime::windows {

struct InputHookResult {
  bool synthesized = false;  // releases were added for what the platform kept
  bool ended = false;        // a drag or resize handed to the platform ended
  friend bool operator==(const InputHookResult&, const InputHookResult&) = default;
};

// Before the toolkit reads the viewport's raw input: a pointer for a wheel-only input, releases
// the platform kept for itself, the command key during a platform drag, and the pass's presses.
InputHookResult input_hook(const gui::Context& ctx, gui::ViewportId viewport, gui::RawInput& input);
// At the beginning of the current viewport's pass.
void begin(const gui::Context& ctx);
// At the end of every pass: hit regions, and the window made movable by its background or not
// (none: left as it is). Activity, overlays, appearance and placement follow only in passes of
// the root viewport.
void end(const gui::Context& ctx, std::optional<bool> movable);

// The root window's close request: cancelled, and the application ends through its own loop or
// the blocking modal's window comes up. The shell calls it once per frame.
void logic(const gui::Context& ctx);

// No window was focused at the last end of pass.
bool app_away(const gui::Context& ctx);
bool app_moves(const gui::Context& ctx, gui::ViewportId viewport);
// Whether the platform resizes the window from its edges (true when never said).
bool os_resizes(const gui::Context& ctx, gui::ViewportId viewport);
// Ends a finished hand-off once the pointer moves again; true when it did.
bool reshow_cursor(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);
void sync_movable(const gui::Context& ctx, gui::ViewportId viewport, bool movable);
// A press in another window, outside the overlay's own family, in this frame (or the last one,
// unless the overlay appeared in this frame).
bool pressed_elsewhere(const gui::Context& ctx, gui::ViewportId overlay, bool appeared_this_frame);

}  // namespace tovrin_ui_contract::runtime::windows
