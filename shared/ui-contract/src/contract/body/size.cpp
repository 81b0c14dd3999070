/*
 * Does the length and rectangle arithmetic for a body: snapping to a 1/32 grid, turning small step
 * numbers into theme lengths, and moving or resizing a rectangle within limits. Moves and resizes
 * treat x and y apart, each through a helper for one axis. A bound or size limit that is NaN
 * counts as no constraint, so a half-set limit works on one axis and leaves the other free. No
 * state is kept here; results depend on the arguments alone.
 */
#include "tovrin_ui_contract/contract/body/size.hpp"

#include <algorithm>
#include <cmath>

#include <tovrin_theme/tokens.hpp>

namespace tovrin_ui_contract::contract::body::size {

namespace {

// The operand that is a number; NaN only when both are.
float size_max(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
float size_min(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }

// One axis of a move: the start edge at most `hi - extent`, then at least `lo`.
float size_keep_in(float start, float extent, float lo, float hi) {
  float v = start;
  // The order settles what happens when the extent does not fit. With an extent of 50 in 0 to 40
  // this gives at most -10, then the `lo` step lifts it to 0, so the start edge stays visible and
  // the end runs over.
  if (!std::isnan(hi)) v = std::min(v, hi - extent);
  if (!std::isnan(lo)) v = std::max(v, lo);
  return v;
}

// One axis of a resize. `edge` -1 moves the start, 1 the end.
void size_resize_axis(float& lo, float& hi, int edge, float offset, float least, float most, std::optional<float> bound_lo,
                      std::optional<float> bound_hi) {
  if (edge > 0) {
    float v = hi + offset;
    float cap = lo + most;
    if (bound_hi) cap = size_min(cap, *bound_hi);
    v = size_min(v, cap);
    // The least size comes last and so wins over both the bound and the most size. With `lo` 0, a
    // bound at 10 and a least of 20, `v` is first capped to 10 and then raised to 20, past the
    // bound.
    v = size_max(v, lo + least);
    hi = v;
  } else if (edge < 0) {
    float v = lo + offset;
    // The mirror of the branch above: the end stays put, so the largest size gives the lowest
    // start. An `edge` of 0 takes neither branch and leaves the axis alone.
    float floor = hi - most;
    if (bound_lo) floor = size_max(floor, *bound_lo);
    v = size_max(v, floor);
    v = size_min(v, hi - least);
    lo = v;
  }
}

}  // namespace

float round32(float v) { return std::round(v * 32.0F) / 32.0F; }

gui::Rect round32(gui::Rect r) { return {{round32(r.min.x), round32(r.min.y)}, {round32(r.max.x), round32(r.max.y)}}; }

float gap_token(const Tokens& t, std::uint8_t step) {
  const auto& g = t.space.gap;
  const auto& p = t.size.page.gap;
  // Steps 1 to 8 read the general gaps and 9 to 14 the page gaps. 0 and steps above 14 give no
  // gap.
  switch (step) {
    case 1: return g.row;
    case 2: return g.tight;
    case 3: return g.stack;
    case 4: return g.item;
    case 5: return g.section;
    case 6: return g.card_column;
    case 7: return g.card_row;
    case 8: return g.inline_;
    case 9: return p.title;
    case 10: return p.lead;
    case 11: return p.actions;
    case 12: return p.section;
    case 13: return p.heading;
    case 14: return p.link;
    default: return 0.0F;
  }
}

float pad_token(const Tokens& t, std::uint8_t step) {
  const auto& p = t.space.pad;
  // 0 is no padding. Step 1 has no case, so it shares the tight gap with the numbers above 6.
  switch (step) {
    case 0: return 0.0F;
    case 2: return p.control;
    case 3: return p.regular;
    case 4: return p.dialog;
    case 5: return p.roomy;
    case 6: return 2.5F * p.roomy;
    default: return t.space.gap.tight;
  }
}

float gutter_token(const Tokens& t, std::uint8_t choice) {
  if (choice == 0) return 0.0F;
  // The check on the range matters because `pad_token` has an answer for 1 as well. Here 1 and
  // values above 6 mean the row gap instead.
  if (choice >= 2 && choice <= 6) return pad_token(t, choice);
  return gap_token(t, 1);
}

gui::Rect Limits::moved(const Limits& limits, gui::Rect rect, gui::Vec2 offset) {
  const gui::Vec2 size = rect.size();
  gui::Pos2 at{rect.min.x + offset.x, rect.min.y + offset.y};
  if (limits.bounds) {
    const gui::Rect& b = *limits.bounds;
    // The size is taken before the move and put back unchanged, so bounds shift the rectangle and
    // do not shrink it.
    at.x = size_keep_in(at.x, size.x, b.min.x, b.max.x);
    at.y = size_keep_in(at.y, size.y, b.min.y, b.max.y);
  }
  return gui::Rect::from_min_size(at, size);
}

gui::Rect Limits::resized(const Limits& limits, gui::Rect rect, int dx, int dy, gui::Vec2 offset) {
  auto bound = [&](float v) { return limits.bounds ? std::optional<float>(v) : std::nullopt; };
  const float least_x = std::isnan(limits.least.x) ? 0.0F : limits.least.x;
  const float least_y = std::isnan(limits.least.y) ? 0.0F : limits.least.y;
  const float most_x = std::isnan(limits.most.x) ? INFINITY : limits.most.x;
  const float most_y = std::isnan(limits.most.y) ? INFINITY : limits.most.y;
  // The empty rectangle only makes `b` valid to read. Without bounds, `bound` returns nothing and
  // its numbers are not used.
  const gui::Rect b = limits.bounds.value_or(gui::Rect{});
  size_resize_axis(rect.min.x, rect.max.x, dx, offset.x, least_x, most_x, bound(b.min.x), bound(b.max.x));
  size_resize_axis(rect.min.y, rect.max.y, dy, offset.y, least_y, most_y, bound(b.min.y), bound(b.max.y));
  return rect;
}

}  // namespace tovrin_ui_contract::contract::body::size
