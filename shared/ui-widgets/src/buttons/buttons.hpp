#pragma once
// Hooks every push-like control passes its sizes and style context through before use. They
// answer what they are given: nothing the system sets changes them.

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::buttons {

using namespace tovrin_ui_contract::widget;

inline float row_height(const AppValues& /*values*/, float height) { return height; }
inline float small_icon(const AppValues& /*values*/, float size) { return size; }
template <class Context>
void push_default(const Context& /*cx*/) {}
inline const StyleCx& placed(const StyleCx& cx) { return cx; }

}  // namespace tovrin_ui_widgets::buttons
