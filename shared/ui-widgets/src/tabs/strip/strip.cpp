#include "tovrin_ui_widgets/tabs/strip/strip.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace tovrin_ui_widgets::tabs::strip {

tovrin_ui_contract::style::cache::Styled<TabStripStyle> strip_style(StripMode mode,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx) {
  namespace color = tovrin_ui_contract::style::color;
  const auto& t = cx.tokens();
  const bool fading = mode == StripMode::WholeFading;
  TabStripStyle s;
  s.inset = fading ? t.space.pad.regular : 0.0F;
  s.line_size = t.typography.body.line_height;
  s.underline_color = color::token(t, color::ColorToken::AccentSolid);
  s.half_line = t.stroke.thick / 2.0F;
  s.underline_inset = fading ? t.space.gap.item + t.space.gap.tight - s.half_line : 0.0F;
  return {s, false};
}

std::optional<std::size_t> wheel_target(float& remainder, bool same, float delta, float step,
                                        std::optional<std::size_t> chosen, std::size_t count) {
  if (!std::isfinite(step) || !(step > 0.0F) || !std::isfinite(delta)) return std::nullopt;
  const bool carried = same && std::isfinite(remainder) && !(remainder * delta < 0.0F);
  const float total = delta + (carried ? remainder : 0.0F);
  const float steps = std::trunc(total / step);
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
    const float mirrored_left = strip.min.x + strip.max.x - right;
    right = strip.min.x + strip.max.x - left;
    left = mirrored_left;
  }
  return gui::Rect{{left, strip.min.y}, {right, strip.max.y}};
}

}  // namespace tovrin_ui_widgets::tabs::strip
