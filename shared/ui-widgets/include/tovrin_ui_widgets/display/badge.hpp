#pragma once
// The status pill: one line of short text on a filled, rounded surface in the colours of a theme
// variant (an emphasis and a tone). It senses hover only when it has a tooltip.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::display::badge {

namespace contract = tovrin_ui_contract::contract;
using contract::props::Label;
using tovrin_theme::variant::Variant;

// Every badge under one variant looks alike: the key holds nothing.
struct BadgeStyleKey {
  friend bool operator==(BadgeStyleKey, BadgeStyleKey) = default;
};

class BadgeStyle final : public tovrin_ui_contract::style::look::StyleOf<BadgeStyle> {
 public:
  tovrin_ui_contract::style::look::SurfaceLook surface_look{};
  std::array<tovrin_ui_contract::style::look::TextLook, 2> text_looks{};  // the text, the muted text
  tovrin_ui_contract::style::look::StyleMetrics block{};

  const tovrin_ui_contract::style::look::TextLook& text() const { return text_looks[0]; }
  const tovrin_ui_contract::style::look::TextLook& muted_text() const { return text_looks[1]; }
  const tovrin_ui_contract::style::look::SurfaceLook* surface() const override { return &surface_look; }
  std::span<const tovrin_ui_contract::style::look::TextLook> texts() const override { return text_looks; }
  tovrin_ui_contract::style::look::StyleMetrics metrics() const override { return block; }
};

// Whether the badge draws a variant: solid and soft in any tone, outline only neutral, and a
// custom look made for the badge.
bool accepts(const Variant& v);

struct Badge : contract::Component<Badge> {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::display::badge::Badge";
  static constexpr contract::TypeFacts FACTS{
      .type_name = TYPE_NAME, .role = tovrin_ui_contract::runtime::access::Role::Label};
  using Style = BadgeStyle;
  using StyleKey = BadgeStyleKey;
  static tovrin_ui_contract::style::cache::Styled<BadgeStyle> style(const BadgeStyleKey& key,
                                                                    const tovrin_ui_contract::style::cx::StyleCx& cx);
  // Soft and neutral unless the badge or its environment asks for another look.
  static Variant default_variant() {
    return Variant{Variant::Look{tovrin_theme::variant::Emphasis::Soft, tovrin_theme::variant::Tone::Neutral}};
  }

  explicit Badge(Label text) { common_mut().label = std::move(text); }
  static Badge of(std::string_view static_text) { return Badge(Label::text(static_text)); }

  // A tooltip of an owned text.
  [[nodiscard]] Badge tooltip_text(std::string text) && {
    return std::move(*this).tooltip(Label::shared(std::make_shared<const std::string>(std::move(text))));
  }
  [[nodiscard]] Badge muted(bool on = true) && { muted_ = on; return std::move(*this); }
  [[nodiscard]] Badge trailing_square(bool on = true) && { trailing_square_ = on; return std::move(*this); }

  gui::Vec2 measure(contract::MeasureCx<Badge>& m) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Badge>& cx) const;
  tovrin_behavior::sense::Sense sense(const contract::Cx<Badge>& cx) const;
  bool shows_label() const { return true; }

 private:
  bool muted_ = false;
  bool trailing_square_ = false;
};

}  // namespace tovrin_ui_widgets::display::badge

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::display::badge::Badge>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::display::badge::Badge>;
