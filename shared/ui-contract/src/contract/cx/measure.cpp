/*
 * Supplies what content needs while it is being measured: the room on offer, the inherited text
 * tone, the inside label record and text layouts, drawn mostly from the environment.
 */
#include "tovrin_ui_contract/contract/cx/measure.hpp"

#include <cmath>
#include <limits>

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/fonts/stack/install.hpp"
#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_contract::contract::cx::measure {

// Leaves ui_ null, so ui_mut() ends in a fatal log on a context built this way. call_.env points
// at this object's own member, so it holds only while the object stays in place.
MeasureBase::MeasureBase(const gui::Ui& ui, const run::MeasureRoom& room)
    : ui(ui), room(room), width_(room.width.value_or(0.0F)), ui_(nullptr), own_env_(runtime::env::Env::of(ui)) {
  call_.width = room.width;
  call_.wraps = room.wraps;
  call_.env = &own_env_;
}

gui::Ui& MeasureBase::ui_mut() const {
  if (ui_ == nullptr) tovrin_log::fatal("tovrin_ui_contract::contract", "a measure context made by hand measures no children");
  return *ui_;
}

float MeasureBase::offered_width() const {
  const runtime::env::Scoped& scoped = *env();
  // A finite offer wins over the flow room, but its unbounded flag turns it into infinity: an
  // offer of 300 gives 300 with the flag clear and infinity with it set.
  if (std::isfinite(scoped.offered_room.x)) {
    return scoped.offered_unbounded[0] ? std::numeric_limits<float>::infinity() : scoped.offered_room.x;
  }
  return layout::body::flow_room(ui).width;
}

tovrin_theme::color::Rgba MeasureBase::tone() const {
  if (const TextTone* t = env().inherited().values.find<TextTone>()) return t->colour;
  return TextTone{}.colour;
}

run::InsideRecord MeasureBase::inside_record() const {
  const runtime::env::ItemTier& item = env()->item;
  return {item.inside_label, item.inside_label_column};
}

primitives::text::TextLayout MeasureBase::layout_at(const primitives::text::TextRun& run, float width) const {
  primitives::text::RunLook look;
  look.tokens = &tokens();
  look.ink = runtime::theme::color::premultiply(tone());
  look.stack_facts = runtime::font_facts::stack_facts(ui.ctx());
  look.rtl = ui.layout().prefer_right_to_left();
  return run.layout(ui.ctx(), look, width);
}

}  // namespace tovrin_ui_contract::contract::cx::measure
