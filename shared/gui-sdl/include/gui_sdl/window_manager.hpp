#pragma once
// The window commands the runner asks the window manager for and waits on: a maximize or restore,
// a minimize, full screen, a size, a place, a raise. From the pass that sends one until the
// manager has made the change, the window is still to change as a person sees it: the pass that
// sent it and every pass whose viewport info says `awaiting_window_manager` count as moving.

#include <algorithm>
#include <variant>

#include <gui/output.hpp>

namespace gui_sdl {

inline bool asks_window_manager(const gui::ViewportCommand& command) {
  namespace vc = gui::viewport_command;
  return std::holds_alternative<vc::Maximized>(command) || std::holds_alternative<vc::Minimized>(command) ||
         std::holds_alternative<vc::Fullscreen>(command) || std::holds_alternative<vc::InnerSize>(command) ||
         std::holds_alternative<vc::OuterPosition>(command) || std::holds_alternative<vc::Focus>(command);
}

// Whether a pass that made `out` asked the window manager for a change of the root window.
inline bool asks_window_manager(const gui::FullOutput& out) {
  const auto it = out.viewport_output.find(gui::ViewportId::ROOT);
  return it != out.viewport_output.end() &&
         std::ranges::any_of(it->second.commands, [](const gui::ViewportCommand& c) { return asks_window_manager(c); });
}

}  // namespace gui_sdl
