#pragma once
// Scrolling of a body: where its bars lie, clamping an offset into range, and scroll jumps that
// anything in a pass may queue for a body and that the body takes when it reads its state.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <tovrin_behavior/scroll.hpp>

#include "tovrin_ui_contract/runtime/pass_state.hpp"

namespace tovrin_ui_contract::contract::body::scroll {

using tovrin_behavior::scroll::ScrollPos;

// One scroll bar of a body.
struct BarGeometry {
  std::string_view part{};  // "body_scroll_y" or "body_scroll_x"
  gui::Rect track{};
  std::uint8_t axis = 1;    // 1 vertical, 0 horizontal
  double content = 0.0;     // the content extent on the axis, at least the view's
  double offset = 0.0;
  double end = 0.0;         // offset plus the view extent
  friend bool operator==(const BarGeometry&, const BarGeometry&) = default;
};

// At most two bars, the vertical one first; no allocation.
struct Bars {
  BarGeometry bars[2]{};
  std::uint8_t count = 0;
  const BarGeometry* begin() const { return bars; }
  const BarGeometry* end() const { return bars + count; }
  std::size_t size() const { return count; }
  const BarGeometry& operator[](std::size_t i) const { return bars[i]; }
};

// Queued jumps of a pass: (body, target, frame queued in).
struct Jumps {
  static constexpr runtime::pass_state::Slot PASS_SLOT = runtime::pass_state::Slot::ScrollJumps;
  struct Entry {
    gui::Id body{};
    ScrollPos pos{};
    std::uint64_t frame = 0;
  };
  std::vector<Entry> entries{};

  // Drops entries older than the frame before `frame`, then the body's entry; a peek leaves it.
  std::optional<ScrollPos> take(gui::Id body, std::uint64_t frame, bool peek);
  void queue(gui::Id body, ScrollPos pos, std::uint64_t frame);
};

// The step a body scrolls along one axis while something is dragged near its edge: `zone` the edge
// zone, `pos` the pointer from the view's start, `view` the view extent, `room` the scroll left.
// Negative steps backward; 0 for a NaN input.
float edge_step_body(bool can_scroll, float zone, float pos, float view, float room);

// Queues a jump for the body, replacing its earlier one, and asks for the pass to run again.
void queue_jump(const gui::Context& ctx, gui::Id body, ScrollPos pos);
// The jump queued for the body, taken (or only looked at).
std::optional<ScrollPos> take_jump(const gui::Context& ctx, gui::Id body, bool peek);
inline std::optional<ScrollPos> queued_jump(const gui::Context& ctx, gui::Id body) { return take_jump(ctx, body, true); }

}  // namespace tovrin_ui_contract::contract::body::scroll
