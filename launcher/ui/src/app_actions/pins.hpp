#pragma once
// The pins of the apps page: the toggle beside an app's primary button, and where a drag of a pinned
// app drops it.

#include <string_view>

#include <gui/geometry.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::app_actions {

void pin_toggle_button(gui::Ui& ui, settings::Settings& settings, app::View& view, const app::TovrinApp& app);
// While a pinned app is dragged over the pinned app `target` at `rect` (seen through `clip`), the
// pins are reordered to put the dragged one before or after it, along `vertical` or across.
void pin_drop_target(const gui::Context& ctx, settings::Settings& settings, app::View& view, std::string_view target,
                     gui::Rect rect, gui::Rect clip, bool vertical);

}  // namespace palevo_launcher_ui::app_actions
