#pragma once
// The busy indicator: an arc that turns once a second while its length swells and shrinks, still
// under reduced motion. Without a label it is decoration. A component that draws a spinner inside
// itself (a busy button) stamps one at a part (`stamp`), in the spinner's own style
// step, where a replacement registered for the spinner wins.

#include <cstdint>
#include <utility>

#include <gui/geometry.hpp>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::spinner {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;

enum class SpinnerSize : std::uint8_t { Small = 0, Medium = 1, Large = 2, Control = 3 };

struct SpinnerStyleKey {
  std::optional<SpinnerSize> size{};  // none: the icon size of the style's size step
  friend bool operator==(SpinnerStyleKey, SpinnerStyleKey) = default;
};

class SpinnerStyle final : public StyleOf<SpinnerStyle> {
 public:
  StateColors ink{};
  float size = 0.0F;   // the square's side
  float inset = 0.0F;  // from the square's edge to the arc's centre line
};

// Where the arc starts and how far it sweeps (radians, clockwise) at a pass clock; under reduced
// motion a still two-thirds turn from angle 0.
struct Arc {
  float start = 0.0F;
  float sweep = 0.0F;
};
Arc arc_at(double clock, bool full_motion);

struct Spinner : Component<Spinner> {
  static constexpr TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::display::spinner::Spinner",
      .role = Role::ProgressIndicator,
      .extra_roles = {role::NO_NODE, gui::access::Role::Unknown, gui::access::Role::Unknown},
      .extra_role_count = 1};
  using Style = SpinnerStyle;
  using StyleKey = SpinnerStyleKey;
  static Styled<SpinnerStyle> style(const SpinnerStyleKey& key, const StyleCx& cx);
  SpinnerStyleKey style_key() const { return {size_}; }

  Spinner() = default;
  explicit Spinner(SpinnerSize size) : size_(size) {}
  [[nodiscard]] Spinner size(SpinnerSize s) && { size_ = s; return std::move(*this); }

  gui::Vec2 measure(MeasureCx<Spinner>& m) const;
  // The arc in the run's rectangle, in its state; notes unsettled motion while it turns.
  void paint(PaintUi& p, Cx<Spinner>& cx) const;
  tovrin_behavior::sense::Sense sense(const Cx<Spinner>& cx) const;
  void access(Access& a, const Cx<Spinner>& cx) const;
  std::uint32_t state_bits() const { return tovrin_theme::stateful::Flags::BUSY; }

 private:
  std::optional<SpinnerSize> size_{};
};

}  // namespace tovrin_ui_widgets::display::spinner

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::spinner::Spinner);
