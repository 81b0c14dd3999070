#pragma once
// Scrubbing a value by dragging: when the pointer reaches an edge of the window it is warped to the
// opposite side, and the distance it jumped is added to an offset once the pointer is seen there,
// so the value keeps changing smoothly over a whole window.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <optional>

namespace gui {
class Context;
}  // namespace gui

namespace tovrin_ui_contract::contract::steps::label {

// Kept in the component's transient memory for the length of a scrub.
struct ScrubWarp {
  bool pending = false;
  gui::Pos2 from{};   // the pointer when the warp was asked for
  gui::Vec2 jump{};   // the warp asked for
  gui::Vec2 offset{};  // the sum of the completed jumps
  friend bool operator==(const ScrubWarp&, const ScrubWarp&) = default;
};

struct ScrubSpec {
  bool active = false;
  bool vertical = false;
};

// Notes a pending warp the pointer shows completed; answers whether a new warp may be asked for.
bool settle_warp(ScrubWarp& warp, gui::Pos2 pointer);
// The jump that takes a pointer within 2 points of an edge of `content` to 4 points inside the
// opposite edge; none between the bands.
std::optional<gui::Vec2> edge_jump(gui::Rect content, gui::Pos2 pointer, bool vertical);

// The offset the caller adds to the pointer before turning it into a value. Warps the pointer
// through the window host at an edge; a failed warp records nothing and the scrub goes on.
gui::Vec2 scrub_warp(const gui::Context& ctx, gui::Id component, const ScrubSpec& spec, gui::Pos2 pointer);

}  // namespace tovrin_ui_contract::contract::steps::label
