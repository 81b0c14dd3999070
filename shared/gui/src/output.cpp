/*
 * Merges the output of a later pass into an earlier one, and turns cursor icons into names and
 * back. FullOutput::append passes the work down to the platform output, the textures and each
 * viewport. Commands pile up in order, while state such as the cursor, the layers and the scale is
 * taken from the later pass.
 */
#include "gui/output.hpp"

#include <algorithm>
#include <array>

namespace gui {

namespace {

// The position is the enum's number, as both lookups cast between the two, so the order must
// follow CursorIcon. A missing name would still compile and leave an empty one at the end.
constexpr std::array<std::string_view, CURSOR_ICON_COUNT> CURSOR_NAMES{
    "Default", "None", "ContextMenu", "Help", "PointingHand", "Progress", "Wait", "Cell", "Crosshair", "Text",
    "VerticalText", "Alias", "Copy", "Move", "NoDrop", "NotAllowed", "Grab", "Grabbing", "AllScroll",
    "ResizeHorizontal", "ResizeNeSw", "ResizeNwSe", "ResizeVertical", "ResizeColumn", "ResizeEast",
    "ResizeSouthEast", "ResizeSouth", "ResizeSouthWest", "ResizeWest", "ResizeNorthWest", "ResizeNorth",
    "ResizeNorthEast", "ZoomIn", "ZoomOut",
};

}  // namespace

std::string_view cursor_icon_name(CursorIcon icon) { return CURSOR_NAMES[static_cast<std::size_t>(icon)]; }

std::optional<CursorIcon> cursor_icon_from_name(std::string_view name) {
  for (std::size_t i = 0; i < CURSOR_NAMES.size(); ++i) {
    if (CURSOR_NAMES[i] == name) return static_cast<CursorIcon>(i);
  }
  return std::nullopt;
}

void PlatformOutput::append(PlatformOutput&& later) {
  for (auto& c : later.commands) commands.push_back(std::move(c));
  cursor_icon = later.cursor_icon;
  custom_cursor = std::move(later.custom_cursor);
  ime = std::move(later.ime);
  // A reset asked for by the earlier pass survives a later pass that asks for none.
  if (later.ime_reset) ime_reset = later.ime_reset;
  accessibility_update = std::move(later.accessibility_update);
  num_completed_passes = later.num_completed_passes;
  for (auto& r : later.request_discard_reasons) request_discard_reasons.push_back(std::move(r));
}

void ViewportOutput::append(ViewportOutput&& later) {
  if (later.parent) parent = later.parent;
  viewport_class = later.viewport_class;
  if (later.builder) builder = std::move(later.builder);
  for (auto& c : later.commands) commands.push_back(std::move(c));
  // The shorter delay wins, so an early repaint wanted by either pass is not put off.
  repaint_delay = std::min(repaint_delay, later.repaint_delay);
}

void FullOutput::append(FullOutput&& later) {
  platform_output.append(std::move(later.platform_output));
  textures_delta.append(std::move(later.textures_delta));
  layers = std::move(later.layers);
  pixels_per_point = later.pixels_per_point;
  for (auto& [id, out] : later.viewport_output) {
    // try_emplace finds or creates the entry in one lookup. Viewports the later pass does not
    // mention stay as they were.
    auto [it, inserted] = viewport_output.try_emplace(id);
    if (inserted) {
      it->second = std::move(out);
    } else {
      it->second.append(std::move(out));
    }
  }
}

std::vector<ClippedShape> FullOutput::flat_shapes() const {
  std::vector<ClippedShape> out;
  for (const auto& layer : layers) out.insert(out.end(), layer.shapes.begin(), layer.shapes.end());
  return out;
}

}  // namespace gui
