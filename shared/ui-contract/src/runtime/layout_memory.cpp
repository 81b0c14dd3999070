#include "tovrin_ui_contract/runtime/layout_memory.hpp"

#include "tovrin_ui_contract/runtime/frame/per_viewport.hpp"

namespace tovrin_ui_contract::runtime::layout_memory {

bool discard_pending(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t frame) {
  return frame::PerViewport<Entries>::with(
      ctx, viewport, [&](Entries& e) noexcept { return e.asked && e.honoured != frame; });
}

}  // namespace tovrin_ui_contract::runtime::layout_memory
