#pragma once
// A slider with a number field beside it or above it, editing one double: the pair owns the value,
// each child shows a copy of it and their edits come back as the pair's own. Also the arithmetic:
// the step and decimals each child gets, the marks the slider keeps, the size the pair measures
// and where each child stands (positions relative to the pair's top-left corner).

#include <gui/geometry.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <tovrin_ui_contract/widget.hpp>

#include "tovrin_ui_widgets/text/number/field.hpp"
#include "tovrin_ui_widgets/value_drag/slider.hpp"

namespace tovrin_ui_widgets::form::slider_field {

using namespace tovrin_ui_contract::widget;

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
using MarkLabel = Label;
struct MarkLabels {
  std::vector<std::pair<double, MarkLabel>> labels;
};
using FieldMarks = std::variant<MarkValues, MarkLabels>;

// What the slider gets of the marks: the finite ones, in order.
struct SliderMarks {
  std::vector<double> values;
  std::vector<std::pair<double, MarkLabel>> labels;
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

namespace contract = tovrin_ui_contract::contract;
using text::number::NumberField;
using text::number::RangeAlert;
using value_drag::slider::Slider;
using value_drag::slider::SliderLength;
using value_drag::slider::SliderScale;

class SliderFieldStyle final : public StyleOf<SliderFieldStyle> {
 public:
  Lengths lengths{};
  // Nothing but the gap: the pair has no surface, focus look or text looks of its own.
  StyleMetrics metrics() const override { return {}; }
};

struct SliderFieldOutput {
  EditResponse<double> response;
  std::optional<RangeAlert> alert{};
};

// The props both children are built from; no binding, check, painter or common props.
struct ChildProps {
  std::optional<double> step{};
  std::optional<std::size_t> decimals{};
  std::optional<double> wheel_step{};
  std::optional<double> reset{};
  std::optional<FieldMarks> marks{};
  std::optional<MarkLabel> unit_label{};  // shown instead of the unit's own text
  SliderScale scale{};
  double min = 0.0;
  double max = 1.0;
  bool sets_on_press = false;
  bool show_fill = true;
  bool pointer_thumb = false;
  SliderLength length = SliderLength::Track;
  bool field_flag = false;
  std::optional<contract::props::Fill> field_width_mode{};
  std::optional<units::Unit> unit{};
};

// A snapshot of the child props, taken at the start of measure and of paint.
struct Look : ChildProps {
  // `shown` is read only when `has_value`.
  NumberField field(const Label& label, bool has_value, const contract::values::BindCheck<double>* check,
                    double shown) const;
  Slider slider(const Label& label, bool has_value, const contract::values::BindCheck<double>* check,
                Slider::GroovePainter groove, double shown) const;
};

class SliderField : public Component<SliderField>, public ChildProps {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::form::slider_field::SliderField",
                                   .role = Role::Group};
  using Style = SliderFieldStyle;
  using Value = double;

  // Labelled, bound to `value`, over min..max.
  SliderField(Label label, Bind<double> value, double min, double max);

  Bind<double> value;
  std::optional<RangeAlert> alert{};  // filled by paint, moved into the output
  Slider::GroovePainter groove_painter{};
  bool inline_ = false;
  // The number field's natural width, written by this pass's natural-size measure only.
  mutable float field_width = 0.0F;

  [[nodiscard]] SliderField reset_to(std::optional<double> v) && {
    reset = v;
    return std::move(*this);
  }
  [[nodiscard]] SliderField with_step(std::optional<double> s) && {
    step = s;
    return std::move(*this);
  }
  [[nodiscard]] SliderField beside() && {
    inline_ = true;
    return std::move(*this);
  }

  Look look() const;
  SliderFieldOutput show(gui::Ui& ui) &&;

  // ---- Steps ----
  static Styled<SliderFieldStyle> style(const StyleCx& cx);
  BindMut<double> binding() const { return value.binding(); }
  std::optional<double> reset_value() const { return reset; }
  contract::props::Fill fills() const;
  // Only a pair with a reset value senses its own room, for the double click that resets it.
  tovrin_behavior::sense::Sense sense() const;
  void update(gui::Ui& ui, Cx<SliderField>& cx) const;
  gui::Vec2 measure(MeasureCx<SliderField>& m) const;
  void paint(PaintUi& p, Cx<SliderField>& cx);
  SliderFieldOutput finish(Cx<SliderField>&& cx) &&;
};

// The ids the children run under, for code that focuses or finds one of them.
gui::Id field_id(gui::Id pair);
gui::Id slider_id(gui::Id pair);

// A child's edit as the pair's, told against what the pair showed: `fallback` stands for a value
// the child lacks, `absent` tells that the pair showed none.
template <class V>
tovrin_behavior::value::EditEvent<double> adopted(const tovrin_behavior::value::EditEvent<V>& e, double fallback,
                                                  bool absent);

}  // namespace tovrin_ui_widgets::form::slider_field

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::form::slider_field::SliderField);
