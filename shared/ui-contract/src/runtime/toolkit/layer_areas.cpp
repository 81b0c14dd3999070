// Overlay layers as toolkit areas: their seeded first place, their content ui, the state they keep
// and the cover beneath a modal.
#include <gui/access_tree.hpp>
#include <gui/context.hpp>
#include <gui/context_state.hpp>
#include <gui/interact.hpp>
#include <gui/painter.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <array>

#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

namespace tovrin_ui_contract::runtime::toolkit::areas {

namespace {

// Tiers past the last order share Tooltip, because the minimum is taken on the number before the
// cast. Every function here gets its layer through layer_of, so one area and tier give the same
// layer throughout.
gui::Order order_of_tier(Tier tier) {
  // Tier n draws on order n + 1; the debug order stays the toolkit's own.
  return static_cast<gui::Order>(std::min<int>(tier + 1, static_cast<int>(gui::Order::Tooltip)));
}

}  // namespace

gui::LayerId layer_of(gui::Id area, Tier tier) { return {order_of_tier(tier), area}; }

void seed_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Pos2 pos, gui::Vec2 room) {
  // Only an area without state is seeded; one that close_area has already stored keeps its
  // measured place and size.
  if (ctx.area_state(area)) return;
  gui::AreaState st;
  st.pivot_pos = pos;
  // Negative room becomes zero, so the stored size is never below zero on either axis.
  st.size = gui::Vec2{std::max(room.x, 0.0F), std::max(room.y, 0.0F)};
  ctx.set_area_state(layer_of(area, tier), st);
}

gui::Ui open_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Pos2 pos, gui::Vec2 room) {
  gui::UiBuilder b;
  b.ui_kind = gui::UiKind::Area;
  b.max_rect = gui::Rect::from_min_size(pos, {std::max(room.x, 0.0F), std::max(room.y, 0.0F)});
  b.access_parent = area;
  gui::Ui ui(ctx, layer_of(area, tier), area, std::move(b));
  // The clip is the safe rect and not the room given, so content larger than its room is still
  // painted as far as the safe area reaches.
  ui.set_clip_rect(safe_rect_raw(ctx));
  return ui;
}

// Ends what open_area began: the size comes from what the ui really used, so call it after the
// content has been added. The returned rect starts at pos, whatever the ui's own minimum corner
// is.
gui::Rect close_area(const gui::Context& ctx, const gui::Ui& ui, gui::Id area, Tier tier, gui::Pos2 pos) {
  const gui::Rect used = ui.min_rect();
  gui::AreaState st;
  // The state is built afresh, so the time the area became visible must be carried over or it
  // would be lost at every close.
  if (const auto old = ctx.area_state(area)) st.last_became_visible_at = old->last_became_visible_at;
  st.pivot_pos = pos;
  st.size = used.size();
  ctx.set_area_state(layer_of(area, tier), st);
  return gui::Rect::from_min_size(pos, used.size());
}

// Hover sense makes the area known as a widget on its layer without asking for clicks or drags.
void register_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Rect rect) {
  const gui::LayerId layer = layer_of(area, tier);
  (void)ctx.create_widget(gui::WidgetRect{area, std::nullopt, layer, rect, rect, gui::Sense::hover(), true, true},
                          false);
}

gui::LayerId show_cover_layer(const gui::Context& ctx, gui::Id cover, Tier tier, gui::Rect bounds, gui::Color32 fill,
                              std::optional<gui::Rect> hole, bool absorb) {
  const gui::LayerId layer = layer_of(cover, tier);
  gui::AreaState st;
  st.pivot_pos = bounds.min;
  st.size = bounds.size();
  if (const auto old = ctx.area_state(cover)) st.last_became_visible_at = old->last_became_visible_at;
  ctx.set_area_state(layer, st);
  // A fully transparent fill paints nothing, yet the cover still stores its state and can still
  // absorb presses.
  if (fill.a > 0) gui::Painter(ctx, layer, bounds).rect_filled(bounds, gui::CornerRadius{}, fill);
  if (!absorb) return layer;
  const gui::Sense sense{static_cast<std::uint8_t>(gui::Sense::CLICK | gui::Sense::DRAG)};
  auto absorb_in = [&](gui::Rect r, std::uint64_t part) {
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones. A hole touching an edge of the bounds leaves such an empty strip.
    if (!(r.width() > 0.0F) || !(r.height() > 0.0F)) return;
    (void)ctx.create_widget(gui::WidgetRect{cover.with(part), std::nullopt, layer, r, r, sense, true, true}, false);
    // Presses stop here, and a screen reader has nothing here to name or press.
    gui::access::with_node(ctx, cover.with(part), [](gui::access::Node& n) {
      n.hidden = true;
      n.clear_actions();
    });
  };
  if (!hole) {
    absorb_in(bounds, 0);
    return layer;
  }
  // The hole lets presses through: four strips around it absorb the rest.
  const gui::Rect h = hole->intersect(bounds);
  // The strips do not overlap: the top and bottom ones span the full width, the side ones only the
  // hole's height. With bounds 0,0 to 100,100 and a hole 20,30 to 60,50 they are 0,0 to 100,30,
  // then 0,50 to 100,100, then 0,30 to 20,50, then 60,30 to 100,50.
  const std::array<gui::Rect, 4> strips{
      gui::Rect{bounds.min, {bounds.max.x, h.min.y}},
      gui::Rect{{bounds.min.x, h.max.y}, bounds.max},
      gui::Rect{{bounds.min.x, h.min.y}, {h.min.x, h.max.y}},
      gui::Rect{{h.max.x, h.min.y}, {bounds.max.x, h.max.y}},
  };
  // Parts 1 to 4 name the strips, as part 0 is the id of the undivided cover.
  for (std::size_t i = 0; i < strips.size(); ++i) absorb_in(strips[i], i + 1);
  return layer;
}

}  // namespace tovrin_ui_contract::runtime::toolkit::areas
