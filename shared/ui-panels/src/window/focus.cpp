/*
 * Requests focus for a widget and reports how the current focus relates to the open focus scope.
 */
#include "tovrin_ui_panels/window/focus.hpp"

#include <gui/ui.hpp>

#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_contract/widget_calls.hpp>

namespace tovrin_ui_panels::window::focus {

bool move_to(const gui::Ui& ui, gui::Id id) { return tovrin_ui_contract::widget::request_focus(ui.ctx(), id); }

InScope in_open_scope(const gui::Ui& ui) {
  namespace rt_focus = tovrin_ui_contract::runtime::focus;
  const gui::Context& ctx = ui.ctx();
  InScope out;
  out.scope = rt_focus::open_scope(ctx);
  if (out.scope) out.inside = rt_focus::focus_in_scope(ctx, *out.scope);
  // keys_free is worked out only with focus inside the scope; a focused editor or a widget whose
  // key kind is Text makes it false.
  if (out.inside.value_or(false)) {
    const auto rec = rt_focus::focused_rec(ctx);
    out.keys_free = rec && !rec->editor && rec->key_facts.key_kind != rt_focus::registration::KeyOwner::Text;
  }
  return out;
}

}  // namespace tovrin_ui_panels::window::focus
