#pragma once
// The small framed "…" button at the end of an app's action strip and the popup menu it opens.

#include <absl/functional/function_ref.h>

namespace gui {
class Response;
class Ui;
}  // namespace gui

namespace palevo_launcher_ui::widgets {

// The button, 34 × 34 points unless its label is wider, and below it, while open, a menu at least 200 points wide
// running `contents` top to bottom. A click on the button opens or closes it; a click outside it
// or Escape closes it. Returns the button's response. `contents` runs, if at all, during the call.
gui::Response more_menu(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&)> contents);
// How wide `more_menu` draws its button in `ui`.
float more_menu_side(const gui::Ui& ui);

}  // namespace palevo_launcher_ui::widgets
