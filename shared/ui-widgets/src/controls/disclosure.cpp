/*
 * Draws a small pointer that turns from sideways when closed to downwards when open, as a filled
 * triangle or a stroked chevron. One outline function supplies three points for both the
 * standalone glyph and the widget, so they turn and mirror alike. The glyph takes its turn as a
 * stored number and can be keyed on it, while the widget derives its turn from the expanded flag
 * and animates it when it has memory. Both give up drawing if a point is not finite.
 */
#include "tovrin_ui_widgets/controls/disclosure.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::controls::disclosure::Disclosure);

namespace tovrin_ui_widgets::controls::disclosure {

using namespace tovrin_ui_contract::widget;

namespace disclosure_local {

struct Proportions {
  float depth;  // half-depth per unit of side
  float span;   // half-span per unit of side
};

// The factors of 0.5 turn full extents into half ones. A triangle with a side of 20 gets a
// half-depth of 3.1 and a half-span of 5.2.
Proportions proportions(DisclosureShape shape) {
  switch (shape) {
    case DisclosureShape::TextTriangle: return {0.35F * 0.5F, 0.55F * 0.5F};
    case DisclosureShape::Chevron: return {0.1F, 0.2F};
    case DisclosureShape::Triangle: break;
  }
  return {0.31F * 0.5F, 0.52F * 0.5F};
}

bool finite(const std::array<gui::Pos2, 3>& pts) {
  return std::ranges::all_of(pts, [](gui::Pos2 q) { return std::isfinite(q.x) && std::isfinite(q.y); });
}

gui::Rect square_at(gui::Pos2 c, float side) {
  return {{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}};
}

// The triangle's and the chevron's quiet look: the normal text colour stands for the muted one.
gui::Color32 glyph_colour(DisclosureShape shape, const tovrin_theme::tokens::Tokens& t, gui::Color32 c) {
  // The text triangle keeps the caller's colour even when it is the normal text colour; for the
  // other shapes only an exact match is swapped, so a custom colour survives.
  if (shape == DisclosureShape::TextTriangle) return c;
  return c == token(t, ColorToken::TextNormal) ? token(t, ColorToken::TextMuted) : c;
}

constexpr AnimSpec OPEN_SPEC{.decay = false, .category = MotionCategory::FullOnly, .slot = MotionSlot::Open};
}  // namespace disclosure_local

float DisclosureGlyph::side(DisclosureShape shape, const tovrin_theme::tokens::Tokens& t) {
  return shape == DisclosureShape::TextTriangle ? t.typography.body.size : t.size.icon.md;
}

// The points come as base end, tip, base end, which lets the chevron be stroked through them in
// order. Unturned, the tip lies at the centre's x plus d; after a full turn of 1 it lies at the
// centre's y plus d. Mirrored, it starts on the left instead.
std::array<gui::Pos2, 3> DisclosureGlyph::outline(DisclosureShape shape, gui::Rect square, bool mirrored, float turn) {
  const float h = square.height();
  // A NaN height leaves the width to set the scale; otherwise the shorter side does.
  const float s = std::isnan(h) ? square.width() : std::min(square.width(), h);
  const auto [pd, pw] = disclosure_local::proportions(shape);
  const float d = pd * s;
  const float w = pw * s;
  const float theta = turn * 1.5707964F;
  const float k = mirrored ? -1.0F : 1.0F;
  const float cs = std::cos(theta);
  // Mirroring flips the sine along with k, so the two signs cancel in the tip's y and a mirrored
  // pointer also opens downwards.
  const float sn = mirrored ? -std::sin(theta) : std::sin(theta);
  const gui::Pos2 c = square.center();
  return {gui::Pos2{c.x + (-k * d * cs + w * sn), c.y + (-k * d * sn - w * cs)},
          gui::Pos2{c.x + k * d * cs, c.y + k * d * sn},
          gui::Pos2{c.x + (-k * d * cs - w * sn), c.y + (-k * d * sn + w * cs)}};
}

// The turn is written lowest byte first by shifting, so the key does not depend on the machine's
// byte order. It compares bits, not numbers: 0.0 and -0.0 give different keys. The three zero
// bytes pad the shape to four.
std::array<std::uint8_t, 12> DisclosureGlyph::key() const {
  const auto bits = std::bit_cast<std::uint32_t>(open);
  const auto form = static_cast<std::uint8_t>(shape);
  const auto width = stroke.key();
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8U),
          static_cast<std::uint8_t>(bits >> 16U), static_cast<std::uint8_t>(bits >> 24U),
          form, 0, 0, 0, width[0], width[1], width[2], width[3]};
}

std::uint64_t DisclosureGlyph::memo_key() const {
  // Injective: the turn's 32 bits, then the shape and the stroke in the bytes above.
  return std::uint64_t{std::bit_cast<std::uint32_t>(open)} | (std::uint64_t{static_cast<std::uint8_t>(shape)} << 32U) |
         (std::uint64_t{static_cast<std::uint8_t>(stroke.value)} << 40U);
}

void DisclosureGlyph::paint(const gui::Painter& painter, const tovrin_theme::tokens::Tokens& tokens, gui::Rect rect,
                            gui::Color32 colour, bool mirrored) const {
  using namespace disclosure_local;
  // Only the centre of rect counts; the side comes from the tokens.
  const gui::Rect square = square_at(rect.center(), side(shape, tokens));
  std::array<gui::Pos2, 3> pts = outline(shape, square, mirrored, open);
  if (!finite(pts)) return;
  const gui::Color32 ink = glyph_colour(shape, tokens, colour);
  const float raw = painter.pixels_per_point();
  // A NaN scale fails the comparison and takes the floor too, so the divisions below get a usable
  // number.
  const float ppp = raw > LEAST_PIXELS_PER_POINT ? raw : LEAST_PIXELS_PER_POINT;
  if (shape == DisclosureShape::Chevron) {
    // A hairline is one physical pixel: at 2 pixels per point it is 0.5 points wide.
    const float width = stroke == StrokeWidth::Hairline ? 1.0F / ppp : stroke.points(tokens, ppp);
    // A transparent or widthless chevron draws nothing.
    if (!(width > 0.0F) || ink.a == 0) return;
    painter.add(gui::Shape::line(gui::Points{pts[0], pts[1], pts[2]}, gui::PathStroke{width, ink}));
    return;
  }
  // Only at exactly zero is the base upright, with both ends sharing one x. At 2 pixels per point
  // an x of 10.3 becomes 10.5; the tip stays where it was.
  if (open == 0.0F) {
    // At rest the base sits on a physical pixel boundary.
    const float x = std::round(pts[0].x * ppp) / ppp;
    pts[0].x = x;
    pts[2].x = x;
  }
  painter.add(gui::Shape::convex_polygon(gui::Points{pts[0], pts[1], pts[2]}, ink, {}));
}

Styled<DisclosureStyle> Disclosure::style(const StyleCx& cx) {
  const auto& icons = cx.tokens().size.icon;
  DisclosureStyle s;
  s.ink = cx.quiet_ink();
  s.size = cx.by_size(icons.sm, icons.md);
  return {s, false};
}

void Disclosure::paint(PaintUi& p, Cx<Disclosure>& cx) const {
  using namespace disclosure_local;
  const DisclosureStyle& s = cx.style();
  const auto m = cx.motion();
  const auto& env = p.env();
  float turn = expanded ? 1.0F : 0.0F;
  // Without memory there is nothing to animate from, so the pointer stands at its end position at
  // once.
  if (cx.memory() != nullptr) {
    turn = motion_driver(*cx.memory(), cx.id(), env).anim("open", OPEN_SPEC, turn);
  }
  // The side comes from the resolved style, which follows the widget's size step, not from the
  // glyph's token-based side.
  const gui::Rect square = square_at(cx.content_rect().center(), s.size);
  const bool rtl = right_to_left(env);
  const auto pts = DisclosureGlyph::outline(DisclosureShape::Triangle, square, rtl, turn);
  if (!finite(pts)) return;
  // The last mix amount is zero because expansion is shown by the turn, not by colour.
  const gui::Color32 ink = s.ink.resolve(m.mode, {}, {m.hover, m.press, 0.0F});
  p.ui().painter().add(gui::Shape::convex_polygon(gui::Points{pts[0], pts[1], pts[2]}, ink, {}));
}

}  // namespace tovrin_ui_widgets::controls::disclosure
