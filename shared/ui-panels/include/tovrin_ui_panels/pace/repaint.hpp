#pragma once
// What a panel asks of the frame it is drawn in: the pass clock and the frame's number, another pass
// soon or later, whether this pass runs again, and another pass asked for from a background thread.

#include <cstdint>
#include <functional>

namespace gui {
class Context;
class Ui;
}

namespace tovrin_ui_panels::pace::repaint {

// The running pass's clock, in seconds.
double clock(const gui::Ui& ui);
// Whether this pass will be run again in the same frame, so that work it starts can wait for the last.
bool reruns(const gui::Ui& ui);
// Another pass of the viewport being drawn, as soon as this frame is done.
void again(const gui::Ui& ui);
void again(const gui::Context& ctx);  // for a hook handed the run's context
// The number of the frame being drawn: the passes a frame runs again share it.
std::uint64_t frame_number(const gui::Context& ctx);
// A pass of the viewport being drawn, `seconds` from now.
void after(const gui::Ui& ui, double seconds);
// Callable from any thread: a pass of the viewport the window draws then; nothing once the window's
// context is gone.
std::function<void()> from_any_thread(const gui::Ui& ui);

}  // namespace tovrin_ui_panels::pace::repaint
