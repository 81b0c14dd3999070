#pragma once
// The view after a page or end key.

#include <optional>
#include <utility>

#include <fmt/format.h>

#include "tovrin_behavior/intent.hpp"

namespace tovrin_behavior::scroll {

struct ScrollPos {
  double x = 0.0;
  double y = 0.0;
  friend constexpr bool operator==(ScrollPos, ScrollPos) = default;
};

struct ScrollRange {
  double content_start = 0.0;
  double content_end = 0.0;
  double view_start = 0.0;
  double view_end = 0.0;
  friend constexpr bool operator==(ScrollRange, ScrollRange) = default;
};

// The new (view start, view end) for PageUp, PageDown, Home and End; none for other moves.
std::optional<std::pair<double, double>> jump(ScrollRange range, intent::NavMove direction);

}  // namespace tovrin_behavior::scroll

template <>
struct fmt::formatter<tovrin_behavior::scroll::ScrollPos> : fmt::formatter<std::string_view> {
  auto format(tovrin_behavior::scroll::ScrollPos p, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ScrollPos {{ x: {}, y: {} }}", p.x, p.y);
  }
};
