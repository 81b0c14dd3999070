/*
 * Keeps positions and displacements apart by type: subtracting two Pos2 gives a Vec2, and a Pos2
 * moves only by a Vec2, so adding two positions does not compile. Rect stores two corners and
 * derives size and centre from them on each call. Nothing puts the corners in order, so a
 * rectangle with min beyond max is an ordinary value that contains no point.
 */
#pragma once
// Points, vectors, rectangles and colours in logical points, the units every toolkit value uses.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gui {

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  // The divisor is not checked: at run time a zero gives infinities or NaN.
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
  float length() const { return std::hypot(x, y); }
};

struct Pos2 {
  float x = 0.0F;
  float y = 0.0F;

  friend constexpr Pos2 operator+(Pos2 p, Vec2 v) { return {p.x + v.x, p.y + v.y}; }
  friend constexpr Pos2 operator-(Pos2 p, Vec2 v) { return {p.x - v.x, p.y - v.y}; }
  friend constexpr Vec2 operator-(Pos2 a, Pos2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Pos2, Pos2) = default;
  float distance(Pos2 o) const { return (*this - o).length(); }
};

struct Rect {
  Pos2 min{};
  Pos2 max{};

  static constexpr Rect from_min_size(Pos2 min, Vec2 size) { return {min, min + size}; }
  // Contains nothing; the neutral start of a union.
  static constexpr Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Any finite coordinate beats these infinities in union_with's min and max; width() here is
    // -infinity, not 0.
    return {{inf, inf}, {-inf, -inf}};
  }
  static constexpr Rect everything() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Neutral for intersect, but center() is NaN, since it adds opposite infinities.
    return {{-inf, -inf}, {inf, inf}};
  }
  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return {width(), height()}; }
  constexpr Pos2 center() const { return {(min.x + max.x) * 0.5F, (min.y + max.y) * 0.5F}; }
  // Edges included.
  constexpr bool contains(Pos2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
  constexpr Rect intersect(Rect o) const {
    // Disjoint inputs give inverted corners: x spans 0..10 and 20..30 yield min 20, max 10, width
    // -10.
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)}, {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  // The smallest rectangle holding both; nothing() leaves the other as it is.
  constexpr Rect union_with(Rect o) const {
    // Only nothing() is neutral: an inverted 20..10 joined with 0..5 gives 0..10.
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)}, {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

// 8-bit channels with premultiplied alpha, as the renderer takes them.
struct Color32 {
  // Half-transparent red is {128, 0, 0, 128}, not {255, 0, 0, 128}.
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color32 transparent() { return {}; }
  friend constexpr bool operator==(Color32, Color32) = default;
};

}  // namespace gui
