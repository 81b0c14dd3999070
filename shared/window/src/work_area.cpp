/*
 * Works out which part of a window's content lies on its monitor, leaving off a band at the
 * bottom. visible_part builds the monitor's area in the content's own coordinates, and trusted
 * cuts the content to it. Unusable input, or a result that is too small, gives the full content
 * back.
 */
#include "tovrin_window/work_area.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_window::desktop::work_area {

namespace {

// A NaN in b gives a, so an unknown edge does not cut.
float max_or(float a, float b) { return std::isnan(b) ? a : std::max(a, b); }
float min_or(float a, float b) { return std::isnan(b) ? a : std::min(a, b); }

bool too_small(const Rect& part, const Rect& whole) {
  const float w = part.max.x - part.min.x;
  const float h = part.max.y - part.min.y;
  // Written as negated comparisons so that a NaN size also counts as too small.
  if (!(w > 0.0F) || !(h > 0.0F)) return true;
  // The limit is never more than the whole's own size, so an uncut 100 point rectangle passes.
  return h < std::min(whole.max.y - whole.min.y, MIN_TRUSTED) || w < std::min(whole.max.x - whole.min.x, MIN_TRUSTED);
}

}  // namespace

Rect trusted(Rect rect, Rect area) {
  Rect part{{max_or(rect.min.x, area.min.x), max_or(rect.min.y, area.min.y)},
            {min_or(rect.max.x, area.max.x), min_or(rect.max.y, area.max.y)}};
  return too_small(part, rect) ? rect : part;
}

Rect visible_part(Rect content, std::optional<Vec2> monitor_size, std::optional<Rect> inner, WindowState state) {
  if (!monitor_size || !std::isfinite(monitor_size->x) || !std::isfinite(monitor_size->y) || monitor_size->x < 1.0F ||
      monitor_size->y < 1.0F || state == WindowState::Fullscreen) {
    return content;
  }
  const Vec2 monitor = *monitor_size;
  if (state == WindowState::Maximized && !inner) return content;
  if (inner) {
    if (!std::isfinite(inner->min.x) || !std::isfinite(inner->min.y) || !std::isfinite(inner->max.x) ||
        !std::isfinite(inner->max.y)) {
      return content;
    }
    const float cx = (inner->min.x + inner->max.x) * 0.5F;
    const float cy = (inner->min.y + inner->max.y) * 0.5F;
    // Monitors are taken as a grid of equal cells, and the window's centre picks one: 2000 / 1440
    // floors to 1, so the cell starts at 1440.
    const float ox = std::floor(cx / monitor.x) * monitor.x;
    const float oy = std::floor(cy / monitor.y) * monitor.y;
    // Moves the cell from desktop to content coordinates: content at 0, inner at 1500 and a cell
    // at 1440 give -60.
    const float ax = content.min.x - inner->min.x + ox;
    const float ay = content.min.y - inner->min.y + oy;
    const Rect area{{ax, ay}, {ax + monitor.x, ay + monitor.y - BOTTOM_BAND}};
    return trusted(content, area);
  }
  const Rect area{content.min, {content.min.x + monitor.x, content.min.y + monitor.y - BOTTOM_BAND}};
  const Rect part{content.min, {min_or(content.max.x, area.max.x), min_or(content.max.y, area.max.y)}};
  return too_small(part, content) ? content : part;
}

}  // namespace tovrin_window::desktop::work_area
