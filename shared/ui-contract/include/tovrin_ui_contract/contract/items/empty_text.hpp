#pragma once
// The text a collection shows in its body when it has no rows, and the height the engine reserves
// for it.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <span>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/label/props.hpp"

namespace tovrin_ui_contract::contract::items::empty_text {

using label::props::Label;

struct EmptyTextStyleKey {
  friend bool operator==(EmptyTextStyleKey, EmptyTextStyleKey) = default;
};

class EmptyTextStyle final : public style::look::StyleOf<EmptyTextStyle> {
 public:
  style::look::TextLook text{};
  style::look::StyleMetrics insets{};  // pad: left, right, top, bottom

  std::span<const style::look::TextLook> texts() const override { return {&text, 1}; }
  style::look::StyleMetrics metrics() const override { return insets; }
};

struct EmptyText : Component<EmptyText> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_contract::contract::items::empty_text::EmptyText"};
  using Style = EmptyTextStyle;
  using StyleKey = EmptyTextStyleKey;
  static style::cache::Styled<EmptyTextStyle> style(const EmptyTextStyleKey& key, const style::cx::StyleCx& cx);
  bool shows_label() const { return true; }

  Label text{};

  gui::Vec2 measure(MeasureCx<EmptyText>& m) const;
  void paint(gui::Ui& ui, Cx<EmptyText>& cx) const;
};

// Runs the empty text at the rectangle.
Response show(gui::Ui& ui, gui::Id id, const Label& text, gui::Rect rect);
// The height the text takes at the width, both insets included.
float height(const gui::Context& ctx, const runtime::env::Env& env, const Label& text, float width);

}  // namespace tovrin_ui_contract::contract::items::empty_text

TOVRIN_UI_CONTRACT_RUN(extern, tovrin_ui_contract::contract::items::empty_text::EmptyText);
