#pragma once
// The update step's pieces that components and their owners share: popup ids, popup declarations
// and the modifier word of a keyboard activation.

#include <gui/id.hpp>

#include <cstdint>
#include <string_view>

#include <tovrin_keymap/chord.hpp>

#include "tovrin_ui_contract/contract/erased.hpp"

namespace tovrin_ui_contract::contract::steps::update {

// The id of a component's popup: every shower and closer derives it so.
gui::Id popup_id(gui::Id component, std::string_view name, std::uint64_t at = 0);

// Declares a popup of the component for this pass (from its parts step); the update step opens and
// closes it and writes `open`.
void declare_popup(CxCore& core, PopupDecl decl);
// The popups as the update step left them.
const std::vector<PopupDecl>& popups(const CxCore& core);

// A keyboard activation's modifier word: bit 0 command, 1 control, 2 alt, 3 shift.
std::uint32_t mods_word(const tovrin_keymap::chord::Mods& m);

}  // namespace tovrin_ui_contract::contract::steps::update
