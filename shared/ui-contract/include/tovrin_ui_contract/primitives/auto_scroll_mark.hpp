#pragma once
// The mark drawn where a middle-button auto-scroll started: a ringed disc with a dot and two arrows.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <array>

namespace tovrin_ui_contract::primitives::auto_scroll_mark {

struct AutoScrollMark {
  gui::Color32 ring{};
  gui::Color32 disc{};
  gui::Color32 glyph{};
  float ring_width = 0.0F;
  float size = 0.0F;  // the mark's diameter

  // Disc, ring, dot, the arrow up, the arrow down.
  std::array<gui::Shape, 5> shapes(gui::Pos2 center) const;

  friend bool operator==(const AutoScrollMark&, const AutoScrollMark&) = default;
};

}  // namespace tovrin_ui_contract::primitives::auto_scroll_mark
