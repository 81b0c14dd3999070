#pragma once
// The horizontal progress bar: a filled part of a rounded track, or, while the amount is unknown, a
// segment sliding along it (a still dashed pattern under reduced motion). Hosts paint it as the
// stamp at a part, or run it as a live child.

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <tovrin_theme/variant.hpp>

#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::display::progress {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using tovrin_theme::variant::Variant;

// The completed fraction (taken as given: clamped where used, NaN shows no fill), or busy.
struct Fraction {
  float value = 0.0F;
  friend bool operator==(Fraction, Fraction) = default;
};
struct Indeterminate {
  friend bool operator==(Indeterminate, Indeterminate) = default;
};
using ProgressValue = std::variant<Fraction, Indeterminate>;

// A filled stretch of the bar, in fractions of its width.
struct Segment {
  float start = 0.0F;
  float end = 0.0F;
  friend bool operator==(Segment, Segment) = default;
};
// The segments of a value on a bar `width` points wide and `thickness` high, at a pass clock.
// A few inline: a frame of sliding bars allocates nothing for them.
using Segments = absl::InlinedVector<Segment, 4>;
Segments segments(const ProgressValue& value, float width, float thickness, double clock, bool full_motion);

struct ProgressStyleKey {
  friend bool operator==(ProgressStyleKey, ProgressStyleKey) = default;
};

class ProgressStyle final : public StyleOf<ProgressStyle> {
 public:
  tovrin_ui_contract::style::cx::TrackLook track{};  // its track and third colours, its groove the thickness
  StateColors fill{};
  gui::CornerRadius radius{};
  float length = 0.0F;

  float thickness() const { return track.groove; }
};

// Solid looks in the accent and the good, warn and bad tones, and a custom look made for the bar.
bool accepts(const Variant& v);

struct Progress : Component<Progress> {
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::display::progress::Progress";
  static constexpr TypeFacts FACTS{.type_name = TYPE_NAME, .role = Role::ProgressIndicator};
  using Style = ProgressStyle;
  using StyleKey = ProgressStyleKey;
  static Styled<ProgressStyle> style(const ProgressStyleKey& key, const StyleCx& cx);
  static Variant default_variant() {
    return Variant{Variant::Look{tovrin_theme::variant::Emphasis::Solid, tovrin_theme::variant::Tone::Accent}};
  }

  explicit Progress(ProgressValue v) : value_(v) {}
  static Progress fraction(float f) { return Progress(Fraction{f}); }
  static Progress indeterminate() { return Progress(Indeterminate{}); }

  gui::Vec2 measure(MeasureCx<Progress>& m) const;
  void paint(PaintUi& p, Cx<Progress>& cx) const;
  tovrin_behavior::sense::Sense sense(const Cx<Progress>& cx) const;
  void access(Access& a, const Cx<Progress>& cx) const;
  std::uint32_t state_bits() const {
    return std::holds_alternative<Indeterminate>(value_) ? tovrin_theme::stateful::Flags::BUSY : 0U;
  }

 private:
  ProgressValue value_;
};

}  // namespace tovrin_ui_widgets::display::progress

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::display::progress::Progress);
