#include "tovrin_ui_contract/runtime/toolkit/areas.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>
#include <vector>

#include "tovrin_ui_contract/runtime/sampler.hpp"

namespace tovrin_ui_contract::runtime::toolkit::areas {

namespace {

// The drawing order is rebuilt for every question; these buffers keep that free of allocations.
struct OrderBuffers {
  std::vector<gui::LayerId> order;
  std::vector<gui::LayerId> roots;
};
thread_local OrderBuffers ORDER_BUFFERS;

}  // namespace

gui::Rect safe_rect_raw(const gui::Context& ctx) {
  return ctx.input([](const gui::InputState& i) { return i.screen_rect; });
}

std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos) {
  if (auto hole = sampler::layer_at(ctx, {pos.x, pos.y})) return hole;
  return ctx.read([&](const gui::ContextState& s) -> std::optional<gui::LayerId> {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return std::nullopt;
    return vs->areas.layer_at(pos, ORDER_BUFFERS.order, ORDER_BUFFERS.roots);
  });
}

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

void interactive_layers_into(const gui::Context& ctx, std::vector<std::pair<gui::LayerId, gui::Rect>>& out) {
  out.clear();
  ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    if (vs == nullptr) return;
    auto& b = ORDER_BUFFERS;
    vs->areas.drawing_order_into(b.order, b.roots);
    for (const gui::LayerId layer : b.order) {
      if (!layer.allow_interaction() || !vs->areas.is_visible(layer)) continue;
      if (const auto r = vs->areas.global_rect(layer)) out.emplace_back(layer, *r);
    }
  });
}

std::vector<gui::Rect> rects_over(const gui::Context& ctx, gui::LayerId layer) {
  std::vector<std::pair<gui::LayerId, gui::Rect>> all;
  interactive_layers_into(ctx, all);
  std::vector<gui::Rect> out;
  bool above = false;
  for (const auto& [l, r] : all) {
    if (above) out.push_back(r);
    if (l == layer) above = true;
  }
  return out;
}

std::vector<gui::LayerId> layers_under(const gui::Context& ctx, gui::Pos2 pos) {
  std::vector<std::pair<gui::LayerId, gui::Rect>> all;
  interactive_layers_into(ctx, all);
  std::vector<gui::LayerId> out;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->second.contains(pos)) out.push_back(it->first);
  }
  return out;
}

bool above_modal_layer(const gui::Context& ctx, gui::LayerId layer) {
  return ctx.read([&](const gui::ContextState& s) {
    const auto* vs = s.find_viewport(s.viewport_id());
    return vs == nullptr || vs->areas.is_above_modal_layer(layer);
  });
}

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
      std::size_t from = 0;
      if (layer == own_layer) {
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (list[i].id == owner) from = i + 1;
        }
      } else {
        const std::size_t at = position(layer);
        if (at == 0 || at <= own_position) continue;
        const gui::AreaState* state = vs->areas.get(layer.id);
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
