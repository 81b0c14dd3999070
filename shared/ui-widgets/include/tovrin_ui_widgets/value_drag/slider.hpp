#pragma once
// The horizontal slider: a thumb on a groove, bound to a double. Its value moves only through the
// contract's edits: a drag or press on the track proposes and commits one gesture, step keys and
// assistive requests set at once, Escape cancels a drag back to its start.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovrin_i18n/format.hpp>

#include <tovrin_behavior/sense.hpp>

#include "tovrin_ui_contract/widget.hpp"
#include "tovrin_ui_widgets/value_drag/slider_rules.hpp"
#include "tovrin_ui_widgets/value_drag/track.hpp"

namespace tovrin_ui_widgets::value_drag::slider {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
using track::SliderScale;

// The preferred track length class.
enum class SliderLength : std::uint8_t { Track = 0, Short = 1 };

struct SliderStyleKey {
  SliderLength length = SliderLength::Track;
  friend bool operator==(SliderStyleKey, SliderStyleKey) = default;
};

// The ring drawn around an engaged thumb.
struct ThumbRing {
  StateColors color{};
  float width = 0.0F;
  float gap = 0.0F;

  // The ring around a triangular thumb: the triangle grown about its incentre by the ring's width,
  // filled in `color`; the thumb is painted over it. Nothing for a transparent colour.
  static void paint_pointer(const ThumbRing& ring, const Draw& d, std::span<const gui::Pos2> points,
                            gui::Color32 color);
  friend bool operator==(const ThumbRing&, const ThumbRing&) = default;
};

class SliderStyle final : public StyleOf<SliderStyle> {
 public:
  using ThumbSurface = tovrin_ui_contract::style::surface_shapes::Surface;
  // The knob's surface at rest (hovered and pressed look the same) and disabled.
  ThumbSurface thumb{};
  ThumbSurface thumb_disabled{};
  tovrin_ui_contract::style::cx::TrackLook track{};
  ThumbRing ring{};
  std::array<TextLook, 1> text{};
  float label_gap = 0.0F;
  float snap = 0.0F;
  float thumb_width = 0.0F;
  float thumb_height = 0.0F;
  float icon = 0.0F;     // the control size's icon size, the height without labels
  float height = 0.0F;   // the control height
  float length = 0.0F;   // the least width
  float ramp_bar = 0.0F;
  float tick = 0.0F;     // tick and marker line width
  float thick = 0.0F;    // the ring's stroke
  gui::Color32 marker{};
  FocusRing focus_ring{};

  const FocusRing* focus() const override { return &focus_ring; }
  std::span<const TextLook> texts() const override { return text; }
  StyleMetrics metrics() const override;
};

// A mark label laid out for this pass: its mark's value, its text and its layout.
struct LaidLabel {
  double value = 0.0;
  std::string text{};
  gui::Vec2 size{};
  TextLayout layout{};
};

// The track's tick marks. `values` and `snap` feed the value model; the labels are laid out anew by
// every measure and parts step, and paint only places them.
struct Marks {
  std::vector<double> values{};
  std::vector<std::pair<double, Label>> labels{};
  std::uint32_t every = 0;  // ticks at N equal divisions of the track; 0: none
  float snap = 0.0F;        // points
  float gap = 0.0F;
  std::vector<LaidLabel> laid{};
};

// Where the track runs in a slider's rectangle this pass.
struct TrackGeometry {
  float band = 0.0F;  // the label band at the bottom
  float cy = 0.0F;    // the track's centre line
  track::TrackSpan span{};
  gui::Rect area{};   // the rectangle without the label band

  static TrackGeometry of(gui::Rect r, const SliderStyle& s, const Marks& marks, bool rtl);
};

class Slider : public Component<Slider> {
 public:
  static constexpr std::string_view TYPE_NAME = "tovrin_ui_widgets::value_drag::slider::Slider";
  static constexpr TypeFacts FACTS{.type_name = TYPE_NAME, .role = Role::Slider};
  using Style = SliderStyle;
  using StyleKey = SliderStyleKey;
  using Value = double;
  using GroovePainter = std::move_only_function<void(PaintUi&, const tovrin_behavior::part::PartRef&)>;

  // Bound to `value`, over the range a..b in either order.
  Slider(Bind<double> value, double a, double b) : bound_(std::move(value)), a_(a), b_(b) {}

  [[nodiscard]] Slider step(std::optional<double> s) && { return set([&] { step_ = s; }); }
  [[nodiscard]] Slider scale(SliderScale s) && { return set([&] { scale_ = s; }); }
  [[nodiscard]] Slider reset_to(std::optional<double> v) && { return set([&] { reset_ = v; }); }
  // A press on the track also senses as a press of its own.
  [[nodiscard]] Slider sets_on_press(bool on = true) && { return set([&] { sets_on_press_ = on; }); }
  [[nodiscard]] Slider wheel_step(std::optional<double> s) && { return set([&] { wheel_step_ = s; }); }
  [[nodiscard]] Slider marks(Marks m) && { return set([&] { marks_ = std::move(m); }); }
  // Two values marked by thin lines across the track.
  [[nodiscard]] Slider markers(std::optional<std::pair<double, double>> m) && { return set([&] { markers_ = m; }); }
  // Draws the fill from the groove's start to the thumb.
  [[nodiscard]] Slider show_fill(bool on = true) && { return set([&] { show_fill_ = on; }); }
  // A small triangle pointing up at the groove instead of a knob.
  [[nodiscard]] Slider pointer_thumb(bool on = true) && { return set([&] { pointer_thumb_ = on; }); }
  [[nodiscard]] Slider length(SliderLength l) && { return set([&] { length_ = l; }); }
  // Paints in place of the groove and fill, at most once per paint, with the part "groove".
  [[nodiscard]] Slider groove_painter(GroovePainter f) && { return set([&] { groove_painter_ = std::move(f); }); }
  // The text spoken for the value instead of the number.
  [[nodiscard]] Slider value_label(Label l) && {
    return set([&] { value_label_ = std::move(l); });
  }

  const Marks& mark_cache() const { return marks_; }

  // The scale this pass works on.
  Scale settled_scale() const { return Scale::of(a_, b_, step_, scale_); }

  // ---- Steps ----
  static Styled<SliderStyle> style(const SliderStyleKey& key, const StyleCx& cx);
  SliderStyleKey style_key() const { return {length_}; }
  BindMut<double> binding() const { return bound_.binding(); }
  tovrin_behavior::sense::Sense sense() const;
  // The slider keeps all four arrows for its steps.
  KeyFacts keys() const {
    KeyFacts k;
    k.keeps_keys = tovrin_ui_contract::runtime::focus::registration::KeptKeys::Arrows;
    return k;
  }
  gui::Vec2 measure(MeasureCx<Slider>& m) const;
  // The "track" under the whole slider and the "thumb" over it, at the value shown this pass.
  void parts(PartsCx& p, Cx<Slider>& cx) const;
  void update(gui::Ui& ui, Cx<Slider>& cx) const;
  void paint(PaintUi& p, Cx<Slider>& cx) const;
  void access(Access& a, const Cx<Slider>& cx) const;
  // A reset value that lies outside the range is brought into it.
  std::optional<double> reset_value() const;
  std::string reset_text(double v) const;
  // None without a value this pass; the value label's text when set; else the number.
  std::optional<std::string> value_text(const Cx<Slider>& cx) const;

 private:
  template <class F>
  Slider&& set(F&& f) {
    f();
    return std::move(*this);
  }

  Bind<double> bound_;
  double a_ = 0.0;
  double b_ = 1.0;
  std::optional<double> step_{};
  SliderScale scale_{};
  std::optional<double> reset_{};
  bool sets_on_press_ = false;
  std::optional<double> wheel_step_{};
  // Rewritten by measure and parts every pass.
  mutable Marks marks_{};
  std::optional<std::pair<double, double>> markers_{};
  bool show_fill_ = false;
  bool pointer_thumb_ = false;
  SliderLength length_ = SliderLength::Track;
  mutable GroovePainter groove_painter_{};
  std::optional<Label> value_label_{};

  // Lays the mark labels out for a width (unbounded when none) and copies gap and snap.
  void lay_labels(const gui::Ui& ui, const SliderStyle& s, std::optional<float> width) const;
};

// The text a value is spoken and shown as: as many decimals as the step needs, one without a step,
// in the environment's number format (plain digits without one).
std::string word_value(double v, std::optional<double> step, const tovrin_i18n::format::Format* format = nullptr);

}  // namespace tovrin_ui_widgets::value_drag::slider

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::value_drag::slider::Slider);
