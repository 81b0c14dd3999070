#include <algorithm>
#include <cmath>
#include <limits>

#include "tovrin_behavior/middle_scroll.hpp"
#include "tovrin_behavior/scroll.hpp"

namespace tovrin_behavior {

namespace middle_scroll {

namespace {
constexpr float DEAD_ZONE = 15.0F;
constexpr double MAX_DT = 0.1;
}  // namespace

geom::Vec2 MiddleScroll::step(bool counting, bool invert, geom::Pos2 pointer, double dt) {
  if (!anchor_point) return {};
  const float d = pointer.y - anchor_point->y;
  if (!std::isfinite(d) || std::abs(d) <= DEAD_ZONE) return {};
  const double t = std::isfinite(dt) ? std::clamp(dt, 0.0, MAX_DT) : 0.0;
  if (counting && t > 0.0 && steps < std::numeric_limits<std::uint32_t>::max()) ++steps;
  const float speed = 0.04F * std::pow(std::min(std::abs(d), 1'000'000.0F), 2.2F);
  float dy = static_cast<float>(t * speed);
  if (d > 0.0F) dy = -dy;
  if (invert) dy = -dy;
  return {0.0F, dy};
}

}  // namespace middle_scroll

namespace scroll {

std::optional<std::pair<double, double>> jump(ScrollRange r, intent::NavMove direction) {
  const double extent = r.view_end - r.view_start;
  const double last = std::max(r.content_end - extent, r.content_start);
  const auto clamped = [&](double s) { return std::min(std::max(s, r.content_start), last); };
  double start = 0.0;
  switch (direction) {
    case intent::NavMove::PageUp: start = clamped(r.view_start - extent); break;
    case intent::NavMove::PageDown: start = clamped(r.view_start + extent); break;
    case intent::NavMove::Home: start = r.content_start; break;
    case intent::NavMove::End: start = clamped(r.content_end - r.content_start + r.view_start); break;
    default: return std::nullopt;
  }
  return std::pair{start, start + extent};
}

}  // namespace scroll
}  // namespace tovrin_behavior
