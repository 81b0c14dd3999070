#pragma once
// The toolkit's input-method events in the engine's raw form.

#include <gui/event.hpp>

#include <optional>

#include "tovrin_ui_contract/runtime/ime/engine.hpp"

namespace tovrin_ui_contract::runtime::toolkit::least_ime {

// Whether the event belongs to the input method at all (enabled and disabled included).
bool is_ime_event(const gui::Event& event);
// The raw form; none for events the engine ignores. Texts are cut at 1,048,576 characters.
std::optional<runtime::ime::Raw> raw_of(const gui::Event& event);

}  // namespace tovrin_ui_contract::runtime::toolkit::least_ime
