#pragma once
// Input injected into a viewport from outside the platform (automation, tests): pen values that
// count only in the pass they are stamped with.

#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tovrin_behavior/geom.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::injected {

struct PenValues {
  std::optional<float> level{};
  float pressure = 1.0F;
  tovrin_behavior::geom::Vec2 tilt{};
  float rotation = 0.0F;
};

struct Held {
  std::optional<std::pair<std::uint64_t, PenValues>> pen{};  // stamped with its pass number
};

// Per viewport, in the order first injected.
struct Injected {
  std::vector<std::pair<gui::ViewportId, Held>> viewports{};
};

// Pen values for the viewport's pass `pass`; they replace what was injected before.
void inject_pen(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass, PenValues values);
// The viewport's pen values stamped with exactly `pass`.
std::optional<PenValues> pen_for(const gui::Context& ctx, gui::ViewportId viewport, std::uint64_t pass);

}  // namespace tovrin_ui_contract::runtime::toolkit::injected
