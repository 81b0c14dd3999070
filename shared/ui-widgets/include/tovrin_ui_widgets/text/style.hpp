#pragma once
// The look every one-line entry field shares (text field, number field, the select picker's closed box):
// the text well, the ink and size of its icons, the side of its small square buttons and its
// metrics; and the text field's style key, its width in characters.

#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::text::style {

using namespace tovrin_ui_contract::widget;

namespace look = tovrin_ui_contract::style::look;
using tovrin_ui_contract::style::cx::WellLook;

struct FieldStyle final : StyleOf<FieldStyle> {
  WellLook well{};              // the text well, "status.bad.fg" while invalid
  SurfaceLook surface_look{};   // the well as the framework paints it
  IconLook icon{};              // ink at rest, hovered, pressed and disabled; the icon size
  float compact_height = 0.0F;  // the side of a square button inside the field
  StyleMetrics sizes{};

  // The shared field look for the context's size step.
  static FieldStyle at(const StyleCx& cx);

  float height() const { return sizes.min_height; }
  float gap() const { return sizes.further[0]; }
  float pad_left() const { return sizes.pad[0]; }
  float pad_right() const { return sizes.pad[1]; }
  float length() const { return sizes.preferred_width; }

  // None: a field paints its well itself, beneath its text (`surface_look`).
  const SurfaceLook* surface() const override { return nullptr; }
  StyleMetrics metrics() const override { return sizes; }
};

// The text field's style key: its width in characters, if it has one.
struct TextFieldStyleKey {
  std::optional<std::uint16_t> width_chars{};
  friend bool operator==(const TextFieldStyleKey&, const TextFieldStyleKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const TextFieldStyleKey& k) {
    return H::combine(std::move(h), k.width_chars.has_value(), k.width_chars.value_or(0));
  }
};

// The text field's look: the field look with the width of its characters as its length, and no
// least width of its own.
Styled<FieldStyle> text_field_style(const TextFieldStyleKey& key, const StyleCx& cx);

}  // namespace tovrin_ui_widgets::text::style
