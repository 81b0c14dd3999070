#pragma once
// A side label and its field placed in a label column, the label's line on the field's first line.

#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <tovrin_behavior/label_column.hpp>

namespace gui {
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::layout::label {

tovrin_behavior::label_column::LabelPlacement place_label(const gui::Ui& ui, gui::Id id,
                                                          const tovrin_behavior::label_column::LabelColumn& column,
                                                          gui::Rect rect, float label_width, float label_height,
                                                          float label_baseline);

}  // namespace tovrin_ui_contract::layout::label
