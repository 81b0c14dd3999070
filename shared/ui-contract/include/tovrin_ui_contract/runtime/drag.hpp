#pragma once
// Drag sessions, as the pass pointer asks them. No session crosses windows yet.

#include <gui/id.hpp>

#include <optional>

#include <tovrin_behavior/geom.hpp>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::drag {

// Where the pointer of a drag that began in another viewport lies in this one.
std::optional<tovrin_behavior::geom::Pos2> cross_window_pointer(const gui::Context& ctx, gui::ViewportId viewport);
// A drag session is running.
bool running(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::runtime::drag
