#pragma once
// The edge fades of a scroll view: a band at each side with hidden content, darkest at the edge.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tovrin_ui_contract::primitives::scroll_bar {

enum class Side : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The base colour scaled by half of clamp(hidden / 20, 0, 1), on all four channels.
gui::Color32 fade_color(gui::Color32 base, float hidden);

// One band as a four-vertex mesh; the vertices on the band's outer edge take the fade colour.
gui::Mesh fade(gui::Color32 base, float hidden, gui::Rect band, Side side);

// The band of a side: min(side length, 20) points deep at that edge of the view.
gui::Rect fade_band(gui::Rect view, Side side);

// A fade for each side with hidden content (left, right, top, bottom).
std::vector<gui::Shape> fades(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base);

}  // namespace tovrin_ui_contract::primitives::scroll_bar
