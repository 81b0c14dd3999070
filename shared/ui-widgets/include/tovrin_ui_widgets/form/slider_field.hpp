#pragma once
// The arithmetic of a slider with a number field beside it or above it: the step and decimals
// each child gets, the marks the slider keeps, the size the pair measures and where each child
// stands. Positions are relative to the pair's top-left corner.

#include <gui/geometry.hpp>

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/contract/props.hpp>

namespace tovrin_ui_widgets::form::slider_field {

using tovrin_ui_contract::contract::props::Label;

// The step is used only when it is a positive finite number.
std::optional<double> usable_step(std::optional<double> step);
// The number field always steps: the usable step, else 0.01 over a span up to 10, else 1.
double field_step(std::optional<double> step, double min, double max);

// The decimals the number field shows and whether they are fixed.
struct FieldDecimals {
  std::size_t decimals = 0;
  bool fixed = false;
  bool follows_step = false;  // the caller's own step set them
  friend bool operator==(FieldDecimals, FieldDecimals) = default;
};
FieldDecimals field_decimals(std::optional<std::size_t> decimals, std::optional<double> step, double min, double max);

struct MarkValues {
  std::vector<double> values;
};
struct MarkLabels {
  std::vector<std::pair<double, Label>> labels;
};
using FieldMarks = std::variant<MarkValues, MarkLabels>;

// What the slider gets of the marks: the finite ones, in order.
struct SliderMarks {
  std::vector<double> values;
  std::vector<std::pair<double, Label>> labels;
};
SliderMarks slider_marks(const std::optional<FieldMarks>& marks);

// The style's lengths the layout uses.
struct Lengths {
  float section_gap = 0.0F;
  float control_height = 0.0F;
  float field_min_width = 0.0F;
  float gap = 0.0F;
};

gui::Vec2 measured_size(bool inline_, gui::Vec2 slider, gui::Vec2 field, const Lengths& l);

struct Placed {
  gui::Rect field{};
  gui::Rect slider{};
};
// `size` is the pair's; `field_width` the number field's natural width of this pass.
Placed placed(bool inline_, gui::Vec2 size, float field_width, const Lengths& l, bool right_to_left);

}  // namespace tovrin_ui_widgets::form::slider_field
