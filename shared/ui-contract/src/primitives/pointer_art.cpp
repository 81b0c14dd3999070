/*
 * Draws mouse cursors as a list of simple marks placed relative to the hotspot at (0, 0).
 * pointer_art sets up a pen from the theme tokens, picks the branch for the requested cursor kind
 * and returns the art collected by the pen. The helpers add marks through that pen, with
 * contrasting halos placed before the ink they surround. The order of marks is the order of
 * painting, so later marks cover earlier ones. The finished art can report its bounds, be compared
 * or cloned, and be painted at any origin.
 */
#include "primitives/pointer_art.hpp"

#include <gui/painter.hpp>
#include <gui/shape.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <tovrin_theme/tokens.hpp>

#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace tovrin_ui_contract::primitives::pointer_art {

namespace {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;

// Below this a direction has no usable length.
constexpr float ART_EPSILON = 1.1920929e-7F;

// A negative amount shrinks the rectangle; with equal corners it builds a square around a point,
// which the dots and rings here rely on.
Rect art_grown(Rect r, float by) { return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}}; }

Rect art_box_of(Pos2 a, Pos2 b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Without points there is no box, and none is returned so that callers do not mistake a rectangle
// at the origin for real extent.
std::optional<Rect> art_box_of(const std::vector<Pos2>& points) {
  if (points.empty()) return std::nullopt;
  Rect r{points.front(), points.front()};
  for (const Pos2 p : points) {
    r.min.x = std::min(r.min.x, p.x);
    r.min.y = std::min(r.min.y, p.y);
    r.max.x = std::max(r.max.x, p.x);
    r.max.y = std::max(r.max.y, p.y);
  }
  return r;
}

// The direction normalised; none when its length is not finite or too small.
std::optional<Vec2> art_unit(Vec2 v) {
  const float len = std::hypot(v.x, v.y);
  // The negated comparison and the finite check turn zero, NaN and infinite directions into none,
  // leaving the fallback to each cursor kind.
  if (!std::isfinite(len) || !(len > ART_EPSILON)) return std::nullopt;
  return Vec2{v.x / len, v.y / len};
}

Vec2 art_vec(tovrin_behavior::geom::Vec2 v) { return {v.x, v.y}; }

Pos2 art_at(Pos2 base, float x, float y) { return {base.x + x, base.y + y}; }
Pos2 art_pt(Vec2 v) { return {v.x, v.y}; }

Line art_seg(Pos2 a, Pos2 b) { return {Line::Segment{a, b}}; }

gui::Color32 art_token(tovrin_theme::color::Rgba c) { return runtime::theme::color::premultiply(c); }

}  // namespace

namespace art {

// Strokes are centred on their geometry, so half the width is added on every side. A polygon or
// polyline without points has no bounds.
std::optional<gui::Rect> Mark::bounds() const {
  return std::visit(
      [](const auto& m) -> std::optional<Rect> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Segment>) {
          return art_grown(art_box_of(m.a, m.b), m.width / 2.0F);
        } else if constexpr (std::is_same_v<M, Crisp>) {
          // The extra unit leaves room for crisp_pixels, which may round the width up and shift
          // the line to the pixel grid.
          return art_grown(art_box_of(m.a, m.b), m.width / 2.0F + 1.0F);
        } else if constexpr (std::is_same_v<M, Ring>) {
          return art_grown(Rect{m.centre, m.centre}, m.radius + m.width / 2.0F);
        } else if constexpr (std::is_same_v<M, Disc>) {
          return art_grown(Rect{m.centre, m.centre}, m.radius);
        } else if constexpr (std::is_same_v<M, Frame>) {
          return art_grown(m.rect, m.width / 2.0F);
        } else if constexpr (std::is_same_v<M, Block> || std::is_same_v<M, Icon>) {
          return m.rect;
        } else {
          const auto box = art_box_of(m.points);
          if (!box) return std::nullopt;
          return art_grown(*box, m.width / 2.0F);
        }
      },
      v);
}

std::optional<gui::Rect> crisp_pixels(const Crisp& line, float ppp) {
  if (!std::isfinite(ppp) || !(ppp > 0.0F) || !(line.width > 0.0F) || line.colour.a == 0) return std::nullopt;
  // Nearest odd pixel count, at least 1. Width 1 at scale 1 gives 1; at scale 2 the half rounds up
  // and gives 3.
  const float n = 2.0F * std::max(std::round((line.width * ppp - 1.0F) / 2.0F), 0.0F) + 1.0F;
  const Pos2 a{line.a.x * ppp, line.a.y * ppp};
  const Pos2 b{line.b.x * ppp, line.b.y * ppp};
  // Across the line the odd width sits centred on a pixel; along it the ends land on pixel edges.
  const auto across = [n](float m) { return std::floor(m) + 0.5F - n / 2.0F; };
  // The longer extent decides the direction, with ties counted as vertical. The line becomes an
  // upright or level bar at the mean of its cross positions, so a slanted input loses its slant.
  if (std::fabs(b.y - a.y) >= std::fabs(b.x - a.x)) {
    const float x0 = across((a.x + b.x) / 2.0F);
    return Rect{{x0, std::round(std::min(a.y, b.y))}, {x0 + n, std::round(std::max(a.y, b.y))}};
  }
  const float y0 = across((a.y + b.y) / 2.0F);
  return Rect{{std::round(std::min(a.x, b.x)), y0}, {std::round(std::max(a.x, b.x)), y0 + n}};
}

std::optional<gui::Rect> Art::bounds() const {
  std::optional<Rect> out;
  for (const Mark& m : marks) {
    const auto b = m.bounds();
    // Marks without extent are skipped, so they neither widen the box nor pull it towards the
    // origin; with no boxes at all the result is none.
    if (!b) continue;
    if (!out) {
      out = *b;
      continue;
    }
    out->min.x = std::min(out->min.x, b->min.x);
    out->min.y = std::min(out->min.y, b->min.y);
    out->max.x = std::max(out->max.x, b->max.x);
    out->max.y = std::max(out->max.y, b->max.y);
  }
  return out;
}

// Marks stay relative to the hotspot and are shifted while painting, so one art can be painted at
// many positions without being changed.
void Art::paint(const gui::Painter& painter, gui::Pos2 origin) const {
  const Vec2 o{origin.x, origin.y};
  const auto mv = [o](Pos2 p) { return p + o; };
  const auto mv_all = [&](const std::vector<Pos2>& ps) {
    std::vector<Pos2> out;
    out.reserve(ps.size());
    for (const Pos2 p : ps) out.push_back(mv(p));
    return out;
  };
  const auto mv_rect = [&](Rect r) { return Rect{mv(r.min), mv(r.max)}; };
  for (const Mark& mark : marks) {
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, Segment>) {
            painter.line_segment(mv(m.a), mv(m.b), {m.width, m.colour});
          } else if constexpr (std::is_same_v<M, Crisp>) {
            const float ppp = painter.pixels_per_point();
            // The line is moved before it is snapped, since the pixels it should fill depend on
            // its final position. The result is in device pixels and is divided back into points
            // below.
            const auto px = crisp_pixels(Crisp{mv(m.a), mv(m.b), m.width, m.colour}, ppp);
            // Leaves the visitor for this mark; the loop goes on with the next one.
            if (!px) return;
            painter.rect_filled({{px->min.x / ppp, px->min.y / ppp}, {px->max.x / ppp, px->max.y / ppp}}, {}, m.colour);
          } else if constexpr (std::is_same_v<M, Ring>) {
            painter.circle_stroke(mv(m.centre), m.radius, {m.width, m.colour});
          } else if constexpr (std::is_same_v<M, Disc>) {
            painter.circle_filled(mv(m.centre), m.radius, m.colour);
          } else if constexpr (std::is_same_v<M, Frame>) {
            painter.rect_stroke(mv_rect(m.rect), {}, {m.width, m.colour}, gui::StrokeKind::Middle);
          } else if constexpr (std::is_same_v<M, Block>) {
            const float r = std::round(m.rounding);
            // Converting a float outside the range of uint8_t is undefined, so the radius is
            // clamped first and a non-finite one becomes 0.
            const auto rounding = static_cast<std::uint8_t>(std::isfinite(r) ? std::clamp(r, 0.0F, 255.0F) : 0.0F);
            painter.rect_filled(mv_rect(m.rect), gui::CornerRadius::same(rounding), m.colour);
          } else if constexpr (std::is_same_v<M, Polygon>) {
            painter.add(gui::Shape{gui::shape::Path{mv_all(m.points), true, m.fill, {m.width, m.outline}}});
          } else if constexpr (std::is_same_v<M, Polyline>) {
            painter.add(gui::Shape{gui::shape::Path{mv_all(m.points), m.closed, {}, {m.width, m.colour}}});
          } else {
            // The three layers of the icon get the same tint, so it appears as a flat silhouette.
            // icon_on_halo depends on this for its outline.
            m.icon.paint_layers(painter, mv_rect(m.rect), icon::IconTints{m.tint, m.tint, m.tint});
          }
        },
        mark.v);
  }
}

std::unique_ptr<runtime::cursor::CursorArt> Art::clone() const { return std::make_unique<Art>(*this); }

runtime::type_id::TypeId Art::type() const { return runtime::type_id::of<Art>(); }

bool Art::same_as(const runtime::cursor::CursorArt& other) const {
  // The type comparison must come first, because the static_cast is valid only when the other
  // object really is an Art.
  return other.type() == type() && static_cast<const Art&>(other) == *this;
}

}  // namespace art

// Draws a group of lines in two passes, halo then colour. Handling each line completely in turn
// would let the halo of a later line cut across an earlier one where they cross.
void Pen::lines(gui::Color32 colour, const std::vector<Line>& lines, float line_width) {
  const auto put = [this](const Line& line, gui::Color32 c, float w) {
    std::visit(
        [&](const auto& l) {
          using L = std::decay_t<decltype(l)>;
          if constexpr (std::is_same_v<L, Line::Segment>) {
            add({art::Segment{l.a, l.b, w, c}});
          } else if constexpr (std::is_same_v<L, Line::Crisp>) {
            add({art::Crisp{l.a, l.b, w, c}});
          } else if constexpr (std::is_same_v<L, Line::Ring>) {
            add({art::Ring{l.centre, w, c, l.radius}});
          } else if constexpr (std::is_same_v<L, Line::Frame>) {
            add({art::Frame{l.rect, w, c}});
          } else {
            add({art::Polyline{l.points, w, c, false}});
          }
        },
        line.v);
  };
  if (halo.a != 0) {
    // The halo shows by the pen width on either side: pen width 1 and line width 1 give a halo 3
    // wide. A fully transparent halo or colour adds no marks.
    for (const Line& l : lines) put(l, halo, 2.0F * width + line_width);
  }
  if (colour.a != 0) {
    for (const Line& l : lines) put(l, colour, line_width);
  }
}

// A thick segment with a disc at each end makes the round caps. The segment width is twice the
// radius, so its edges meet the discs flush.
void Pen::capsule(gui::Color32 colour, gui::Pos2 a, gui::Pos2 b, float radius) {
  add({art::Segment{a, b, 2.0F * radius, colour}});
  add({art::Disc{a, radius, colour}});
  add({art::Disc{b, radius, colour}});
}

void Pen::polygon(std::vector<gui::Pos2> points) { add({art::Polygon{std::move(points), width, halo, ink}}); }

void arrow(Pen& pen, bool hollow, std::optional<gui::Vec2> toward) {
  std::array<Pos2, 7> p{{{0, 0}, {0, 16}, {3.6F, 12.6F}, {6.8F, 19}, {9.6F, 17.8F}, {6.6F, 11.6F}, {11.5F, 11.5F}}};
  if (toward) {
    if (const auto t = art_unit(*toward)) {
      // Unit direction in which the arrow points when unrotated, up and slightly left. The dot and
      // cross products with the target are the cosine and sine of the turn. For a target of (0,-1)
      // they are about 0.924 and 0.383, which rotates this vector to (0,-1).
      const Vec2 rest{-0.382683F, -0.92388F};
      const float c = rest.x * t->x + rest.y * t->y;
      const float s = rest.x * t->y - rest.y * t->x;
      // The tip is the first point and lies at (0, 0), so turning the arrow does not move the
      // hotspot.
      for (Pos2& q : p) q = {q.x * c - q.y * s, q.x * s + q.y * c};
    }
  }
  // The hollow form swaps body and edge colours and keeps the geometry.
  const gui::Color32 body = hollow ? pen.ink : pen.halo;
  const gui::Color32 edge = hollow ? pen.halo : pen.ink;
  // The outline is concave where the shaft meets the head, at points 2 and 5, so the body is given
  // as five triangles: three for the head and two for the shaft. The edge follows as one closed
  // line that covers their borders.
  constexpr std::array<std::array<std::size_t, 3>, 5> TRIANGLES{{{0, 1, 2}, {0, 2, 5}, {0, 5, 6}, {2, 3, 4}, {2, 4, 5}}};
  for (const auto& t : TRIANGLES) pen.add({art::Polygon{{p[t[0]], p[t[1]], p[t[2]]}, 0.0F, {}, body}});
  pen.add({art::Polyline{std::vector<Pos2>(p.begin(), p.end()), pen.width, edge, true}});
}

void icon_on_halo(Pen& pen, gui::Rect rect, const icon::SvgIcon& icon) {
  // Eight halo copies, shifted by the pen width in each direction, form an outline around an icon
  // of any shape. The ink copy has to come last or they would hide it.
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const Vec2 d{static_cast<float>(dx) * pen.width, static_cast<float>(dy) * pen.width};
      pen.add({art::Icon{icon, {rect.min + d, rect.max + d}, pen.halo}});
    }
  }
  pen.add({art::Icon{icon, rect, pen.ink}});
}

void badge(Pen& pen, CursorBadge which, float x, float y) {
  using K = CursorBadge::Kind;
  const Pos2 c{x, y};
  // Right-to-left layout flips the badges that carry a reading direction, Arrow and Continue; the
  // others ignore this factor.
  const float s = pen.mirrored ? -1.0F : 1.0F;
  const auto seg = [&](float ax, float ay, float bx, float by) { return art_seg(art_at(c, ax, ay), art_at(c, bx, by)); };
  const auto ring = [&](float cx, float cy, float r) { return Line{Line::Ring{art_at(c, cx, cy), r}}; };
  std::vector<Line> lines;
  switch (which.kind) {
    case K::Add:
      lines = {seg(-3.5F, 0, 3.5F, 0), seg(0, -3.5F, 0, 3.5F)};
      break;
    case K::Subtract:
      lines = {seg(-3.5F, 0, 3.5F, 0)};
      break;
    case K::Intersect:
      lines = {seg(-2.8F, -2.8F, 2.8F, 2.8F), seg(-2.8F, 2.8F, 2.8F, -2.8F)};
      break;
    case K::Copy:
      lines = {Line{Line::Frame{{art_at(c, -3.61667F, -3.61667F), art_at(c, 1.28333F, 1.28333F)}}},
               Line{Line::Frame{{art_at(c, -1.28333F, -1.28333F), art_at(c, 3.61667F, 3.61667F)}}}};
      break;
    case K::NotAllowed:
      // 2.4749 is 3.5 divided by the square root of 2, so the bar ends exactly on the ring.
      lines = {ring(0, 0, 3.5F), seg(-2.4749F, 2.4749F, 2.4749F, -2.4749F)};
      break;
    case K::Scissors:
      lines = {seg(3.5F, -1.75F, -3.5F, 1.75F), seg(3.5F, 1.75F, -3.5F, -1.75F), ring(-3.5F, 1.75F, 1.225F),
               ring(-3.5F, -1.75F, 1.225F)};
      break;
    case K::Close:
      lines = {ring(0, 0, 2.8F)};
      break;
    case K::Move:
      lines = {seg(-3.5F, 0, 3.5F, 0),        seg(0, -3.5F, 0, 3.5F),          seg(3.5F, 0, 2.1F, -1.4F),
               seg(3.5F, 0, 2.1F, 1.4F),      seg(-3.5F, 0, -2.1F, -1.4F),     seg(-3.5F, 0, -2.1F, 1.4F),
               seg(0, 3.5F, -1.4F, 2.1F),     seg(0, 3.5F, 1.4F, 2.1F),        seg(0, -3.5F, -1.4F, -2.1F),
               seg(0, -3.5F, 1.4F, -2.1F)};
      break;
    case K::Arrow:
      lines = {seg(-3.5F * s, 0, 3.5F * s, 0), seg(3.5F * s, 0, 1.4F * s, -2.1F), seg(3.5F * s, 0, 1.4F * s, 2.1F)};
      break;
    case K::Target:
      lines = {ring(0, 0, 2.1F), seg(2.1F, 0, 3.5F, 0), seg(-2.1F, 0, -3.5F, 0), seg(0, 2.1F, 0, 3.5F),
               seg(0, -2.1F, 0, -3.5F)};
      break;
    case K::Continue:
      lines = {seg(-2.45F * s, 3.5F, 2.45F * s, -3.5F)};
      break;
    case K::Count: {
      const bool sign = which.count != CursorBadge::CountOp::Move;
      // When a plus or minus follows, the figure 1 moves left to make room; for Move it stands
      // alone in the centre.
      const float o = sign ? -2.45F : 0.0F;
      lines = {seg(o, -3.5F, o, 3.5F), seg(o, -3.5F, o - 1.75F, -1.75F)};
      if (sign) lines.push_back(seg(2.1F - 2.45F, 0, 2.1F + 2.45F, 0));
      // The level bar already drawn serves as the minus; Add crosses it with an upright to make a
      // plus.
      if (which.count == CursorBadge::CountOp::Add) lines.push_back(seg(2.1F, -2.45F, 2.1F, 2.45F));
      break;
    }
    case K::Corner: {
      std::vector<Pos2> points{art_at(c, -3.5F, 3.5F)};
      // Seven points from 180 to 270 degrees trace a quarter circle from (-3.5, 0) to (0, -3.5).
      // The points added before and after extend it into straight legs, giving a rounded top-left
      // corner.
      for (int k = 0; k <= 6; ++k) {
        const double a = (180.0 + 15.0 * k) * std::numbers::pi / 180.0;
        points.push_back(art_at(c, static_cast<float>(3.5 * std::cos(a)), static_cast<float>(3.5 * std::sin(a))));
      }
      points.push_back(art_at(c, 3.5F, -3.5F));
      lines = {Line{Line::Polyline{std::move(points)}}};
      break;
    }
  }
  pen.lines(pen.ink, lines, pen.width);
}

namespace {

// Crisp lines are used so that the stem and both serifs stay sharp at fractional positions and
// scales.
std::vector<Line> art_ibeam_lines() {
  return {Line{Line::Crisp{{0, -8}, {0, 8}}}, Line{Line::Crisp{{-3, -8}, {3, -8}}}, Line{Line::Crisp{{-3, 8}, {3, 8}}}};
}

// r is half the length of each arm, so the cross spans twice that.
std::vector<Line> art_cross(float r) { return {art_seg({-r, 0}, {r, 0}), art_seg({0, -r}, {0, r})}; }

// Cursors without a badge pass an empty optional, for which no marks are added.
void art_badge_of(Pen& pen, const PaintedCursor::Badge& b, float x, float y) {
  if (b) badge(pen, *b, x, y);
}

// Open and pressed hands share one construction of palm, four finger capsules and thumb. The
// pressed one shortens the fingers to knuckles and makes the parts a little thicker.
void art_hand(Pen& pen, bool pressed) {
  const float i = pressed ? 7.2F : 6.8F;
  const float w = pen.width;
  constexpr std::array<float, 4> XS{-3.1F, 0.3F, 3.7F, 7.1F};
  constexpr std::array<float, 4> OPEN_TIPS{-6.5F, -9.0F, -8.0F, -5.0F};
  const Rect palm = pressed ? Rect{{2 - i, -3}, {2 + i, 10}} : Rect{{2 - i, -0.5F}, {2 + i, 10.5F}};
  const float rounding = pressed ? 3.6F : 3.0F;
  const float finger_r = pressed ? 1.9F : 1.7F;
  const Pos2 thumb_a{-2.5F, 7.5F};
  const Pos2 thumb_b = pressed ? Pos2{-7.6F, 4.1F} : Pos2{-8.5F, 2};
  const float thumb_r = pressed ? 2.0F : 1.9F;
  // Called once grown by the pen width in halo colour and once at true size in ink. Growing the
  // whole hand first merges the parts into one outline, with no halo lines between palm and
  // fingers.
  const auto shapes = [&](gui::Color32 colour, float grow) {
    // The corner radius grows with the box, so the halo keeps the same width around the corners.
    pen.add({art::Block{art_grown(palm, grow), rounding + grow, colour}});
    for (std::size_t k = 0; k < XS.size(); ++k) {
      const Pos2 from = pressed ? Pos2{XS[k], -0.5F} : Pos2{XS[k], 3.5F};
      const Pos2 to = pressed ? Pos2{XS[k], -1.7F} : Pos2{XS[k], OPEN_TIPS[k]};
      pen.capsule(colour, from, to, finger_r + grow);
    }
    pen.capsule(colour, thumb_a, thumb_b, thumb_r + grow);
  };
  shapes(pen.halo, w);
  shapes(pen.ink, 0.0F);
  // Creases use the halo colour on top of the ink, so they must follow both passes. Their x
  // positions lie midway between fingers: -3.1 and 0.3 give -1.4.
  const auto crease = [&](Pos2 a, Pos2 b) { pen.add({art::Segment{a, b, w, pen.halo}}); };
  if (pressed) {
    crease({-2, 4.9F}, {8, 4.9F});
    crease({-1.4F, -2.1F}, {-1.4F, 4.9F});
    crease({2, -2.1F}, {2, 4.9F});
    crease({5.4F, -2.1F}, {5.4F, 4.9F});
  } else {
    crease({-1.4F, -5.5F}, {-1.4F, 4});
    crease({2, -7}, {2, 4});
    crease({5.4F, -4}, {5.4F, 4});
  }
}

// An arrowhead: tip and the two base corners, as one outlined triangle.
void art_head(Pen& pen, Pos2 tip, Pos2 base, Vec2 across) {
  pen.polygon({tip, base + across, base - across});
}

}  // namespace

Art pointer_art(const tovrin_ui_contract::runtime::theme::tokens::UiTokens& ui, bool rtl, const PaintedCursor& cursor, bool pressed, bool bare) {
  // Stands in when the theme carries no tokens. It is static because t is a reference that must
  // stay valid for the whole function.
  static const tovrin_theme::tokens::Tokens NO_TOKENS{};
  const tovrin_theme::tokens::Tokens& t = ui.tokens ? *ui.tokens : NO_TOKENS;
  Pen pen;
  pen.ink = art_token(t.color.overlay.stroke);
  pen.halo = art_token(t.color.overlay.halo);
  pen.width = t.stroke.thin;
  pen.mirrored = rtl;
  const gui::Color32 mark = art_token(t.color.text.on_strong);
  const float r = t.size.icon.sm;
  const float w = pen.width;

  const auto tool_icon = [&](const tovrin_behavior::cursor::IconId& name, float side) {
    return icon::SvgIcon::of(ui, ui.icons, rtl, name.name, side, false);
  };

  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        using PC = PaintedCursor;
        if constexpr (std::is_same_v<K, PC::Crosshair>) {
          pen.lines(mark, art_cross(r), w);
        } else if constexpr (std::is_same_v<K, PC::IBeam>) {
          pen.lines(pen.ink, art_ibeam_lines(), w);
        } else if constexpr (std::is_same_v<K, PC::PathText>) {
          pen.lines(pen.ink, art_ibeam_lines(), w);
          // The start marker points right from the beam and the end marker points left; both may
          // be shown at once.
          if (k.start) pen.polygon({{3, -4}, {8, 0}, {3, 4}});
          if (k.end) pen.polygon({{-3, -4}, {-8, 0}, {-3, 4}});
        } else if constexpr (std::is_same_v<K, PC::TypeOn>) {
          std::vector<Pos2> dots;
          if (k.path) {
            // Nine dots from x = -10 to 10 follow a shallow wave below the centre, suggesting text
            // on a path; otherwise twelve dots at 30 degree steps form an ellipse around the beam.
            for (int i = 0; i < 9; ++i) {
              const float x = -10.0F + 2.5F * static_cast<float>(i);
              dots.push_back({x, 4.0F + 2.0F * std::sin(x / 2.5F)});
            }
          } else {
            for (int i = 0; i < 12; ++i) {
              const double a = i * 30.0 * std::numbers::pi / 180.0;
              dots.push_back({static_cast<float>(8.0 * std::cos(a)), static_cast<float>(10.5 * std::sin(a))});
            }
          }
          // The dot halos go below the beam and the dot centres above it, so a halo cannot cut
          // into the beam where they meet.
          for (const Pos2 d : dots) pen.add({art::Block{art_grown({d, d}, 0.75F + w), 0.0F, pen.halo}});
          pen.lines(pen.ink, art_ibeam_lines(), w);
          for (const Pos2 d : dots) pen.add({art::Block{art_grown({d, d}, 0.75F), 0.0F, pen.ink}});
        } else if constexpr (std::is_same_v<K, PC::Locator>) {
          const Pos2 o{0, 0};
          // Frames of width w at distances w apart lie edge to edge, giving an ink square with a
          // halo line just outside and just inside.
          pen.add({art::Frame{art_grown({o, o}, 4.5F + w), w, pen.halo}});
          pen.add({art::Frame{art_grown({o, o}, 4.5F - w), w, pen.halo}});
          pen.add({art::Frame{art_grown({o, o}, 4.5F), w, pen.ink}});
        } else if constexpr (std::is_same_v<K, PC::Zoom>) {
          const Pos2 a{5.2F, 5.2F};
          const Pos2 b{10.8F, 10.8F};
          // Lens and handle are both laid down in halo before either is inked, so no halo line
          // separates them. The handle starts close enough to the centre to overlap the lens.
          pen.add({art::Disc{{0, 0}, 6.5F + w, pen.halo}});
          pen.capsule(pen.halo, a, b, 2.2F + w);
          pen.add({art::Disc{{0, 0}, 6.5F, pen.ink}});
          pen.capsule(pen.ink, a, b, 2.2F);
          pen.add({art::Segment{{-3.4F, 0}, {3.4F, 0}, w, pen.halo}});
          // The level bar alone reads as a minus; the upright turns it into a plus for zooming in.
          if (!k.out) pen.add({art::Segment{{0, -3.4F}, {0, 3.4F}, w, pen.halo}});
        } else if constexpr (std::is_same_v<K, PC::Hand>) {
          art_hand(pen, pressed);
        } else if constexpr (std::is_same_v<K, PC::Distort>) {
          // An unusable direction falls back to the upper left, so this cursor is still visible.
          const Vec2 d = art_unit(art_vec(k.dir)).value_or(Vec2{-std::numbers::sqrt2_v<float> / 2, -std::numbers::sqrt2_v<float> / 2});
          const Vec2 p{-d.y, d.x};
          const Pos2 o{0, 0};
          const Pos2 mid = art_pt(d * -10.4F);
          // The notched arrowhead is concave at mid, so it is split along its axis into two
          // triangles. Its tip is the hotspot.
          pen.add({art::Polygon{{o, art_pt(d * -16.0F + p * 7.0F), mid}, 0.0F, {}, pen.ink}});
          pen.add({art::Polygon{{o, mid, art_pt(d * -16.0F - p * 7.0F)}, 0.0F, {}, pen.ink}});
        } else if constexpr (std::is_same_v<K, PC::Skew>) {
          const Vec2 d = art_unit(art_vec(k.dir)).value_or(Vec2{1, 0});
          const Vec2 p{-d.y, d.x};
          const auto bar = [&](Vec2 from, Vec2 to, Vec2 along) {
            pen.add({art::Segment{art_pt(from), art_pt(to), 3.0F * w, pen.halo}});
            pen.add({art::Segment{art_pt(from), art_pt(to), w, pen.ink}});
            art_head(pen, art_pt(to + along * 3.5F), art_pt(to - along * 2.5F), p * 3.5F);
          };
          // Two parallel bars, 4 units either side of the hotspot, carry heads in opposite
          // directions. For d = (1, 0) the first runs from (-9, 4) to (9, 4), with its head tip at
          // x = 12.5.
          bar(p * 4.0F - d * 9.0F, p * 4.0F + d * 9.0F, d);
          bar(d * 9.0F - p * 4.0F, d * -9.0F - p * 4.0F, d * -1.0F);
        } else if constexpr (std::is_same_v<K, PC::Turn>) {
          const auto d = art_unit(art_vec(k.toward));
          // There is no fallback direction here, so an unusable one leaves the art empty.
          if (!d) return;
          const Vec2 centre = *d * 12.0F;
          // Angle from the circle's centre back to the hotspot. The radius equals the centre's
          // distance, so the arc passes through (0, 0), at i = 8 where phi equals theta.
          const float theta = std::atan2(-d->y, -d->x);
          std::vector<Pos2> arc;
          // Sixteen steps of 0.09375 span 1.5 radians, half on each side of the hotspot.
          for (int i = 0; i <= 16; ++i) {
            const float phi = theta - 0.75F + static_cast<float>(i) * 0.09375F;
            arc.push_back(art_pt(centre + Vec2{std::cos(phi), std::sin(phi)} * 12.0F));
          }
          pen.add({art::Polyline{arc, 3.0F * w, pen.halo, false}});
          pen.add({art::Polyline{arc, w, pen.ink, false}});
          const auto tangent = [](float phi) { return Vec2{-std::sin(phi), std::cos(phi)}; };
          const auto normal = [](float phi) { return Vec2{std::cos(phi), std::sin(phi)}; };
          const float first = theta - 0.75F;
          const float last = theta - 0.75F + 16.0F * 0.09375F;
          // The tangent points along increasing phi, so the first head is pushed against it and
          // the last one along it; both face outwards from the arc.
          art_head(pen, arc.front() - tangent(first) * 5.5F, arc.front() + tangent(first), normal(first) * 3.5F);
          art_head(pen, arc.back() + tangent(last) * 5.5F, arc.back() - tangent(last), normal(last) * 3.5F);
        } else if constexpr (std::is_same_v<K, PC::Circle>) {
          if (!bare) pen.lines(mark, {Line{Line::Ring{{0, 0}, k.radius}}}, w);
          // In bare mode the circle is omitted and the cross is drawn regardless of k.centre, so a
          // cursor remains visible.
          if (k.centre || bare) pen.lines(mark, art_cross(3.0F), w);
          art_badge_of(pen, k.badge, 0, 0);
        } else if constexpr (std::is_same_v<K, PC::Outline>) {
          if (!bare) {
            for (const auto& ring : k.rings) {
              // A ring with fewer than two points has no edge to stroke.
              if (ring.size() < 2) continue;
              std::vector<Pos2> points;
              for (const auto q : ring) points.push_back({q.x, q.y});
              // The halo copies the points before the next line moves them away, so these two
              // calls cannot be swapped.
              pen.add({art::Polyline{points, 3.0F * w, pen.halo, true}});
              pen.add({art::Polyline{std::move(points), w, pen.ink, true}});
            }
          }
          if (k.centre || bare) pen.lines(pen.ink, art_cross(3.0F), w);
          art_badge_of(pen, k.badge, 0, 0);
        } else if constexpr (std::is_same_v<K, PC::Tool>) {
          const float s = t.size.icon.md;
          // The hotspot is given on a 24-unit grid and scaled to the icon. With s = 48 a hotspot
          // of (6, 12) puts the corner at (-12, -24), which brings that spot of the icon to (0,
          // 0).
          const Pos2 min{-k.hotspot.x * s / 24.0F, -k.hotspot.y * s / 24.0F};
          const Rect rect{min, {min.x + s, min.y + s}};
          const auto found = tool_icon(k.icon, s);
          // A missing icon is left out, but the badge keeps the place it would have beside it.
          if (!found.missing()) icon_on_halo(pen, rect, found);
          art_badge_of(pen, k.badge, rect.max.x, rect.max.y);
        } else if constexpr (std::is_same_v<K, PC::PointerTool>) {
          const bool arrow_glyph = k.pointer == tovrin_behavior::cursor::PointerGlyph::Arrow;
          const float s = arrow_glyph ? t.size.icon.md : t.size.icon.sm;
          // The icon sits below and to the right of the pointer, a little further out for the
          // crosshair than for the arrow. The pointer is added last and so lies on top where they
          // overlap.
          const float o = arrow_glyph ? 6.0F : 10.0F;
          const Rect rect{{o, o}, {o + s, o + s}};
          const auto found = tool_icon(k.icon, s);
          if (!found.missing()) icon_on_halo(pen, rect, found);
          art_badge_of(pen, k.badge, o + s, o + s);
          if (arrow_glyph) {
            arrow(pen, false, std::nullopt);
          } else {
            pen.lines(mark, art_cross(r), w);
          }
        } else if constexpr (std::is_same_v<K, PC::Badged>) {
          art_badge_of(pen, k.badge, 12, 12);
        } else if constexpr (std::is_same_v<K, PC::Arrow>) {
          std::optional<Vec2> toward;
          if (k.toward) toward = Vec2{k.toward->x, k.toward->y};
          arrow(pen, k.hollow, toward);
        } else {
          // Adds no marks for a hidden cursor. The assertion makes a new cursor kind without its
          // own branch fail to compile instead of silently drawing nothing.
          static_assert(std::is_same_v<K, PC::Hidden>);
        }
      },
      cursor.kind);
  // A member of a local object is not moved implicitly on return, so without std::move the whole
  // list of marks would be copied.
  return std::move(pen.art);
}

}  // namespace tovrin_ui_contract::primitives::pointer_art
