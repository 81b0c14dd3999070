#pragma once
// The separator rule: a horizontal or vertical line through the middle of its rectangle in the
// theme's divider colour, whole physical pixels thick. Inside a menu a horizontal rule takes a
// margin above and below; inside a bar a vertical one takes a least width. No node, no input.

#include <cstdint>
#include <utility>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::display::divider {

namespace contract = tovrin_ui_contract::contract;

// Every divider looks alike: the key holds nothing, its direction included.
struct DividerStyleKey {
  friend bool operator==(DividerStyleKey, DividerStyleKey) = default;
};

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

class DividerStyle final : public tovrin_ui_contract::style::look::StyleOf<DividerStyle> {
 public:
  RuleWidth rule_width{};
  RuleWidth menu_rule_width{};
  float menu_margin = 0.0F;
  float bar_width = 0.0F;
  float length = 0.0F;
};

struct Divider : contract::Component<Divider> {
  static constexpr contract::TypeFacts FACTS{.type_name = "tovrin_ui_widgets::display::divider::Divider",
                                             .role = contract::role::NO_NODE,
                                             .flags = contract::Flags{}.with(contract::Flag::BarRule)};
  using Style = DividerStyle;
  using StyleKey = DividerStyleKey;
  static tovrin_ui_contract::style::cache::Styled<DividerStyle> style(const DividerStyleKey& key,
                                                                      const tovrin_ui_contract::style::cx::StyleCx& cx);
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
  std::uint8_t fills() const {
    if (common().fill == contract::props::FILL_BOTH) return contract::props::FILL_BOTH;
    return vertical_ ? contract::props::FILL_NONE : contract::props::FILL_WIDTH;
  }
  gui::Vec2 measure(contract::MeasureCx<Divider>& m) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Divider>& cx) const;
  tovrin_behavior::sense::Sense sense() const { return {}; }
  bool shows_label() const { return false; }

 private:
  bool vertical_ = false;
};

}  // namespace tovrin_ui_widgets::display::divider

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::display::divider::Divider>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::display::divider::Divider>;
