/*
 * Places a floating box beside an anchor and inside a region. place first replaces unusable
 * numbers, then picks a side, shrinks the box to the room there, aligns it, and finally moves it
 * into the region. That order matters because the position depends on the shrunken size. The side
 * is returned with the rectangle, since it may differ from the one requested.
 */
#include "tovrin_behavior/overlay.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin_behavior::overlay {
namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0F; }

// The minimum corner is repaired first because the maximum is then held to it; an inverted
// rectangle collapses to zero size.
geom::Rect cleaned(geom::Rect r) {
  r.min.x = finite_or_zero(r.min.x);
  r.min.y = finite_or_zero(r.min.y);
  r.max.x = std::max(finite_or_zero(r.max.x), r.min.x);
  r.max.y = std::max(finite_or_zero(r.max.y), r.min.y);
  return r;
}

bool vertical(Side s) { return s == Side::Below || s == Side::Above; }

Side opposite(Side s) {
  switch (s) {
    case Side::Below: return Side::Above;
    case Side::Above: return Side::Below;
    case Side::Start: return Side::End;
    case Side::End: return Side::Start;
  }
  return s;
}

}  // namespace

Placed place(const OverlayRequest& q) {
  const geom::Rect a = cleaned(q.anchor);
  const geom::Rect r = cleaned(q.region);
  const geom::Rect clear = cleaned(q.clear);
  const geom::Vec2 offset{finite_or_zero(q.offset.x), finite_or_zero(q.offset.y)};
  const float gap = std::isfinite(q.gap) ? std::max(q.gap, 0.0F) : 0.0F;

  float min_width = 0.0F;
  if (std::holds_alternative<MinWidth::Anchor>(q.min_width.kind)) {
    // The anchor's width matters only when the requested side is above or below; beside the anchor
    // it sets no minimum.
    min_width = vertical(q.side) ? a.max.x - a.min.x : 0.0F;
  } else if (const auto* at_least = std::get_if<MinWidth::AtLeast>(&q.min_width.kind)) {
    min_width = std::isfinite(at_least->value) ? std::max(at_least->value, 0.0F) : 0.0F;
  }
  const float w = std::max(finite_or_zero(q.size.x), min_width);
  const float h = std::max(finite_or_zero(q.size.y), 0.0F);

  const float below = r.max.y - a.max.y;
  const float above = a.min.y - r.min.y;
  const float left = a.min.x - r.min.x;
  const float right = r.max.x - a.max.x;
  const auto room = [&](Side s) {
    switch (s) {
      case Side::Below: return below;
      case Side::Above: return above;
      case Side::Start: return q.right_to_left ? right : left;
      case Side::End: return q.right_to_left ? left : right;
    }
    return 0.0F;
  };

  const bool cover = q.cover && vertical(q.side);
  Side side = q.side;
  if (q.forced_side) {
    side = *q.forced_side;
  } else {
    const float ext = vertical(q.side) ? h : w;
    const float pref = room(q.side) - gap;
    const float opp = room(opposite(q.side)) - gap;
    // The requested side is kept if the box fits, if it has at least as much room as the opposite
    // side, or if covering is allowed and the opposite side is too small as well. For a height of
    // 200 with 120 and 150 available, it flips without cover and stays with it.
    if (!(pref >= ext || pref >= opp || (cover && ext > opp))) side = opposite(q.side);
  }

  const float region_w = r.max.x - r.min.x;
  const float region_h = r.max.y - r.min.y;
  // A covering box may use the whole region height, and the later clamp can slide it over the
  // anchor.
  const float limit = cover ? region_h : std::max(room(side) - gap, 0.0F);
  float w2 = 0.0F;
  float h2 = 0.0F;
  if (vertical(side)) {
    w2 = std::min(w, region_w);
    h2 = std::min({h, limit, region_h});
  } else {
    w2 = std::min({w, limit, region_w});
    h2 = std::min(h, region_h);
  }

  geom::Pos2 p;
  if (vertical(side)) {
    p.y = side == Side::Below ? a.max.y + gap : a.min.y - gap - h2;
    switch (q.align) {
      case Align::Start: p.x = q.right_to_left ? a.max.x - w2 : a.min.x; break;
      case Align::Centre: p.x = (a.min.x + a.max.x) * 0.5F - 0.5F * w2; break;
      case Align::End: p.x = q.right_to_left ? a.min.x : a.max.x - w2; break;
    }
  } else {
    // Right-to-left layout swaps the physical meaning of Start and End.
    const bool to_left = (side == Side::Start) != q.right_to_left;
    p.x = to_left ? a.min.x - gap - w2 : a.max.x + gap;
    switch (q.align) {
      case Align::Start:
        // Switches to the anchor's bottom edge only if the box overflows below and would fit that
        // way. For an anchor from 80 to 100, height 50 and a region from 0 to 110, 130 overflows,
        // so the top becomes 50.
        p.y = (q.align_within && a.min.y + h2 > r.max.y && r.min.y <= a.max.y - h2) ? a.max.y - h2 : a.min.y;
        break;
      case Align::Centre: p.y = (a.min.y + a.max.y) * 0.5F - 0.5F * h2; break;
      case Align::End:
        p.y = (q.align_within && r.min.y > a.max.y - h2 && a.min.y + h2 <= r.max.y) ? a.min.y : a.max.y - h2;
        break;
    }
  }

  const geom::Pos2 bound{std::max(r.max.x - w2, r.min.x), std::max(r.max.y - h2, r.min.y)};
  const auto clamp = [&](geom::Pos2 v) {
    return geom::Pos2{std::min(std::max(v.x, r.min.x), bound.x), std::min(std::max(v.y, r.min.y), bound.y)};
  };
  const geom::Pos2 clamped = clamp(p);
  // The offset is applied to the already clamped position, so it is not lost in overflow, and the
  // result is clamped again.
  const geom::Pos2 nudged = clamp(clamped + offset);
  // The comparisons are inclusive, so merely sharing an edge with the clear area counts as
  // touching.
  const bool touches = nudged.y + h2 >= clear.min.y && nudged.x + w2 >= clear.min.x && nudged.x <= clear.max.x &&
                       nudged.y <= clear.max.y;
  // On contact the offset is dropped; the clamped position is used without being tested against
  // the clear area.
  const geom::Pos2 at = q.keep_clear && touches ? clamped : nudged;
  return {{at, {at.x + w2, at.y + h2}}, side};
}

}  // namespace tovrin_behavior::overlay
