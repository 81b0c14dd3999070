#pragma once
// The door of a component's own source: what `widget.hpp` brings, and the definitions behind the
// instantiation its header declares, compiled once here:
//
//   TOVRIN_UI_COMPONENT_SOURCE(my::Badge);

#include "tovrin_ui_contract/widget.hpp"

#define TOVRIN_UI_COMPONENT_SOURCE(...)                    \
  template class tovrin_ui_contract::contract::Typed<__VA_ARGS__>; \
  template class tovrin_ui_contract::contract::TypedPass<__VA_ARGS__>
