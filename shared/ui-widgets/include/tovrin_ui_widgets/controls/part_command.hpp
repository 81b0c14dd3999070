#pragma once
// Commands fired by a component's parts: how a part's activation set the command off, for
// `fire_command`.

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::controls::part_command {

using namespace tovrin_ui_contract::widget;

// How a part's activation fired its command; a component's pass where none is named.
inline Via via_of(PartActivation a) {
  switch (a) {
    case PartActivation::Keyboard: return Via::Keyboard;
    case PartActivation::Pointer: return Via::Pointer;
    case PartActivation::Assistive: return Via::Assistive;
    case PartActivation::None: break;
  }
  return Via::Pass;
}

}  // namespace tovrin_ui_widgets::controls::part_command
