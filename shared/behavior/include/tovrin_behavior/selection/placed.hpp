#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovrin_behavior::selection::placed {

inline constexpr std::uint32_t ALL_COLUMNS_END = 0xFFFFFFFFU;

template <class T>
struct HalfOpen {
  T start{};
  T end{};
  bool empty() const { return !(start < end); }
  friend bool operator==(const HalfOpen&, const HalfOpen&) = default;
};

struct Span {
  HalfOpen<std::size_t> rows;
  HalfOpen<std::uint32_t> columns{0, ALL_COLUMNS_END};
  friend bool operator==(const Span&, const Span&) = default;
};

struct Hole {
  std::size_t row = 0;
  std::uint32_t column = 0;
  friend auto operator<=>(const Hole&, const Hole&) = default;
};

// A selection laid on display rows, to paint it or act on it.
struct PlacedSelection {
  std::vector<Span> spans;  // in the order built
  std::vector<Hole> holes;  // cells left out of the spans, sorted by row then column

  // Each non-empty range as a span over all columns, in the given order.
  static PlacedSelection of_rows(const std::vector<HalfOpen<std::size_t>>& ranges);
  // Ascending rows with at least one selected cell.
  std::vector<std::size_t> rows() const;

  friend bool operator==(const PlacedSelection&, const PlacedSelection&) = default;
};

}  // namespace tovrin_behavior::selection::placed
