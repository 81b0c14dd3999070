#pragma once
// The horizontal slider: a thumb on a groove, bound to a double. Its value moves only through the
// contract's edits: a drag or press on the track proposes and commits one gesture, step keys and
// assistive requests set at once, Escape cancels a drag back to its start.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/contract/component.hpp"
#include "tovrin_ui_contract/runtime/access.hpp"
#include "tovrin_ui_contract/runtime/focus/registration.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/look.hpp"
#include "tovrin_ui_widgets/value_drag/slider.hpp"
#include "tovrin_ui_widgets/value_drag/track.hpp"

namespace tovrin_ui_widgets::value_drag::slider {

namespace contract = tovrin_ui_contract::contract;
using track::SliderScale;

struct SliderStyleKey {
  friend bool operator==(SliderStyleKey, SliderStyleKey) = default;
};

class SliderStyle final : public tovrin_ui_contract::style::look::StyleOf<SliderStyle> {
 public:
  tovrin_ui_contract::style::cx::TrackLook track{};  // groove colours and thickness, knob radius
  tovrin_ui_contract::style::look::StateColors knob{};
  tovrin_ui_contract::style::look::StateColors knob_edge{};
  float length = 0.0F;  // the least width
};

class Slider : public contract::Component<Slider> {
 public:
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::value_drag::slider::Slider";
  static constexpr contract::TypeFacts FACTS{
      .type_name = TYPE_NAME, .role = static_cast<std::uint8_t>(tovrin_ui_contract::runtime::access::Role::Slider)};
  using Style = SliderStyle;
  using StyleKey = SliderStyleKey;
  using Value = double;

  // Bound to `value`, over the range a..b in either order.
  Slider(contract::values::Bind<double> value, double a, double b) : bound_(std::move(value)), a_(a), b_(b) {}

  Slider&& step(std::optional<double> s) && { return set([&] { step_ = s; }); }
  Slider&& scale(SliderScale s) && { return set([&] { scale_ = s; }); }
  Slider&& reset_to(std::optional<double> v) && { return set([&] { reset_ = v; }); }
  // A press on the track also senses as a press of its own.
  Slider&& sets_on_press(bool on = true) && { return set([&] { sets_on_press_ = on; }); }

  // The scale this pass works on.
  Scale settled_scale() const { return Scale::of(a_, b_, step_, scale_); }

  // ---- Steps ----
  static tovrin_ui_contract::style::cache::Styled<SliderStyle> style(const SliderStyleKey& key,
                                                                     const tovrin_ui_contract::style::cx::StyleCx& cx);
  contract::values::BindMut<double> binding() const { return bound_.binding(); }
  tovrin_behavior::sense::Sense sense() const;
  // The slider keeps all four arrows for its steps.
  tovrin_ui_contract::runtime::focus::registration::KeyFacts keys() const {
    tovrin_ui_contract::runtime::focus::registration::KeyFacts k;
    k.keeps_keys = 3;
    return k;
  }
  gui::Vec2 measure(contract::MeasureCx<Slider>& m) const;
  // The "track" under the whole slider and the "thumb" over it, at the value shown this pass.
  void parts(contract::cx::PartsCx& p, contract::Cx<Slider>& cx) const;
  void update(gui::Ui& ui, contract::Cx<Slider>& cx) const;
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Slider>& cx) const;
  void access(tovrin_ui_contract::runtime::access::Access& a, const contract::Cx<Slider>& cx) const;
  // A reset value that lies outside the range is brought into it.
  std::optional<double> reset_value() const;
  std::string reset_text(double v) const;
  contract::EditResponse<double> finish(contract::Cx<Slider>&& cx) &&;

 private:
  template <class F>
  Slider&& set(F&& f) {
    f();
    return std::move(*this);
  }

  contract::values::Bind<double> bound_;
  double a_ = 0.0;
  double b_ = 1.0;
  std::optional<double> step_{};
  SliderScale scale_{};
  std::optional<double> reset_{};
  bool sets_on_press_ = false;
};

// The text a value is spoken and shown as: as many decimals as the step needs, one without a step.
std::string word_value(double v, std::optional<double> step);

}  // namespace tovrin_ui_widgets::value_drag::slider

extern template class tovrin_ui_contract::contract::Typed<tovrin_ui_widgets::value_drag::slider::Slider>;
extern template class tovrin_ui_contract::contract::TypedPass<tovrin_ui_widgets::value_drag::slider::Slider>;
