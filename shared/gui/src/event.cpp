/*
 * Builds the input for a rerun: viewports, screen, time, modifiers, focus and renderer limits
 * carry over, and whatever is not copied returns to its default.
 */
#include "gui/event.hpp"

#include <utility>

namespace gui {

RawInput RawInput::for_rerun() const {
  RawInput next;
  for_rerun_into(next);
  return next;
}

void RawInput::for_rerun_into(RawInput& next) const {
  // Everything starts afresh but the viewports' nodes, which the copy below writes over.
  auto nodes = std::move(next.viewports);
  // next must not be this same object, or the reset would wipe the fields before they are read
  // below.
  next = RawInput{};
  next.viewports = std::move(nodes);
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
}

const ViewportInfo* RawInput::viewport() const {
  auto it = viewports.find(viewport_id);
  return it == viewports.end() ? nullptr : &it->second;
}

}  // namespace gui
