#include "tovrin_ui_widgets/choice/check.hpp"

#include <algorithm>

#include "tovrin_ui_contract/runtime/theme/color.hpp"

template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::choice::check::Checkbox>;
template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::choice::check::Checkbox>;

namespace tovrin_ui_widgets::choice::check {

namespace check_local {
namespace color = tovrin_ui_contract::style::color;
using color::ColorToken;
}  // namespace check_local

tovrin_ui_contract::style::cache::Styled<CheckboxStyle> Checkbox::style(const CheckboxStyleKey&,
                                                                        const tovrin_ui_contract::style::cx::StyleCx& cx) {
  using namespace check_local;
  const auto& t = cx.tokens();
  const auto tok = [&](ColorToken c) { return color::token(t, c); };
  CheckboxStyle s;
  s.box = look::StateColors{tok(ColorToken::LineControlEdge), tok(ColorToken::AccentBorder),
                            tok(ColorToken::AccentBorder), tok(ColorToken::TextDisabled), {}, {}};
  s.fill = look::StateColors{tok(ColorToken::AccentSolid), tok(ColorToken::AccentHover), tok(ColorToken::AccentPressed),
                             tok(ColorToken::TextDisabled), {}, {}};
  s.mark = look::StateColors::all(tok(ColorToken::TextOnAccent));
  s.stroke = t.stroke.thin;
  s.mark_stroke = t.stroke.medium;
  s.radius = std::min(t.shape.radius.sm, 4.0F);
  s.side = t.size.icon.sm;
  return {s, false};
}

void Checkbox::paint(contract::steps::paint::PaintUi& p, contract::Cx<Checkbox>& cx) const {
  const CheckboxStyle& s = cx.style();
  const auto m = cx.motion();
  const tovrin_theme::stateful::Mix mix{m.hover, m.press, 0.0F};
  const gui::Rect r = cx.rect();
  const float side = std::min({s.side, r.width(), r.height()});
  if (!(side > 0.0F)) return;
  const gui::Pos2 c = r.center();
  const gui::Rect box{{c.x - side / 2.0F, c.y - side / 2.0F}, {c.x + side / 2.0F, c.y + side / 2.0F}};
  const auto radius = gui::CornerRadius::same(static_cast<std::uint8_t>(s.radius));
  const auto& painter = p.ui().painter();
  if (value == Value::Unchecked) {
    painter.add(gui::Shape::rect_stroke(box, radius, gui::Stroke{s.stroke, s.box.resolve(m.mode, {}, mix)},
                                        gui::StrokeKind::Inside));
    return;
  }
  painter.rect_filled(box, radius, s.fill.resolve(m.mode, {}, mix));
  const gui::Color32 ink = s.mark.resolve(m.mode, {}, mix);
  auto at = [&](float u, float v) { return gui::Pos2{box.min.x + u * side, box.min.y + v * side}; };
  if (value == Value::Mixed) {
    painter.line_segment(at(0.25F, 0.5F), at(0.75F, 0.5F), gui::Stroke{s.mark_stroke, ink});
  } else {
    painter.add(gui::Shape::line(gui::Points{at(0.22F, 0.52F), at(0.42F, 0.72F), at(0.78F, 0.30F)},
                                 gui::PathStroke{s.mark_stroke, ink}));
  }
}

}  // namespace tovrin_ui_widgets::choice::check
