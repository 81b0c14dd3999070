#pragma once
// The door of a component's own source: what `widget.hpp` brings, and the definitions behind the
// instantiation its header declares, compiled once here:
//
//   TOVRIN_UI_COMPONENT_SOURCE(my::Badge);

#include "tovrin_ui_contract/contract/component_source.hpp"
#include "tovrin_ui_contract/contract/steps/stamp.hpp"
#include "tovrin_ui_contract/runtime/commands/records.hpp"
#include "tovrin_ui_contract/runtime/keys/intents.hpp"
#include "tovrin_ui_contract/widget.hpp"

#define TOVRIN_UI_COMPONENT_SOURCE(...) TOVRIN_UI_CONTRACT_SOURCE(__VA_ARGS__)
