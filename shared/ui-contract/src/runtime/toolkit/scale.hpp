#pragma once

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::scale {

// The pixels per point of the toolkit's current viewport as its input holds them.
float pixels_per_point(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::toolkit::scale
