/*
 * Works on shapes and their colours: bounds, moves, recolouring, meshes, shadows and dashed lines.
 * A Shape holds one of several kinds in v, and visual_bounding_rect, map_colors and translate each
 * visit it, going down into lists. A new kind needs a case in all three visitors, or std::visit
 * does not compile. Colours are multiplied by alpha, so fading scales all four channels together.
 */
#include "gui/shape.hpp"

#include <algorithm>
#include <cmath>

#include "gui/style.hpp"

namespace gui {

namespace {

// Rounds to nearest, halves upward: 255 at 0.5 becomes 128. The clamp keeps the cast from
// wrapping.
std::uint8_t scale_channel(std::uint8_t c, float f) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(c) * f), 0L, 255L));
}

// No points give Rect::nothing(), the start value that each union grows from.
Rect points_bounds(std::span<const Pos2> points) {
  Rect r = Rect::nothing();
  for (auto p : points) r = r.union_with({p, p});
  return r;
}

}  // namespace

// A factor of 1 or more changes nothing, and a negative one counts as 0, which gives full
// transparency.
Color32 gamma_multiply(Color32 c, float factor) {
  if (factor >= 1.0F) return c;
  factor = std::max(factor, 0.0F);
  return {scale_channel(c.r, factor), scale_channel(c.g, factor), scale_channel(c.b, factor), scale_channel(c.a, factor)};
}

// A channel of 200 at alpha 128 becomes 100; alpha itself is kept.
Color32 from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const float f = static_cast<float>(a) / 255.0F;
  return {scale_channel(r, f), scale_channel(g, f), scale_channel(b, f), a};
}

void Mesh::append(const Mesh& other) {
  // Taken before the insertion, since the other mesh counts from its own first vertex: with 4
  // vertices here, its index 0 becomes 4.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  // Must also run before the insertion, while the mesh can still be empty. A mesh with content
  // keeps its own texture, so append only meshes that use the same one.
  if (is_empty()) texture = other.texture;
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (auto i : other.indices) indices.push_back(base + i);
}

void Mesh::add_colored_rect(Rect rect, Color32 color) { add_rect_with_uv(rect, {WHITE_UV, WHITE_UV}, color); }

void Mesh::add_rect_with_uv(Rect rect, Rect uv, Color32 color) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.push_back({rect.min, uv.min, color});
  vertices.push_back({{rect.max.x, rect.min.y}, {uv.max.x, uv.min.y}, color});
  vertices.push_back({{rect.min.x, rect.max.y}, {uv.min.x, uv.max.y}, color});
  vertices.push_back({rect.max, uv.max, color});
  // The vertices are the min corner, the max-x corner, the max-y corner and the max corner. The
  // triangles share the diagonal between the middle two and wind the same way.
  add_triangle(base, base + 1, base + 2);
  add_triangle(base + 2, base + 1, base + 3);
}

void Mesh::translate(Vec2 delta) {
  for (auto& v : vertices) v.pos = v.pos + delta;
}

Rect Mesh::bounds() const {
  Rect r = Rect::nothing();
  for (const auto& v : vertices) r = r.union_with({v.pos, v.pos});
  return r;
}

// An image is a rect with a texture brush, and the tint travels in its fill, so recolouring the
// fill also tints the picture.
Shape Shape::image(TextureId texture, gui::Rect rect, gui::Rect uv, Color32 tint) {
  return {shape::Rect{.rect = rect, .fill = tint, .brush = Brush{texture, uv}}};
}

gui::Rect Shape::visual_bounding_rect() const {
  struct Visitor {
    gui::Rect operator()(const shape::Noop&) const { return gui::Rect::nothing(); }
    gui::Rect operator()(const shape::List& l) const {
      gui::Rect r = gui::Rect::nothing();
      for (const auto& s : l.shapes) r = r.union_with(s.visual_bounding_rect());
      return r;
    }
    gui::Rect operator()(const shape::Rect& r) const {
      // Half the blur falls outside the edge. A blur of 8 with an outside stroke of 2 grows each
      // side by 4 + 2 = 6; an inside stroke adds nothing.
      float grow = r.blur_width * 0.5F;
      if (r.stroke_kind == StrokeKind::Outside) grow += r.stroke.width;
      if (r.stroke_kind == StrokeKind::Middle) grow += r.stroke.width * 0.5F;
      return expand(r.rect, grow);
    }
    gui::Rect operator()(const shape::Circle& c) const {
      return expand({c.center, c.center}, c.radius + c.stroke.width * 0.5F);
    }
    gui::Rect operator()(const shape::LineSegment& l) const {
      return expand(points_bounds(std::array<Pos2, 2>{l.from, l.to}), l.stroke.width * 0.5F);
    }
    gui::Rect operator()(const shape::Path& p) const {
      // For a stroke that is not centred the full width is added on every side, without working
      // out which side of the path it lies on, so the bounds may be larger than the drawing.
      const float w = p.stroke.kind == StrokeKind::Middle ? p.stroke.width * 0.5F : p.stroke.width;
      return expand(points_bounds(p.points), w);
    }
    gui::Rect operator()(const shape::Text& t) const {
      if (!t.galley) return gui::Rect::nothing();
      // The galley's bounds are relative to the text's position, so they are moved by it.
      auto r = t.galley->mesh_bounds;
      return {r.min + (t.pos - Pos2{}), r.max + (t.pos - Pos2{})};
    }
    gui::Rect operator()(const Mesh& m) const { return m.bounds(); }
    gui::Rect operator()(const shape::GradientRect& g) const { return g.rect; }
  };
  return std::visit(Visitor{}, v);
}

// Replaces each colour of the shape by f's result, at any depth of lists.
void Shape::map_colors(const std::function<Color32(Color32)>& f) {
  struct Visitor {
    const std::function<Color32(Color32)>& f;
    void operator()(shape::Noop&) const {}
    void operator()(shape::List& l) const {
      for (auto& s : l.shapes) s.map_colors(f);
    }
    void operator()(shape::Rect& r) const {
      r.fill = f(r.fill);
      r.stroke.color = f(r.stroke.color);
    }
    void operator()(shape::Circle& c) const {
      c.fill = f(c.fill);
      c.stroke.color = f(c.stroke.color);
    }
    void operator()(shape::LineSegment& l) const { l.stroke.color = f(l.stroke.color); }
    void operator()(shape::Path& p) const {
      p.fill = f(p.fill);
      p.stroke.color = f(p.stroke.color);
    }
    void operator()(shape::Text& t) const {
      // Only the colours held by the shape change. The galley is shared and const, so colours of
      // single glyphs stay, which is why Painter fades text through opacity_factor.
      t.fallback_color = f(t.fallback_color);
      if (t.override_text_color) t.override_text_color = f(*t.override_text_color);
      t.underline.color = f(t.underline.color);
    }
    void operator()(Mesh& m) const {
      for (auto& vx : m.vertices) vx.color = f(vx.color);
    }
    void operator()(shape::GradientRect& g) const {
      for (auto& c : g.colors) c = f(c);
    }
  };
  std::visit(Visitor{f}, v);
}

void Shape::translate(Vec2 d) {
  struct Visitor {
    Vec2 d;
    void operator()(shape::Noop&) const {}
    void operator()(shape::List& l) const {
      for (auto& s : l.shapes) s.translate(d);
    }
    void operator()(shape::Rect& r) const { r.rect = {r.rect.min + d, r.rect.max + d}; }
    void operator()(shape::Circle& c) const { c.center = c.center + d; }
    void operator()(shape::LineSegment& l) const {
      l.from = l.from + d;
      l.to = l.to + d;
    }
    void operator()(shape::Path& p) const {
      for (auto& pt : p.points) pt = pt + d;
    }
    void operator()(shape::Text& t) const { t.pos = t.pos + d; }
    void operator()(Mesh& m) const { m.translate(d); }
    void operator()(shape::GradientRect& g) const { g.rect = {g.rect.min + d, g.rect.max + d}; }
  };
  std::visit(Visitor{d}, v);
}

// The shadow is the rect moved by the offset and grown by the spread on each side: 0 to 100 with
// spread 4 and no offset becomes -4 to 104.
Shape Shadow::as_shape(gui::Rect rect, CornerRadius radius) const {
  const auto grow = static_cast<float>(spread);
  const Vec2 off{static_cast<float>(offset[0]), static_cast<float>(offset[1])};
  const gui::Rect r{rect.min + off - Vec2{grow, grow}, rect.max + off + Vec2{grow, grow}};
  // Corners grow with the rect, capped at 255: 250 with spread 10 would otherwise wrap to 4.
  auto add = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255, c + spread)); };
  const CornerRadius grown{add(radius.nw), add(radius.ne), add(radius.sw), add(radius.se)};
  return {shape::Rect{.rect = r, .corner_radius = grown, .fill = color, .blur_width = static_cast<float>(blur)}};
}

// Walks the points with a dash-or-gap state that carries over corners, so a dash can bend. A line
// of length 10 with dash 4, gap 2 and offset 0 gives dashes from 0 to 4 and from 6 to 10.
std::vector<Shape> dashed_line(const std::vector<Pos2>& points, Stroke stroke, float dash_length, float gap_length,
                               float offset) {
  std::vector<Shape> out;
  // The negated comparisons also refuse NaN. Past this line the period is above zero, as fmod
  // needs.
  if (!(dash_length > 0.0F) || !(gap_length >= 0.0F) || points.size() < 2 || !std::isfinite(offset)) return out;
  const float period = dash_length + gap_length;
  // Where along the pattern the line starts: `offset` moves the pattern forward.
  float phase = std::fmod(offset, period);
  // fmod keeps the sign of the offset: -1 with period 6 becomes 5, which for dash 4 starts inside
  // the gap with 1 left.
  if (phase < 0.0F) phase += period;
  bool drawing = phase < dash_length;
  float left = drawing ? dash_length - phase : period - phase;
  Points current;
  if (drawing) current.push_back(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    Pos2 a = points[i - 1];
    const Pos2 b = points[i];
    float seg = a.distance(b);
    // A repeated point makes a segment of length 0, which is skipped, so the division by seg is
    // not reached with zero.
    while (seg > 0.0F) {
      // The segment ends before the current dash or gap does, so what is left carries into the
      // next segment. On a tie left becomes 0 and the switch happens at the start of that segment.
      if (left >= seg) {
        left -= seg;
        if (drawing) current.push_back(b);
        seg = 0.0F;
      } else {
        const Vec2 dir = (b - a) / seg;
        const Pos2 cut = a + dir * left;
        seg -= left;
        a = cut;
        if (drawing) {
          // After such a tie the cut falls on the corner already added, which must not appear
          // twice.
          if (current.empty() || current.back() != cut) current.push_back(cut);
          out.push_back(Shape::line(std::move(current), PathStroke::from(stroke)));
          // A moved-from vector has no promised contents, so it is cleared before the next dash
          // uses it.
          current.clear();
          left = gap_length;
        } else {
          current.push_back(cut);
          left = dash_length;
        }
        drawing = !drawing;
      }
    }
  }
  // The last dash may be cut short by the end of the line; a single point would draw nothing and
  // is dropped.
  if (drawing && current.size() >= 2) out.push_back(Shape::line(std::move(current), PathStroke::from(stroke)));
  return out;
}

}  // namespace gui
