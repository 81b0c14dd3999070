#pragma once
// The value model of a slider's track: the settled scale of a pass (range, step grid and mapping
// between a value and its place on the track), snapping onto marks, and which thumb a press picks.
// Plain types and pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace tovrin_ui_widgets::value_drag::track {

// How the value follows the track fraction.
struct SliderScale {
  enum class Kind : std::uint8_t { Linear = 0, Log = 1, Power = 2 };
  Kind kind = Kind::Linear;
  float exponent = 1.0F;  // Power only

  static SliderScale linear() { return {}; }
  static SliderScale log() { return {Kind::Log, 1.0F}; }
  static SliderScale power(float exponent) { return {Kind::Power, exponent}; }
  friend bool operator==(SliderScale, SliderScale) = default;
};

// The settled scale of one pass: a usable step, a kind the range supports, min <= max.
struct Scale {
  std::optional<double> step{};
  SliderScale kind{};
  double min = 0.0;
  double max = 0.0;

  // From the caller's range (either order), step and scale. A NaN bound takes the other bound
  // (two give 0, 0); a step counts only when finite and above 0; a Log range needs 0 < min < max
  // and a Power exponent must be finite and above 0, else the scale is Linear.
  static Scale of(double a, double b, std::optional<double> step, SliderScale scale);

  // The track fraction of a value, 0 to 1.
  double fraction_of(double v) const;
  // The value at a track fraction, used as given.
  double value_at(double f) const;
  double middle() const { return value_at(0.5); }
  // The value to store for a position: a value, or a track fraction on a Log scale without step.
  // Never outside [min, max] nor [lo, hi], never off the grid except where the range's end is.
  double settled(double position, double lo, double hi) const;
  // The nearest grid point, ties to the upper one; a value on the grid stays exactly as it is.
  double snapped(double v) const;
};

// The marks the value model reads: their values and the distance within which a pointer snaps.
struct MarkValues {
  std::span<const double> values{};
  float snap = 0.0F;  // points
};

// The value for a pointer at track fraction `x` (may lie outside 0..1): the nearest mark within the
// snap distance, as it is, else the value there clamped and snapped to the grid.
double pointer_value(const Scale& scale, const MarkValues& marks, float track_length, double x);

// Where a press landed among the thumbs: each with the thumb it names and the last index of the
// group of thumbs at the nearest position.
struct PickHit {
  enum class Kind : std::uint8_t { OnThumb = 0, OnTrack = 1, Stacked = 2, Between = 3 };
  Kind kind = Kind::OnTrack;
  std::size_t index = 0;
  std::size_t last = 0;
  friend bool operator==(PickHit, PickHit) = default;
};

struct Pick {
  float radius = 0.0F;  // a press this near a thumb is on it
  float stack = 0.0F;   // thumbs nearer than this count as stacked
  float period = 0.0F;  // positions wrap at this period; 0: none
  bool between = false;

  // The thumb a press at `x` picks and its signed distance from the nearest thumb; none without thumbs.
  std::optional<std::pair<PickHit, float>> press(std::span<const float> positions, float x) const;
};

// Where the track runs inside a rectangle x0..x1 for a thumb of width `thumb`.
struct TrackSpan {
  float start = 0.0F;
  float end = 0.0F;
  bool rtl = false;

  static TrackSpan of(float x0, float x1, float thumb, bool rtl);
  // At least one point, for the mark snap distance.
  float length() const;
  // The fraction of a pointer x (not clamped), mirrored right to left.
  double fraction_at(float x) const;
  // The x of a thumb at fraction f.
  float x_of(double f) const;
};

}  // namespace tovrin_ui_widgets::value_drag::track
