#pragma once
// One icon (a named icon of the theme's set, a glyph drawn by code, or another icon source) at the
// theme's icon size, in the colour of an ink or a tone. Without a label it is decoration: no
// accessibility node, and no pointer sensing unless it has a tooltip.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::icon {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using tovrin_theme::variant::Tone;

// Two keys that differ only in ink are two cache entries, even when a tone decides the colour.
struct IconStyleKey {
  Ink ink = Ink::Normal;
  std::optional<Tone> tone{};
  friend bool operator==(const IconStyleKey&, const IconStyleKey&) = default;
};

class IconStyle final : public StyleOf<IconStyle> {
 public:
  StateColors ink{};
  float size = 0.0F;
};

struct Icon : Component<Icon> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::display::icon::Icon", .role = Role::Image};
  using Style = IconStyle;
  using StyleKey = IconStyleKey;
  static Styled<IconStyle> style(const IconStyleKey& key, const StyleCx& cx);
  IconStyleKey style_key() const { return key_; }

  explicit Icon(IconSpec spec) : spec_(std::move(spec)) {}
  // A named icon of the theme's icon set.
  static Icon named(std::string name) {
    IconSpec spec;
    spec.source = IconSource{IconSource::Named{std::move(name)}};
    return Icon(std::move(spec));
  }

  [[nodiscard]] Icon ink(Ink i) && {
    key_.ink = i;
    spec_.ink = i;
    return std::move(*this);
  }
  [[nodiscard]] Icon tone(Tone t) && { key_.tone = t; return std::move(*this); }
  // A colour used unchanged in every state, premultiplied.
  [[nodiscard]] Icon colour(gui::Color32 c) && { spec_.colour = c; return std::move(*this); }

  gui::Vec2 measure(MeasureCx<Icon>& m) const;
  void paint(PaintUi& p, Cx<Icon>& cx) const;
  tovrin_behavior::sense::Sense sense(const Cx<Icon>& cx) const;
  void access(Access& a, const Cx<Icon>& cx) const;

 private:
  IconSpec spec_{};
  IconStyleKey key_{};
};

}  // namespace tovrin_ui_widgets::display::icon

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::icon::Icon);
