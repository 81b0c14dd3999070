/*
 * Turns a font axis and a list of stored tag/value pairs into what a slider shows, and a moved
 * slider back into a new list. Nothing here keeps state: `with_value` changes a copy and leaves
 * the list it was given alone. A caller asks `has_slider` first to skip axes without a usable
 * range, then reads the position through `value_of` and writes through `with_value`. The English
 * and the localized words come from one template, so both sets hold the same keys.
 */
#include "axes_sliders.hpp"

#include <algorithm>
#include <cmath>

#include "panel/word_makers.hpp"

namespace tovrin_font_manager::axes::sliders {

namespace axes_sliders {
namespace {

using Tag = std::array<char, 4>;

constexpr Tag WGHT{'w', 'g', 'h', 't'};
constexpr Tag WDTH{'w', 'd', 't', 'h'};
constexpr Tag SLNT{'s', 'l', 'n', 't'};
constexpr Tag ITAL{'i', 't', 'a', 'l'};
constexpr Tag OPSZ{'o', 'p', 's', 'z'};

// `Make` decides what a key and its English text become, so a word added here reaches both sets.
template <class Make>
AxisSlidersWords make_axis_sliders_words(const Make& make) {
  AxisSlidersWords w;
  w.weight = make.label({"axisSliders.weight", "Weight", ""});
  w.width = make.label({"axisSliders.width", "Width", ""});
  w.slant = make.label({"axisSliders.slant", "Slant", ""});
  w.italic = make.label({"axisSliders.italic", "Italic", ""});
  w.optical_size = make.label({"axisSliders.opticalSize", "Optical size", ""});
  w.style = make.label({"axisSliders.style", "Style", ""});
  w.custom = make.label({"axisSliders.custom", "Custom", ""});
  return w;
}

float clamp_to(const FontAxis& axis, float v) {
  // std::clamp is undefined when the lower bound exceeds the upper, so a reversed range is put in
  // order first: 900 to 100 is treated as 100 to 900.
  const float lo = std::min(axis.min, axis.max);
  const float hi = std::max(axis.min, axis.max);
  return std::clamp(v, lo, hi);
}

}  // namespace
}  // namespace axes_sliders

AxisSlidersWords AxisSlidersWords::english() {
  return axes_sliders::make_axis_sliders_words(panel::word_makers::English{});
}

AxisSlidersWords AxisSlidersWords::localized_in(AxisSlidersWords /*english*/, const tovrin_i18n::words::Words& words) {
  return axes_sliders::make_axis_sliders_words(panel::word_makers::Localized{words});
}

bool has_slider(const FontAxis& axis, bool with_optical_size) {
  // `!(max > min)` refuses equal bounds as well as reversed ones.
  if (axis.hidden || !std::isfinite(axis.min) || !std::isfinite(axis.max) || !(axis.max > axis.min)) return false;
  return with_optical_size || axis.tag != axes_sliders::OPSZ;
}

std::string label_of(const FontAxis& axis, const AxisSlidersWords& words) {
  if (!axis.name.empty()) return axis.name;
  const tovrin_i18n::words::Words none;
  if (axis.tag == axes_sliders::WGHT) return words.weight.text(none);
  if (axis.tag == axes_sliders::WDTH) return words.width.text(none);
  if (axis.tag == axes_sliders::SLNT) return words.slant.text(none);
  if (axis.tag == axes_sliders::ITAL) return words.italic.text(none);
  if (axis.tag == axes_sliders::OPSZ) return words.optical_size.text(none);
  return std::string(axis.tag.data(), axis.tag.size());
}

double step_of(const FontAxis& axis) {
  // Widening before the subtraction keeps two large finite floats from overflowing. A range of 100
  // to 900 steps by 1, one of 0 to 1 by 0.01.
  return static_cast<double>(axis.max) - static_cast<double>(axis.min) >= 10.0 ? 1.0 : 0.01;
}

float reset_of(const FontAxis& axis) { return std::clamp(axis.default_value, axis.min, std::max(axis.min, axis.max)); }

float value_of(const AxisValues& values, const FontAxis& axis, std::optional<FaceHint> face) {
  const auto stored = std::ranges::find(values, axis.tag, &AxisValues::value_type::first);
  // A stored value that is not finite counts as not stored.
  if (stored != values.end() && std::isfinite(stored->second)) return axes_sliders::clamp_to(axis, stored->second);
  float start = std::isfinite(axis.default_value) ? axis.default_value : axis.min;
  if (axis.tag == axes_sliders::WGHT && face && std::isfinite(face->weight)) {
    // With 100 to 900 and nothing stored, a face weight of 950 starts the slider at 900, because
    // the final clamp covers the hint too.
    start = face->weight;
  } else if (axis.tag == axes_sliders::ITAL && face && face->italic && std::isfinite(axis.max)) {
    start = axis.max;
  }
  return axes_sliders::clamp_to(axis, start);
}

AxisValues with_value(const AxisValues& values, const FontAxis& axis, float value) {
  AxisValues out = values;
  const float v = std::clamp(value, axis.min, std::max(axis.min, axis.max));
  const auto it = std::ranges::find(out, axis.tag, &AxisValues::value_type::first);
  if (it != out.end()) it->second = v;
  else out.emplace_back(axis.tag, v);
  return out;
}

}  // namespace tovrin_font_manager::axes::sliders
