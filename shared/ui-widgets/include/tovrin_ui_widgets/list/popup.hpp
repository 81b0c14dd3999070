#pragma once
// A popup that lists entries below its opener: a select's entries, a field's completions, a number
// field's presets.

#include <optional>

#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/contract/overlay/props.hpp"

namespace tovrin_ui_widgets::list::popup {

// The popup layer anchored below its opener, at least as wide as it (or `width` wide), holding the
// focus while open and handing it back.
tovrin_ui_contract::contract::overlay::props::Overlay anchored_overlay(std::optional<float> width);
// The popup body's settings: a column in the given overlay layer.
tovrin_ui_contract::contract::container::ContainerProps body_props(
    tovrin_ui_contract::contract::overlay::props::Overlay overlay);

}  // namespace tovrin_ui_widgets::list::popup
