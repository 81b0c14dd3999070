#pragma once
// The nightly channel's overlay above every page: the footer's "Check details" button with the popup
// that lists what needs attention.

#include <optional>

#include <gui/geometry.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::nightly {

struct Overlays {
  // The popup above `trigger` (the footer's button, none when it is not drawn); a dialog, the details
  // sheet and the open bell close it, as does Escape.
  void check_details_popup(const gui::Context& ctx, const settings::Settings& settings, const app::OpenDialog& opened,
                           const app::View& view, const nightly::NightlyState& channel, const gui::Response* trigger,
                           bool bell_open);
};

// The footer's "Check details" button.
gui::Response check_details_trigger(gui::Ui& ui);

// Where the popup opens above its trigger, or none when there is no room for it.
struct PopupPlace {
  float width = 0.0F;       // the frame's outer width
  float max_height = 0.0F;  // room for the contents above the trigger
  float left = 0.0F;
  bool operator==(const PopupPlace&) const = default;
};
std::optional<PopupPlace> details_popup_place(gui::Rect content, gui::Rect trigger);

}  // namespace palevo_launcher_ui::nightly
