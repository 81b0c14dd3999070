/*
 * Turns a key step, wheel motion or assistive request into the next slider value. A step starts at
 * the shown value, moves by an amount taken from the scale, is clamped, and passes through
 * Scale::settled for conversion and snapping. On a logarithmic scale without a step the arithmetic
 * runs in track fractions, elsewhere in values. Nothing is kept between calls.
 */
#include "tovrin_ui_widgets/value_drag/slider_rules.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_ui_widgets::value_drag::slider {

namespace {
// Where a step starts: the shown value, the middle when absent; a fraction in fraction mode.
double slider_start(const Scale& scale, std::optional<double> shown, bool fractions) {
  const double v = shown && !std::isnan(*shown) ? *shown : scale.middle();
  return fractions ? scale.fraction_of(v) : v;
}

double slider_clamped(const Scale& scale, double position, bool fractions) {
  if (std::isnan(position)) return fractions ? 0.0 : scale.min;
  return fractions ? std::clamp(position, 0.0, 1.0) : std::clamp(position, scale.min, scale.max);
}
}  // namespace

// Scale::settled makes the same test to decide whether its position is a fraction, so the two must
// change together.
bool fraction_mode(const Scale& scale) { return scale.kind.kind == track::SliderScale::Kind::Log && !scale.step; }

Amounts amounts(const Scale& scale) {
  // The base is a tenth of a decade: 1 to 1000 spans three, so a step moves 0.1 / 3, about 0.033
  // of the track, and multiplies the value by about 1.26.
  if (fraction_mode(scale)) return {0.1 / std::log10(scale.max / scale.min), 0.1};
  const double base = scale.step ? *scale.step : (scale.max - scale.min) * 0.01;
  return {base, 10.0 * base};
}

// Coarse and fine together cancel out; page and end moves ignore both.
double key_step(const Scale& scale, std::optional<double> shown, StepDirection direction, bool coarse, bool fine) {
  const bool fractions = fraction_mode(scale);
  const double v = slider_start(scale, shown, fractions);
  const Amounts a = amounts(scale);
  double d = a.base;
  if (coarse && !fine) d = a.page;
  if (fine && !coarse) d = a.base / 10.0;
  double position = v;
  switch (direction) {
    case StepDirection::Left:
    case StepDirection::Down:
      position = v - d;
      break;
    case StepDirection::Right:
    case StepDirection::Up:
      position = v + d;
      break;
    case StepDirection::PageUp:
      position = v + a.page;
      break;
    case StepDirection::PageDown:
      position = v - a.page;
      break;
    case StepDirection::ToStart:
      position = fractions ? 0.0 : scale.min;
      break;
    case StepDirection::ToEnd:
      position = fractions ? 1.0 : scale.max;
      break;
  }
  return scale.settled(slider_clamped(scale, position, fractions), scale.min, scale.max);
}

double wheel_step(const Scale& scale, std::optional<double> shown, std::optional<double> wheel, float delta, float lines,
                  bool coarse, bool fine) {
  const bool fractions = fraction_mode(scale);
  const double v = slider_start(scale, shown, fractions);
  const Amounts a = amounts(scale);
  // The caller's notch is added as a value, so it is ignored where positions are fractions.
  const double notch = !fractions && wheel && std::isfinite(*wheel) ? *wheel : a.base;
  double multiplier = 1.0;
  if (a.base != 0.0 && coarse && !fine) multiplier = a.page / a.base;
  if (a.base != 0.0 && fine && !coarse) multiplier = 0.1;
  // Part lines are dropped, but at least one counts: 2.7 gives 2 and 0.4 gives 1.
  const double n = std::max(1.0, std::trunc(std::abs(static_cast<double>(lines))));
  const double sign = delta < 0.0F ? -1.0 : delta > 0.0F ? 1.0 : 0.0;
  const double position = v + sign * notch * multiplier * (std::isfinite(n) ? n : 1.0);
  return scale.settled(slider_clamped(scale, position, fractions), scale.min, scale.max);
}

double assistive_value(const Scale& scale, double requested) {
  // Positive infinity also goes to the minimum, not the maximum.
  const double r = std::isfinite(requested) ? std::clamp(requested, scale.min, scale.max) : scale.min;
  return scale.snapped(r);
}

}  // namespace tovrin_ui_widgets::value_drag::slider
