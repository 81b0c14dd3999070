/*
 * Checks where place() puts a popup relative to its anchor, against a fixed region of 800 by 600
 * with its corner at 0, 0. A helper fills in the common fields, and the tests then set the
 * optional ones before calling place(). The table compares the exact rectangle and side, while the
 * sweep only checks that the popup stays inside the region.
 */
#include "tovrin_behavior/overlay.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tovrin_behavior::overlay {
namespace overlay_test {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
const geom::Rect REGION{{0, 0}, {800, 600}};

OverlayRequest request(geom::Rect anchor, geom::Vec2 size, Side side) {
  OverlayRequest q;
  q.anchor = anchor;
  q.size = size;
  q.side = side;
  q.region = REGION;
  return q;
}

TEST(OverlayPlace, Table) {
  struct Case {
    const char* name;
    OverlayRequest q;
    Placed want;
  };
  // With the gap of 4 a popup below would start at 524 and have room for only 76 of its 200, while
  // above the anchor there is 496, so it lands at 296 to 496.
  OverlayRequest flip = request({{100, 500}, {200, 520}}, {150, 200}, Side::Below);
  flip.gap = 4;
  OverlayRequest forced = flip;
  forced.forced_side = Side::Below;
  OverlayRequest forced_at_edge = request({{100, 590}, {200, 610}}, {150, 200}, Side::Below);
  forced_at_edge.forced_side = Side::Below;
  // The popup is taller than the whole region, so it is cut to 600 and lies over the anchor
  // instead of being cut to the 330 below it.
  OverlayRequest cover = request({{100, 250}, {200, 270}}, {150, 900}, Side::Below);
  cover.cover = true;
  // Start is the right-hand side when reading right to left, yet the reported side stays Start and
  // is not mirrored.
  OverlayRequest rtl_start = request({{300, 100}, {400, 120}}, {100, 50}, Side::Start);
  rtl_start.right_to_left = true;
  OverlayRequest rtl_below = request({{300, 100}, {400, 120}}, {150, 50}, Side::Below);
  rtl_below.right_to_left = true;
  OverlayRequest keep_clear = request({{100, 100}, {200, 120}}, {100, 50}, Side::Below);
  // Below the anchor the popup spans 120 to 170. The offset would move it to 150 to 200, which
  // overlaps the clear area by 10, so it goes back to 120.
  keep_clear.offset = {0, 30};
  keep_clear.keep_clear = true;
  keep_clear.clear = {{100, 190}, {200, 220}};
  OverlayRequest nudged = keep_clear;
  nudged.keep_clear = false;
  OverlayRequest nan_anchor = request({{NaN, 100}, {50, NaN}}, {100, 50}, Side::Below);
  OverlayRequest anchor_width = request({{100, 100}, {400, 120}}, {100, 50}, Side::Below);
  anchor_width.min_width = {MinWidth::Anchor{}};
  OverlayRequest anchor_width_side = request({{100, 100}, {400, 120}}, {100, 50}, Side::End);
  anchor_width_side.min_width = {MinWidth::Anchor{}};
  OverlayRequest centred = request({{100, 100}, {200, 120}}, {50, 50}, Side::Below);
  centred.align = Align::Centre;
  // From the anchor's top the popup would span 560 to 660 and leave the region. Aligning to the
  // anchor's bottom gives 480 to 580, plain clamping 500 to 600.
  OverlayRequest within = request({{500, 560}, {600, 580}}, {100, 100}, Side::End);
  within.align_within = true;
  OverlayRequest without = within;
  without.align_within = false;
  OverlayRequest too_wide = request({{700, 100}, {780, 120}}, {300, 50}, Side::Below);
  too_wide.align = Align::Start;

  const Case cases[] = {
      {"more room above: flips", flip, {{{100, 296}, {250, 496}}, Side::Above}},
      {"forced below: shortened to the room", forced, {{{100, 524}, {250, 600}}, Side::Below}},
      {"forced below the region: zero high", forced_at_edge, {{{100, 600}, {250, 600}}, Side::Below}},
      {"cover: stays below, region high", cover, {{{100, 0}, {250, 600}}, Side::Below}},
      {"right to left start opens right", rtl_start, {{{400, 100}, {500, 150}}, Side::Start}},
      {"right to left start alignment", rtl_below, {{{250, 120}, {400, 170}}, Side::Below}},
      {"offset onto the clear area is dropped", keep_clear, {{{100, 120}, {200, 170}}, Side::Below}},
      {"offset applies without keep clear", nudged, {{{100, 150}, {200, 200}}, Side::Below}},
      {"NaN anchor lies at 0", nan_anchor, {{{0, 100}, {100, 150}}, Side::Below}},
      {"anchor width floor below", anchor_width, {{{100, 120}, {400, 170}}, Side::Below}},
      {"anchor width floor ignored beside", anchor_width_side, {{{400, 100}, {500, 150}}, Side::End}},
      {"centre alignment", centred, {{{125, 120}, {175, 170}}, Side::Below}},
      {"align within switches to the anchor's bottom", within, {{{600, 480}, {700, 580}}, Side::End}},
      {"without align within: clamped up", without, {{{600, 500}, {700, 600}}, Side::End}},
      {"kept inside the region", too_wide, {{{500, 120}, {800, 170}}, Side::Below}},
  };
  for (const Case& c : cases) {
    const Placed got = place(c.q);
    EXPECT_EQ(got, c.want) << c.name << ": " << fmt::format("{}", got.rect);
  }
}

TEST(OverlayPlace, StaysInsideTheRegionWhenThePopupFits) {
  // NaN + 20 is still NaN, so that round has no finite anchor edge, and a NaN that leaked into the
  // result would fail the comparisons below.
  for (const float ax : {NaN, -100.0F, 0.0F, 400.0F, 790.0F, 2000.0F}) {
    for (const Side side : {Side::Below, Side::Above, Side::Start, Side::End}) {
      OverlayRequest q = request({{ax, ax}, {ax + 20, ax + 20}}, {120, 80}, side);
      q.offset = {500, -500};
      q.gap = 6;
      const Placed got = place(q);
      EXPECT_GE(got.rect.min.x, 0);
      EXPECT_GE(got.rect.min.y, 0);
      EXPECT_LE(got.rect.max.x, 800);
      EXPECT_LE(got.rect.max.y, 600);
    }
  }
}

}  // namespace overlay_test
}  // namespace tovrin_behavior::overlay
