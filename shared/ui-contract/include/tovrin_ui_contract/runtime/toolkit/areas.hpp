#pragma once
// The toolkit's layers of the current viewport as pointer hit testing reads them: the layer under
// a point, a layer's place in the drawing order and its transform to the viewport's space.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::areas {

// The runtime's tier of an overlay layer: tier n shows on the toolkit's order n + 1.
using Tier = std::uint8_t;

// The usable screen rectangle of the current viewport, in points.
gui::Rect safe_rect_raw(const gui::Context& ctx);
// The sampler hole's layer at the point, else the toolkit's topmost interactable layer there.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos);
// 1 + the layer's index in the current viewport's drawing order from the bottom; 0 when not drawn.
std::size_t layer_position(const gui::Context& ctx, gui::LayerId layer);
// The layer's transform to the viewport's space, none for an untransformed layer.
std::optional<gui::TSTransform> transform_of(const gui::Context& ctx, gui::LayerId layer);

// The visible interactable layers of the current viewport in drawing order with their rectangles,
// into `out` (cleared first; its storage is kept).
void interactive_layers_into(const gui::Context& ctx, std::vector<std::pair<gui::LayerId, gui::Rect>>& out);
// The rectangles of the visible interactable layers drawn above `layer`.
std::vector<gui::Rect> rects_over(const gui::Context& ctx, gui::LayerId layer);
// The visible interactable layers whose area holds the point, topmost first.
std::vector<gui::LayerId> layers_under(const gui::Context& ctx, gui::Pos2 pos);
// The layer is drawn at or above the modal layer; true without one.
bool above_modal_layer(const gui::Context& ctx, gui::LayerId layer);

// Appends the rectangles (viewport space) of widgets of the viewport's pass under way that sense
// clicks or drags and may lie over `owner`'s widget: in its layer those registered after it, and
// every one of a layer drawn above it whose area takes input or has no stored state. Widgets whose
// id is in `skip` are left out. Nothing when `owner` registered no widget.
void clickable_above(const gui::Context& ctx, gui::ViewportId viewport, gui::Id owner, std::span<const gui::Id> skip,
                     std::vector<gui::Rect>& out);

// ---- Overlay layers ----

// The toolkit layer an overlay area of the tier draws on.
gui::LayerId layer_of(gui::Id area, Tier tier);
// The area's rectangle as last stored, in the viewport's space; none before its first showing.
std::optional<gui::Rect> layer_rect(const gui::Context& ctx, gui::Id area);
// Gives an area without state its place and room, so that its first frame is no sizing pass.
void seed_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Pos2 pos, gui::Vec2 room);
// The content ui of an area fixed at `pos` whose content may use `room`.
gui::Ui open_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Pos2 pos, gui::Vec2 room);
// Stores what the content used as the area's state; answers that rectangle.
gui::Rect close_area(const gui::Context& ctx, const gui::Ui& ui, gui::Id area, Tier tier, gui::Pos2 pos);
// Counts the area's layer as shown this pass with its pointer rectangle.
void register_area(const gui::Context& ctx, gui::Id area, Tier tier, gui::Rect rect);
// A layer under a modal: `fill` over `bounds` and, when `absorb`, presses swallowed except inside
// `hole`. Answers its layer.
gui::LayerId show_cover_layer(const gui::Context& ctx, gui::Id cover, Tier tier, gui::Rect bounds, gui::Color32 fill,
                              std::optional<gui::Rect> hole, bool absorb);

}  // namespace tovrin_ui_contract::runtime::toolkit::areas
