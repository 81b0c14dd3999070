#pragma once
// The checkbox's face: a box unchecked, checked or mixed, without a label. Other widgets paint it
// at their own parts.

#include <cstdint>

#include <gui/access.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::choice::check {

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;

struct CheckboxStyle final : look::StyleOf<CheckboxStyle> {
  look::StateColors box{};     // the box's edge
  look::StateColors fill{};    // the box's fill while checked or mixed
  look::StateColors mark{};    // the check or the dash
  float stroke = 0.0F;
  float mark_stroke = 0.0F;
  float radius = 0.0F;
  float side = 0.0F;
};

struct CheckboxStyleKey {
  friend bool operator==(CheckboxStyleKey, CheckboxStyleKey) = default;
};

struct Checkbox : contract::Component<Checkbox> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::choice::check::Checkbox",
                                             .role = static_cast<std::uint8_t>(gui::access::Role::CheckBox)};
  using Style = CheckboxStyle;
  using StyleKey = CheckboxStyleKey;
  static tovrin_ui_contract::style::cache::Styled<CheckboxStyle> style(const CheckboxStyleKey& key,
                                                                       const tovrin_ui_contract::style::cx::StyleCx& cx);

  enum class Value : std::uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };
  explicit Checkbox(Value v) : value(v) {}
  Value value = Value::Unchecked;

  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Checkbox>& cx) const;
};

}  // namespace tovrin_ui_widgets::choice::check

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::choice::check::Checkbox>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::choice::check::Checkbox>;
