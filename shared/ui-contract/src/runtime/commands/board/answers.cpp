/*
 * Answers three questions about the board with a fixed no or an empty result; the arguments do not
 * affect the answer.
 */
#include "tovrin_ui_contract/runtime/commands/board/answers.hpp"

namespace tovrin_ui_contract::runtime::commands::board {

bool runs_now(const gui::Context&, gui::ViewportId, const tovrin_keymap::chord::Chord&) { return false; }

bool has_pending_paste(const gui::Context&) { return false; }

std::optional<ResolvedCommand> read(const gui::Context&, std::string_view) { return std::nullopt; }

}  // namespace tovrin_ui_contract::runtime::commands::board
