#pragma once
// The command board's key step at the begin of every pass: the viewport's key chain and the
// board's vantage are refreshed, shown commands woken, and the pass's key presses matched as
// single chords, two-chord sequences and hold triggers, firing what they run.

#include <gui/id.hpp>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_keymap/layout.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

// Whether a press of the chord would run a command in the viewport now.
bool runs_now(const gui::Context& ctx, gui::ViewportId viewport, const tovrin_keymap::chord::Chord& chord);
// Whether the key event is bound, in the focused widget's own scopes, to a command that can run.
bool binds_scoped(const gui::Context& ctx, const tovrin_keymap::layout::KeyPress& event);
// Runs once per pass, after key routing and before any component.
void begin(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::commands::board
