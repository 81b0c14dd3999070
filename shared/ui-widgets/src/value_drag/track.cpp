/*
 * Maps between slider values, track fractions and pointer positions, and decides which thumb a
 * press picks. Scale::of normalises the range and kind that the other Scale methods rely on.
 * TrackSpan turns a position into an unclamped fraction, and pointer_value turns a fraction into a
 * value, drawn to a nearby mark or else to the step grid. Pick compares positions alone and knows
 * nothing of values.
 */
#include "tovrin_ui_widgets/value_drag/track.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_ui_widgets::value_drag::track {

namespace {
// How near a grid point a value counts as on it, in steps.
constexpr double GRID_TOLERANCE = 1e-9;

double clamp_finite(double v, double lo, double hi) {
  if (!std::isfinite(v)) return lo;
  return std::clamp(v, lo, hi);
}

// The difference of two positions, wrapped into one period.
float wrapped(float d, float period) {
  // With a period of 360, a difference of 350 becomes -10, the short way round.
  if (period > 0.0F) d -= std::round(d / period) * period;
  return d;
}
}  // namespace

// The ends may come in either order, and a NaN end takes the other's value. A step or kind that
// fails its check is dropped, leaving the default in place.
Scale Scale::of(double a, double b, std::optional<double> step, SliderScale scale) {
  if (std::isnan(a) && std::isnan(b)) {
    a = 0.0;
    b = 0.0;
  } else if (std::isnan(a)) {
    a = b;
  } else if (std::isnan(b)) {
    b = a;
  }
  Scale s;
  s.min = std::min(a, b);
  s.max = std::max(a, b);
  if (step && std::isfinite(*step) && *step > 0.0) s.step = step;
  switch (scale.kind) {
    case SliderScale::Kind::Linear:
      break;
    case SliderScale::Kind::Log:
      // The logarithmic mapping divides by min and by log(max / min), so it needs a positive
      // minimum and a finite range that isn't empty.
      if (s.min > 0.0 && s.max > s.min && std::isfinite(s.max)) s.kind = scale;
      break;
    case SliderScale::Kind::Power:
      if (std::isfinite(scale.exponent) && scale.exponent > 0.0F) s.kind = scale;
      break;
  }
  return s;
}

double Scale::fraction_of(double v) const {
  const double span = max - min;
  // Written as a negation so that a NaN span is caught along with an empty one.
  if (!(span > 0.0) || !std::isfinite(span)) return 0.0;
  const double f = std::clamp((v - min) / span, 0.0, 1.0);
  if (std::isnan(f)) return 0.0;
  switch (kind.kind) {
    case SliderScale::Kind::Linear:
      return f;
    case SliderScale::Kind::Power:
      // The inverse of value_at: with exponent 2 on 0 to 100, the value 25 sits at 0.5.
      return std::pow(f, 1.0 / static_cast<double>(kind.exponent));
    case SliderScale::Kind::Log: {
      const double r = std::log(std::max(v, min) / min) / std::log(max / min);
      return std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
    }
  }
  return f;
}

double Scale::value_at(double f) const {
  switch (kind.kind) {
    case SliderScale::Kind::Linear:
      return min + (max - min) * f;
    case SliderScale::Kind::Log:
      return min * std::pow(max / min, f);
    case SliderScale::Kind::Power:
      return min + (max - min) * std::pow(f, static_cast<double>(kind.exponent));
  }
  return min;
}

double Scale::snapped(double v) const {
  if (!step || !std::isfinite(v)) return v;
  const double s = *step;
  const double r = (v - min) / s;
  // A value already on the grid is returned untouched, so rounding can't shift it.
  if (!std::isfinite(r) || std::abs(r - std::round(r)) < GRID_TOLERANCE) return v;
  const double below = std::max(min + std::floor(r) * s, min);
  // The maximum acts as a grid point even when the step misses it: on 0 to 10 with step 4, 9.5
  // lies between 8 and 10 and goes to 10. A tie goes up.
  const double above = std::min(min + std::ceil(r) * s, max);
  return v - below < above - v ? below : above;
}

double Scale::settled(double position, double lo, double hi) const {
  // The position is a fraction only on a logarithmic scale without a step; otherwise it is already
  // a value.
  double v = kind.kind == SliderScale::Kind::Log && !step ? value_at(std::clamp(position, 0.0, 1.0)) : position;
  v = clamp_finite(v, min, max);
  v = snapped(v);
  // The caller's bounds last; a NaN bound is no bound.
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

double pointer_value(const Scale& scale, const MarkValues& marks, float track_length, double x) {
  std::optional<double> best;
  double best_distance = 0.0;
  for (const double m : marks.values) {
    if (!(m >= scale.min && m <= scale.max)) continue;  // outside the range, or NaN
    // The distance is measured along the track, in the units of its length, so the snap reach
    // doesn't depend on the value range.
    const double d = std::abs(scale.fraction_of(m) - x) * static_cast<double>(track_length);
    if (!(d <= static_cast<double>(marks.snap))) continue;
    if (!best || d < best_distance) {
      best = m;
      best_distance = d;
    }
  }
  // A mark wins over the step grid and is returned unsnapped; of two equally near, the earlier
  // stays.
  if (best) return *best;
  const double f = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
  return scale.snapped(clamp_finite(scale.value_at(f), scale.min, scale.max));
}

std::optional<std::pair<PickHit, float>> Pick::press(std::span<const float> positions, float x) const {
  if (positions.empty()) return std::nullopt;
  std::size_t b = 0;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    if (std::abs(wrapped(x - positions[i], period)) < std::abs(wrapped(x - positions[b], period))) b = i;
  }
  const float a = wrapped(x - positions[b], period);
  const bool on = std::abs(a) <= radius;
  // Both start at the nearest thumb, so they hold a valid index even if no position passes the
  // test below.
  std::size_t first = b;
  std::size_t last = b;
  bool any = false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // On a thumb, the group is those under the pointer and close to the nearest one; off it, only
    // those at exactly the same position.
    const bool in = on ? std::abs(wrapped(x - positions[i], period)) <= radius &&
                             std::abs(wrapped(positions[i] - positions[b], period)) < stack
                       : positions[i] == positions[b];
    if (!in) continue;
    if (!any) first = i;
    last = i;
    any = true;
  }
  PickHit hit;
  hit.last = last;
  if (on) {
    hit.kind = first != last ? PickHit::Kind::Stacked : PickHit::Kind::OnThumb;
    hit.index = first != last ? first : b;
  } else {
    bool below = false;
    bool above = false;
    for (const float p : positions) {
      below = below || p < x;
      above = above || p > x;
    }
    if (between && below && above) {
      hit.kind = PickHit::Kind::Between;
      hit.index = b;
    } else {
      hit.kind = PickHit::Kind::OnTrack;
      // Of thumbs sharing a position, a press before them picks the first and one after them the
      // last, so the picked thumb can move towards the press without crossing the others.
      hit.index = a < 0.0F ? first : last;
    }
  }
  return std::pair{hit, a};
}

TrackSpan TrackSpan::of(float x0, float x1, float thumb, bool rtl) {
  // Half a thumb comes off each end, capped at half the width so the ends can't cross: 0 to 200
  // with a thumb of 20 gives 10 to 190.
  const float inset = std::min(std::max(x1 - x0, 0.0F) / 2.0F, std::max(thumb / 2.0F, 0.0F));
  return {x0 + inset, x1 - inset, rtl};
}

// At least 1, so fraction_at never divides by zero on a collapsed track.
float TrackSpan::length() const { return std::max(end - start, 1.0F); }

double TrackSpan::fraction_at(float x) const {
  // Right to left mirrors the position within the span: on 10 to 190, x = 10 becomes 190 and gives
  // fraction 1.
  const float at = rtl ? start + end - x : x;
  return static_cast<double>(at - start) / static_cast<double>(length());
}

float TrackSpan::x_of(double f) const {
  const float along = static_cast<float>(f) * (end - start);
  return rtl ? end - along : start + along;
}

}  // namespace tovrin_ui_widgets::value_drag::track
