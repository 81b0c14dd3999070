#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"

#include <algorithm>
#include <cmath>

#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::buttons::icon_button::IconButton>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::buttons::icon_button::IconButton>;

namespace tovrin_ui_widgets::buttons::icon_button {

tovrin_ui_contract::style::cache::Styled<IconButtonStyle> IconButton::style(
    const IconButtonStyleKey&, const tovrin_ui_contract::style::cx::StyleCx& cx) {
  namespace color = tovrin_ui_contract::style::color;
  const auto& t = cx.tokens();
  IconButtonStyle s;
  s.surface_look.fill = look::StateColors{{}, color::token(t, color::ColorToken::StateHover),
                                          color::token(t, color::ColorToken::StatePressed), {}, {}, {}};
  s.surface_look.radius = gui::CornerRadius::same(static_cast<std::uint8_t>(std::clamp(std::round(t.shape.radius.sm), 0.0F, 255.0F)));
  const auto normal = color::token(t, color::ColorToken::TextNormal);
  s.ink = look::StateColors{color::token(t, color::ColorToken::TextMuted), normal, normal,
                            color::token(t, color::ColorToken::TextDisabled), {}, {}};
  s.icon = t.size.icon.sm;
  return {s, false};
}

void IconButton::paint(contract::steps::paint::PaintUi& p, contract::Cx<IconButton>& cx) const {
  const auto env = p.env();
  if (!env.inherited().tokens) return;
  const IconButtonStyle& s = cx.style();
  const auto m = cx.motion();
  tovrin_ui_contract::primitives::icon::IconSpec spec = icon;
  if (!spec.colour) spec.colour = s.ink.resolve(m.mode, {}, {m.hover, m.press, 0.0F});
  const gui::Rect r = cx.rect();
  const float side = std::min({s.icon, r.width(), r.height()});
  const gui::Pos2 c = r.center();
  tovrin_ui_contract::primitives::draw::SharedNotes notes;
  const bool rtl = tovrin_ui_contract::layout::facts::right_to_left(*p.env());
  const tovrin_ui_contract::primitives::draw::Draw d{p.ui().painter(), notes, *env.inherited().tokens,
                                                    tovrin_ui_contract::primitives::draw::Ink::Normal, rtl, {}, rtl};
  d.icon(gui::Rect{{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}}, spec);
}

}  // namespace tovrin_ui_widgets::buttons::icon_button
