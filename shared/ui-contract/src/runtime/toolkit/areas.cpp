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

}  // namespace tovrin_ui_contract::runtime::toolkit::areas
