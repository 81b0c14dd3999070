#pragma once
// The separator rule: a horizontal or vertical line through the middle of its rectangle in the
// theme's divider colour, whole physical pixels thick. Inside a menu a horizontal rule takes a
// margin above and below; inside a bar a vertical one takes a least width. No node, no input.

#include <cstdint>
#include <utility>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::divider {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;

// A rule's width: one physical pixel, or a width in points.
struct RuleWidth {
  enum class Kind : std::uint8_t { Pixel = 0, Points = 1 };
  Kind kind = Kind::Pixel;
  float width = 0.0F;
  friend bool operator==(RuleWidth, RuleWidth) = default;
};

// The thickness in points of a rule width at a pixels-per-point ratio (floored at 2^-23): a whole
// number of physical pixels, at least one.
float thickness(RuleWidth rule, float pixels_per_point);

class DividerStyle final : public StyleOf<DividerStyle> {
 public:
  RuleWidth rule_width{};
  RuleWidth menu_rule_width{};
  float menu_margin = 0.0F;
  float bar_width = 0.0F;
  float length = 0.0F;
};

struct Divider : Component<Divider> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::display::divider::Divider",
                                   .role = role::NO_NODE,
                                   .flags = Flags{}.with(Flag::BarRule)};
  using Style = DividerStyle;
  static Styled<DividerStyle> style(const StyleCx& cx);
  // The style reads no variant: any asked for is the default look, silently.
  static tovrin_theme::variant::Variant default_variant() {
    using V = tovrin_theme::variant::Variant;
    return V{V::Look{tovrin_theme::variant::Emphasis::Outline, tovrin_theme::variant::Tone::Neutral}};
  }

  Divider() = default;
  static Divider horizontal() { return {}; }
  static Divider vertical_rule() {
    Divider d;
    d.vertical_ = true;
    return d;
  }
  [[nodiscard]] Divider vertical(bool on = true) && { vertical_ = on; return std::move(*this); }

  // Both axes when asked; else the axis it runs along (a vertical rule keeps its measured height
  // where the body stretches no heights).
  contract::props::Fill fills() const {
    if (common().fill == contract::props::Fill::Both) return contract::props::Fill::Both;
    return vertical_ ? contract::props::Fill::None : contract::props::Fill::Width;
  }
  gui::Vec2 measure(MeasureCx<Divider>& m) const;
  void paint(PaintUi& p, Cx<Divider>& cx) const;
  tovrin_behavior::sense::Sense sense() const { return {}; }
  bool shows_label() const { return false; }

 private:
  bool vertical_ = false;
};

}  // namespace tovrin_ui_widgets::display::divider

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::divider::Divider);
