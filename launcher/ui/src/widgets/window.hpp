#pragma once
// The window controls a frameless launcher window draws in its header, and the band along the
// window's edges that belongs to resizing.

#include <cstdint>

#include <gui/interact.hpp>
#include <gui/response.hpp>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

enum class WindowButton : std::uint8_t { Minimize, Maximize, Restore, Close };

// Points along each window edge kept for resizing: 0 while the window system reports the window
// maximised or full screen in this frame's input, else 5. A state it does not report counts as
// neither.
float resize_band(const gui::Context& ctx);

// One 46 × `height` window button. It answers only below the resize band (and, for `Close`, left
// of it), so a press in the band reaches the window's edge instead. Clicking does nothing by itself.
gui::Response window_button(gui::Ui& ui, WindowButton kind, gui::Sense sense, float height);

// Minimise, maximise or restore, and close, 138 × `height` at the cursor, sending the window
// commands. While a modal dialog covers the ui the group stays above its backdrop, clickable but out
// of the keyboard's reach.
void window_buttons(gui::Ui& ui, float height);

}  // namespace palevo_launcher_ui::widgets
