/*
 * Computes the geometry and colours of scroll bars and of the fades at the edges of a scrolled
 * view. For the fades, each_fade walks the four sides, and for each side with hidden content it
 * combines a band from fade_band with a gradient from fade; fades collects those shapes in a
 * vector. For the bar, ScrollBar::shapes takes the thumb's place along the track from
 * ScrollBar::thumb, then narrows it across the track and rounds both rectangles. Nothing is kept
 * between calls.
 */
#include "tovrin_ui_contract/primitives/scroll_bar.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/cast.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace tovrin_ui_contract::primitives::scroll_bar {

namespace {

constexpr float FULL_FADE_POINTS = 20.0F;

}  // namespace

// Strength grows linearly with the hidden distance and stops at half of the base colour: 10 hidden
// points give 0.5 * 0.5 = 0.25, and 20 or more give 0.5.
gui::Color32 fade_color(gui::Color32 base, float hidden) {
  // NaN hides nothing.
  const float amount = hidden > 0.0F ? std::min(1.0F, hidden / FULL_FADE_POINTS) : 0.0F;
  return runtime::theme::color::scale(base, amount * 0.5F);
}

// The two corners on the outer edge carry the colour and the other two stay at the default
// Color32, so the gradient runs inwards from the edge of the view.
gui::shape::GradientRect fade(gui::Color32 base, float hidden, gui::Rect band, Side side) {
  const gui::Color32 edge = fade_color(base, hidden);
  // north-west, north-east, south-west, south-east
  const std::array<bool, 4> outer = [side] {
    switch (side) {
      case Side::Left:
        return std::array<bool, 4>{true, false, true, false};
      case Side::Right:
        return std::array<bool, 4>{false, true, false, true};
      case Side::Top:
        return std::array<bool, 4>{true, true, false, false};
      case Side::Bottom:
        break;
    }
    return std::array<bool, 4>{false, false, true, true};
  }();
  gui::shape::GradientRect shape{.rect = band};
  for (std::size_t i = 0; i < 4; ++i) shape.colors[i] = outer[i] ? edge : gui::Color32{};
  return shape;
}

gui::Rect fade_band(gui::Rect view, Side side) {
  const float across = side == Side::Left || side == Side::Right ? view.width() : view.height();
  // A view 12 points across gets a 12-point band rather than 20, and a negative extent gives 0, so
  // the band never reaches past the opposite edge.
  const float depth = std::max(std::min(across, FULL_FADE_POINTS), 0.0F);
  switch (side) {
    case Side::Left:
      return {view.min, {view.min.x + depth, view.max.y}};
    case Side::Right:
      return {{view.max.x - depth, view.min.y}, view.max};
    case Side::Top:
      return {view.min, {view.max.x, view.min.y + depth}};
    case Side::Bottom:
      break;
  }
  return {{view.min.x, view.max.y - depth}, view.max};
}

// The hidden distances are indexed by the numeric value of Side, so the array must follow the
// order of that enum.
void each_fade(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base, absl::FunctionRef<void(gui::Shape)> add) {
  for (std::uint8_t s = 0; s < 4; ++s) {
    // Written as a negated comparison so that NaN is skipped along with zero and negative
    // distances.
    if (!(hidden[s] > 0.0F)) continue;
    const auto side = static_cast<Side>(s);
    add(gui::Shape{fade(base, hidden[s], fade_band(view, side), side)});
  }
}

std::vector<gui::Shape> fades(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base) {
  std::vector<gui::Shape> out;
  each_fade(view, hidden, base, [&](gui::Shape shape) { out.push_back(std::move(shape)); });
  return out;
}

// With content 1000, visible 250 and a 200-point track, the thumb is 50 long; visible_start at 375
// of the 750 scrollable gives position 0.5 and offset 0.5 * 150 = 75.
gui::Rect ScrollBar::thumb(gui::Rect track, bool vertical, bool mirrored, const ScrollRange& range, float min_length) {
  const double content = range.content_end - range.content_start;
  const double visible = range.visible_end - range.visible_start;
  const double share = content > 0.0 ? std::clamp(visible / content, 0.0, 1.0) : 1.0;
  // 2^-52 keeps the division defined when all content is visible.
  const double room = std::max(content - visible, 0x1p-52);
  double position = (range.visible_start - range.content_start) / room;
  position = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
  const double t = vertical ? track.height() : track.width();
  // The minimum length is itself capped at the track length, so a short track is filled by the
  // thumb and never overrun.
  const double length = std::max(t * share, std::min(static_cast<double>(min_length), t));
  const auto len = static_cast<float>(length);
  const auto offset = static_cast<float>(position * std::max(t - length, 0.0));
  if (vertical) return {{track.min.x, track.min.y + offset}, {track.max.x, track.min.y + offset + len}};
  // Mirrored horizontal bars measure the offset from the right edge, so the start of the content
  // puts the thumb at the right.
  if (mirrored) return {{track.max.x - offset - len, track.min.y}, {track.max.x - offset, track.max.y}};
  return {{track.min.x + offset, track.min.y}, {track.min.x + offset + len, track.max.y}};
}

std::vector<gui::Shape> ScrollBar::fades(gui::Rect viewport, std::array<float, 4> hidden, gui::Color32 color) {
  return scroll_bar::fades(viewport, hidden, color);
}

std::array<gui::Shape, 2> ScrollBar::shapes(const style::paint::ScrollBarLook& look, gui::Rect track, bool vertical,
                                            bool mirrored, const ScrollRange& range, const BarState& state) {
  gui::Rect th = thumb(track, vertical, mirrored, range, look.min_thumb);
  const float w = look.thumb_thickness.resolve(state.state, state.flags, state.mix);
  const float thumb_length = vertical ? th.height() : th.width();
  const float track_thickness = vertical ? track.width() : track.height();
  // Only the cross-axis extent changes here: a vertical thumb keeps to the right edge, or the left
  // when mirrored, and a horizontal one to the bottom.
  if (vertical) {
    const float across = std::min(w, track.width());
    if (mirrored) {
      th.max.x = th.min.x + across;
    } else {
      th.min.x = th.max.x - across;
    }
  } else {
    th.min.y = th.max.y - std::min(w, track.height());
  }
  auto radius = [](float v) { return cast::round_sat<std::uint8_t>(0.5F * v); };
  // The radius is half the smaller of thumb length and track thickness, so a 50-point thumb in an
  // 8-point track gives the track a radius of 4.
  const auto track_radius = gui::CornerRadius::same(radius(std::min(thumb_length, track_thickness)));
  const auto thumb_radius = gui::CornerRadius::same(radius(std::min(th.width(), th.height())));
  return {gui::Shape::rect_filled(track, track_radius, look.track.resolve(state.state, state.flags, state.mix)),
          gui::Shape::rect_filled(th, thumb_radius, look.thumb.resolve(state.state, state.flags, state.mix))};
}

}  // namespace tovrin_ui_contract::primitives::scroll_bar
