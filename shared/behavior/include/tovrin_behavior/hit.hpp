#pragma once
// Areas of a component that react to the pointer. Thin and tiny shapes are widened to the pointer's size so
// that they stay reachable.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tovrin_behavior/geom.hpp"
#include "tovrin_behavior/part.hpp"
#include "tovrin_behavior/sense.hpp"

namespace tovrin_behavior::hit {

// An owned value behind a pointer, copied deeply: lets a shape hold another shape.
template <typename T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

 private:
  std::unique_ptr<T> ptr_;  // never null: a moved-from Box is only destroyed or assigned
};

struct HitShape {
  struct Rect {
    geom::Rect rect;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  struct Circle {
    geom::Pos2 center;
    float radius = 0.0F;
    friend bool operator==(const Circle&, const Circle&) = default;
  };
  struct Segment {
    geom::Pos2 a;
    geom::Pos2 b;
    friend bool operator==(const Segment&, const Segment&) = default;
  };
  struct Polyline {
    std::vector<geom::Pos2> points;
    bool closed = false;
    float reach = 0.0F;  // how far from the line the shape still reacts
    friend bool operator==(const Polyline&, const Polyline&) = default;
  };
  struct Polygon {
    std::vector<geom::Pos2> points;
    friend bool operator==(const Polygon&, const Polygon&) = default;
  };
  // Reacts inside `within` except inside `polygon`.
  struct OutsidePolygon {
    geom::Rect within;
    std::vector<geom::Pos2> polygon;
    friend bool operator==(const OutsidePolygon&, const OutsidePolygon&) = default;
  };
  struct Hole {
    geom::Pos2 center;
    float radius = 0.0F;
    friend bool operator==(const Hole&, const Hole&) = default;
  };
  struct Excluding {
    Box<HitShape> shape;
    std::vector<Hole> holes;
    friend bool operator==(const Excluding&, const Excluding&) = default;
  };

  std::variant<Rect, Circle, Segment, Polyline, Polygon, OutsidePolygon, Excluding> kind;

  // `size` is the pointer's size in points.
  bool hit_across(geom::Pos2 p, float size) const;
  HitShape translated(geom::Vec2 d) const;
  // Reach and pointer size are not included; an empty point list gives Rect::nothing().
  geom::Rect bounds() const;

  friend bool operator==(const HitShape&, const HitShape&) = default;
};

enum class HitLevel : std::uint8_t { Background, Body, Edge, Handle };

struct HitPriority {
  HitLevel level = HitLevel::Body;
  std::uint8_t sub = 0;
  friend auto operator<=>(const HitPriority&, const HitPriority&) = default;
};

using WidgetId = std::uint64_t;

// A shape recorded for pointer routing, with what owns it.
struct Shape {
  HitShape shape;
  sense::Sense sense;
  WidgetId owner = 0;
  std::optional<part::PartRef> part;
  HitPriority priority;
  std::uint32_t position = 0;
  std::uint8_t local = 0;
  float min_across = 0.0F;  // thin geometry is widened to at least this for hit tests
  std::uint32_t stacking = 0;
  bool drag_to_root = false;
  friend bool operator==(const Shape&, const Shape&) = default;
};

// The chosen shape of one root.
struct Winner {
  std::optional<part::PartRef> part;
  WidgetId owner = 0;
  std::size_t shape_index = 0;
  sense::Sense sense;
  std::uint8_t local = 0;
  bool drag_to_root = false;
  friend bool operator==(const Winner&, const Winner&) = default;
};

// Distance from p to the segment a–b.
float segment_distance(geom::Pos2 p, geom::Pos2 a, geom::Pos2 b);
// Even-odd rule.
bool polygon_contains(const std::vector<geom::Pos2>& points, geom::Pos2 p);

}  // namespace tovrin_behavior::hit

template <>
struct fmt::formatter<tovrin_behavior::hit::HitLevel> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::hit::HitLevel l, format_context& ctx) const {
    constexpr std::string_view names[] = {"Background", "Body", "Edge", "Handle"};
    return fmt::formatter<std::string_view>::format(names[static_cast<int>(l) & 3], ctx);
  }
};

template <>
struct fmt::formatter<tovrin_behavior::hit::HitPriority> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::hit::HitPriority p, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "HitPriority {{ level: {}, sub: {} }}", p.level, p.sub);
  }
};

template <>
struct fmt::formatter<tovrin_behavior::hit::HitShape> : fmt::formatter<std::string_view> {
  format_context::iterator format(const tovrin_behavior::hit::HitShape& s, format_context& ctx) const;
};
