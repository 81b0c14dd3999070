/*
 * Lets panels claim key chords, take intents and read held input through the runtime's records for
 * the gui context. No state is kept on this side.
 */
#include "tovrin_ui_panels/window/input.hpp"

#include <gui/ui.hpp>

#include <tovrin_behavior/intent.hpp>
#include <tovrin_ui_contract/contract/reorder.hpp>
#include <tovrin_ui_contract/runtime/inputs.hpp>
#include <tovrin_ui_contract/runtime/journal.hpp>
#include <tovrin_ui_contract/runtime/keys/claims.hpp>
#include <tovrin_ui_contract/runtime/keys/input.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_contract/runtime/pointer.hpp>

namespace tovrin_ui_panels::window::input {

namespace rt_input = tovrin_ui_contract::runtime;

bool claim_press(const gui::Ui& ui, gui::Id id, const tovrin_keymap::chord::Chord& chord) {
  // The chord is captured for id first, then a press claimed for the same id and chord is taken;
  // the result is that of the take alone.
  rt_input::keys::claims::capture(ui.ctx(), id, chord);
  return rt_input::keys::claims::take_claimed(ui.ctx(), id, chord);
}

bool take_untaken_confirm(const gui::Ui& ui) {
  using tovrin_behavior::intent::Intent;
  return rt_input::keys::intents::take_untaken(ui.ctx(), Intent{Intent::Confirm{}});
}

std::optional<std::pair<bool, bool>> take_move_item(const tovrin_ui_contract::widget::RunCx& cx) {
  return tovrin_ui_contract::contract::reorder::take_move_item(cx.intents());
}

bool press_held(const gui::Ui& ui) {
  // A pointer button in this frame's raw input is enough; failing that, a held Enter or Space
  // counts, so a press made from the keyboard is held too.
  if (!rt_input::pointer::frame_raw(ui.ctx()).buttons.empty()) return true;
  for (const auto k : rt_input::keys::input::held(ui.ctx())) {
    if (k == tovrin_keymap::chord::Key::Enter || k == tovrin_keymap::chord::Key::Space) return true;
  }
  return false;
}

tovrin_keymap::chord::Mods note_press(const gui::Ui& ui) {
  // The read is noted in the journal as an input of kind Presses before the modifiers are
  // returned.
  rt_input::journal::note_input(ui.ctx(), rt_input::inputs::Kind::Presses);
  return rt_input::pointer::frame_raw(ui.ctx()).mods;
}

}  // namespace tovrin_ui_panels::window::input
