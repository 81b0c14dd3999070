/*
 * Answers questions about the toolkit's layers, such as which one lies under a point and what is
 * drawn above what, and writes area state back for areas the runtime places itself. The queries
 * look up a viewport in the context state and fall back to a fixed answer when it is missing.
 * Stacking answers come from a drawing order that runs bottom to top and is rebuilt into buffers
 * shared by the thread. Covers use both halves: the area is seeded, shown as bands around a hole,
 * then registered.
 */
#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/ui.hpp>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <tovrin_window/work_area.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/sampler_hole.hpp"

namespace tovrin_ui_contract::runtime::toolkit::areas {

namespace {

// The drawing order is rebuilt for every question; these buffers keep that free of allocations.
struct OrderBuffers {
  std::vector<gui::LayerId> order;
  std::vector<gui::LayerId> roots;
};
// Each query that needs the order overwrites what the previous one on this thread left here, so
// results must be copied out before another query runs.
thread_local OrderBuffers ORDER_BUFFERS;

// The order is folded in after the id's bits are spread, so layers that share an id but differ in
// order get different hashes.
struct LayerHash {
  std::size_t operator()(gui::LayerId l) const {
    return static_cast<std::size_t>(l.id.value() * 0x517cc1b727220a95ULL) ^ static_cast<std::size_t>(l.order);
  }
};

// Half away from zero, to 1/32 of a point, as the toolkit rounds area corners.
float to_32nd(float v) { return std::round(v * 32.0F) / 32.0F; }

}  // namespace

std::string AreaRecord::debug() const {
  return fmt::format("AreaRecord {{ layer: ({}, {:#x}), at: ({}, {}), size: ({}, {}), interactable: {} }}",
                     static_cast<int>(layer.order), layer.id.value(), at.x, at.y, size.x, size.y, interactable);
}

// Each tier lands one order above its own number: tier value 0 becomes order value 1, so order 0
// is never handed out. Values that would pass Debug are clamped to it.
gui::Order order_of(Tier tier) {
  const unsigned n = static_cast<unsigned>(tier) + 1U;
  return static_cast<gui::Order>(std::min<unsigned>(n, static_cast<unsigned>(gui::Order::Debug)));
}

// Without viewport info the whole content rect counts as visible. A monitor size or inner rect
// that isn't known is passed on as empty, not replaced by a guess.
gui::Rect safe_rect_raw(const gui::Context& ctx) {
  namespace wa = tovrin_window::desktop::work_area;
  const gui::Rect content = ctx.input([](const gui::InputState& i) { return i.screen_rect; });
  const auto info = ctx.viewport_info(ctx.viewport_id());
  if (!info) return content;
  // Unknown flags count as false. Fullscreen is tested first, so a window that reports both states
  // is treated as fullscreen.
  const auto state = info->fullscreen.value_or(false)  ? wa::WindowState::Fullscreen
                     : info->maximized.value_or(false) ? wa::WindowState::Maximized
                                                       : wa::WindowState::Normal;
  std::optional<wa::Vec2> monitor;
  if (info->monitor_size) monitor = wa::Vec2{info->monitor_size->x, info->monitor_size->y};
  std::optional<wa::Rect> inner;
  if (info->inner_rect) inner = wa::Rect{{info->inner_rect->min.x, info->inner_rect->min.y}, {info->inner_rect->max.x, info->inner_rect->max.y}};
  const wa::Rect r = wa::visible_part({{content.min.x, content.min.y}, {content.max.x, content.max.y}}, monitor, inner, state);
  return {{r.min.x, r.min.y}, {r.max.x, r.max.y}};
}

// Looks at the previous pass, so it can answer before the widget is added in this one; a widget
// that wasn't in that pass has no answer.
std::optional<gui::LayerId> last_pass_layer_of(const gui::Context& ctx, gui::Id widget) {
  const auto r = ctx.prev_pass_widget_rect(widget);
  if (!r) return std::nullopt;
  return r->layer_id;
}

// True when one layer is an ancestor of the other at any depth. Siblings don't qualify: with B and
// C both under A, (A, C) is one stack but (B, C) is not.
bool one_stack(const gui::Context& ctx, gui::LayerId a, gui::LayerId b) {
  if (a == b) return true;
  return ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return false;
    const auto under = [&](gui::LayerId child, gui::LayerId parent) {
      // The walk stops only at a match or at a layer without a parent, so the parent links must
      // not form a loop.
      for (auto up = vs->areas.parent_of(child); up; up = vs->areas.parent_of(*up)) {
        if (*up == parent) return true;
      }
      return false;
    };
    return under(a, b) || under(b, a);
  });
}

// A sampler hole at the point decides the answer before the area store is asked.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos) {
  if (auto hole = sampler::layer_at(ctx, {pos.x, pos.y})) return hole;
  return ctx.read([&](const gui::ContextState& s) -> std::optional<gui::LayerId> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return std::nullopt;
    return vs->areas.layer_at(pos, ORDER_BUFFERS.order, ORDER_BUFFERS.roots);
  });
}

// One-based, and higher means drawn later. 0 means the layer isn't in the drawing order or there
// is no viewport, so test for it before comparing two positions.
std::size_t layer_position(const gui::Context& ctx, gui::LayerId layer) {
  return ctx.read([&](const gui::ContextState& s) -> std::size_t {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return 0;
    auto& b = ORDER_BUFFERS;
    vs->areas.drawing_order_into(b.order, b.roots);
    const auto it = std::find(b.order.begin(), b.order.end(), layer);
    return it == b.order.end() ? 0 : static_cast<std::size_t>(it - b.order.begin()) + 1;
  });
}

std::optional<gui::TSTransform> transform_of(const gui::Context& ctx, gui::LayerId layer) {
  return ctx.read([&](const gui::ContextState& s) -> std::optional<gui::TSTransform> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return std::nullopt;
    return vs->areas.transform(layer);
  });
}

// Fills `out` bottom to top with rects in global coordinates. It is cleared first, so a missing
// viewport leaves it empty and a caller can reuse one vector.
void interactive_layers_into(const gui::Context& ctx, std::vector<std::pair<gui::LayerId, gui::Rect>>& out,
                             std::optional<gui::LayerId> except) {
  out.clear();
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return;
    auto& b = ORDER_BUFFERS;
    vs->areas.drawing_order_into(b.order, b.roots);
    for (const gui::LayerId layer : b.order) {
      // An empty `except` equals no layer, so nothing is left out then.
      if (layer == except || !layer.allow_interaction() || !vs->areas.is_visible(layer)) continue;
      const gui::AreaState* state = vs->areas.get(layer.id);
      if (state == nullptr || !state->interactable) continue;
      if (const auto r = vs->areas.global_rect(layer)) out.emplace_back(layer, *r);
    }
  });
}

std::vector<std::pair<gui::LayerId, gui::Rect>> interactive_layers(const gui::Context& ctx,
                                                                   std::optional<gui::LayerId> except) {
  std::vector<std::pair<gui::LayerId, gui::Rect>> out;
  interactive_layers_into(ctx, out, except);
  return out;
}

// Collects the rects of interactive layers drawn above `layer`, without its direct relations and
// `skipped`. The read gathers layer ids first; the rects come from a second query.
std::vector<gui::Rect> rects_over(const gui::Context& ctx, gui::LayerId layer, std::optional<gui::LayerId> skipped) {
  absl::flat_hash_set<gui::LayerId, LayerHash> above;
  auto related = [](const gui::AreaStore& a, gui::LayerId x, gui::LayerId y) { return x == y || a.is_sublayer_related(x, y); };
  std::vector<gui::LayerId> kin;  // the layer's parent and direct sublayers
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return;
    auto& b = ORDER_BUFFERS;
    vs->areas.drawing_order_into(b.order, b.roots);
    // Counting starts after the first entry that is the layer or a direct relation. With the order
    // [P, X, L, Y] and P the parent of L, start becomes 1, so X, L and Y go into `above` and L is
    // dropped in the last loop. If nothing matches, start stays 0 and the whole order counts.
    std::size_t start = 0;
    for (std::size_t i = 0; i < b.order.size(); ++i) {
      if (related(vs->areas, b.order[i], layer)) {
        start = i + 1;
        break;
      }
    }
    for (std::size_t i = start; i < b.order.size(); ++i) above.insert(b.order[i]);
    for (const gui::LayerId l : b.order) {
      if (l != layer && vs->areas.is_sublayer_related(l, layer)) kin.push_back(l);
    }
  });
  std::vector<gui::Rect> out;
  // This call refills the shared order buffers, which is why `above` and `kin` hold copies by now.
  for (const auto& [l, r] : interactive_layers(ctx)) {
    if (l == layer || l == skipped || !above.contains(l)) continue;
    if (std::find(kin.begin(), kin.end(), l) != kin.end()) continue;
    out.push_back(r);
  }
  return out;
}

// Topmost layer first, as the bottom-to-top list is walked backwards. Edges count as inside on all
// sides, so a point on the border between two touching rects finds both.
std::vector<gui::LayerId> layers_under(const gui::Context& ctx, gui::Pos2 pos, std::optional<gui::LayerId> except) {
  const auto all = interactive_layers(ctx, except);
  std::vector<gui::LayerId> out;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const gui::Rect& r = it->second;
    if (r.min.x <= pos.x && pos.x <= r.max.x && r.min.y <= pos.y && pos.y <= r.max.y) out.push_back(it->first);
  }
  return out;
}

std::optional<gui::LayerId> layer_at_without(const gui::Context& ctx, gui::Pos2 pos, gui::LayerId skipped) {
  if (auto hole = sampler::layer_at(ctx, {pos.x, pos.y})) return hole;
  const auto under = layers_under(ctx, pos, skipped);
  if (under.empty()) return std::nullopt;
  // A layer that isn't above the modal one can't take the point; the top modal layer is answered
  // in its place.
  if (above_modal_layer(ctx, under.front())) return under.front();
  return ctx.top_modal_layer();
}

// An area whose size isn't known yet gives no rect, just like an unknown area.
std::optional<gui::Rect> layer_rect(const gui::Context& ctx, gui::Id area) {
  const auto state = ctx.area_state(area);
  if (!state || !state->size) return std::nullopt;
  return state->rect();
}

// Stores a position and size before the area is first shown. It starts non-interactable, so
// interactive_layers leaves it out until its state changes.
void seed_area(const gui::Context& ctx, gui::Id area, gui::Order order, gui::Pos2 at, gui::Vec2 size) {
  ctx.set_area_state(gui::LayerId{order, area},
                     gui::AreaState{.pivot_pos = at, .pivot = gui::Align2::left_top(), .size = size, .interactable = false});
}

void show_again(const gui::Context& ctx, const AreaRecord& record) {
  const auto old = ctx.area_state(record.layer.id);
  gui::AreaState state{.pivot_pos = record.at,
                       .pivot = gui::Align2::left_top(),
                       .size = record.size,
                       .interactable = record.interactable};
  // The state is built anew from the record; without this line the time the area became visible
  // would fall back to its default on every call.
  if (old) state.last_became_visible_at = old->last_became_visible_at;
  ctx.set_area_state(record.layer, state);
}

// Rewrites the stored state with its corner rounded to 1/32 of a point: x = 10.02 becomes 321 / 32
// = 10.03125. An unknown area is left alone and notes nothing; a missing size is stored as zero.
void register_area(const gui::Context& ctx, gui::Id area, gui::Order order, bool note_unsettled) {
  const auto state = ctx.area_state(area);
  if (!state) return;
  if (note_unsettled) tovrin_ui_contract::runtime::journal::note_unsettled(ctx);
  const gui::Pos2 left_top = state->left_top_pos();
  show_again(ctx, AreaRecord{.layer = {order, area},
                             .at = {to_32nd(left_top.x), to_32nd(left_top.y)},
                             .size = state->size.value_or(gui::Vec2{}),
                             .interactable = state->interactable});
}

// Splits the rect into the parts around the hole. For (0,0)-(100,100) with a hole (20,30)-(60,50),
// top and bottom take the full width at y 0-30 and 50-100, while left and right fill x 0-20 and
// 60-100 at y 30-50. The bands never overlap, so a translucent colour isn't painted twice
// anywhere.
std::vector<gui::Rect> cover_bands(gui::Rect r, std::optional<gui::Rect> hole) {
  std::vector<gui::Rect> out;
  if (!hole) {
    out.push_back(r);
    return out;
  }
  const gui::Rect i{{std::max(r.min.x, hole->min.x), std::max(r.min.y, hole->min.y)},
                    {std::min(r.max.x, hole->max.x), std::min(r.max.y, hole->max.y)}};
  // A hole that misses the rect or only touches its edge leaves the cover in one piece.
  if (!(i.min.x < i.max.x && i.min.y < i.max.y)) {
    out.push_back(r);
    return out;
  }
  const gui::Rect candidates[] = {
      {{r.min.x, r.min.y}, {r.max.x, i.min.y}},  // top
      {{r.min.x, i.max.y}, {r.max.x, r.max.y}},  // bottom
      {{r.min.x, i.min.y}, {i.min.x, i.max.y}},  // left
      {{i.max.x, i.min.y}, {r.max.x, i.max.y}},  // right
  };
  for (const gui::Rect& band : candidates) {
    // Bands without thickness are dropped: a hole at the left edge gives no left band, and one
    // that covers the whole rect gives none at all.
    if (band.max.x - band.min.x > 0.0F && band.max.y - band.min.y > 0.0F) out.push_back(band);
  }
  return out;
}

void show_cover_layer(const gui::Context& ctx, const CoverSpec& cover) {
  const gui::Order order = order_of(cover.tier);
  // Only an area without state is seeded, so its first show already has a size and later shows
  // keep what is stored.
  if (!ctx.area_state(cover.id)) seed_area(ctx, cover.id, order, cover.rect.min, cover.rect.size());
  const auto bands = cover_bands(cover.rect, cover.hole);
  bool sizing = false;
  (void)gui::Area(cover.id)
      .order(order)
      .fixed_pos(cover.rect.min)
      .movable(false)
      .constrain(false)
      .interactable(cover.interactable)
      .show(ctx, [&](gui::Ui& ui) {
        // Known only inside the area's own ui, so it is carried out for register_area, which notes
        // the pass as unsettled.
        sizing = ui.is_sizing_pass();
        // The area keeps the cover's size even where a hole leaves no band.
        ui.set_min_width(cover.rect.width());
        ui.set_min_height(cover.rect.height());
        for (std::size_t i = 0; i < bands.size(); ++i) {
          ui.painter().rect_filled(bands[i], gui::CornerRadius{}, cover.colour);
          // Ids follow the index in the list, not the side: when the top band vanishes, the bottom
          // one becomes band 0.
          const gui::Id band = cover.id.with("tovrin_ui.cover_band").with(static_cast<std::uint64_t>(i));
          // Presses and drags stop here; a band never joins the Tab order.
          (void)ui.interact(bands[i], band, gui::Sense{gui::Sense::CLICK | gui::Sense::DRAG});
          gui::access::with_node(ctx, band, [](gui::access::Node& n) {
            n.hidden = true;
            n.clear_actions();
          });
        }
      });
  // Has to follow show, because it reads back and rounds the state that show left.
  register_area(ctx, cover.id, order, sizing);
}

// A missing viewport counts as above, so no modal layer blocks anything then.
bool above_modal_layer(const gui::Context& ctx, gui::LayerId layer) {
  return ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr || vs->areas.is_above_modal_layer(layer);
  });
}

// Appends to `out`, in global coordinates, the rects of click or drag widgets that lie over the
// owner. It reads this pass's widgets, so the owner must be registered already, and widgets added
// after the call are not seen.
void clickable_above(const gui::Context& ctx, gui::ViewportId viewport, gui::Id owner, std::span<const gui::Id> skip,
                     std::vector<gui::Rect>& out) {
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(viewport);
    if (vs == nullptr) return;
    const gui::WidgetRects& widgets = vs->interaction.this_pass;
    const gui::WidgetRect* own = widgets.get(owner);
    if (own == nullptr) return;
    auto& b = ORDER_BUFFERS;
    vs->areas.drawing_order_into(b.order, b.roots);
    auto position = [&](gui::LayerId layer) -> std::size_t {
      const auto it = std::find(b.order.begin(), b.order.end(), layer);
      return it == b.order.end() ? 0 : static_cast<std::size_t>(it - b.order.begin()) + 1;
    };
    const gui::LayerId own_layer = own->layer_id;
    const std::size_t own_position = position(own_layer);
    auto senses = [&](const gui::WidgetRect& w) {
      if ((w.sense.bits & (gui::Sense::CLICK | gui::Sense::DRAG)) == 0) return false;
      return std::find(skip.begin(), skip.end(), w.id) == skip.end();
    };
    for (const gui::LayerId layer : widgets.layers()) {
      const auto list = widgets.layer(layer);
      // In the owner's own layer only widgets listed after it count; in a higher layer the whole
      // list does.
      std::size_t from = 0;
      if (layer == own_layer) {
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (list[i].id == owner) from = i + 1;
        }
      } else {
        const std::size_t at = position(layer);
        // Layers missing from the drawing order are passed over, as are those below the owner's.
        // If the owner's layer is itself missing, its position is 0 and each listed layer counts
        // as higher.
        if (at == 0 || at <= own_position) continue;
        const gui::AreaState* state = vs->areas.get(layer.id);
        // A layer with no area state is still included; only one marked non-interactable is left
        // out.
        if (state != nullptr && !state->interactable) continue;
      }
      const auto transform = vs->areas.transform(layer);
      for (std::size_t i = from; i < list.size(); ++i) {
        if (!senses(list[i])) continue;
        out.push_back(transform ? transform->apply(list[i].rect) : list[i].rect);
      }
    }
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::areas
