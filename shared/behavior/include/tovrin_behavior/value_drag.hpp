#pragma once
// A pointer drag turned into a value: sliders, scrubbing a number field by its label.

#include <cstdint>
#include <optional>
#include <variant>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::value_drag {

// What the pointer layer reports of the press a control holds.
struct DragReport {
  enum class Phase : std::uint8_t { Pressed, Held, DragStarted, Dragging, DragEnded, Released, Cancelled };
  Phase phase = Phase::Pressed;
  geom::Pos2 pos;     // the pointer now
  geom::Pos2 origin;  // where the press began
  bool fine = false;    // the fine modifier is held
  bool coarse = false;  // the coarse modifier is held
};

// The pointer's place along a track (screen coordinates of the value's two ends) maps onto the range.
struct Track {
  float from = 0.0F;
  float to = 0.0F;
};
// Every pixel moved since the press is worth `per_px`.
struct Relative {
  double per_px = 1.0;
};

struct ValueDrag {
  using Track = value_drag::Track;
  using Relative = value_drag::Relative;

  std::optional<double> coarse;  // none means 1
  std::variant<Track, Relative> mode;
  double min = 0.0;  // either order
  double max = 1.0;
  double fine = 1.0;
  bool vertical = false;

  // `shift` is how far the pointer was warped back during the drag; none for reports of no drag.
  std::optional<double> value_shifted(const DragReport& report, bool mirrored, double start, geom::Vec2 shift) const;
};

}  // namespace tovrin_behavior::value_drag
