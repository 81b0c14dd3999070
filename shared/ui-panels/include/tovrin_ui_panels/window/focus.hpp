#pragma once
// The keyboard focus a panel moves or reads beyond its own run.

#include <gui/id.hpp>

#include <optional>

namespace gui {
class Ui;
}

namespace tovrin_ui_panels::window::focus {

// Moves the keyboard focus to the stop `id` at the next pass start; whether the request was taken.
bool move_to(const gui::Ui& ui, gui::Id id);

// The focus scope the running pass is inside, and where the keyboard focus is.
struct InScope {
  std::optional<gui::Id> scope{};
  std::optional<bool> inside{};  // the focus is inside the scope; none when nothing has focus
  bool keys_free = false;  // inside, and the focused stop takes no typed text: a bare letter is free
};
InScope in_open_scope(const gui::Ui& ui);

}  // namespace tovrin_ui_panels::window::focus
