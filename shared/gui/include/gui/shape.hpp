#pragma once
// What a pass paints: plain owned shapes, each clipped and placed on a layer. The painter adds them,
// the tessellator turns them into meshes, the renderer draws the meshes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gui/geometry.hpp"
#include "gui/id.hpp"
#include "gui/recycling.hpp"
#include "gui/texture.hpp"

namespace gui {

// Layers of a higher order are always drawn above those of a lower one.
enum class Order : std::uint8_t { Background, Middle, Foreground, Tooltip, Debug };
inline constexpr std::size_t ORDER_COUNT = 5;

struct LayerId {
  Order order = Order::Background;
  Id id{};

  static LayerId background() { return {Order::Background, Id::make("background")}; }
  static LayerId debug() { return {Order::Debug, Id::make("debug")}; }
  // Debug layers never take pointer input.
  constexpr bool allow_interaction() const { return order != Order::Debug; }
  friend constexpr bool operator==(LayerId, LayerId) = default;
};

// Marks vertices whose colour the shape that draws them decides (the text colour of a galley).
inline constexpr Color32 PLACEHOLDER_COLOR{64, 254, 0, 128};

constexpr Color32 color_gray(std::uint8_t l) { return {l, l, l, 255}; }
inline constexpr Color32 WHITE{255, 255, 255, 255};
inline constexpr Color32 BLACK{0, 0, 0, 255};

// Every channel (alpha included) times `factor`, which keeps a premultiplied colour valid.
Color32 gamma_multiply(Color32 c, float factor);
// A premultiplied colour from straight channels.
Color32 from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Radii of the four corners in points: north-west, north-east, south-west, south-east.
struct CornerRadius {
  std::uint8_t nw = 0;
  std::uint8_t ne = 0;
  std::uint8_t sw = 0;
  std::uint8_t se = 0;

  static constexpr CornerRadius same(std::uint8_t r) { return {r, r, r, r}; }
  constexpr bool is_zero() const { return nw == 0 && ne == 0 && sw == 0 && se == 0; }
  friend constexpr bool operator==(CornerRadius, CornerRadius) = default;
};

// Which side of an outline a stroke lies on.
enum class StrokeKind : std::uint8_t { Inside = 0, Middle = 1, Outside = 2 };

struct Stroke {
  float width = 0.0F;
  Color32 color{};
  constexpr bool is_empty() const { return !(width > 0.0F) || color == Color32{}; }
  friend constexpr bool operator==(Stroke, Stroke) = default;
};

// The stroke of a path, with the side of the outline it lies on (only closed paths have sides).
struct PathStroke {
  float width = 0.0F;
  Color32 color{};
  StrokeKind kind = StrokeKind::Middle;

  static constexpr PathStroke from(Stroke s, StrokeKind kind = StrokeKind::Middle) { return {s.width, s.color, kind}; }
  constexpr bool is_empty() const { return Stroke{width, color}.is_empty(); }
  friend constexpr bool operator==(PathStroke, PathStroke) = default;
};

// Fills a rectangle from a texture: the rectangle's corners map to `uv`'s corners.
struct Brush {
  TextureId texture{};
  Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
  friend constexpr bool operator==(Brush, Brush) = default;
};

// The texture every plain shape is drawn with; its texel at (0, 0) is opaque white.
inline constexpr TextureId DEFAULT_TEXTURE{TextureId::Kind::Managed, 0};
inline constexpr Pos2 WHITE_UV{0.0F, 0.0F};

struct Vertex {
  Pos2 pos{};
  Pos2 uv{};
  Color32 color{};
  friend constexpr bool operator==(Vertex, Vertex) = default;
};

// Triangles with 32-bit indices, all drawn with one texture.
struct Mesh {
  std::vector<std::uint32_t> indices{};
  std::vector<Vertex> vertices{};
  TextureId texture = DEFAULT_TEXTURE;

  bool is_empty() const { return indices.empty() && vertices.empty(); }
  // Appends another mesh of the same texture.
  void append(const Mesh& other);
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  void colored_vertex(Pos2 pos, Color32 color) { vertices.push_back({pos, WHITE_UV, color}); }
  void add_colored_rect(Rect rect, Color32 color);
  void add_rect_with_uv(Rect rect, Rect uv, Color32 color);
  void translate(Vec2 delta);
  Rect bounds() const;
  friend bool operator==(const Mesh&, const Mesh&) = default;
};

// Laid-out text, made by the text layer: rows of glyph quads in galley space (the galley's
// top-left corner at the origin). Glyph vertices coloured PLACEHOLDER_COLOR take the colour of
// the text shape that paints them.
// One character of a row: where its pen position lies on the baseline, how far it advances, and
// which character of the text it is (characters an overflow mark replaced are absent).
struct PlacedGlyph {
  char32_t chr = 0;
  Pos2 pos{};
  float advance = 0.0F;
  std::size_t char_index = 0;
  std::uint8_t level = 0;  // bidi embedding level: odd runs right to left
  friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};
struct GalleyRow {
  Rect rect{};
  Mesh visuals{};
  // Colour glyphs, from the colour atlas, drawn over `visuals`: their vertices carry the text's
  // colour (or the placeholder) for its opacity alone.
  Mesh colored{};
  std::vector<PlacedGlyph> glyphs{};
  std::size_t char_begin = 0;  // characters of the text on this row: [char_begin, char_end)
  std::size_t char_end = 0;
  bool ends_with_newline = false;
  friend bool operator==(const GalleyRow&, const GalleyRow&) = default;
};
struct LayoutJob;
struct Galley {
  std::string text{};
  Rect rect{};         // the laid-out size, in galley space
  Rect mesh_bounds{};  // what the glyphs cover; not finite for an empty galley
  std::vector<GalleyRow> rows{};
  bool elided = false;  // rows or width ran out and text was cut
  std::size_t num_chars = 0;  // characters of `text`
  // Laid out while a face it needs was still being checked (see FontData::untrusted): drawn by the
  // faces after it meanwhile. Out of date once the fonts answered a check since (Fonts::outdated).
  bool waiting = false;
  std::uint64_t answered = 0;  // the fonts' checks answered when it was laid out
  // The request it was laid out from; none for a galley made by hand.
  std::shared_ptr<const LayoutJob> job{};
  // Requests compare by value.
  friend bool operator==(const Galley& a, const Galley& b);
};

struct Shape;

// The points of a path. Their storage is recycled, so the short paths a pass paints every frame
// (arrows, check marks) cost no heap call once warm; any list of points converts to it.
struct Points : std::vector<Pos2, detail::Recycling<Pos2>> {
  using Base = std::vector<Pos2, detail::Recycling<Pos2>>;
  using Base::Base;
  Points() = default;
  Points(std::initializer_list<Pos2> points) : Base(points) {}
  Points(std::span<const Pos2> points) : Base(points.begin(), points.end()) {}
  Points(const std::vector<Pos2>& points) : Base(points.begin(), points.end()) {}

  operator std::span<const Pos2>() const { return {data(), size()}; }
  std::vector<Pos2> to_vector() const { return {begin(), end()}; }

  friend bool operator==(const Points& a, const Points& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
  friend bool operator==(const Points& a, const std::vector<Pos2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

// Shapes painted as one. Their storage is recycled like a path's points, so the small batches a
// pass paints every frame (glyphs, surfaces) cost no heap call once warm; any list of shapes
// converts to it. Members are defined after `Shape`, which they hold.
struct Shapes : std::vector<Shape, detail::Recycling<Shape>> {
  using Base = std::vector<Shape, detail::Recycling<Shape>>;
  using Base::Base;
  Shapes() = default;
  Shapes(std::initializer_list<Shape> shapes);
  Shapes(std::span<const Shape> shapes);
  Shapes(const std::vector<Shape>& shapes);
  Shapes(std::vector<Shape>&& shapes);

  std::vector<Shape> to_vector() const;

  friend bool operator==(const Shapes& a, const Shapes& b);
  friend bool operator==(const Shapes& a, const std::vector<Shape>& b);
};

namespace shape {
struct Noop {
  friend bool operator==(const Noop&, const Noop&) = default;
};
struct List {
  Shapes shapes{};
  friend bool operator==(const List&, const List&) = default;
};
struct Rect {
  gui::Rect rect{};
  CornerRadius corner_radius{};
  Color32 fill{};
  Stroke stroke{};
  StrokeKind stroke_kind = StrokeKind::Inside;
  // Snap the edges to the physical pixel grid; unset leaves it to the tessellator's default (on).
  std::optional<bool> round_to_pixels{};
  // Soft edges this wide (points); the shape keeps its size and fades across its edge.
  float blur_width = 0.0F;
  // Fills through a texture instead of plain colour; the fill colour tints it.
  std::optional<Brush> brush{};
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
// A polyline, or a polygon when closed. Only convex polygons are filled correctly.
struct Path {
  Points points{};
  bool closed = false;
  Color32 fill{};
  PathStroke stroke{};
  friend bool operator==(const Path&, const Path&) = default;
};
struct Text {
  Pos2 pos{};
  std::shared_ptr<const Galley> galley{};
  Stroke underline{};
  // The colour of glyphs the galley leaves to the shape.
  Color32 fallback_color{};
  // Every glyph in this colour, whatever the galley's sections say.
  std::optional<Color32> override_text_color{};
  float opacity_factor = 1.0F;
  // Turned clockwise by this many radians about `pos`.
  float angle = 0.0F;
  friend bool operator==(const Text& a, const Text& b) {
    const bool same_galley = a.galley == b.galley || (a.galley && b.galley && *a.galley == *b.galley);
    return a.pos == b.pos && same_galley && a.underline == b.underline && a.fallback_color == b.fallback_color &&
           a.override_text_color == b.override_text_color && a.opacity_factor == b.opacity_factor && a.angle == b.angle;
  }
};
// A rectangle with a colour at each corner, blended across it: drawn as the mesh of its corners
// with the triangles (nw, ne, sw) and (sw, ne, se). Plain data, so a pass paints one every frame
// (a scroll edge's fade) without the heap.
struct GradientRect {
  gui::Rect rect{};
  std::array<Color32, 4> colors{};  // north-west, north-east, south-west, south-east
  friend constexpr bool operator==(const GradientRect&, const GradientRect&) = default;
};
}  // namespace shape

struct Shape {
  std::variant<shape::Noop, shape::List, shape::Rect, shape::Circle, shape::LineSegment, shape::Path, shape::Text,
               Mesh, shape::GradientRect>
      v{};

  static Shape rect_filled(gui::Rect rect, CornerRadius radius, Color32 fill) {
    return {shape::Rect{.rect = rect, .corner_radius = radius, .fill = fill}};
  }
  static Shape rect_stroke(gui::Rect rect, CornerRadius radius, Stroke stroke, StrokeKind kind) {
    return {shape::Rect{.rect = rect, .corner_radius = radius, .stroke = stroke, .stroke_kind = kind}};
  }
  // A texture painted into a rectangle, tinted.
  static Shape image(TextureId texture, gui::Rect rect, gui::Rect uv, Color32 tint);
  static Shape line_segment(Pos2 from, Pos2 to, Stroke stroke) { return {shape::LineSegment{from, to, stroke}}; }
  static Shape circle_filled(Pos2 center, float radius, Color32 fill) { return {shape::Circle{center, radius, fill, {}}}; }
  static Shape circle_stroke(Pos2 center, float radius, Stroke stroke) { return {shape::Circle{center, radius, {}, stroke}}; }
  static Shape convex_polygon(Points points, Color32 fill, PathStroke stroke) {
    return {shape::Path{std::move(points), true, fill, stroke}};
  }
  static Shape line(Points points, PathStroke stroke) { return {shape::Path{std::move(points), false, {}, stroke}}; }

  // What the shape may paint on, in points (strokes, blur and feathering aside).
  gui::Rect visual_bounding_rect() const;
  // Every colour of the shape (vertex colours of meshes included) passed through `f`.
  void map_colors(const std::function<Color32(Color32)>& f);
  void translate(Vec2 delta);

  friend bool operator==(const Shape&, const Shape&) = default;
};

inline Shapes::Shapes(std::initializer_list<Shape> shapes) : Base(shapes) {}
inline Shapes::Shapes(std::span<const Shape> shapes) : Base(shapes.begin(), shapes.end()) {}
inline Shapes::Shapes(const std::vector<Shape>& shapes) : Base(shapes.begin(), shapes.end()) {}
inline Shapes::Shapes(std::vector<Shape>&& shapes)
    : Base(std::make_move_iterator(shapes.begin()), std::make_move_iterator(shapes.end())) {}
inline std::vector<Shape> Shapes::to_vector() const { return {begin(), end()}; }
inline bool operator==(const Shapes& a, const Shapes& b) {
  return static_cast<const Shapes::Base&>(a) == static_cast<const Shapes::Base&>(b);
}
inline bool operator==(const Shapes& a, const std::vector<Shape>& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// A blurred, spread and offset copy of a rectangle under it.
struct Shadow {
  std::array<std::int8_t, 2> offset{0, 0};
  std::uint8_t blur = 0;
  std::uint8_t spread = 0;
  Color32 color{};

  Shape as_shape(gui::Rect rect, CornerRadius radius) const;
  friend constexpr bool operator==(Shadow, Shadow) = default;
};

// Cuts a polyline into dashes of `dash_length` with gaps of `gap_length`, the pattern moved along
// the line by `offset`. Empty for a non-positive dash or a negative gap.
std::vector<Shape> dashed_line(const std::vector<Pos2>& points, Stroke stroke, float dash_length, float gap_length,
                               float offset);

struct ClippedShape {
  gui::Rect clip_rect = gui::Rect::everything();
  Shape shape{};
  friend bool operator==(const ClippedShape&, const ClippedShape&) = default;
};

}  // namespace gui

template <>
struct std::hash<gui::LayerId> {
  std::size_t operator()(gui::LayerId l) const noexcept {
    return static_cast<std::size_t>(l.id.value() ^ (static_cast<std::uint64_t>(l.order) * 0x9E3779B97F4A7C15ULL));
  }
};
