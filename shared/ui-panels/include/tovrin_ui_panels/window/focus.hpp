#pragma once
// The keyboard focus a panel moves beyond its own run.

#include <gui/id.hpp>

namespace gui {
class Ui;
}

namespace tovrin_ui_panels::window::focus {

// Moves the keyboard focus to the stop `id` at the next pass start; whether the request was taken.
bool move_to(const gui::Ui& ui, gui::Id id);

}  // namespace tovrin_ui_panels::window::focus
