#include "tovrin_behavior/selection/placed.hpp"

#include <algorithm>

namespace tovrin_behavior::selection::placed {

PlacedSelection PlacedSelection::of_rows(const std::vector<HalfOpen<std::size_t>>& ranges) {
  PlacedSelection out;
  for (const auto& r : ranges) {
    if (!r.empty()) out.spans.push_back({r});
  }
  return out;
}

std::vector<std::size_t> PlacedSelection::rows() const {
  std::vector<std::size_t> all;
  for (const Span& s : spans) {
    for (std::size_t r = s.rows.start; r < s.rows.end; ++r) all.push_back(r);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (holes.empty()) return all;

  std::vector<std::size_t> kept;
  for (const std::size_t r : all) {
    const auto [lo, hi] = std::equal_range(holes.begin(), holes.end(), Hole{r, 0},
                                           [](const Hole& a, const Hole& b) { return a.row < b.row; });
    const bool any_cell = std::any_of(spans.begin(), spans.end(), [&](const Span& s) {
      if (r < s.rows.start || r >= s.rows.end || s.columns.empty()) return false;
      const auto in_span = static_cast<std::uint64_t>(std::count_if(
          lo, hi, [&](const Hole& h) { return h.column >= s.columns.start && h.column < s.columns.end; }));
      return in_span < static_cast<std::uint64_t>(s.columns.end - s.columns.start);
    });
    if (any_cell) kept.push_back(r);
  }
  return kept;
}

}  // namespace tovrin_behavior::selection::placed
