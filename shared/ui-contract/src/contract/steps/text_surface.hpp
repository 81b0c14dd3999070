#pragma once
// The slot the text step reserves beneath a component's text, handed to the paint step so that the
// component's surface is painted there, under the text, rather than over it.

#include <gui/ui.hpp>

#include <cstddef>
#include <optional>

namespace tovrin_ui_contract::contract {
struct CxCore;
}

namespace tovrin_ui_contract::contract::steps::paint {

// Noted by the text step of the run `core` serves: the shape index of the slot in `layer`.
void keep_text_slot(const CxCore& core, gui::LayerId layer, std::size_t slot);
// The slot the same run's text step kept in `layer` this pass, once.
std::optional<std::size_t> take_text_slot(const CxCore& core, gui::LayerId layer);

}  // namespace tovrin_ui_contract::contract::steps::paint
