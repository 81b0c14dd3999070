#pragma once
// Resize grips of a window without a system frame: bands along its edges that show the resize
// cursors and hand a press on them to the window system, which then resizes the window.

#include <optional>

#include "gui/geometry.hpp"
#include "gui/output.hpp"

namespace gui {
class Context;
}

namespace gui::grips {

struct Bands {
  float edge = 5.0F;     // how deep each edge band reaches into the window, points
  float corner = 15.0F;  // how far a corner reaches along each of its two edges, points
};

// The direction a press at `pointer` resizes a window whose content is `content`; none off the
// bands and outside the window (its border included). Corners win over edges, so a pointer in
// the band of one edge but near another picks the corner.
std::optional<ResizeDirection> direction_at(Rect content, Pos2 pointer, Bands bands = {});

CursorIcon cursor_of(ResizeDirection direction);

// Senses the four edge bands on the top-most layer, so that presses there never reach the widgets
// below; shows the resize cursor over them and hands a primary press to the window system
// (`viewport_command::BeginResize`). Does nothing while the window is maximised or full screen,
// since there is nothing to resize then. Answers the direction under the pointer.
std::optional<ResizeDirection> show(const Context& ctx, Bands bands = {});

}  // namespace gui::grips
