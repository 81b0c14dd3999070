#pragma once

#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

namespace tovrin_font_manager::panel {

// A filling column that scrolls with its bar in a gutter of its own: a bar drawn over the
// content would cover the controls that end at the column's edge.
inline tovrin_ui_widgets::layout_components::Stack scroll_column() {
  namespace container = tovrin_ui_contract::contract::container;
  tovrin_ui_widgets::layout_components::Stack column;
  column.props.with_scroll(container::Scroll{.bars = container::Bars::Gutters}).with_gutter(3, container::GutterSides::Side);
  return std::move(column).fill();
}

}  // namespace tovrin_font_manager::panel
