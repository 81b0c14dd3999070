#include "tovrin_ui_contract/primitives/pointer_art.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_ui_contract::primitives::pointer_art {

namespace {

using tovrin_behavior::geom::Pos2;

constexpr float ART_BOX = 24.0F;
constexpr float MAX_PIXELS = 256.0F;

float segment_distance(Pos2 p, Pos2 a, Pos2 b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0F ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0F;
  t = std::clamp(t, 0.0F, 1.0F);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool covers(const Mark& m, Pos2 p) {
  const float half = m.width / 2.0F;
  if (m.kind == Mark::Kind::Line) {
    if (m.points.size() == 1) return std::hypot(p.x - m.points[0].x, p.y - m.points[0].y) <= half;
    for (std::size_t i = 1; i < m.points.size(); ++i) {
      if (segment_distance(p, m.points[i - 1], m.points[i]) <= half) return true;
    }
    return false;
  }
  if (m.points.size() < 2) return false;
  const Pos2 c = m.points[0];
  const float radius = std::hypot(m.points[1].x - c.x, m.points[1].y - c.y);
  return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - radius) <= half;
}

}  // namespace

std::optional<Bitmap> Art::rasterise(std::uint16_t size, float scale) const {
  if (size == 0 || !std::isfinite(scale) || scale <= 0.0F) return std::nullopt;
  const float pixels_f = std::round(static_cast<float>(size) * scale);
  if (pixels_f < 1.0F || pixels_f > MAX_PIXELS) return std::nullopt;
  for (const Mark& m : marks) {
    if (m.kind == Mark::Kind::Icon || !std::isfinite(m.width)) return std::nullopt;
  }
  const auto n = static_cast<std::size_t>(pixels_f);
  auto image = std::make_shared<gui::ColorImage>(gui::ColorImage::filled(n, n, gui::Color32{}));
  const float unit = ART_BOX / pixels_f;  // art units per pixel
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      const Pos2 p{(static_cast<float>(x) + 0.5F) * unit, (static_cast<float>(y) + 0.5F) * unit};
      for (const Mark& m : marks) {
        if (covers(m, p)) image->pixels[y * n + x] = m.colour;  // later marks paint over earlier
      }
    }
  }
  const auto to_pixel = [&](float v) {
    return static_cast<std::uint16_t>(std::clamp(std::floor(v / unit), 0.0F, pixels_f - 1.0F));
  };
  return Bitmap{std::move(image), {to_pixel(hot_spot.x), to_pixel(hot_spot.y)}};
}

}  // namespace tovrin_ui_contract::primitives::pointer_art
