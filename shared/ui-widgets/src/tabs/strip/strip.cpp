#include "tovrin_ui_widgets/tabs/strip/strip.hpp"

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
