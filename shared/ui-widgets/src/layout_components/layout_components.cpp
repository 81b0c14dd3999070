/*
 * Turns a padding step into container style, decides when a container keeps its group role, and
 * runs the component macro for Row, Stack and Grid.
 */
#include "tovrin_ui_widgets/layout_components/layout_components.hpp"

#include <tovrin_theme/tokens.hpp>
#include "tovrin_ui_contract/widget_source.hpp"

namespace tovrin_ui_widgets::layout_components {

using namespace tovrin_ui_contract::widget;

Styled<LayoutStyle> layout_style(std::uint8_t step, const StyleCx& cx) {
  LayoutStyle s;
  // Step 3 gives three times the theme's regular padding, step 0 none.
  s.block.pad[0] = static_cast<float>(step) * cx.tokens().space.pad.regular;
  return {s, false};
}

// Either scrolling or a node text is enough.
bool keeps_group_role(const container::ContainerProps& props, std::string_view node_text) {
  return props.scrolls() || !node_text.empty();
}

}  // namespace tovrin_ui_widgets::layout_components

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::layout_components::Row);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::layout_components::Stack);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::layout_components::Grid);
