// Side labels: aligned to the kept baseline of the labelled component, else centred on its first line.

#include <gui/ui.hpp>

#include "layout/label.hpp"
#include "tovrin_ui_contract/runtime/access/scope.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"

namespace tovrin_ui_contract::layout::label {

tovrin_behavior::label_column::LabelPlacement place_label(const gui::Ui& ui, gui::Id id,
                                                          const tovrin_behavior::label_column::LabelColumn& column,
                                                          gui::Rect rect, float label_width, float label_height,
                                                          float label_baseline) {
  const gui::Context& ctx = ui.ctx();
  std::optional<float> offset;
  if (const auto baseline = runtime::layout_memory::read(ctx, runtime::access::scope::baseline_key(id))) {
    offset = baseline->y - label_baseline;
  } else if (const auto middle = runtime::layout_memory::read(ctx, runtime::access::scope::middle_key(id))) {
    offset = middle->y - label_height / 2.0F;
  }
  const tovrin_behavior::geom::Rect row{{rect.min.x, rect.min.y}, {rect.max.x, rect.max.y}};
  // The column places by the difference of two baselines; the offset is that difference.
  return column.place(row, ui.layout().prefer_right_to_left(), offset.has_value(), label_width, label_height,
                      label_baseline, offset.value_or(0.0F) + label_baseline);
}

}  // namespace tovrin_ui_contract::layout::label
