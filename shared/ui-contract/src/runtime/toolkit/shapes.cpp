#include "tovrin_ui_contract/runtime/toolkit/shapes.hpp"

#include <gui/context.hpp>
#include <gui/context_state.hpp>

#include <algorithm>

namespace tovrin_ui_contract::runtime::toolkit::shapes {

std::size_t blank(const gui::Context& ctx, std::span<const Blank> ranges) {
  if (ranges.empty()) return 0;
  return ctx.write([&](gui::ContextState& s) {
    std::size_t blanked = 0;
    auto& painted = s.viewport().painted;
    for (const Blank& r : ranges) {
      auto it = std::find_if(painted.begin(), painted.end(), [&](const gui::LayerShapes& l) { return l.layer == r.layer; });
      if (it == painted.end()) continue;
      const std::size_t end = std::min(r.end, it->shapes.size());
      for (std::size_t i = r.first; i < end; ++i) {
        it->shapes[i].shape = gui::Shape{};
        ++blanked;
      }
    }
    return blanked;
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::shapes
