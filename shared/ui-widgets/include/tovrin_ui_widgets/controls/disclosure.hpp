#pragma once
// The disclosure triangle: pointing along the reading direction while closed, down while open,
// turning a quarter turn between the two. `Disclosure` is a stamp its hosts paint at one of
// their parts (they own its input and its accessible state); `DisclosureGlyph` draws the same
// outline, a text-sized triangle or an open chevron at a fixed turn as an icon's source.

#include <array>
#include <cstdint>

#include <gui/geometry.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::controls::disclosure {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
using tovrin_ui_contract::primitives::draw::StrokeWidth;

enum class DisclosureShape : std::uint8_t { Triangle = 0, TextTriangle = 1, Chevron = 2 };

// The least pixels per point a hairline is computed with, so it never divides by zero.
inline constexpr float LEAST_PIXELS_PER_POINT = 1.1920929e-7F;

class DisclosureGlyph final : public tovrin_ui_contract::primitives::icon::Glyph {
 public:
  // In quarter turns from the reading direction: 0 along it, 1 down, -1 up.
  float open = 0.0F;
  StrokeWidth stroke{};  // the chevron's line width
  DisclosureShape shape = DisclosureShape::Triangle;

  DisclosureGlyph() = default;
  DisclosureGlyph(float turn, StrokeWidth width, DisclosureShape form) : open(turn), stroke(width), shape(form) {}

  // A fully open glyph points down and is the same in either direction.
  bool directional() const override { return open < 1.0F; }
  void paint(const gui::Painter& painter, const tovrin_theme::tokens::Tokens& tokens, gui::Rect square,
             gui::Color32 colour, bool mirrored) const override;
  std::uint64_t memo_key() const override;
  // The memo bytes: the turn's bit pattern, the shape and the stroke, each four little-endian bytes.
  std::array<std::uint8_t, 12> key() const;

  // The side of the shape's square in the theme.
  static float side(DisclosureShape shape, const tovrin_theme::tokens::Tokens& tokens);
  // Base corner, tip, base corner; the square's smaller side (its width when the height is not a
  // number) scales the shape.
  static std::array<gui::Pos2, 3> outline(DisclosureShape shape, gui::Rect square, bool mirrored, float turn);
};

struct DisclosureStyle final : StyleOf<DisclosureStyle> {
  StateColors ink{};        // the quiet ink
  float size = 0.0F;        // the side of the triangle's square
  StyleMetrics metrics() const override {
    StyleMetrics m;
    m.min_width = size;
    m.min_height = size;
    return m;
  }
};

struct Disclosure : Component<Disclosure> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::controls::disclosure::Disclosure",
                                   .role = gui::access::Role::Button};
  using Style = DisclosureStyle;
  static Styled<DisclosureStyle> style(const StyleCx& cx);

  Disclosure(bool expanded, Label label) : expanded(expanded), text(std::move(label)) {}
  bool expanded = false;  // the host's open state, fixed for the stamp
  Label text{};

  // Turns towards the open state on the theme's "open" motion and fills the triangle.
  void paint(PaintUi& p, Cx<Disclosure>& cx) const;
};

}  // namespace tovrin_ui_widgets::controls::disclosure

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::controls::disclosure::Disclosure);
