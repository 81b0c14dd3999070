#include "gui/event.hpp"

namespace gui {

RawInput RawInput::for_rerun() const {
  RawInput next;
  next.viewport_id = viewport_id;
  next.viewports = viewports;
  for (auto& [id, info] : next.viewports) info.close_requested = false;
  next.screen_rect = screen_rect;
  next.time = time;
  next.predicted_dt = predicted_dt;
  next.modifiers = modifiers;
  next.focused = focused;
  next.system_theme = system_theme;
  next.max_texture_side = max_texture_side;
  return next;
}

const ViewportInfo* RawInput::viewport() const {
  auto it = viewports.find(viewport_id);
  return it == viewports.end() ? nullptr : &it->second;
}

}  // namespace gui
