#pragma once
// The keys and presses a panel reads beyond its own run: the chords it claims, the Enter nothing
// took, a move of an item by keys, whether a press is held, and a press it acted on.

#include <gui/id.hpp>

#include <optional>
#include <utility>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_ui_contract/widget.hpp>

namespace gui {
class Ui;
}

namespace tovrin_ui_panels::window::input {

// Asks the next routing pass for presses of `chord` on `id`; whether this pass's routing gave one
// to it.
bool claim_press(const gui::Ui& ui, gui::Id id, const tovrin_keymap::chord::Chord& chord);
// Takes the Enter (the confirm intent) nothing of this pass took; whether there was one.
bool take_untaken_confirm(const gui::Ui& ui);
// Takes the move-item intent that reached the run: (toward the end, to the end).
std::optional<std::pair<bool, bool>> take_move_item(const tovrin_ui_contract::widget::RunCx& cx);
// Whether a pointer button, Enter or Space is held down now.
bool press_held(const gui::Ui& ui);
// A press this pass acted on, noted for the input journal; answers the modifiers held with it.
tovrin_keymap::chord::Mods note_press(const gui::Ui& ui);

}  // namespace tovrin_ui_panels::window::input
