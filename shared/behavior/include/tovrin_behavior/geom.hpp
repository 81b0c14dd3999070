#pragma once
// The toolkit's value shapes (points, vectors and rectangles in logical points), kept here so that the
// behaviour algorithms stay free of the toolkit itself; the fields match the toolkit's one for one.

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace tovrin_behavior::geom {

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Pos2 {
  float x = 0.0F;
  float y = 0.0F;

  friend constexpr Pos2 operator+(Pos2 p, Vec2 v) { return {p.x + v.x, p.y + v.y}; }
  friend constexpr Pos2 operator-(Pos2 p, Vec2 v) { return {p.x - v.x, p.y - v.y}; }
  friend constexpr Vec2 operator-(Pos2 a, Pos2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Pos2, Pos2) = default;
};

struct Rect {
  Pos2 min{};
  Pos2 max{};

  // min above max: contains nothing, the neutral start of a union.
  static constexpr Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Pos2 center() const { return {(min.x + max.x) * 0.5F, (min.y + max.y) * 0.5F}; }
  // Edges included.
  constexpr bool contains(Pos2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
  bool is_finite() const {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y);
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

// Scroll offsets are long: 64-bit.
struct Scroll {
  double x = 0.0;
  double y = 0.0;
  friend constexpr bool operator==(Scroll, Scroll) = default;
};

}  // namespace tovrin_behavior::geom

template <>
struct fmt::formatter<tovrin_behavior::geom::Vec2> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::geom::Vec2 v, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Vec2 {{ x: {}, y: {} }}", v.x, v.y);
  }
};
template <>
struct fmt::formatter<tovrin_behavior::geom::Pos2> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::geom::Pos2 p, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Pos2 {{ x: {}, y: {} }}", p.x, p.y);
  }
};
template <>
struct fmt::formatter<tovrin_behavior::geom::Rect> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::geom::Rect r, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Rect {{ min: {}, max: {} }}", r.min, r.max);
  }
};
