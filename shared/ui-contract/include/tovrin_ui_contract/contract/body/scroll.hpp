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

// The axis a scroll bar scrolls.
enum class BarAxis : std::uint8_t { Horizontal = 0, Vertical = 1 };

// One scroll bar of a body.
struct BarGeometry {
  std::string_view part{};  // "body_scroll_y" or "body_scroll_x"
  gui::Rect track{};
  BarAxis axis = BarAxis::Vertical;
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

// A child to reveal or an offset to move to smoothly.
struct ScrollTarget {
  enum class State : std::uint8_t { WaitingForChild = 0, Moving = 1, Done = 2 };
  std::optional<gui::Id> child{};
  State state = State::Done;
  double x = 0.0;
  double y = 0.0;
  bool started = false;
  // The target offsets count only while moving.
  friend bool operator==(const ScrollTarget& a, const ScrollTarget& b) {
    return a.child == b.child && a.state == b.state && a.started == b.started &&
           (a.state != State::Moving || (a.x == b.x && a.y == b.y));
  }
};

// A body's scroll memory (kept while shown across passes).
struct ScrollState {
  double x = 0.0;
  double y = 0.0;
  gui::Vec2 content{};
  gui::Vec2 view{};
  ScrollTarget target{};
  std::optional<bool> at_end{};  // none: not yet known, which counts as at the end
  gui::Vec2 measure{};       // the scrolled content the last run measured
  std::optional<gui::Id> anchor{};  // the item the lazy store follows
  gui::Vec2 anchor_offset{};
  friend bool operator==(const ScrollState&, const ScrollState&) = default;
};

// The view rectangle a body showed, and whether it is known (kept while shown).
struct BodyView {
  bool known = false;
  gui::Rect view{};
  friend bool operator==(const BodyView&, const BodyView&) = default;
};

// The keys of a body's slots, derived from its id.
gui::Id scroll_state_key(gui::Id body);
gui::Id body_view_key(gui::Id body);
gui::Id window_mode_key(gui::Id body);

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
