#pragma once
// The number field: an entry for an optional number that the user types (with units and
// expressions), steps with its chevrons, the arrow and Page keys and the wheel, scrubs by dragging
// its labels or its slider chevron, and picks from a presets list or a slider popup. Its text runs
// through the framework's text step with the field's value rule as the codec.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gui/id.hpp>
#include <gui/painter.hpp>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/text/adorn.hpp"
#include "tovrin_ui_widgets/text/number/props.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_widgets::text::number {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using adorn::Adornments;
using style::FieldStyle;

// The part names the field declares.
inline constexpr std::string_view TEXT_PART = "text";
inline constexpr std::string_view STEP_UP = "step_up";
inline constexpr std::string_view STEP_DOWN = "step_down";
inline constexpr std::string_view PRESETS_PART = "presets";
inline constexpr std::string_view SLIDER_PART = "slider";
inline constexpr std::string_view INSIDE_LABEL_PART = "inside_label";

// Only the percent look differs.
struct NumberFieldStyleKey {
  bool percent = false;
  friend bool operator==(NumberFieldStyleKey, NumberFieldStyleKey) = default;
};

class NumberStyle final : public StyleOf<NumberStyle> {
 public:
  FieldStyle field{};
  StateColors adornment{};  // the stepper and the inside label
  StateColors unit{};
  float standard_width = 0.0F;  // the theme's field length for the size step

  // None: the field paints its well beneath its text, as the text field does.
  const SurfaceLook* surface() const override { return nullptr; }
  StyleMetrics metrics() const override {
    auto m = field.sizes;
    m.min_width = 0.0F;
    m.preferred_width = 0.0F;
    return m;
  }
};

// A chevron the field shows after its text: its part key and its name.
struct Chevron {
  std::string_view part{};
  Label label{};
};
using Chevrons = absl::InlinedVector<Chevron, 2>;

// What a pass of the field answers beside its edits.
struct NumberOutput : EditResponse<std::optional<double>> {
  std::optional<RangeAlert> alert{};          // the typed number lay outside the range
  std::optional<popups::Picked> picked{};     // a preset picked this pass
  std::optional<units::Unit> unit{};          // the unit the committed text named
};

struct NumberField : Component<NumberField>, NumberProps {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::text::number::NumberField",
                                   .role = gui::access::Role::SpinButton,
                                   .flags = Flags{}.with(Flag::OwnsPopups).with(Flag::Overlay)};
  using Style = NumberStyle;
  using StyleKey = NumberFieldStyleKey;
  using Value = std::optional<double>;
  static Styled<NumberStyle> style(const NumberFieldStyleKey& key, const StyleCx& cx);

  NumberField() = default;
  NumberField(Label label, Bind<std::optional<double>> bind);

  Bind<std::optional<double>> value{};
  std::optional<Label> placeholder_text{};  // the caller's own placeholder

  NumberOutput show(gui::Ui& ui) &&;

  // ---- Pieces ----
  Chevrons chevrons(const Env& env) const;
  Adornments before_text(const Env& env) const;
  // `record`: the value the field shows, null without one.
  Adornments after_text(const Env& env, const std::optional<double>* record, const Chevrons& chevrons) const;
  // Places the pieces in `content`; when the text lacks room, the gap and then the paddings give way.
  adorn::Placed laid_out(const FieldStyle& s, gui::Rect content, bool rtl, const Adornments& lead,
                         const Adornments& trail, float needed) const;

  // ---- Steps ----
  NumberFieldStyleKey style_key() const { return {percent}; }
  BindMut<std::optional<double>> binding() const { return value.binding(); }
  // An outside change smaller than what the field shows leaves the user's gesture open.
  bool matches_host(const std::optional<double>& a, const std::optional<double>& b) const { return same(a, b); }
  tovrin_behavior::sense::Sense sense() const;
  KeyFacts keys() const;
  KeySettings key_settings() const;
  gui::Vec2 measure(MeasureCx<NumberField>& m) const;
  void parts(PartsCx& p, Cx<NumberField>& cx) const;
  void update(gui::Ui& ui, Cx<NumberField>& cx) const;
  void paint(PaintUi& p, Cx<NumberField>& cx) const;
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, Cx<NumberField>& cx) const;
  void access(Access& a, const Cx<NumberField>& cx) const;
  std::optional<ScrubSpec> scrub() const;
  void scrub_by_label(Cx<NumberField>& cx) const;
  std::optional<std::optional<double>> reset_value() const;
  std::string reset_text(const std::optional<double>& v, const Cx<NumberField>& cx) const;
  NumberOutput finish(Cx<NumberField>&& cx) &&;

  // ---- Pass state ----
  struct Pass {
    std::optional<rule::Outcome> committed{};  // the outcome of the text's commit this pass
    std::array<ScrubPart, 1> scrub_parts{};
    std::size_t scrub_count = 0;
  };

 private:
  static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);
  void step_by(Cx<NumberField>& cx, std::int32_t count, double multiplier) const;
  void paint_well(PaintUi& p, Cx<NumberField>& cx) const;
  mutable Pass pass_{};
  // The preset picked in this show: kept over the passes the pick's own edit runs again.
  mutable std::optional<popups::Picked> picked_{};
  mutable std::array<gui::ShapeIdx, 4> well_slots_{gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT},
                                                   gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT}};
};

}  // namespace tovrin_ui_widgets::text::number

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::text::number::NumberField);
