/*
 * Builds a round mark from five shapes scaled to its size: a disc, a ring, a centre dot and an
 * arrow above and below it.
 */
#include "tovrin_ui_contract/primitives/auto_scroll_mark.hpp"

#include <vector>

namespace tovrin_ui_contract::primitives::auto_scroll_mark {

std::array<gui::Shape, 5> AutoScrollMark::shapes(gui::Pos2 c) const {
  const float r = size / 2.0F;
  // The glyph's proportions on a grid of 13ths of the radius.
  const float dot = r * 0.15384616F;
  // At a size of 26 the radius is 13, so an arrow is 4 to each side, with its base 6 and its tip
  // 10 from the centre.
  const float wing = r * 0.30769232F;
  const float base = r * 0.46153846F;
  const float tip = r * 0.7692308F;
  auto arrow = [&](float dir) {
    std::vector<gui::Pos2> pts{{c.x - wing, c.y + dir * base}, {c.x + wing, c.y + dir * base}, {c.x, c.y + dir * tip}};
    return gui::Shape::convex_polygon(std::move(pts), glyph, {});
  };
  // The disc comes first so that it lies beneath the rest.
  return {
      gui::Shape::circle_filled(c, r, disc),
      gui::Shape::circle_stroke(c, r - ring_width, gui::Stroke{ring_width, ring}),
      gui::Shape::circle_filled(c, dot, glyph),
      arrow(-1.0F),
      arrow(1.0F),
  };
}

}  // namespace tovrin_ui_contract::primitives::auto_scroll_mark
