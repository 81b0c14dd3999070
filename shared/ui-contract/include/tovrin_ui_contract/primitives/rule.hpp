#pragma once
// Divider rules snapped to the physical pixel grid.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

namespace tovrin_ui_contract::style::paint {
struct RuleLook;
}  // namespace tovrin_ui_contract::style::paint

namespace tovrin_ui_contract::primitives::rule {

struct Rule {
  // One line segment along the axis in which the ends differ more: a rule of an odd pixel width sits
  // on pixel centres, an even one on pixel edges. A fill look is one physical pixel wide.
  static gui::Shape shapes(const style::paint::RuleLook& look, gui::Pos2 from, gui::Pos2 to, float pixels_per_point);
};

}  // namespace tovrin_ui_contract::primitives::rule
