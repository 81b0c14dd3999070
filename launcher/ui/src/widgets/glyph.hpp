#pragma once
// The launcher's small action icons, drawn from the toolkit's shapes in one colour: fixed vector
// glyphs that keep their size in any cell.

#include <cstdint>

#include <gui/geometry.hpp>

namespace gui {
class Painter;
}

namespace palevo_launcher_ui::widgets {

// The order is the value passed around.
enum class Glyph : std::uint8_t {
  Pause,    // two vertical bars
  Close,    // a diagonal cross
  Refresh,  // an open circle with an arrow head
  Lock,     // a padlock
  Grip,     // six dots in two columns: the drag handle
  Pin,      // a bookmark outline
  Pinned,   // the same bookmark filled
};

// Paints the glyph centred on the rectangle's centre (only the centre counts: the glyph is never
// scaled nor clipped to the rectangle), as one batch of shapes in `color`.
void paint_glyph(const gui::Painter& painter, gui::Rect rect, Glyph glyph, gui::Color32 color);

}  // namespace palevo_launcher_ui::widgets
