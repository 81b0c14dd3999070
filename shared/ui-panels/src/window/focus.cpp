#include "tovrin_ui_panels/window/focus.hpp"

#include <gui/ui.hpp>

#include <tovrin_ui_contract/runtime/focus.hpp>

namespace tovrin_ui_panels::window::focus {

bool move_to(const gui::Ui& ui, gui::Id id) {
  namespace rt_focus = tovrin_ui_contract::runtime::focus;
  return rt_focus::request(ui.ctx(), rt_focus::policy::bare(id));
}

}  // namespace tovrin_ui_panels::window::focus
