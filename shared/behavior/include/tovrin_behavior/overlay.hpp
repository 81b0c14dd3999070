#pragma once
// Placing a popup beside an anchor inside a region (logical points, y down).

#include <cstdint>
#include <optional>
#include <variant>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::overlay {

// Start is where reading starts: the left in left-to-right layouts.
enum class Side : std::uint8_t { Below = 0, Above = 1, Start = 2, End = 3 };

struct MinWidth {
  struct None { friend bool operator==(None, None) = default; };
  // The anchor's width, for Below and Above only.
  struct Anchor { friend bool operator==(Anchor, Anchor) = default; };
  struct AtLeast { float value = 0.0F; friend bool operator==(AtLeast, AtLeast) = default; };
  std::variant<None, Anchor, AtLeast> kind;
  friend bool operator==(const MinWidth&, const MinWidth&) = default;
};

enum class Align : std::uint8_t { Start = 0, Centre = 1, End = 2 };

struct OverlayRequest {
  bool keep_clear = false;  // drop the offset when it would make the popup touch `clear`
  geom::Rect clear;
  MinWidth min_width;
  geom::Rect anchor;
  geom::Vec2 size;  // wanted width and height
  float gap = 0.0F;
  geom::Rect region;  // where the popup must stay
  geom::Vec2 offset;  // nudge applied after clamping
  bool right_to_left = false;
  bool align_within = false;  // a Start/End popup's cross alignment may switch ends to stay inside
  bool cover = false;         // a Below/Above popup may cover the anchor instead of flipping
  Align align = Align::Start;
  Side side = Side::Below;
  std::optional<Side> forced_side;
};

struct Placed {
  geom::Rect rect;
  Side side = Side::Below;
  friend bool operator==(const Placed&, const Placed&) = default;
};

Placed place(const OverlayRequest& request);

}  // namespace tovrin_behavior::overlay
