/*
 * Works out the size of a leaf widget that may fill its surroundings, and registers leaves with a
 * command board scope. leaf_room gathers the free space and the inherited fill settings,
 * leaf_fill_room turns them into a width and height, and leaf_size applies that result to the
 * measured content according to the requested fill.
 */
#include "tovrin_ui_contract/contract/leaf_hooks.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/layout/body.hpp"
#include "tovrin_ui_contract/runtime/commands/board/scopes.hpp"
#include "tovrin_ui_contract/runtime/overlay_books.hpp"

namespace tovrin_ui_contract::contract {

gui::Vec2 leaf_fill_room(const LeafRoom& room) {
  float rx = room.room.x;
  float ry = room.room.y;
  const LeafRoom::Bracket& b = room.bracket;
  // The bracket only replaces a room that is infinite; a finite room stands as it is. The advance
  // is what the flow has already used, counted from the side it starts on. With a bracket 300 wide
  // starting at x 10 and the leaf at x 90, the advance is 80 and 220 is left.
  if (b.direction != LeafRoom::Bracket::Direction::None && room.fill_to_bracket[0] && b.bounds[0]) {
    const float advance =
        b.direction == LeafRoom::Bracket::Direction::LeftToRight ? room.available.min.x - b.origin.min.x : b.origin.max.x - room.available.max.x;
    const float left = std::max(0.0F, b.room.width() - advance);
    if (std::isinf(rx)) rx = left;
  }
  if (b.direction != LeafRoom::Bracket::Direction::None && room.fill_to_bracket[1] && b.bounds[1]) {
    const float left = std::max(0.0F, b.room.height() - (room.available.min.y - b.origin.min.y));
    // Height is taken from the bracket only in a vertical flow; in any other an infinite height
    // stays infinite.
    if (std::isinf(ry) && room.flow_axis == tovrin_behavior::flow::Axis::Vertical) ry = left;
  }
  return {rx, ry};
}

LeafRoom leaf_room(const gui::Ui& ui) {
  LeafRoom r;
  r.available = ui.available_rect_before_wrap();
  const layout::body::Room fill = layout::body::flow_fill_room(ui);
  r.room = {fill.width, fill.height};
  const runtime::env::Env env = runtime::env::Env::of(ui);
  if (env) {
    // Without an environment or a LeafFillEnv in it, the bracket and flags keep the defaults of
    // LeafRoom.
    if (const LeafFillEnv* f = env.inherited().values.find<LeafFillEnv>()) {
      r.bracket = f->bracket;
      r.fill_to_bracket = f->fill_to_bracket;
      r.flow_axis = f->flow_axis;
      r.no_fill = f->no_fill;
      r.stretch = f->stretch;
    }
  }
  return r;
}

gui::Vec2 leaf_size(const gui::Ui& ui, gui::Id id, gui::Vec2 measured, props::Fill fill) {
  using props::Fill;
  if (fill == Fill::None) return measured;
  const LeafRoom room = leaf_room(ui);
  if (fill == Fill::Height && !room.stretch) return measured;
  const gui::Vec2 fill_room = leaf_fill_room(room);
  using layout::body::Axis;
  // A sizing pass asks what the content needs: a filler counts its own width, as the place step
  // does, or it would size its parent to all the room on offer (a menu as wide as the screen).
  float width = measured.x;
  if (ui.is_sizing_pass()) {
    layout::body::note_sizing_fill(ui, id, Axis::Horizontal, !room.no_fill[0]);
  } else {
    width = layout::body::fill_size(ui, id, Axis::Horizontal, !room.no_fill[0], measured.x, fill_room.x);
  }
  if (fill != Fill::Both) return {width, measured.y};
  return {width, layout::body::fill_size(ui, id, Axis::Vertical, !room.no_fill[1], measured.y, fill_room.y)};
}

void LeafHooks::read(const gui::Context& ctx, gui::Id id, bool registration_suspended) const {
  if (!scope_ || registration_suspended) return;
  runtime::commands::board::register_in(ctx, *scope_, id, runtime::overlay::drawing_parent(ctx));
}

}  // namespace tovrin_ui_contract::contract
