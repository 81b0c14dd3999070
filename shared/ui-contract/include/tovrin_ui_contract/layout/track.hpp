#pragma once
// How a grid column, or a sized side label, takes its width.

#include <cstdint>

namespace tovrin_ui_contract::layout::body {

// Kinds 2 and 3 have no names of their own: a grid gives them a column of no width that never
// grows, and a sized side label places like one above its field.
enum class TrackKind : std::uint32_t {
  Content = 0,     // the natural width of the widest cell
  Exact = 1,       // the value, in points
  ZeroValued = 2,  // carries a value that takes part in equality only
  Zero = 3,
  Fraction = 4,    // a share of what the other columns leave, by the value as weight
};

// The kinds whose value takes part in equality.
constexpr bool track_carries_value(TrackKind k) {
  return k == TrackKind::Exact || k == TrackKind::ZeroValued || k == TrackKind::Fraction;
}

}  // namespace tovrin_ui_contract::layout::body
