#pragma once
// The end of every pass: settles in one fixed order what components recorded during the pass,
// writes the result into the toolkit's output for the current viewport and closes the pass.

#include <gui/geometry.hpp>

#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::runtime::frame {

// Runs every stage for the current viewport; the close of the pass runs even if a stage ends it
// early. Called by the runtime plug-in's end-pass hook.
void end_pass(const gui::Context& ctx) noexcept;

// Whether `pointer` lies on a band where the platform resizes a window whose content rectangle
// is `content`: 4-point edges and 15-point corner squares.
bool on_resize_band(gui::Rect content, std::optional<gui::Pos2> pointer);

}  // namespace tovrin_ui_contract::runtime::frame
