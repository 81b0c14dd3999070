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

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/contract/steps/label.hpp"
#include "tovrin_ui_contract/contract/values.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_widgets/text/adorn.hpp"
#include "tovrin_ui_widgets/text/number/props.hpp"
#include "tovrin_ui_widgets/text/style.hpp"

namespace tovrin_ui_widgets::text::number {

namespace contract = tovrin_ui_contract::contract;
namespace values = tovrin_ui_contract::contract::values;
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

class NumberStyle final : public tovrin_ui_contract::style::look::StyleOf<NumberStyle> {
 public:
  FieldStyle field{};
  tovrin_ui_contract::style::look::StateColors adornment{};  // the stepper and the inside label
  tovrin_ui_contract::style::look::StateColors unit{};
  float standard_width = 0.0F;  // the theme's field length for the size step

  // None: the field paints its well beneath its text, as the text field does.
  const tovrin_ui_contract::style::look::SurfaceLook* surface() const override { return nullptr; }
  tovrin_ui_contract::style::look::StyleMetrics metrics() const override {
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
struct NumberOutput : contract::EditResponse<std::optional<double>> {
  std::optional<RangeAlert> alert{};          // the typed number lay outside the range
  std::optional<popups::Picked> picked{};     // a preset picked this pass
  std::optional<units::Unit> unit{};          // the unit the committed text named
};

struct NumberField : contract::Component<NumberField>, NumberProps {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::text::number::NumberField",
      .role = gui::access::Role::SpinButton,
      .flags = contract::Flags{}.with(contract::Flag::OwnsPopups).with(contract::Flag::Overlay)};
  using Style = NumberStyle;
  using StyleKey = NumberFieldStyleKey;
  using Value = std::optional<double>;
  static tovrin_ui_contract::style::cache::Styled<NumberStyle> style(const NumberFieldStyleKey& key,
                                                                     const tovrin_ui_contract::style::cx::StyleCx& cx);

  NumberField() = default;
  NumberField(contract::props::Label label, values::Bind<std::optional<double>> bind);

  values::Bind<std::optional<double>> value{};
  std::optional<Label> placeholder_text{};  // the caller's own placeholder

  NumberOutput show(gui::Ui& ui) &&;

  // ---- Pieces ----
  Chevrons chevrons(const tovrin_ui_contract::runtime::env::Env& env) const;
  Adornments before_text(const tovrin_ui_contract::runtime::env::Env& env) const;
  // `record`: the value the field shows, null without one.
  Adornments after_text(const tovrin_ui_contract::runtime::env::Env& env, const std::optional<double>* record,
                        const Chevrons& chevrons) const;
  // Places the pieces in `content`; when the text lacks room, the gap and then the paddings give way.
  adorn::Placed laid_out(const FieldStyle& s, gui::Rect content, bool rtl, const Adornments& lead,
                         const Adornments& trail, float needed) const;

  // ---- Steps ----
  NumberFieldStyleKey style_key() const { return {percent}; }
  values::BindMut<std::optional<double>> binding() const { return value.binding(); }
  // An outside change smaller than what the field shows leaves the user's gesture open.
  bool matches_host(const std::optional<double>& a, const std::optional<double>& b) const { return same(a, b); }
  tovrin_behavior::sense::Sense sense() const;
  tovrin_ui_contract::runtime::focus::registration::KeyFacts keys() const;
  tovrin_ui_contract::runtime::focus::registration::KeySettings key_settings() const;
  gui::Vec2 measure(contract::MeasureCx<NumberField>& m) const;
  void parts(contract::cx::PartsCx& p, contract::Cx<NumberField>& cx) const;
  void update(gui::Ui& ui, contract::Cx<NumberField>& cx) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<NumberField>& cx) const;
  std::vector<gui::Id> overlay(const contract::OverlayCx& o, contract::Cx<NumberField>& cx) const;
  void access(tovrin_ui_contract::runtime::access::Access& a, const contract::Cx<NumberField>& cx) const;
  std::optional<contract::steps::label::ScrubSpec> scrub() const;
  void scrub_by_label(contract::Cx<NumberField>& cx) const;
  std::optional<std::optional<double>> reset_value() const;
  std::string reset_text(const std::optional<double>& v, const contract::Cx<NumberField>& cx) const;
  NumberOutput finish(contract::Cx<NumberField>&& cx) &&;

  // ---- Pass state ----
  struct Pass {
    std::optional<rule::Outcome> committed{};  // the outcome of the text's commit this pass
    std::array<contract::steps::label::ScrubPart, 1> scrub_parts{};
    std::size_t scrub_count = 0;
  };

 private:
  static constexpr std::size_t NO_SLOT = static_cast<std::size_t>(-1);
  void step_by(contract::Cx<NumberField>& cx, std::int32_t count, double multiplier) const;
  void paint_well(contract::steps::paint::PaintUi& p, contract::Cx<NumberField>& cx) const;
  mutable Pass pass_{};
  // The preset picked in this show: kept over the passes the pick's own edit runs again.
  mutable std::optional<popups::Picked> picked_{};
  mutable std::array<gui::ShapeIdx, 4> well_slots_{gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT},
                                                   gui::ShapeIdx{{}, NO_SLOT}, gui::ShapeIdx{{}, NO_SLOT}};
};

}  // namespace tovrin_ui_widgets::text::number

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::text::number::NumberField>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::text::number::NumberField>;
