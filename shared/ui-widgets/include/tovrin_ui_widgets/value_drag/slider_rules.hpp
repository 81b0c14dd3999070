#pragma once
// The slider's editing rules as pure functions over the settled scale: what a key step, a wheel
// notch or an assistive set-value request makes of the shown value. Every result is a value to
// set or propose that lies in the range and on the grid.

#include <cstdint>
#include <optional>

#include "tovrin_ui_widgets/value_drag/track.hpp"

namespace tovrin_ui_widgets::value_drag::slider {

using track::Scale;

// The step directions of the runtime's step intents.
enum class StepDirection : std::uint8_t {
  Left = 0,
  Right = 1,
  Up = 2,
  Down = 3,
  PageUp = 4,
  PageDown = 5,
  ToStart = 6,
  ToEnd = 7,
};

// A Log scale without step steps in track fractions; every other scale in values.
bool fraction_mode(const Scale& scale);

// One key step's and one page's amount: the step, else a hundredth of the range; in fraction mode
// a tenth of a decade and a tenth of the track.
struct Amounts {
  double base = 0.0;
  double page = 0.0;
};
Amounts amounts(const Scale& scale);

// The value a step intent sets from the shown value (the middle when absent).
double key_step(const Scale& scale, std::optional<double> shown, StepDirection direction, bool coarse, bool fine);

// The value a wheel motion proposes: `delta` gives the sign, `lines` the notch count (at least one).
// `wheel_step` replaces the base amount of one notch in value mode.
double wheel_step(const Scale& scale, std::optional<double> shown, std::optional<double> wheel_step, float delta,
                  float lines, bool coarse, bool fine);

// The value an assistive set-value request sets: clamped into the range and snapped to the grid;
// one that is not finite sets the minimum.
double assistive_value(const Scale& scale, double requested);

}  // namespace tovrin_ui_widgets::value_drag::slider
