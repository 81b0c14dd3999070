#pragma once
// Placing an overlay layer as it asked (`place_request.hpp`): the region it is kept in, its anchor in
// screen space, and its position, the room its content may use and the side of the anchor it opened on. The side choice
// and the flip are the behaviour library's placer; this builds its requests.
//
// Every clamp here is number-aware: a NaN bound is ignored and a NaN value takes the bound, so bad
// anchors or regions place a layer at the region's edge, never at NaN.

#include <gui/areas.hpp>
#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::overlay::placement {

using place_request::Side;
using props::Overlay;

// What a host program gives the UI: its rectangle and a counter of the window-like bodies it
// shows, which the host program may read (application value; nothing here sets it).
struct ShellEntry {
  std::optional<gui::Rect> host_rect{};
  std::shared_ptr<std::atomic<std::uint32_t>> counter{};
  friend bool operator==(const ShellEntry&, const ShellEntry&) = default;
};
// The region popups are kept in (application value; none unless an embedding application sets it).
struct OverlayRegion {
  std::optional<gui::Rect> rect{};
  friend bool operator==(const OverlayRegion&, const OverlayRegion&) = default;
};

struct Placed {
  gui::Pos2 pos{};   // the layer's top-left corner
  gui::Vec2 room{};  // the most the content may use
  std::optional<Side> side{};   // chosen by the placer
  std::optional<Side> asked{};  // the preferred side asked for
  friend bool operator==(const Placed&, const Placed&) = default;
};

// What the overlay host hands to `placement`.
struct HostInput {
  const Overlay* overlay = nullptr;
  gui::Id layer{};
  gui::Rect anchor{};  // screen space
  float margin = 0.0F;  // the overlay margin token
  bool right_to_left = false;
};

std::optional<gui::Rect> region_for(const runtime::env::app_values::AppValues& values, runtime::overlay::Rank rank);

// The anchor in screen space; `fallback` is a rectangle in the calling layer.
gui::Rect resolve_anchor(const gui::Context& ctx, gui::Id layer, const Overlay& overlay, gui::Rect fallback,
                         gui::TSTransform transform);
// The anchor for this pass: a pointer anchor stays where the layer first appeared (`pointer_cache`),
// a point inside a rectangle is found by its alignment.
gui::Rect resolved_anchor(const gui::Context& ctx, const Overlay& overlay, gui::Rect anchor, gui::Rect region,
                          std::optional<gui::Pos2>& pointer_cache, float margin);

// Whether the layer places as at a point.
bool at_point(const gui::Context& ctx, const Overlay& overlay, const std::optional<opener::Opening>& remembered);

Placed placement(const gui::Context& ctx, const HostInput& host, bool at_point, std::optional<gui::Vec2> content_size,
                 gui::Rect region, gui::Rect anchor);
// The room offered to content not measured yet.
gui::Vec2 content_room(const Overlay& overlay, bool at_point, gui::Rect region, gui::Rect bounds, gui::Rect anchor,
                       bool right_to_left);

// Without the context: `last` is the layer's open entry of the last pass, (side asked, side chosen).
Placed place_in(const HostInput& host, bool at_point, std::optional<gui::Vec2> content_size, gui::Rect region,
                gui::Rect anchor, std::optional<std::pair<Side, Side>> last);

// The region cut to the overlay's bounds; the whole region when the cut is empty on an axis.
gui::Rect bounds_of(gui::Rect region, const std::optional<gui::Rect>& bounds);

}  // namespace tovrin_ui_contract::contract::overlay::placement
