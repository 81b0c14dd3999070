#pragma once
// The check box: a small square showing a yes-or-no value bound by the caller, flipped when
// activated, set by a toggle sweep, and mixed (a dash) while its binding holds no single value.
// Hosts that draw a box of their own state stamp one showing a fixed value.

#include <cstdint>
#include <optional>

#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/widget_styles.hpp"

namespace tovrin_ui_widgets::choice::check {

using namespace tovrin_ui_contract::widget;

struct CheckboxStyle final : StyleOf<CheckboxStyle> {
  StateColors mark{};       // the check and the dash
  SurfaceLook indicator{};  // the box
  StyleMetrics sizes{};     // no inner spacing; the least height
  FocusRing ring{};
  float size = 0.0F;  // the box's side

  const FocusRing* focus() const override { return &ring; }
  StyleMetrics metrics() const override { return sizes; }
};

// The look selector: the standard box, or the small one on a scrim.
struct CheckboxStyleKey {
  bool scrim = false;
  friend bool operator==(CheckboxStyleKey, CheckboxStyleKey) = default;
};

struct Checkbox : Component<Checkbox> {
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::choice::check::Checkbox",
                                   .role = gui::access::Role::CheckBox,
                                   .flags = Flags{}.with(Flag::ClaimsLabel)};
  using Style = CheckboxStyle;
  using StyleKey = CheckboxStyleKey;
  using Value = bool;
  static Styled<CheckboxStyle> style(const CheckboxStyleKey& key, const StyleCx& cx);

  // What a stamped box shows: unchecked, checked or mixed.
  enum class Shown : std::uint8_t { Unchecked = 0, Checked = 1, Mixed = 2 };

  Checkbox() = default;
  explicit Checkbox(Bind<bool> bind, bool scrim_look = false) : value(std::move(bind)), scrim(scrim_look) {}
  // A box for a host to stamp at its part: the host's own value, none or mixed.
  static Checkbox showing(std::optional<bool> v, bool mixed, bool scrim_look = false);
  static Checkbox showing(Shown s, bool scrim_look = false) {
    return showing(s == Shown::Mixed ? std::nullopt : std::optional<bool>(s == Shown::Checked), s == Shown::Mixed,
                scrim_look);
  }

  Bind<bool> value{};
  bool scrim = false;
  std::optional<Shown> fixed{};  // a stamped box's value, painted instead of the binding's

  // The box with its label in one row; a box without a label, or inside another label, runs bare.
  EditResponse<bool> show(gui::Ui& ui) &&;

  CheckboxStyleKey style_key() const { return {scrim}; }
  BindMut<bool> binding() const { return value.binding(); }
  tovrin_behavior::sense::Sense sense() const;
  gui::Vec2 measure(MeasureCx<Checkbox>& m) const;
  void update(gui::Ui& ui, Cx<Checkbox>& cx) const;
  void paint(PaintUi& p, Cx<Checkbox>& cx) const;
  std::optional<bool> reset_value() const;
  bool shows_label() const { return true; }

  // The box and its mark at `rect`'s centre for a value (none: no mark) or mixed (the dash).
  static void paint_box(const gui::Painter& painter, const tovrin_theme::tokens::Tokens& tokens,
                        const CheckboxStyle& style, gui::Rect rect, std::optional<bool> value, bool mixed,
                        const LookState& state, float pixels_per_point);
};

}  // namespace tovrin_ui_widgets::choice::check

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::choice::check::Checkbox);
