/*
 * Builds the response for a component that is not run and records finished body sizes in layout
 * memory.
 */
#include "contract/steps/finish.hpp"

#include <gui/ui.hpp>

#include <variant>

#include "tovrin_ui_contract/contract/body/mount.hpp"
#include "tovrin_ui_contract/contract/internal/driver.hpp"
#include "tovrin_ui_contract/runtime/layout_memory.hpp"
#include "tovrin_ui_contract/runtime/windows.hpp"
#include "runtime/windows/viewport.hpp"

namespace tovrin_ui_contract::contract::steps::finish {

gui::Response inert_response(const gui::Ui& ui, gui::Id id) {
  gui::WidgetRect w;
  w.id = id;
  w.layer_id = ui.layer_id();
  // A zero-sized rectangle at the cursor keeps the position without taking room.
  w.rect = gui::Rect::from_min_size(ui.cursor().min, {});
  w.interact_rect = EMPTY_RECT;
  w.sense = gui::Sense::hover();
  return gui::Response(ui.ctx(), ui.ctx().viewport_id(), w);
}

void record_body_size(const gui::Context& ctx, const body::mount::Mount& mount, gui::Id id, gui::Vec2 size) {
  // All three conditions must hold to skip the record; once the viewport is placed, a window
  // body's size is recorded like any other.
  if (std::holds_alternative<body::mount::Mount::Window>(mount.kind) && runtime::windows::mount_window(ctx, id) &&
      runtime::windows::viewport::unplaced(ctx, runtime::windows::viewport::viewport_of(id))) {
    return;
  }
  runtime::layout_memory::record(ctx, id, size);
}

}  // namespace tovrin_ui_contract::contract::steps::finish
