#pragma once
// The scroll bar of a scrolled body (thumb geometry, track and thumb shapes) and the edge fades of
// a scroll view: a band at each side with hidden content, darkest at the edge.

#include <gui/geometry.hpp>
#include <gui/shape.hpp>

#include <absl/functional/function_ref.h>

#include <array>
#include <cstdint>
#include <vector>

#include <tovrin_theme/stateful.hpp>

namespace tovrin_ui_contract::style::paint {
struct ScrollBarLook;
}  // namespace tovrin_ui_contract::style::paint

namespace tovrin_ui_contract::primitives::scroll_bar {

// Along the bar's axis, in points.
struct ScrollRange {
  double content_start = 0.0;
  double content_end = 0.0;
  double visible_start = 0.0;
  double visible_end = 0.0;
};

// The component's state as a look resolves it.
struct BarState {
  tovrin_theme::stateful::Flags flags{};
  tovrin_theme::stateful::Mix mix{};
  tovrin_theme::stateful::State state = tovrin_theme::stateful::State::Rest;
};

struct ScrollBar {
  // The thumb: the visible share of the track, never shorter than `min_length` unless the track is.
  static gui::Rect thumb(gui::Rect track, bool vertical, bool mirrored, const ScrollRange& range, float min_length);
  // The track, then the thumb thinned to the look's thickness against the track's outer edge.
  static std::array<gui::Shape, 2> shapes(const style::paint::ScrollBarLook& look, gui::Rect track, bool vertical,
                                          bool mirrored, const ScrollRange& range, const BarState& state);
  // The edge fades of the viewport (see `fades` below).
  static std::vector<gui::Shape> fades(gui::Rect viewport, std::array<float, 4> hidden, gui::Color32 color);
};

enum class Side : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The base colour scaled by half of clamp(hidden / 20, 0, 1), on all four channels.
gui::Color32 fade_color(gui::Color32 base, float hidden);

// One band; its corners on the band's outer edge take the fade colour, the others none.
gui::shape::GradientRect fade(gui::Color32 base, float hidden, gui::Rect band, Side side);

// The band of a side: min(side length, 20) points deep at that edge of the view.
gui::Rect fade_band(gui::Rect view, Side side);

// A fade for each side with hidden content (left, right, top, bottom).
std::vector<gui::Shape> fades(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base);
// The same fades, each handed to `add` as it is made.
void each_fade(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base, absl::FunctionRef<void(gui::Shape)> add);

}  // namespace tovrin_ui_contract::primitives::scroll_bar
