#pragma once
// The rows of a form, one below the other, whose side labels share one label column: the group is
// measured by settling sweeps, so the column takes one width for all its rows.

#include <string_view>

#include "tovrin_ui_widgets/form/field.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::form::group {

using namespace tovrin_ui_contract::widget;

using FieldGroupStyle = FormStyle;

class FieldGroup : public Component<FieldGroup> {
 public:
  static constexpr TypeFacts FACTS = form_facts("tovrin_ui_widgets::form::group::FieldGroup");
  using Style = FieldGroupStyle;

  contract::container::ContainerProps props{};
  bool surface = false;  // presses between its children are no presses of its own

  FieldGroup();

  void header(gui::Ui&, contract::BodyCx&) {}

  static Styled<FieldGroupStyle> style(const StyleCx& cx) { return form_style(cx); }
};

}  // namespace tovrin_ui_widgets::form::group

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::form::group::FieldGroup);
