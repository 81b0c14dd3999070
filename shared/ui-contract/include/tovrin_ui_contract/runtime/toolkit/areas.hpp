#pragma once
// The toolkit's layers and areas of the current viewport: which layers lie under a point or over
// a layer, a layer's place in the drawing order and its transform, areas kept alive in passes
// that do not draw them, the dimming cover under a modal, and the usable screen rectangle.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>
#include <gui/shape.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::toolkit::areas {

// The runtime's tier of an overlay layer: tier n shows on the toolkit's order n + 1.
using Tier = std::uint8_t;

// What shows an area again without drawing it: its layer, left-top corner, size and whether it
// takes pointer input.
struct AreaRecord {
  gui::LayerId layer{};
  gui::Pos2 at{};
  gui::Vec2 size{};
  bool interactable = false;
  std::string debug() const;
  friend bool operator==(const AreaRecord&, const AreaRecord&) = default;
};

// The dimming cover under a modal overlay; `hole` stays uncovered (the sampler's pass-through).
struct CoverSpec {
  gui::Id id{};
  Tier tier = 0;
  gui::Rect rect{};
  std::optional<gui::Rect> hole{};
  gui::Color32 colour{};  // premultiplied
  bool interactable = true;
};

// The toolkit order of a tier's layers.
gui::Order order_of(Tier tier);

// The layer the widget was drawn in during the last pass of the current viewport; none when it was not.
std::optional<gui::LayerId> last_pass_layer_of(const gui::Context& ctx, gui::Id widget);
// Whether the two layers are one, or one is a sublayer of the other, however deep.
bool one_stack(const gui::Context& ctx, gui::LayerId a, gui::LayerId b);

// The usable screen rectangle of the current viewport, in points.
gui::Rect safe_rect_raw(const gui::Context& ctx);
// The sampler hole's layer at the point, else the toolkit's topmost interactable layer there.
std::optional<gui::LayerId> layer_at(const gui::Context& ctx, gui::Pos2 pos);
// 1 + the layer's index in the current viewport's drawing order from the bottom; 0 when not drawn.
std::size_t layer_position(const gui::Context& ctx, gui::LayerId layer);
// The layer's transform to the viewport's space, none for an untransformed layer.
std::optional<gui::TSTransform> transform_of(const gui::Context& ctx, gui::LayerId layer);

// The visible interactable layers of the current viewport but `except`, in drawing order with
// their rectangles, into `out` (cleared first; its storage is kept).
void interactive_layers_into(const gui::Context& ctx, std::vector<std::pair<gui::LayerId, gui::Rect>>& out,
                             std::optional<gui::LayerId> except = std::nullopt);
std::vector<std::pair<gui::LayerId, gui::Rect>> interactive_layers(const gui::Context& ctx,
                                                                   std::optional<gui::LayerId> except = std::nullopt);
// The rectangles of the interactable layers drawn above `layer`, leaving out its direct sublayers
// and parent and `skipped`. Every layer counts as above one that is not drawn.
std::vector<gui::Rect> rects_over(const gui::Context& ctx, gui::LayerId layer,
                                  std::optional<gui::LayerId> skipped = std::nullopt);
// The interactable layers but `except` whose area holds the point (edges included), topmost first.
std::vector<gui::LayerId> layers_under(const gui::Context& ctx, gui::Pos2 pos,
                                       std::optional<gui::LayerId> except = std::nullopt);
// The layer that takes a press at the point when `skipped` (dragged content) is not there: a
// sampler hole's layer, else the topmost other layer there when it lies at or above the modal
// layer, else the modal layer.
std::optional<gui::LayerId> layer_at_without(const gui::Context& ctx, gui::Pos2 pos, gui::LayerId skipped);
// The toolkit's stored rectangle of the area, in the viewport's space; none before its first showing.
std::optional<gui::Rect> layer_rect(const gui::Context& ctx, gui::Id area);

// Gives a new area its first state (left-top pivot, no input) before it is first shown.
void seed_area(const gui::Context& ctx, gui::Id area, gui::Order order, gui::Pos2 at, gui::Vec2 size);
// Shows an area again from a record; it counts as shown this pass.
void show_again(const gui::Context& ctx, const AreaRecord& record);
// Shows an area again from its own stored state with a left-top pivot at the same place; nothing
// when it has none. `note_unsettled` marks the pass unsettled in the journal.
void register_area(const gui::Context& ctx, gui::Id area, gui::Order order, bool note_unsettled);
// The bands of `rect` that `hole` leaves covered: top, bottom, left, right, each only when it has
// an area; the whole rectangle without a hole or when the hole misses it.
std::vector<gui::Rect> cover_bands(gui::Rect rect, std::optional<gui::Rect> hole);
// Paints the cover's bands on the tier's order; each band takes presses so nothing beneath gets
// them, and hides from accessibility.
void show_cover_layer(const gui::Context& ctx, const CoverSpec& cover);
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
