#pragma once
// The busy indicator: an arc that turns once a second while its length swells and shrinks, still
// under reduced motion. Without a label it is decoration. A component that draws a spinner inside
// itself (a busy button) takes `style_for` and `paint_in` without showing a `Spinner`.

#include <cstdint>
#include <utility>

#include <gui/geometry.hpp>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"

namespace tovrin_ui_widgets::display::spinner {

namespace contract = tovrin_ui_contract::contract;

enum class SpinnerSize : std::uint8_t { Small = 0, Medium = 1, Large = 2, Control = 3 };
// The size byte of a spinner without a size: the icon size of the style's size step.
inline constexpr std::uint8_t NO_SIZE = 255;

struct SpinnerStyleKey {
  std::uint8_t size = NO_SIZE;
  friend bool operator==(SpinnerStyleKey, SpinnerStyleKey) = default;
};

class SpinnerStyle final : public tovrin_ui_contract::style::look::StyleOf<SpinnerStyle> {
 public:
  tovrin_ui_contract::style::look::StateColors ink{};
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

struct Spinner : contract::Component<Spinner> {
  static constexpr contract::TypeFacts FACTS{
      .type_name = "tovrin_ui_widgets::display::spinner::Spinner",
      .role = tovrin_ui_contract::runtime::access::Role::ProgressIndicator,
      .extra_roles = {contract::role::NO_NODE, gui::access::Role::Unknown, gui::access::Role::Unknown},
      .extra_role_count = 1};
  using Style = SpinnerStyle;
  using StyleKey = SpinnerStyleKey;
  static tovrin_ui_contract::style::cache::Styled<SpinnerStyle> style(const SpinnerStyleKey& key,
                                                                      const tovrin_ui_contract::style::cx::StyleCx& cx);
  SpinnerStyleKey style_key() const { return {size_}; }

  Spinner() = default;
  explicit Spinner(SpinnerSize size) : size_(static_cast<std::uint8_t>(size)) {}
  [[nodiscard]] Spinner size(SpinnerSize s) && { size_ = static_cast<std::uint8_t>(s); return std::move(*this); }

  // The spinner's style for a size byte in a style context of the caller's: a replacement
  // registered for the spinner wins over its own style.
  static SpinnerStyle style_for(const gui::Context& ctx, const tovrin_ui_contract::style::cx::StyleCx& cx,
                                std::uint8_t size);
  // Paints the arc in the run's rectangle, in its state, notes unsettled motion while it turns.
  static void paint_in(gui::Ui& ui, const contract::RunCx& cx, const SpinnerStyle& style);

  gui::Vec2 measure(contract::MeasureCx<Spinner>& m) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Spinner>& cx) const;
  tovrin_behavior::sense::Sense sense(const contract::Cx<Spinner>& cx) const;
  void access(tovrin_ui_contract::runtime::access::Access& a, const contract::Cx<Spinner>& cx) const;
  std::uint32_t state_bits() const { return tovrin_theme::stateful::Flags::BUSY; }

 private:
  std::uint8_t size_ = NO_SIZE;
};

}  // namespace tovrin_ui_widgets::display::spinner

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::display::spinner::Spinner>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::display::spinner::Spinner>;
