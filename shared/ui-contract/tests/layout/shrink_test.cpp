// Shrinking and dropping: the worked rows, and random rows checked against what the rules promise.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tovrin_ui_contract/layout/body.hpp"

namespace tovrin_ui_contract::layout::body {
namespace shrink_test {
namespace {

// Used as a limit or a room, this means there is no bound.
constexpr float INF = std::numeric_limits<float>::infinity();

TEST(ShrinkWidths, WorkedRows) {
  struct Case {
    const char* name;
    // Each item is its natural width followed by the width it may shrink to.
    std::vector<std::pair<float, float>> items;
    float fixed;
    float room;
    // Proportional sharing splits the overflow by what each item can give, while last-first takes
    // all it can from the last item before touching the one before it. With two items of 100 that
    // can each give 50 and an overflow of 50, the first way gives 75 and 75, the second 100 and
    // 50.
    std::vector<float> proportional;
    std::vector<float> last_first;
  };
  // Shrinking is all or nothing: at room 40 the overflow of 60 exceeds the 50 on offer, so the
  // item keeps its 100. A shortage under half a unit is tolerated, so an overflow of 50.4 still
  // shrinks to the targets.
  const std::vector<Case> cases{
      {"over 20 of 40", {{100, 60}, {50, 50}}, 10, 140, {80, 50}, {80, 50}},
      {"equal halves", {{100, 50}, {100, 50}}, 0, 150, {75, 75}, {100, 50}},
      {"not enough to give", {{100, 50}}, 0, 40, {100}, {100}},
      {"0.4 short still shrinks to the targets", {{100, 50}}, 0, 49.6F, {50}, {50}},
      {"fits", {{100, 50}}, 0, 100, {100}, {100}},
      {"nothing to give", {{100, 100}}, 0, 50, {100}, {100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shrink_widths(c.items, false, c.fixed, c.room), c.proportional) << c.name;
    EXPECT_EQ(shrink_widths(c.items, true, c.fixed, c.room), c.last_first) << c.name;
  }
  // A NaN overflow takes everything each item can give when walking back.
  EXPECT_EQ(shrink_widths(std::vector<std::pair<float, float>>{{100, 50}}, true, 0, std::nanf("")),
            std::vector<float>{50});
}

TEST(ShrinkOrDrop, WorkedRows) {
  using D = Decision;
  struct Case {
    const char* name;
    // The first three numbers are the natural width, the floor and the least width, in that order;
    // the least is the target of the first shrinking stage.
    std::vector<ShrinkInput> children;
    // The row begins with its fixed width including gaps, the gap that one dropped child frees,
    // the room and the limit. The final flag allows yielding children to be dropped.
    ShrinkRow row;
    std::vector<Decision> want;
  };
  // In the first row 300 + 20 exceeds 230, so the child with priority 1 goes and frees its gap
  // too: 200 + 10 fits. In stage two, shrinking both children to 80 still leaves 160 for a room of
  // 140, so the yielding one gives the last 20 and ends at 60. When even the floors do not fit,
  // nothing shrinks and the naturals stay.
  const std::vector<Case> cases{
      {"lowest priority dropped first",
       {{100, 100, 100, false, std::nullopt}, {100, 100, 100, false, 2}, {100, 100, 100, false, 1}},
       {20, 10, 230, INF, false, false},
       {D{100, false, false}, D{100, false, false}, D{0, true, true}}},
      {"same priority: the later one goes",
       {{100, 100, 100, false, 1}, {100, 100, 100, false, 1}},
       {0, 0, 150, INF, false, false},
       {D{100, false, false}, D{0, true, true}}},
      {"no priority: never dropped, keeps naturals",
       {{100, 100, 100, false, std::nullopt}, {100, 100, 100, false, std::nullopt}},
       {0, 0, 50, INF, false, false},
       {D{100, false, false}, D{100, false, false}}},
      {"yielding not dropped unless asked",
       {{100, 100, 100, true, std::nullopt}, {100, 100, 100, false, std::nullopt}},
       {0, 0, 150, INF, false, false},
       {D{100, false, false}, D{100, false, false}}},
      {"yielding dropped when asked",
       {{100, 100, 100, true, std::nullopt}, {100, 100, 100, false, std::nullopt}},
       {10, 10, 150, INF, false, true},
       {D{0, true, true}, D{100, false, false}}},
      {"limit drops by priority though the room fits",
       {{100, 100, 100, false, 1}, {100, 100, 100, false, std::nullopt}},
       {0, 0, 300, 150, false, false},
       {D{0, true, true}, D{100, false, false}}},
      {"stage one to the targets",
       {{100, 20, 60, false, std::nullopt}, {50, 50, 50, false, std::nullopt}},
       {10, 0, 140, INF, false, false},
       {D{80, false, true}, D{50, false, false}}},
      {"stage two: yielding children go below their targets first",
       {{100, 40, 80, true, std::nullopt}, {100, 40, 80, false, std::nullopt}},
       {0, 0, 140, INF, false, false},
       {D{60, false, true}, D{80, false, true}}},
      {"stage three: even the floors overflow",
       {{100, 80, 90, false, std::nullopt}, {100, 80, 90, false, std::nullopt}},
       {0, 0, 100, INF, false, false},
       {D{100, false, false}, D{100, false, false}}},
  };
  // The whole decision is compared, so the dropped and shrunk flags must match as well as the
  // width.
  for (const Case& c : cases) EXPECT_EQ(shrink_or_drop(c.children, c.row), c.want) << c.name;
}

TEST(ShrinkOrDrop, BadWidthsNeverGiveNaNOrNegativeWidths) {
  const float nan = std::nanf("");
  // NaN, infinity and negative numbers are spread over natural, floor and least widths, together
  // with a priority and a yield, so that bad numbers pass through both dropping and shrinking.
  const std::vector<ShrinkInput> children{{nan, 10, 10, false, 1}, {INF, INF, 5, false, std::nullopt},
                                          {50, nan, nan, true, std::nullopt}, {-20, -40, -30, false, std::nullopt}};
  // The room is made bad as well, since the overflow is worked out from it and a NaN there could
  // spread to every child.
  for (const float room : {nan, INF, 0.0F, 100.0F}) {
    for (const auto& d : shrink_or_drop(children, {0, 5, room, INF, true, true})) {
      EXPECT_FALSE(std::isnan(d.width)) << room;
      EXPECT_GE(d.width, 0.0F) << room;
    }
  }
}

// What the rules promise, checked on random rows: widths between floor and natural; a shrunk row fits
// its room; only children with a priority or a yield are dropped, priorities lowest first.
TEST(ShrinkOrDrop, RandomRowsKeepTheRules) {
  // The fixed seed makes a failing round come up again on the next run with the same standard
  // library.
  std::mt19937 rng(94);
  std::uniform_real_distribution<float> width(0.0F, 200.0F);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int round = 0; round < 2000; ++round) {
    // Rows have 1, 3, 5 or 7 children, since the coin gives 0 to 3.
    const std::size_t n = 1 + static_cast<std::size_t>(coin(rng)) * 2;
    std::vector<ShrinkInput> children;
    for (std::size_t i = 0; i < n; ++i) {
      ShrinkInput c;
      c.natural = width(rng);
      // Taking minimums in this order ensures that floor, least and natural never cross, which the
      // width checks below depend on.
      c.least = std::fmin(c.natural, width(rng));
      c.floor = std::fmin(c.least, width(rng));
      c.yields = coin(rng) == 0;
      // About one child in four gets a priority, and with only four values, equal priorities
      // within a row are common.
      if (coin(rng) == 0) c.priority = static_cast<std::uint8_t>(coin(rng));
      children.push_back(c);
    }
    ShrinkRow row{width(rng) / 4, 4.0F, width(rng) * 2, coin(rng) == 0 ? width(rng) * 2 : INF, coin(rng) == 0,
                  coin(rng) == 0};
    const auto out = shrink_or_drop(children, row);
    ASSERT_EQ(out.size(), n);
    // The fixed width counts the gaps between all children, so each dropped child takes one gap
    // off again before the row is compared with its room.
    float fixed = row.fixed;
    float used = 0.0F;
    bool any_shrunk = false;
    std::optional<std::uint8_t> lowest_kept;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& c = children[i];
      const auto& d = out[i];
      if (d.dropped) {
        EXPECT_EQ(d.width, 0.0F);
        EXPECT_TRUE(d.shrunk);
        EXPECT_TRUE(c.priority || (c.yields && row.drop_yielding)) << round;
        fixed -= row.gap;
        continue;
      }
      EXPECT_LE(d.width, c.natural + 1e-3F) << round;
      EXPECT_GE(d.width, c.floor - 1e-3F) << round;
      // A child is marked as shrunk only when it loses at least half a unit, so a smaller loss
      // must leave the flag off.
      EXPECT_EQ(d.shrunk, c.natural - d.width >= 0.5F) << round;
      any_shrunk = any_shrunk || d.width < c.natural;
      used += d.width;
      if (c.priority && (!lowest_kept || *c.priority < *lowest_kept)) lowest_kept = c.priority;
    }
    // Only a shrunk row has to fit: one that cannot fit even at its floors keeps its natural
    // widths and overflows. The half unit matches the shortage that shrinking tolerates.
    if (any_shrunk) {
      EXPECT_LE(used + fixed, row.room + 0.5F) << round;
    }
    // This needs a second loop because the lowest kept priority is known only after the whole row
    // has been read. Yielding children are left out, as they may be dropped for yielding whatever
    // their priority.
    for (std::size_t i = 0; i < n; ++i) {
      // A child dropped by priority never outranks a kept one with a priority.
      if (out[i].dropped && children[i].priority && !children[i].yields && lowest_kept) {
        EXPECT_LE(*children[i].priority, *lowest_kept) << round;
      }
    }
  }
}

TEST(PlanLevels, ChoosesTheWidestLevelThatFits) {
  struct Case {
    const char* name;
    // Each ladder lists one child's possible widths from widest to narrowest, and the answer is an
    // index into it, so 0 means the natural width.
    std::vector<std::vector<float>> ladders;
    float available;
    std::vector<std::size_t> want;
  };
  // Narrowing starts at the last child, then room left over is handed back. For 130, going from 50
  // to 40 still leaves 140, so the first child drops from 100 to 60. That makes 100 in all, and
  // the second can return to 50 for a total of 110. An empty ladder takes no width and stays at
  // level 0.
  const std::vector<Case> cases{
      {"fits narrower", {{100, 60, 30}}, 70, {1}},
      {"fits natural", {{100, 60, 30}}, 200, {0}},
      {"last child narrows first", {{100, 60}, {100, 60}}, 170, {0, 1}},
      {"gives back where room allows", {{100, 60, 30}, {50, 40}}, 130, {1, 0}},
      {"nothing fits: the narrowest", {{100, 60, 30}}, 10, {2}},
      {"empty ladder", {{}, {80, 40}}, 50, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_levels(c.ladders, c.available), c.want) << c.name;
}

}  // namespace
}  // namespace shrink_test
}  // namespace tovrin_ui_contract::layout::body
