#pragma once
// Whether a widget's layer is drawn above another layer, as the end of a pass settles who lies on
// top: the higher toolkit order wins, and within one order the later place in the drawing order.

#include <gui/shape.hpp>

#include <cstddef>
#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::widgets {

// The layer's index in the current viewport's drawing order from the bottom; none when not drawn.
std::optional<std::size_t> position_of(const gui::Context& ctx, gui::LayerId layer);

// `a` lies above `reference`: a higher order, or the same order and a place in the drawing order
// above the reference's (or the reference has none).
bool above(gui::LayerId a, std::optional<std::size_t> a_position, gui::LayerId reference,
           std::optional<std::size_t> reference_position);
bool above(const gui::Context& ctx, gui::LayerId a, gui::LayerId reference);

}  // namespace tovrin_ui_contract::runtime::toolkit::widgets
