#pragma once
// The text link's face: its label in the link colour, underlined while the pointer is over it.

#include <cstdint>

#include <tovrin_ui_contract/runtime/access.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::buttons::link {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

struct LinkStyle final : look::StyleOf<LinkStyle> {
  look::TextLook text{};
  std::span<const look::TextLook> texts() const override { return {&text, 1}; }
};

struct LinkStyleKey {
  friend bool operator==(LinkStyleKey, LinkStyleKey) = default;
};

struct Link : contract::Component<Link> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::buttons::link::Link",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::Link)};
  using Style = LinkStyle;
  using StyleKey = LinkStyleKey;
  static tovrin_ui_contract::style::cache::Styled<LinkStyle> style(const LinkStyleKey& key,
                                                                   const tovrin_ui_contract::style::cx::StyleCx& cx);

  explicit Link(tovrin_ui_contract::runtime::env::label::Label label) : text(std::move(label)) {}
  tovrin_ui_contract::runtime::env::label::Label text{};

  gui::Vec2 measure(contract::MeasureCx<Link>& m) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Link>& cx) const;
};

}  // namespace tovrin_ui_widgets::buttons::link

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::buttons::link::Link>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::buttons::link::Link>;
