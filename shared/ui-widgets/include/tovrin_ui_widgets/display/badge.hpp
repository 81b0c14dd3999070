#pragma once
// The status pill: one line of short text on a filled, rounded surface in the colours of a theme
// variant (an emphasis and a tone). It senses hover only when it has a tooltip.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::badge {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using tovrin_theme::variant::Variant;

// Every badge under one variant looks alike: the key holds nothing.
struct BadgeStyleKey {
  friend bool operator==(BadgeStyleKey, BadgeStyleKey) = default;
};

class BadgeStyle final : public StyleOf<BadgeStyle> {
 public:
  SurfaceLook surface_look{};
  std::array<TextLook, 2> text_looks{};  // the text, the muted text
  StyleMetrics block{};

  const TextLook& text() const { return text_looks[0]; }
  const TextLook& muted_text() const { return text_looks[1]; }
  const SurfaceLook* surface() const override { return &surface_look; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

// Whether the badge draws a variant: solid and soft in any tone, outline only neutral, and a
// custom look made for the badge.
bool accepts(const Variant& v);

struct Badge : Component<Badge> {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::display::badge::Badge";
  static constexpr TypeFacts FACTS{.type_name = TYPE_NAME, .role = Role::Label};
  using Style = BadgeStyle;
  using StyleKey = BadgeStyleKey;
  static Styled<BadgeStyle> style(const BadgeStyleKey& key, const StyleCx& cx);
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

  gui::Vec2 measure(MeasureCx<Badge>& m) const;
  void paint(PaintUi& p, Cx<Badge>& cx) const;
  tovrin_behavior::sense::Sense sense(const Cx<Badge>& cx) const;
  bool shows_label() const { return true; }

 private:
  bool muted_ = false;
  bool trailing_square_ = false;
};

}  // namespace tovrin_ui_widgets::display::badge

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::badge::Badge);
