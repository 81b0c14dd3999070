#pragma once
// A child ui of the given layout, by value: the runs that lay their children out in a child of
// their own make one or two of them every sweep.

#include <gui/ui.hpp>

namespace tovrin_ui_contract::layout::body {

gui::Ui laid_out_ui(gui::Ui& ui, const gui::Layout& layout);

}  // namespace tovrin_ui_contract::layout::body
