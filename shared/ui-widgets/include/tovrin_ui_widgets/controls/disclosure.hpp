#pragma once
// The disclosure triangle's face: pointing to the reading end while collapsed, down while expanded.

#include <cstdint>

#include <gui/access.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::controls::disclosure {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

struct DisclosureStyle final : look::StyleOf<DisclosureStyle> {
  look::StateColors ink{};
  float side = 0.0F;
};

struct DisclosureStyleKey {
  friend bool operator==(DisclosureStyleKey, DisclosureStyleKey) = default;
};

struct Disclosure : contract::Component<Disclosure> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::controls::disclosure::Disclosure",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::Button)};
  using Style = DisclosureStyle;
  using StyleKey = DisclosureStyleKey;
  static tovrin_ui_contract::style::cache::Styled<DisclosureStyle> style(
      const DisclosureStyleKey& key, const tovrin_ui_contract::style::cx::StyleCx& cx);

  Disclosure(bool expanded, tovrin_ui_contract::runtime::env::label::Label label)
      : expanded(expanded), text(std::move(label)) {}
  bool expanded = false;
  tovrin_ui_contract::runtime::env::label::Label text{};

  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Disclosure>& cx) const;
};

}  // namespace tovrin_ui_widgets::controls::disclosure

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::controls::disclosure::Disclosure>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::controls::disclosure::Disclosure>;
