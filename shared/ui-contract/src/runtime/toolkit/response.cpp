/*
 * Turns a component's rectangle and senses into a toolkit widget registration, and can register
 * the same widget again later in the pass with more senses. Both paths go through the context's
 * create_widget, and the rectangle that senses input is kept apart from the full one. Widening
 * builds on a registration already made in the current pass, so it has to come after it.
 */
#include "runtime/toolkit/response.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovrin_ui_contract::runtime::toolkit::response {

namespace {

using tovrin_behavior::sense::Sense;

bool any_nan(const gui::Rect& r) {
  return std::isnan(r.min.x) || std::isnan(r.min.y) || std::isnan(r.max.x) || std::isnan(r.max.y);
}

// Per coordinate, the larger minimum and the smaller maximum; the clip's where the rectangle has none.
float clip_min(float rect, float clip) { return std::isnan(rect) ? clip : std::max(rect, clip); }
// A NaN coordinate takes the clip's edge here, since std::min given a NaN first would return the
// NaN.
float clip_max(float rect, float clip) { return std::isnan(rect) ? clip : std::min(rect, clip); }

// For example, x from 10 to 50 under a clip from 20 to 40 gives 20 to 40. With no overlap, 10 to
// 15 gives 20 to 15: the maximum falls below the minimum, which has_area rejects.
gui::Rect clipped(const gui::Rect& rect, const gui::Rect& clip) {
  return {{clip_min(rect.min.x, clip.min.x), clip_min(rect.min.y, clip.min.y)},
          {clip_max(rect.max.x, clip.max.x), clip_max(rect.max.y, clip.max.y)}};
}

bool has_area(const gui::Rect& r) {
  return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) && std::isfinite(r.max.y) &&
         r.max.x > r.min.x && r.max.y > r.min.y;
}

// Starts from hover and adds to it, so a sense with none of the three flags still gives a valid
// toolkit sense.
gui::Sense toolkit_sense(Sense sense) {
  gui::Sense out = gui::Sense::hover();
  if (sense.contains(Sense::CLICK)) out |= gui::Sense::click();
  if (sense.contains(Sense::DRAG)) out |= gui::Sense::drag();
  if (sense.contains(Sense::FOCUS)) out |= gui::Sense::focusable_noninteractive();
  return out;
}

}  // namespace

gui::Response widget(gui::Ui& area, gui::Id id, gui::Rect& rect, Sense sense) {
  const gui::Context& ctx = area.ctx();
  if (any_nan(rect)) rect = gui::Rect::nothing();
  // Read before create_widget, so that it tells what the component held before this registration
  // could change it.
  const bool had_focus = ctx.has_focus(id);
  // The node goes under the one the area names as its accessibility parent, else under the area's.
  const gui::Id parent = area.access_parent().value_or(area.id());
  ctx.register_access_parent(id, parent);
  const gui::LayerId layer = area.layer_id();
  gui::Response response = ctx.create_widget(gui::WidgetRect{
      .id = id,
      .parent_id = parent,
      .layer_id = layer,
      .rect = rect,
      .interact_rect = clipped(rect, area.clip_rect()),
      .sense = toolkit_sense(sense),
      .enabled = area.is_enabled(),
      .visible = area.is_visible(),
  });
  // The toolkit drops focus interest for disabled widgets; a focusable component stays reachable by
  // keyboard and keeps the focus it held.
  if (sense.contains(Sense::FOCUS) && !area.is_enabled()) {
    ctx.write([&](gui::ContextState& s) {
      const auto viewport = s.viewport_id();
      auto& focus = s.memory.focus[viewport];
      // Only a layer above the modal one enters the focus order; giving back held focus below does
      // not depend on that.
      if (s.viewport(viewport).areas.is_above_modal_layer(layer)) focus.interested_in_focus(id, layer);
      if (had_focus) {
        focus.request_focus_with(gui::FocusedWidget{.id = id, .policy = gui::FocusPolicy::KeepOnOutsidePress});
      }
    });
  }
  return response;
}

bool widen(const gui::Context& ctx, gui::Id id, gui::Sense sense) {
  // The decision is made under a read access that ends before create_widget is called. A widget
  // sensing click and asked for click and drag lacks drag, so it widens; asked for click alone it
  // does not.
  const bool widens = ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    const gui::WidgetRect* w = vs == nullptr ? nullptr : vs->interaction.this_pass.get(id);
    return w != nullptr && !w->sense.contains(sense) && has_area(w->interact_rect);
  });
  if (!widens) return false;
  // The earlier registration's values are carried over unchanged; only the sense grows, by union,
  // so no sense is lost.
  const std::optional<gui::Response> response = ctx.read_response(id);
  if (!response) return false;
  (void)ctx.create_widget(gui::WidgetRect{
      .id = id,
      .parent_id = response->parent_id(),
      .layer_id = response->layer_id(),
      .rect = response->rect(),
      .interact_rect = response->interact_rect(),
      .sense = response->sense() | sense,
      .enabled = response->enabled(),
      .visible = response->visible(),
  });
  return true;
}

bool widen(const gui::Context& ctx, gui::Id id, Sense sense) {
  gui::Sense out = gui::Sense::hover();
  if (sense.contains(Sense::CLICK)) out |= gui::Sense::click() | gui::Sense::focusable_noninteractive();
  if (sense.contains(Sense::DRAG)) out |= gui::Sense::drag() | gui::Sense::focusable_noninteractive();
  if (sense.contains(Sense::FOCUS)) out |= gui::Sense::focusable_noninteractive();
  return widen(ctx, id, out);
}

}  // namespace tovrin_ui_contract::runtime::toolkit::response
