#pragma once
// What the axis sliders of one font file show: which axes get a slider, their labels, steps,
// reset values and current values, and the list a slider's edit writes.

#include <array>
#include <optional>
#include <string>

#include <tovrin_i18n/words.hpp>

#include "axes.hpp"
#include "tovrin_font_manager/panel/word_kinds.hpp"

namespace tovrin_font_manager::axes::sliders {

// The face whose weight and slant seed the "wght" and "ital" axes when nothing is stored.
struct FaceHint {
  float weight = 400.0F;
  bool italic = false;
};

struct AxisSlidersWords {
  using Label = panel::word_kinds::Label;

  Label weight;
  Label width;
  Label slant;
  Label italic;
  Label optical_size;
  Label style;
  Label custom;

  static AxisSlidersWords english();
  static AxisSlidersWords localized_in(AxisSlidersWords english, const tovrin_i18n::words::Words& words);
};

// Shown, finite, not degenerate; "opsz" only with the optical size.
bool has_slider(const FontAxis& axis, bool with_optical_size);
// The font's own name, else the word of a registered tag, else the tag's four characters.
std::string label_of(const FontAxis& axis, const AxisSlidersWords& words);
// 1 for a range of 10 or more, else 0.01.
double step_of(const FontAxis& axis);
// The default clamped into the range.
float reset_of(const FontAxis& axis);
// The first stored pair of the tag when finite, else the starting value; clamped into the range.
float value_of(const AxisValues& values, const FontAxis& axis, std::optional<FaceHint> face);
// A copy whose first pair of the axis's tag holds `value` clamped into the range, or with that
// pair appended; pairs of other tags are carried along.
AxisValues with_value(const AxisValues& values, const FontAxis& axis, float value);

}  // namespace tovrin_font_manager::axes::sliders
