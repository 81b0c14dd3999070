#include "tovrin_ui_contract/contract/component.hpp"

#include <tovrin_log/log.hpp>

#include "tovrin_ui_contract/runtime/commands/records.hpp"

namespace tovrin_ui_contract::contract {

namespace {
constexpr std::string_view CONTRACT_TARGET = "tovrin_ui_contract::contract";
}  // namespace

template class ValueHold<values::NoValue>;
template class ValuePass<values::NoValue>;
template class ValueHold<bool>;
template class ValuePass<bool>;
template class ValueHold<double>;
template class ValuePass<double>;
template class ValueHold<std::string>;
template class ValuePass<std::string>;

namespace detail {
void fatal_slot_empty() { tovrin_log::fatal(CONTRACT_TARGET, "the show's slot holds the component"); }
void fatal_not_held() { tovrin_log::fatal(CONTRACT_TARGET, "the component is held until `finish`"); }
void fatal_no_style() { tovrin_log::fatal(CONTRACT_TARGET, "step 2 ran"); }
void fatal_other_style() { tovrin_log::fatal(CONTRACT_TARGET, "the pipeline holds the style `Erased::style` gave"); }
void fatal_no_output() { tovrin_log::fatal(CONTRACT_TARGET, "the pipeline finishes every run"); }
void fatal_finish_twice() { tovrin_log::fatal(CONTRACT_TARGET, "`finish` runs once"); }
void fatal_measure_finished() {
  tovrin_log::fatal(CONTRACT_TARGET, "internal error: entered unreachable code: a measure never finishes the component");
}

style::cache::Request cache_request(const StyleRequest& request) {
  style::cache::Request r;
  r.ctx = request.ctx;
  const runtime::env::Inherited& in = *request.scoped->inherited;
  r.tokens = in.tokens.get();
  r.env_key = request.env_key;
  r.variant = request.variants.variant;
  r.size = static_cast<std::uint8_t>(request.control_size);
  r.scale = in.pixels_per_point;
  r.app_values = in.values;
  r.pass = request.pass;
  return r;
}
}  // namespace detail

void CxCore::clear(gui::Context context) {
  ctx = std::move(context);
  response.reset();
  parent = {};
  command.reset();
  intents = {};
  stage = nullptr;
  facts = nullptr;
  env = nullptr;
  activation = {};
  activation_source.reset();
  line_kind = LineRecord::None;
  line = {std::nanf(""), std::nanf("")};
  paint_rect = EMPTY_RECT;
  clicked = false;
  programmatic_click = false;
  changed = false;
  shortcut = false;
  has_part_results = false;
  // Erasing keeps the table's capacity, where `clear` would give a large one back.
  part_results.erase(part_results.begin(), part_results.end());
  layer_parts.clear();
  resettable_parts.clear();
  reset_part.reset();
  focus = {};
  state_flags = 0;
  veiled = false;
  fade = {};
  paint = {};
  states = {};
  press = {};
  hover_cursor.reset();
  own_cursor.reset();
  rect = EMPTY_RECT;
  content_rect = EMPTY_RECT;
  visible_rect = EMPTY_RECT;
  layer = {};
  mirrored = false;
  registered_sense = {};
  scroll_proposals.clear();
  arena.reset();
  activated_member.reset();
  steps.clear();
  scope_entered = false;
  text_part = false;
  value_text.reset();
  members.clear();
  text_facts.reset();
  editor_id.reset();
  editor.reset();
  text_step = {};
  command_shown.reset();
  keep_menus_open = false;
}

namespace run {
std::string_view EnvStep::text() const {
  if (label_text) return *label_text;
  if (const std::string_view* s = label.static_text()) return *s;
  if (const tovrin_i18n::words::Word* w = label.word_key()) return w->english;
  return {};
}
}  // namespace run

}  // namespace tovrin_ui_contract::contract
