#include "display/divider.hpp"

#include <gui/ui.hpp>

#include <algorithm>
#include <cmath>
#include <variant>

#include "tovrin_ui_contract/contract/container.hpp"
#include "tovrin_ui_contract/widget_source.hpp"

TOVRIN_UI_COMPONENT_SOURCE(tovrin_ui_widgets::display::divider::Divider);

namespace tovrin_ui_widgets::display::divider {

using namespace tovrin_ui_contract::widget;

namespace {

// 2^-23: below it a ratio is taken as this, so a thickness stays finite.
constexpr float LEAST_RATIO = 1.0F / 8388608.0F;

RuleWidth width_of(const RuleLook& look) {
  if (const auto* line = std::get_if<RuleLine>(&look.kind)) return {RuleWidth::Kind::Points, line->width};
  return {RuleWidth::Kind::Pixel, 0.0F};
}
}  // namespace

float thickness(RuleWidth rule, float pixels_per_point) {
  const float p = std::isnan(pixels_per_point) ? LEAST_RATIO : std::fmax(pixels_per_point, LEAST_RATIO);
  if (rule.kind == RuleWidth::Kind::Pixel) return 1.0F / p;
  return std::fmax(std::round(rule.width * p), 1.0F) / p;
}

Styled<DividerStyle> Divider::style(const StyleCx& cx) {
  const auto& t = cx.tokens();
  DividerStyle s;
  s.rule_width = width_of(rule_look(t, RuleKind::Divider));
  s.menu_rule_width = s.rule_width;
  s.menu_margin = t.space.gap.inline_;
  s.bar_width = t.space.gap.item;
  // The theme has small and medium controls; later steps take the medium one. Label text taller
  // than its line lengthens the rule.
  s.length = cx.control_height();
  return {s, false};
}

gui::Vec2 Divider::measure(MeasureCx<Divider>& m) const {
  const DividerStyle& s = m.style();
  const float ppp = m.ui.ctx().pixels_per_point();
  const float t = thickness(s.rule_width, ppp);
  const auto& env = m.env();
  if (!vertical_) {
    if (contract::container::in_menu(env)) return {s.length, 2.0F * s.menu_margin + thickness(s.menu_rule_width, ppp)};
    return {s.length, t};
  }
  const auto* bar = env ? env.inherited().values.find<InBar>() : nullptr;
  if (bar != nullptr && bar->value) return {std::isnan(t) ? s.bar_width : std::fmax(s.bar_width, t), s.length};
  return {t, s.length};
}

void Divider::paint(PaintUi& p, Cx<Divider>& cx) const {
  const gui::Rect r = cx.rect();
  const float mid_y = (r.min.y + r.max.y) * 0.5F;
  const float mid_x = (r.min.x + r.max.x) * 0.5F;
  const gui::Pos2 from = vertical_ ? gui::Pos2{mid_x, r.min.y} : gui::Pos2{r.min.x, mid_y};
  const gui::Pos2 to = vertical_ ? gui::Pos2{mid_x, r.max.y} : gui::Pos2{r.max.x, mid_y};
  // The colour and width come from the theme at every paint.
  const auto look = rule_look(*p.tokens().tokens, RuleKind::Divider);
  p.ui().painter().add(Rule::shapes(look, from, to, p.ui().ctx().pixels_per_point()));
}

}  // namespace tovrin_ui_widgets::display::divider
