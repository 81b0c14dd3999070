#include "tovrin_ui_contract/contract/steps/finish.hpp"

#include <gui/ui.hpp>

#include "tovrin_ui_contract/contract/erased.hpp"

namespace tovrin_ui_contract::contract::steps::finish {

gui::Response inert_response(const gui::Ui& ui, gui::Id id) {
  gui::WidgetRect w;
  w.id = id;
  w.layer_id = ui.layer_id();
  w.rect = gui::Rect::from_min_size(ui.cursor().min, {});
  w.interact_rect = EMPTY_RECT;
  w.sense = gui::Sense::hover();
  return gui::Response(ui.ctx(), ui.ctx().viewport_id(), w);
}

}  // namespace tovrin_ui_contract::contract::steps::finish
