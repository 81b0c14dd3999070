/*
 * Provides the strip's style and the arithmetic around a finished fit. Tab places become screen
 * rectangles, and the widths in a Report become the spans of the overflow control and of the empty
 * part, both measured within the zone that the end controls leave. Wheel movement is turned into a
 * new chosen index.
 */
#include "tovrin_ui_widgets/tabs/strip/strip.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::tabs::strip {

using namespace tovrin_ui_contract::widget;

Styled<TabStripStyle> strip_style(StripMode mode, const StyleCx& cx) {
  const auto& t = cx.tokens();
  const bool fading = mode == StripMode::WholeFading;
  TabStripStyle s;
  s.inset = fading ? t.space.pad.regular : 0.0F;
  s.line_size = t.typography.body.line_height;
  s.underline_color = token(t, ColorToken::AccentSolid);
  s.half_line = t.stroke.thick / 2.0F;
  s.underline_inset = fading ? t.space.gap.item + t.space.gap.tight - s.half_line : 0.0F;
  return {s, false};
}

std::optional<std::size_t> wheel_target(float& remainder, bool same, float delta, float step,
                                        std::optional<std::size_t> chosen, std::size_t count) {
  if (!std::isfinite(step) || !(step > 0.0F) || !std::isfinite(delta)) return std::nullopt;
  // A remainder carries over when the caller says it is the same and the direction has not
  // reversed.
  const bool carried = same && std::isfinite(remainder) && !(remainder * delta < 0.0F);
  const float total = delta + (carried ? remainder : 0.0F);
  const float steps = std::trunc(total / step);
  // With a step of 50, a delta of 60 makes one step and leaves 10; a further 45 totals 55, one
  // more step, and leaves 5. Positive steps move towards the first tab.
  remainder = total - step * steps;
  if (!chosen || *chosen >= count || steps == 0.0F) return std::nullopt;
  const double target = std::clamp(static_cast<double>(*chosen) - static_cast<double>(steps), 0.0,
                                   static_cast<double>(count - 1));
  const auto index = static_cast<std::size_t>(target);
  if (index == *chosen) {
    remainder = 0.0F;  // already at the end: nothing carries past it
    return std::nullopt;
  }
  return index;
}

gui::Rect tab_rect(const TabPlace& place, gui::Rect strip, bool rtl) {
  float left = strip.min.x + place.x;
  float right = left + place.width;
  if (rtl) {
    // Mirrors about the strip's middle: in a strip from 0 to 300, a place at 20 with width 80
    // lands at 200 to 280.
    const float mirrored_left = strip.min.x + strip.max.x - right;
    right = strip.min.x + strip.max.x - left;
    left = mirrored_left;
  }
  return gui::Rect{{left, strip.min.y}, {right, strip.max.y}};
}

float tab_zone(float width, float ends_width) {
  // The first bound keeps a negative ends_width from making the zone wider than the strip.
  return std::min(std::max(width, 0.0F), std::max(width - ends_width, 0.0F));
}

// Returns a start and a width. With a zone of 400, 380 used and a control of 32, Overflow mode
// gives 380 and 20, right after the tabs; the other modes give 368 and 32, at the zone's end.
std::optional<std::pair<float, float>> overflow_span(const Report& r, float width, StripMode mode) {
  const float o = r.overflow_width;
  if (!(o > 0.0F)) return std::nullopt;
  const float z = tab_zone(width, r.ends_width);
  if (mode == StripMode::Overflow) {
    const float u = std::min(z, std::max(r.used, 0.0F));
    return std::pair{u, std::min(std::max(z - u, 0.0F), o)};
  }
  const float start = std::max(z - o, 0.0F);
  return std::pair{start, z - start};
}

// Returns a start and an end, unlike overflow_span, which returns a start and a width.
std::pair<float, float> empty_span(const Report& r, float width, StripMode mode) {
  const float z = tab_zone(width, r.ends_width);
  const float u = std::min(z, std::max(r.used, 0.0F));
  const float o = r.overflow_width;
  if (!(o > 0.0F)) return {u, z};
  if (mode == StripMode::Overflow) return {u + std::min(std::max(z - u, 0.0F), o), z};
  return {u, u + std::max((z - u) - o, 0.0F)};
}

std::pair<float, float> underline_span(float start, float width, float inset) {
  const float half = width / 2.0F;
  // Limiting the inset to half the width keeps the ends from crossing: an inset of 12 on a width
  // of 16 becomes 8, an empty span at the middle.
  const float i = std::isnan(half) ? std::max(0.0F, inset) : std::max(0.0F, std::min(inset, half));
  return {start + i, start + width - i};
}

}  // namespace tovrin_ui_widgets::tabs::strip
