#include "tovrin_ui_contract/layout/facts.hpp"
#include "tovrin_ui_widgets/controls/disclosure.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/theme/color.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::controls::disclosure::Disclosure>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::controls::disclosure::Disclosure>;

namespace tovrin_ui_widgets::controls::disclosure {

tovrin_ui_contract::style::cache::Styled<DisclosureStyle> Disclosure::style(
    const DisclosureStyleKey&, const tovrin_ui_contract::style::cx::StyleCx& cx) {
  namespace color = tovrin_ui_contract::style::color;
  const auto& t = cx.tokens();
  DisclosureStyle s;
  const auto normal = color::token(t, color::ColorToken::TextNormal);
  s.ink = look::StateColors{color::token(t, color::ColorToken::TextMuted), normal, normal,
                            color::token(t, color::ColorToken::TextDisabled), {}, {}};
  s.side = t.size.icon.sm * 0.5F;
  return {s, false};
}

void Disclosure::paint(contract::steps::paint::PaintUi& p, contract::Cx<Disclosure>& cx) const {
  const DisclosureStyle& s = cx.style();
  const auto m = cx.motion();
  const gui::Color32 ink = s.ink.resolve(m.mode, {}, {m.hover, m.press, 0.0F});
  const gui::Rect r = cx.rect();
  const float h = std::min({s.side, r.width(), r.height()}) / 2.0F;
  if (!(h > 0.0F)) return;
  const gui::Pos2 c = r.center();
  const bool rtl = tovrin_ui_contract::layout::facts::right_to_left(*p.env());
  gui::Points points;
  if (expanded) {
    points = {{c.x - h, c.y - h * 0.6F}, {c.x + h, c.y - h * 0.6F}, {c.x, c.y + h * 0.8F}};
  } else if (rtl) {
    points = {{c.x + h * 0.6F, c.y - h}, {c.x + h * 0.6F, c.y + h}, {c.x - h * 0.8F, c.y}};
  } else {
    points = {{c.x - h * 0.6F, c.y - h}, {c.x - h * 0.6F, c.y + h}, {c.x + h * 0.8F, c.y}};
  }
  p.ui().painter().add(gui::Shape::convex_polygon(std::move(points), ink, {}));
}

}  // namespace tovrin_ui_widgets::controls::disclosure
