#pragma once

#include <cstdint>

#include "tovrin_behavior/geom.hpp"

namespace tovrin_behavior::flow {

enum class Axis : std::uint8_t { Horizontal = 0, Vertical = 1 };

// One value per axis, indexed by Axis.
template <class T>
struct PerAxis {
  T x{};
  T y{};
  T& operator[](Axis a) { return a == Axis::Horizontal ? x : y; }
  const T& operator[](Axis a) const { return a == Axis::Horizontal ? x : y; }
  friend bool operator==(const PerAxis&, const PerAxis&) = default;
};

// The region a body lays its children in.
struct Flow {
  geom::Rect rect;
  bool right_to_left = false;
  friend bool operator==(const Flow&, const Flow&) = default;
};

}  // namespace tovrin_behavior::flow
