/*
 * Blanks or counts shapes in the current viewport's painted layers. A count taken before and after
 * painting gives the first and end of a range to blank; entries are replaced in place, so later
 * indexes stay valid.
 */
#include "runtime/toolkit/shapes.hpp"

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
      // With five shapes, a range from 3 to 9 blanks 3 and 4; a first at or past the end blanks
      // none.
      const std::size_t end = std::min(r.end, it->shapes.size());
      for (std::size_t i = r.first; i < end; ++i) {
        it->shapes[i].shape = gui::Shape{};
        ++blanked;
      }
    }
    return blanked;
  });
}

std::size_t count(const gui::Context& ctx, gui::LayerId layer) {
  return ctx.read([&](const gui::ContextState& s) -> std::size_t {
    const auto vp = s.viewports.find(s.viewport_id());
    if (vp == s.viewports.end()) return 0;
    for (const gui::LayerShapes& l : vp->second.painted) {
      if (l.layer == layer) return l.shapes.size();
    }
    return 0;
  });
}

}  // namespace tovrin_ui_contract::runtime::toolkit::shapes
