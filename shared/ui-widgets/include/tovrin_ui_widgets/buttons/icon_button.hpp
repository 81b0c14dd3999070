#pragma once
// The icon button's face: an icon on a surface that follows its part's hover and press.

#include <cstdint>

#include <tovrin_ui_contract/runtime/access.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::buttons::icon_button {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

struct IconButtonStyle final : look::StyleOf<IconButtonStyle> {
  look::SurfaceLook surface_look{};
  look::StateColors ink{};
  float icon = 0.0F;
  const look::SurfaceLook* surface() const override { return &surface_look; }
};

struct IconButtonStyleKey {
  friend bool operator==(IconButtonStyleKey, IconButtonStyleKey) = default;
};

struct IconButton : contract::Component<IconButton> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::buttons::icon_button::IconButton",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::Button)};
  using Style = IconButtonStyle;
  using StyleKey = IconButtonStyleKey;
  static tovrin_ui_contract::style::cache::Styled<IconButtonStyle> style(
      const IconButtonStyleKey& key, const tovrin_ui_contract::style::cx::StyleCx& cx);

  explicit IconButton(tovrin_ui_contract::primitives::icon::IconSpec icon) : icon(std::move(icon)) {}
  tovrin_ui_contract::primitives::icon::IconSpec icon{};

  void paint(contract::steps::paint::PaintUi& p, contract::Cx<IconButton>& cx) const;
};

}  // namespace tovrin_ui_widgets::buttons::icon_button

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::buttons::icon_button::IconButton>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::buttons::icon_button::IconButton>;
