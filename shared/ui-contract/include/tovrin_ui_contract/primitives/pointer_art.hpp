#pragma once
// Pointer art: a cursor drawn from a few marks in a 24-unit box, rasterised into a cursor image.

#include <gui/texture.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/geom.hpp>

namespace tovrin_ui_contract::primitives::pointer_art {

struct Mark {
  enum class Kind : std::uint8_t { Line, Circle, Icon };
  Kind kind = Kind::Line;
  // Line: a polyline; Circle: the centre and a point on the circle.
  std::vector<tovrin_behavior::geom::Pos2> points{};
  gui::Color32 colour{};
  float width = 1.0F;
  std::string icon{};  // Icon: an icon reference, drawn by the icon packs
  friend bool operator==(const Mark&, const Mark&) = default;
};

struct Bitmap {
  std::shared_ptr<const gui::ColorImage> image{};
  std::array<std::uint16_t, 2> hot_spot{0, 0};
};

struct Art {
  std::vector<Mark> marks{};
  tovrin_behavior::geom::Pos2 hot_spot{};  // in the 24-unit box

  // Draws the art `size` points wide at `scale` pixels per point; none for an empty or unusable
  // size or scale, or art this drawing cannot show (icon references).
  std::optional<Bitmap> rasterise(std::uint16_t size, float scale) const;
};

}  // namespace tovrin_ui_contract::primitives::pointer_art
