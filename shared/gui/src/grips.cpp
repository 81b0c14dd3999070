/*
 * Turns the bands along a window's inner border into resize grips. show() copies the pointer state
 * out of the input, lays four strips that paint nothing over the border, and asks direction_at()
 * what lies under the pointer and under a primary press. The first answer picks the cursor, the
 * second starts a resize through a viewport command. Nothing is kept here between calls.
 */
#include "gui/grips.hpp"

#include <array>
#include <string>

#include "gui/access_tree.hpp"
#include "gui/containers.hpp"
#include "gui/context.hpp"
#include "gui/ui.hpp"

namespace gui::grips {

std::optional<ResizeDirection> direction_at(Rect content, Pos2 p, Bands b) {
  const bool inside = p.x >= content.min.x && p.x <= content.max.x && p.y >= content.min.y && p.y <= content.max.y;
  if (!inside) return std::nullopt;
  const float left = p.x - content.min.x;
  const float top = p.y - content.min.y;
  const float right = content.max.x - p.x;
  const float bottom = content.max.y - p.y;
  const float e = b.edge;
  const float c = b.corner;
  using D = ResizeDirection;
  // A corner zone is an L: within the edge band of one side and the corner band of the other. With
  // edge 6 and corner 16, a point 10 from the left and 3 from the top gives NorthWest, while 10
  // from both gives none.
  if ((left < c && top < e) || (left < e && top < c)) return D::NorthWest;
  if ((right < c && top < e) || (right < e && top < c)) return D::NorthEast;
  if ((bottom < e && left < c) || (bottom < c && left < e)) return D::SouthWest;
  // A window lower than a band sits in the top band and the bottom band at once.
  if (bottom < e) return right < c ? D::SouthEast : top < e ? D::North : D::South;
  // The bottom edge band is ruled out by now, so this is the upright arm of the SouthEast corner.
  // In a window narrower than a band, left wins over right.
  if (right < e) return bottom < c ? D::SouthEast : top < e ? D::North : left < e ? D::West : D::East;
  if (top < e) return D::North;
  if (left < e) return D::West;
  return std::nullopt;
}

CursorIcon cursor_of(ResizeDirection d) {
  switch (d) {
    case ResizeDirection::North: return CursorIcon::ResizeNorth;
    case ResizeDirection::South: return CursorIcon::ResizeSouth;
    case ResizeDirection::East: return CursorIcon::ResizeEast;
    case ResizeDirection::West: return CursorIcon::ResizeWest;
    case ResizeDirection::NorthEast: return CursorIcon::ResizeNorthEast;
    case ResizeDirection::SouthEast: return CursorIcon::ResizeSouthEast;
    case ResizeDirection::NorthWest: return CursorIcon::ResizeNorthWest;
    case ResizeDirection::SouthWest: return CursorIcon::ResizeSouthWest;
  }
  // Reached only by a value outside the enumerators.
  return CursorIcon::Default;
}

std::optional<ResizeDirection> show(const Context& ctx, Bands bands) {
  struct Seen {
    Rect content;
    bool framed = false;  // maximised or full screen
    std::optional<Pos2> hover;
    std::optional<Pos2> pressed;
  };
  const Seen seen = ctx.input([](const InputState& in) {
    Seen s;
    s.content = in.screen_rect;
    // A state the viewport does not report counts as off.
    if (const auto* v = in.raw.viewport()) s.framed = v->maximized.value_or(false) || v->fullscreen.value_or(false);
    s.hover = in.pointer.hover_pos();
    for (const auto& e : in.pointer.pointer_events()) {
      if (const auto* p = std::get_if<pointer_event::Pressed>(&e); p != nullptr && p->button == PointerButton::Primary) {
        // The last primary press among the events wins.
        s.pressed = p->pos;
      }
    }
    return s;
  });
  if (seen.framed) return std::nullopt;

  const Rect r = seen.content;
  const float e = bands.edge;
  // Strips as wide as the edge band suffice, since the corner zones too lie within that distance
  // of a side.
  const std::array<std::pair<const char*, Rect>, 4> strips{{
      {"top", Rect{r.min, {r.max.x, r.min.y + e}}},
      {"bottom", Rect{{r.min.x, r.max.y - e}, r.max}},
      {"left", Rect{r.min, {r.min.x + e, r.max.y}}},
      {"right", Rect{{r.max.x - e, r.min.y}, r.max}},
  }};
  for (const auto& [name, strip] : strips) {
    const Id id = Id::make("gui::grips").with(std::string_view(name));
    // The strips decide no direction: their responses only supply the id to hide.
    Area(id).order(Order::Tooltip).fixed_pos(strip.min).movable(false).constrain(false).show(ctx, [&](Ui& ui) {
      // Pointer-only: the window manager moves and resizes from the keyboard.
      const Response grip = ui.allocate_rect(strip, Sense::click());
      access::with_node(ctx, grip.id(), [](access::Node& node) { node.hidden = true; });
    });
  }

  std::optional<ResizeDirection> hovered;
  if (seen.hover) hovered = direction_at(r, *seen.hover, bands);
  if (hovered) ctx.set_cursor_icon(cursor_of(*hovered));
  if (seen.pressed) {
    // Uses the place of the press, as the pointer may have moved on since.
    if (auto d = direction_at(r, *seen.pressed, bands)) ctx.send_viewport_cmd(viewport_command::BeginResize{*d});
  }
  return hovered;
}

}  // namespace gui::grips
