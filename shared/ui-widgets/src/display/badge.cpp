/*
 * Draws a short label on a pill-shaped surface, optionally leaving a square free at its trailing
 * end. The style step picks fill, ring and inks from the variant, falling back to the default look
 * for one that accepts() turns down. Measuring lays the label out on one unbounded line, and
 * painting lays it out again in the width left beside the square. Both steps must pick the same
 * text look and compute the square alike, or the label would not fit the space reserved for it.
 */
#include "tovrin_ui_widgets/display/badge.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::badge::Badge);

namespace tovrin_ui_widgets::display::badge {

using namespace tovrin_ui_contract::widget;

namespace {
namespace prim_text = tovrin_ui_contract::primitives::text;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;

// The pill radius, rounded half away from zero into a corner byte.
std::uint8_t pill_radius(float radius) {
  const float r = std::round(radius);
  // Written as a negated comparison so that NaN also ends up as 0; a radius of 999 becomes 255.
  if (!(r > 0.0F)) return 0;
  return r >= 255.0F ? std::uint8_t{255} : static_cast<std::uint8_t>(r);
}

TextRun badge_run(std::string_view text, TextRole role, Overflow overflow) {
  TextRun r;
  r.spans.push_back(Span::of_static(text));
  r.overflow = overflow;
  return TextRun::with_role(std::move(r), role);
}

// What the trailing square adds beyond the right padding.
float square_extra(bool on, float height, const StyleMetrics& m) {
  if (!on) return 0.0F;
  // The right padding is already there, so it is subtracted: text 16 high with pads of 2, 2 and 6
  // on the right adds 14, and 6 + 14 equals the full height of 20.
  return std::fmax(0.0F, height + m.pad[2] + m.pad[3] - m.pad[1]);
}
}  // namespace

bool accepts(const Variant& v) {
  if (const auto* custom = std::get_if<tovrin_theme::variant::CustomVariant>(&v.kind)) {
    return custom->owner == Badge::TYPE_NAME;
  }
  const auto& look = std::get<Variant::Look>(v.kind);
  switch (look.emphasis) {
    case Emphasis::Solid:
    case Emphasis::Soft:
      return true;
    case Emphasis::Outline:
      // An outline is taken in the neutral tone alone; other tones fall back in style().
      return look.tone == Tone::Neutral;
    case Emphasis::Ghost:
    case Emphasis::Filled:
      break;
  }
  return false;
}

Styled<BadgeStyle> Badge::style(const BadgeStyleKey&, const StyleCx& cx) {
  const bool accepted = accepts(cx.variant());
  // The fallback swaps the variant but keeps tokens, size and environment key, so a refused
  // variant still follows the theme. The second value returned reports the refusal.
  const StyleCx fallback(cx.ui_tokens(), default_variant(), cx.size(), cx.env_key());
  const auto parts = (accepted ? cx : fallback).variant_look();
  const auto& t = cx.tokens();
  BadgeStyle s;
  s.surface_look.fill = parts.fill;
  if (parts.border) {
    s.surface_look.ring = parts.border;
    s.surface_look.ring_width = t.stroke.thin;
  }
  s.surface_look.radius = gui::CornerRadius::same(pill_radius(t.shape.radius.pill));
  s.text_looks[0].ink = parts.text;
  s.text_looks[0].role = TextRole::Caption;
  s.text_looks[1].ink = parts.icon;
  s.text_looks[1].role = TextRole::Caption;
  s.block.pad = {t.space.pad.control, t.space.pad.control, t.space.pad.chip, t.space.pad.chip};
  return {s, !accepted};
}

gui::Vec2 Badge::measure(MeasureCx<Badge>& m) const {
  const BadgeStyle& s = m.style();
  // The look paint draws with decides the upper-casing.
  const auto& look = muted_ ? s.muted_text() : s.text();
  const auto laid = m.layout_at(badge_run(m.label(), look.role, prim_text::overflow::SINGLE_LINE),
                                std::numeric_limits<float>::infinity());
  const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  return {laid.width() + square_extra(trailing_square_, h, s.block), h};
}

void Badge::paint(PaintUi& p, Cx<Badge>& cx) const {
  const auto d = p.draw();
  const BadgeStyle& s = cx.style();
  const auto& look = muted_ ? s.muted_text() : s.text();
  const Motion motion = cx.motion();
  const gui::Rect r = cx.content_rect();
  const float x = square_extra(trailing_square_, r.height(), s.block);
  const float t = std::fmax(r.width() - x, 0.0F);
  const bool rtl = p.ui().layout().prefer_right_to_left();
  // The text area sits opposite the square: in a rectangle from 0 to 60 with 14 extra, it starts
  // at 0 left to right and at 14 right to left.
  const float left = rtl ? r.max.x - t : r.min.x;
  TextRun run = badge_run(cx.label(), look.role, prim_text::overflow::TRUNCATE_END);
  run.colour = look.ink.resolve(motion.mode, {}, {motion.hover, motion.press, motion.on});
  const auto laid = d.layout(run, t);
  const float w = laid.width();
  const float h = laid.laid_out ? laid.laid_out->rect.height() : 0.0F;
  const float mid_x = left + t * 0.5F;
  const float mid_y = (r.min.y + r.max.y) * 0.5F;
  d.galley(laid, {mid_x - w * 0.5F, mid_y - h * 0.5F});
}

tovrin_behavior::sense::Sense Badge::sense(const Cx<Badge>& cx) const {
  return cx.has_tooltip() ? tovrin_behavior::sense::Sense::HOVER : tovrin_behavior::sense::Sense{};
}

}  // namespace tovrin_ui_widgets::display::badge
