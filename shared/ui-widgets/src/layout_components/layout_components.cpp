#include "tovrin_ui_widgets/layout_components/layout_components.hpp"

#include <tovrin_theme/tokens.hpp>

namespace tovrin_ui_widgets::layout_components {

tovrin_ui_contract::style::cache::Styled<LayoutStyle> layout_style(std::uint8_t step,
                                                                   const tovrin_ui_contract::style::cx::StyleCx& cx) {
  LayoutStyle s;
  s.block.pad[0] = static_cast<float>(step) * cx.tokens().space.pad.regular;
  return {s, false};
}

bool keeps_group_role(const container::ContainerProps& props, std::string_view node_text) {
  return props.scrolls() || !node_text.empty();
}

}  // namespace tovrin_ui_widgets::layout_components

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::layout_components::Row>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::layout_components::Row>;
template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::layout_components::Stack>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::layout_components::Stack>;
template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::layout_components::Grid>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::layout_components::Grid>;
