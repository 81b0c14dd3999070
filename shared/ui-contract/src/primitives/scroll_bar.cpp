#include "tovrin_ui_contract/primitives/scroll_bar.hpp"

#include <algorithm>

#include "tovrin_ui_contract/style/color.hpp"

namespace tovrin_ui_contract::primitives::scroll_bar {

namespace {

constexpr float FULL_FADE_POINTS = 20.0F;

}  // namespace

gui::Color32 fade_color(gui::Color32 base, float hidden) {
  // NaN hides nothing.
  const float amount = hidden > 0.0F ? std::min(1.0F, hidden / FULL_FADE_POINTS) : 0.0F;
  return style::color::scale(base, amount * 0.5F);
}

gui::Mesh fade(gui::Color32 base, float hidden, gui::Rect band, Side side) {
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
  const std::array<gui::Pos2, 4> corners{band.min, {band.max.x, band.min.y}, {band.min.x, band.max.y}, band.max};
  gui::Mesh mesh;
  mesh.vertices.reserve(4);
  for (std::size_t i = 0; i < 4; ++i) mesh.colored_vertex(corners[i], outer[i] ? edge : gui::Color32{});
  mesh.indices = {0, 1, 2, 2, 1, 3};
  return mesh;
}

gui::Rect fade_band(gui::Rect view, Side side) {
  const float across = side == Side::Left || side == Side::Right ? view.width() : view.height();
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

std::vector<gui::Shape> fades(gui::Rect view, std::array<float, 4> hidden, gui::Color32 base) {
  std::vector<gui::Shape> out;
  for (std::uint8_t s = 0; s < 4; ++s) {
    if (!(hidden[s] > 0.0F)) continue;
    const auto side = static_cast<Side>(s);
    out.push_back(gui::Shape{fade(base, hidden[s], fade_band(view, side), side)});
  }
  return out;
}

}  // namespace tovrin_ui_contract::primitives::scroll_bar
