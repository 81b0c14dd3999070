#pragma once
// What a pass paints: plain owned shapes, each clipped and placed on a layer. The painter and the
// renderer that tessellate them come on top of this.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/texture.hpp"

namespace gui {

// Layers of a higher order are always drawn above those of a lower one.
enum class Order : std::uint8_t { Background, Middle, Foreground, Tooltip, Debug };
inline constexpr std::size_t ORDER_COUNT = 5;

struct LayerId {
  Order order = Order::Background;
  Id id{};
  friend constexpr bool operator==(LayerId, LayerId) = default;
};

struct Stroke {
  float width = 0.0F;
  Color32 color{};
  friend constexpr bool operator==(Stroke, Stroke) = default;
};

struct Shape;

namespace shape {
struct Noop { friend bool operator==(const Noop&, const Noop&) = default; };
struct List;
struct Rect {
  gui::Rect rect{};
  float corner_radius = 0.0F;
  Color32 fill{};
  Stroke stroke{};
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Circle {
  Pos2 center{};
  float radius = 0.0F;
  Color32 fill{};
  Stroke stroke{};
  friend bool operator==(const Circle&, const Circle&) = default;
};
struct LineSegment {
  Pos2 from{};
  Pos2 to{};
  Stroke stroke{};
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};
struct Path {
  std::vector<Pos2> points{};
  bool closed = false;
  Color32 fill{};
  Stroke stroke{};
  friend bool operator==(const Path&, const Path&) = default;
};
// Text to be laid out by the text layer; until then a position, a size and the string.
struct Text {
  Pos2 pos{};
  std::string text{};
  float size = 14.0F;
  Color32 color{};
  friend bool operator==(const Text&, const Text&) = default;
};
struct Image {
  TextureId texture{};
  gui::Rect rect{};
  gui::Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
  Color32 tint{255, 255, 255, 255};
  friend bool operator==(const Image&, const Image&) = default;
};
struct List {
  std::vector<Shape> shapes{};
  friend bool operator==(const List&, const List&) = default;
};
}  // namespace shape

struct Shape {
  std::variant<shape::Noop, shape::List, shape::Rect, shape::Circle, shape::LineSegment, shape::Path, shape::Text,
               shape::Image>
      v{};
  friend bool operator==(const Shape&, const Shape&) = default;
};

struct ClippedShape {
  Rect clip_rect = Rect::everything();
  Shape shape{};
  friend bool operator==(const ClippedShape&, const ClippedShape&) = default;
};

}  // namespace gui
