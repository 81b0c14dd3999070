/*
 * Prepares the container settings of a form field and of a field group, both columns that fill the
 * available width. The field adds a side label and a footer line, and can hand a text value to
 * accessibility; the group only arranges its content.
 */
#include "tovrin_ui_widgets/form/field.hpp"

#include <type_traits>

#include "tovrin_ui_widgets/display/text.hpp"
#include "tovrin_ui_widgets/form/group.hpp"
#include "tovrin_ui_contract/widget_source.hpp"

namespace tovrin_ui_widgets::form {

using namespace tovrin_ui_contract::widget;

namespace container = tovrin_ui_contract::contract::container;
using tovrin_ui_contract::layout::body::BodyLayout;

// The context is ignored: the default style fits every variant, so none is refused.
Styled<FormStyle> form_style(const StyleCx&) { return {FormStyle{}, false}; }

}  // namespace tovrin_ui_widgets::form

namespace tovrin_ui_widgets::form::field {

using namespace tovrin_ui_contract::widget;

using display::text::Text;
using display::text::TextShade;

Field::Field(Label label) {
  // The side label reads the row's text from the container settings.
  props.label = label;
  // The move comes after the copy into `props`; the other way round, the side label would read a
  // moved-from text.
  common_mut().label = std::move(label);
  props.with_layout(BodyLayout{BodyLayout::Column{}});
  props.side_label = contract::label::props::SideLabel{};
  // Under the body, and narrowed to the control's side of the label, with a gap of step 2.
  props.with_footer(container::FooterRegion{.rule = false, .label_room = true, .place = container::FooterPlace::Below, .pad = 0, .gap = 2});
  props.with_fill(contract::props::Fill::Width);
  props.in_bar_check = true;
}

// One line at most is shown. A message, in its own tone, takes the place of the help text; plain
// help is muted and toned help uses its tone. With neither, nothing is drawn.
void Field::footer(gui::Ui& ui, contract::BodyCx& b) {
  if (b.message) {
    (void)Text(b.message->first.label).tone(b.message->second).show(ui);
    return;
  }
  if (!help) return;
  if (const auto* plain = std::get_if<Help::Plain>(&help->form)) {
    (void)Text(plain->label).shade(TextShade::Muted).show(ui);
  } else {
    const auto& toned = std::get<Help::Toned>(help->form);
    (void)Text(toned.label).tone(toned.tone).show(ui);
  }
}

// Without a value, `a` is left as it was. Otherwise any earlier value facts are replaced by fresh
// ones that carry only the text, with no number or range set here.
void Field::access(Access& a) const {
  if (!access_value) return;
  a.value = ValueFacts{};
  a.value->text = *access_value;
}

}  // namespace tovrin_ui_widgets::form::field

namespace tovrin_ui_widgets::form::group {

using namespace tovrin_ui_contract::widget;

FieldGroup::FieldGroup() {
  props.with_layout(BodyLayout{BodyLayout::Column{}});
  props.with_fill(contract::props::Fill::Width);
  props.settles = true;
}

}  // namespace tovrin_ui_widgets::form::group

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::form::field::Field);
TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::form::group::FieldGroup);
