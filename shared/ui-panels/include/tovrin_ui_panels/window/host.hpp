#pragma once
// The window a panel is drawn in: its operating system, the running pass as a time lock counts it,
// the drag areas and buttons of its caption, and what a double press on the caption does.

#include <gui/geometry.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include <tovrin_host/host.hpp>
#include <tovrin_window/layout.hpp>

namespace gui {
class Ui;
}

namespace tovrin_ui_panels::window::host {

tovrin_host::target::Os os(const gui::Ui& ui);

// The running pass of a viewport: its frame, its time step and whether its window has focus.
struct RunningPass {
  std::uint64_t frame = 0;
  double dt = 0.0;
  bool focused = false;
};
// None while measuring and outside a viewport's pass.
std::optional<RunningPass> running_pass(const gui::Ui& ui);

// The caption of the window, when the window reports one.
struct Caption {
  std::vector<gui::Rect> areas{};               // where a press drags the window
  std::vector<std::vector<gui::Rect>> holes{};  // per drag area, what inside it does not drag
  std::vector<gui::Rect> buttons{};             // the window buttons'
};
std::optional<Caption> caption(const gui::Ui& ui);

// What decides a double press on the caption: the window's frame, the user's setting and whether
// the window is maximised.
struct CaptionFacts {
  tovrin_window::policy::Frame frame{};
  tovrin_host::target::TitleBarAction double_press = tovrin_host::target::TitleBarAction::ToggleMaximize;
  bool maximized = false;
};
CaptionFacts caption_facts(const gui::Ui& ui);
void minimize(const gui::Ui& ui);
void set_maximized(const gui::Ui& ui, bool on);

}  // namespace tovrin_ui_panels::window::host
