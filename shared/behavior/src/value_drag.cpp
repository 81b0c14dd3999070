/*
 * Turns one drag report into a new value clamped to the range. A relative mode adds scaled travel
 * to the start value, while a track mode maps the pointer position onto the range. Reports in
 * other phases than a drag's give nullopt.
 */
#include "tovrin_behavior/value_drag.hpp"

#include <cmath>

namespace tovrin_behavior::value_drag {

std::optional<double> ValueDrag::value_shifted(const DragReport& report, bool mirrored, double start,
                                               geom::Vec2 shift) const {
  using Phase = DragReport::Phase;
  if (report.phase != Phase::DragStarted && report.phase != Phase::Dragging && report.phase != Phase::DragEnded) {
    return std::nullopt;
  }
  const geom::Pos2 p = report.pos - shift;
  const geom::Pos2 o = report.origin;
  double k = 1.0;
  if (report.fine) {
    k = fine;
  } else if (report.coarse) {
    k = coarse.value_or(1.0);
  }

  double value = 0.0;
  if (const auto* rel = std::get_if<Relative>(&mode)) {
    double d = 0.0;
    if (vertical) {
      d = static_cast<double>(o.y) - p.y;  // upwards is positive
    } else {
      d = mirrored ? static_cast<double>(o.x) - p.x : static_cast<double>(p.x) - o.x;
    }
    value = start + k * d * rel->per_px;
  } else {
    const Track& track = std::get<Track>(mode);
    const double from = track.from;
    const double to = track.to;
    const auto at = [&](geom::Pos2 q) {
      double c = 0.0;
      if (vertical) {
        c = q.y;
      } else {
        c = mirrored ? from + to - q.x : static_cast<double>(q.x);
      }
      // A track of no length would divide by zero, so it gives min.
      const double ratio = to == from ? 0.0 : (c - from) / (to - from);
      return min + (max - min) * ratio;
    };
    // At full speed the value follows the pointer. Otherwise the travel from the origin is scaled:
    // with start 4, k 0.5 and a move on the track from 2 to 6 it gives 4 + 0.5 * 4 = 6.
    value = k == 1.0 ? at(p) : start + k * (at(p) - at(o));
  }

  // fmin/fmax keep the number when one end is NaN; a NaN value passes through.
  const double lo = std::fmin(min, max);
  const double hi = std::fmax(min, max);
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}

}  // namespace tovrin_behavior::value_drag
