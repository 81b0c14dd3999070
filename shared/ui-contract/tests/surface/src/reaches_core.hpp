// A component helper that reaches the pass core: the surface check must name this file.
#pragma once
#include <tovrin_ui_contract/contract/component.hpp>

inline bool mirrored_of(const tovrin_ui_contract::contract::Cx<int>& cx) {
  return tovrin_ui_contract::contract::internal::core_of(cx).mirrored;
}
