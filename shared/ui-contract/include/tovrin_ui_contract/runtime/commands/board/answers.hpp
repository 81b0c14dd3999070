#pragma once
// The command board's answers that key routing and the input strip ask for. Initial answers until
// the board runs commands from key presses: nothing would run now, no paste is awaited and no
// command reads as resolved.

#include <gui/id.hpp>

#include <optional>
#include <string_view>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::commands::board {

// A command bound to the chord would run now in the viewport.
bool runs_now(const gui::Context& ctx, gui::ViewportId viewport, const tovrin_keymap::chord::Chord& chord);
// The board waits for clipboard content.
bool has_pending_paste(const gui::Context& ctx);
// The command's current state.
std::optional<ResolvedCommand> read(const gui::Context& ctx, std::string_view command);

}  // namespace tovrin_ui_contract::runtime::commands::board
