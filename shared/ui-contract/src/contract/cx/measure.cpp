#include "tovrin_ui_contract/contract/cx/measure.hpp"

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/style/color.hpp"

namespace tovrin_ui_contract::contract::cx::measure {

tovrin_theme::color::Rgba MeasureBase::tone() const {
  if (const TextTone* t = env().inherited().values.find<TextTone>()) return t->colour;
  return TextTone{}.colour;
}

primitives::text::TextLayout MeasureBase::layout_at(const primitives::text::TextRun& run, float width) const {
  primitives::text::RunLook look;
  look.tokens = tokens();
  look.ink = style::color::premultiply(tone());
  look.stack_facts = fonts::stack::install::stack_facts(ui().ctx());
  look.rtl = ui().layout().prefer_right_to_left();
  return run.layout(ui().ctx(), look, width);
}

}  // namespace tovrin_ui_contract::contract::cx::measure
