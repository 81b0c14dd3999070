#pragma once
// What floats above every layer of a window for one pass: the pointer when the shell leaves it to
// the UI, the drop mark of a running drag and the preview that follows the pointer. Nothing is kept
// between passes.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <cstdint>
#include <vector>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_host::target {
enum class CursorImages : std::uint8_t;
}  // namespace tovrin_host::target

namespace tovrin_ui_contract::contract::ghost {

// The ghost layer: one fixed id in the tooltip order, above every popup and window of a viewport.
gui::LayerId layer();

// The drop line's and its halo's widths in points, each a whole number of physical pixels, at
// least one.
struct MarkWidths {
  float line = 0.0F;
  float halo = 0.0F;
  friend bool operator==(const MarkWidths&, const MarkWidths&) = default;
};
MarkWidths mark_widths(float pixels_per_point, float line_width, float halo_width);

// The largest cursor image side the platform takes, in pixels.
std::uint16_t largest_cursor_side(tovrin_host::target::CursorImages images, bool x11);

// Paints the software pointer, then the drop mark, then the preview, for the current viewport.
void paint(const gui::Context& ctx);

}  // namespace tovrin_ui_contract::contract::ghost
