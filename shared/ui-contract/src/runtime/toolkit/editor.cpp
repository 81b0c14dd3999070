#include "runtime/toolkit/editor.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cmath>

namespace tovrin_ui_contract::runtime::toolkit::editor {

namespace {

// Per coordinate within the clip; a coordinate that is not a number takes the clip's.
float editor_clip_low(float v, float clip) { return std::isnan(v) ? clip : std::fmax(v, clip); }
float editor_clip_high(float v, float clip) { return std::isnan(v) ? clip : std::fmin(v, clip); }

}  // namespace

bool show(gui::Ui& area, gui::Id id, gui::Rect rect, Keys keys, bool focusable) {
  const gui::Context& ctx = area.ctx();
  // As any widget: under the node the area names, else under the area's.
  const gui::Id parent = area.access_parent().value_or(area.id());
  ctx.register_access_parent(id, parent);
  const gui::Rect clip = area.clip_rect();
  const gui::Rect interact{{editor_clip_low(rect.min.x, clip.min.x), editor_clip_low(rect.min.y, clip.min.y)},
                           {editor_clip_high(rect.max.x, clip.max.x), editor_clip_high(rect.max.y, clip.max.y)}};
  (void)ctx.create_widget(gui::WidgetRect{
      .id = id,
      .parent_id = parent,
      .layer_id = area.layer_id(),
      .rect = rect,
      .interact_rect = interact,
      .sense = focusable ? gui::Sense::focusable_noninteractive() : gui::Sense::hover(),
      .enabled = area.is_enabled(),
      .visible = area.is_visible(),
  });
  const bool focused = ctx.has_focus(id);
  if (focused) ctx.set_focus_lock_filter(id, gui::EventFilter{keys.tab, keys.horizontal, keys.vertical, keys.escape});
  return focused;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::editor
