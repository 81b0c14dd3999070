#pragma once
// Keys that belong to a component wherever focus is: claims keep a chord from the toolkit in the
// next pass, captures ask the next routing pass for its presses, Escape holders keep Escape from
// closing overlays, and fired claims turn a command's chord back into a press for its claimer.
// Every register describes one pass: a component claims again each pass it still wants the chord.

#include <gui/id.hpp>

#include <optional>
#include <span>
#include <utility>

#include <tovrin_keymap/chord.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::keys::claims {

using tovrin_keymap::chord::Chord;

void claim(const gui::Context& ctx, gui::Id id, const Chord& chord);
void capture(const gui::Context& ctx, gui::Id id, const Chord& chord);
void hold_escape(const gui::Context& ctx, gui::Id id);
// Takes one press of the chord routed to the component; false while measuring.
bool take_claimed(const gui::Context& ctx, gui::Id id, const Chord& chord);
// The claimer of the first command chord the key owner claims, now recorded as fired; none when
// the board runs the command itself.
std::optional<std::pair<gui::Id, Chord>> fire_claimed(const gui::Context& ctx, gui::Id stop, std::optional<gui::Id> widget,
                                                      std::span<const Chord> own, std::span<const Chord> command_chords);

}  // namespace tovrin_ui_contract::runtime::keys::claims
