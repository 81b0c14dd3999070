/*
 * Checks how a row of items is fitted into a given room: by narrowing the widest, by hiding some
 * behind a reserved space, or by switching items to a compact form and then dropping them. Results
 * hold item indices, so a case reads as who is shown, at which width, and who is hidden. The
 * reserve is reported as 0 when nothing is hidden. Tables compare whole results, which also pins
 * the order of the lists.
 */
#include "tovrin_behavior/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovrin_behavior/sizing.hpp"

namespace tovrin_behavior::fit {
namespace fit_test {

using Shown = std::vector<std::pair<std::size_t, float>>;
using Indices = std::vector<std::size_t>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// The level is what the widest may have once the others keep their widths: 300 - 100 - 50 = 150.
// Rounding must not push the sum past the room, hence the one-sided check beside the near one.
TEST(Squeeze, CutsTheWidestToOneLevelFromBelow) {
  const std::vector<float> w{300, 100, 50};
  const Indices order{0, 1, 2};
  const Shown got = squeeze(w, order, 300, 40);
  ASSERT_EQ(got.size(), 3U);
  EXPECT_LE(got[0].second, 150.0F);
  EXPECT_NEAR(got[0].second, 150.0F, 1e-3);
  EXPECT_EQ(got[1], (std::pair<std::size_t, float>{1, 100}));
  EXPECT_EQ(got[2], (std::pair<std::size_t, float>{2, 50}));
}

// Three items of at least 40 need 120, so a room of 100 is handed out in order as 40, 40 and 20.
// An item of 30 asks for no more than its 30.
TEST(Squeeze, Table) {
  const std::vector<float> w{100, 100, 100, 30};
  struct Case {
    const char* name;
    Indices order;
    float room;
    float least;
    Shown want;
  };
  const Case cases[] = {
      {"fits: nothing cut", {0, 3}, 200, 40, {{0, 100}, {3, 30}}},
      {"least does not fit: the last are cut by the room", {0, 1, 2}, 100, 40, {{0, 40}, {1, 40}, {2, 20}}},
      {"no room at all", {0, 1}, 0, 40, {{0, 0}, {1, 0}}},
      {"narrow items keep their width below least", {3, 0}, 50, 40, {{3, 30}, {0, 20}}},
      {"order is kept; out-of-range counts 0", {9, 2, 1}, 250, 40, {{9, 0}, {2, 100}, {1, 100}}},
  };
  for (const auto& c : cases) EXPECT_EQ(squeeze(w, c.order, c.room, c.least), c.want) << c.name;
}

// Hiding leaves 330 - 30 = 300, and the kept item takes its full 100. The other 200 hold three
// items at the least width of 60 but not four, so 0, 2 and 3 get 66.7 each.
TEST(Fit, PrefixKeepsTheLeadingRunAroundTheKeptItem) {
  const std::vector<float> w(6, 100);
  const Fitted f = fit(w, 1, true, 330, 60, 30);
  ASSERT_EQ(f.showing.size(), 4U);
  EXPECT_EQ(f.showing[1], (std::pair<std::size_t, float>{1, 100}));
  EXPECT_EQ(f.showing[0].first, 0U);
  EXPECT_EQ(f.showing[2].first, 2U);
  EXPECT_EQ(f.showing[3].first, 3U);
  EXPECT_NEAR(f.showing[0].second, 200.0F / 3, 1e-3);
  EXPECT_EQ(f.hidden, (Indices{4, 5}));
  EXPECT_EQ(f.reserve, 30);
}

TEST(Fit, Table) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    std::size_t keep;
    bool prefix;
    float room;
    float least;
    float reserve;
    Fitted want;
  };
  const Case cases[] = {
      {"everything fits", {50, 60}, 0, true, 110, 10, 20, {{{0, 50}, {1, 60}}, {}, 0}},
      {"one item gets the room", {500}, 0, false, 120, 10, 20, {{{0, 120}}, {}, 0}},
      {"prefix: all others squeezed beside the kept", {100, 100, 100}, 2, true, 250, 40, 30,
       {{{0, 75}, {1, 75}, {2, 100}}, {}, 0}},
      {"no prefix: a wide item is skipped, a later narrow one shown", {50, 200, 30}, 0, false, 100, 100, 0,
       {{{0, 50}, {2, 30}}, {1}, 0}},
      {"no prefix: squeezed when least widths fit", {100, 100}, 5, false, 120, 40, 30, {{{0, 60}, {1, 60}}, {}, 0}},
      {"reserve never exceeds the room", {100, 100}, 0, true, 20, 40, 999, {{{0, 0}}, {1}, 20}},
      {"bad widths: NaN and infinity count 0, huge ones 1,000,000", {NaN, INF, 2e6F}, 0, true, 1.5e6F, 10, 0,
       {{{0, 0}, {1, 0}, {2, 1e6F}}, {}, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit(c.widths, c.keep, c.prefix, c.room, c.least, c.reserve), c.want) << c.name;
}

// In the pinned case item 0 takes 50 and leaves 100, so 120 misfits and ends the pass; item 2
// stays hidden although its 10 would fit. Items past the end of the pinned list count as not
// pinned, and 3 and 4 are still placed.
TEST(FitWhole, Table) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    std::size_t keep;
    std::vector<bool> pinned;
    float room;
    float reserve;
    Fitted want;
  };
  const Case cases[] = {
      {"all fit", {10, 20}, 0, {}, 30, 5, {{{0, 10}, {1, 20}}, {}, 0}},
      {"one item, at most the room", {80}, 0, {}, 50, 5, {{{0, 50}}, {}, 0}},
      {"a pinned item that does not fit ends the pinned pass", {50, 120, 10, 30, 20}, 0, {false, true, true}, 150, 0,
       {{{0, 50}, {3, 30}, {4, 20}}, {1, 2}, 0}},
      {"the unpinned pass stops at the first misfit", {40, 10, 60, 5}, 3, {}, 60, 10, {{{0, 40}, {3, 5}}, {1, 2}, 10}},
      {"the kept item is cut to what is left", {500, 10}, 0, {}, 100, 30, {{{0, 70}}, {1}, 30}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_whole(c.widths, c.keep, c.pinned, c.room, c.reserve), c.want) << c.name;
  // Refilled in turn, one fit keeps nothing of the one before.
  Fitted kept{{{9, 9}, {8, 8}, {7, 7}}, {1, 2, 3}, 99};
  for (const auto& c : cases) {
    fit_whole(c.widths, c.keep, c.pinned, c.room, c.reserve, kept);
    EXPECT_EQ(kept, c.want) << c.name << " (refilled)";
  }
}

// Full widths need 100 + 10 + 100 + 20 + 100 = 330, with 10 between items 0 and 1 and 20 where the
// group changes. Compacting item 2 gives 280, then item 0 gives 220. At 150, dropping item 2
// leaves 150 before the overflow control is added, so item 0 goes too.
TEST(FitItems, CompactsFromTheEndThenDropsDroppables) {
  const std::vector<FitItem> items{
      {true, 40, 100, 0, FitKeep::Droppable},
      {false, 0, 100, 0, FitKeep::Kept},
      {true, 50, 100, 1, FitKeep::Droppable},
  };
  struct Case {
    float room;
    ItemsFit want;
  };
  const Case cases[] = {
      {330, {{0, 1, 2}, {}, {}}},
      {300, {{0, 1, 2}, {}, {2}}},
      {250, {{0, 1, 2}, {}, {0, 2}}},
      {150, {{1}, {0, 2}, {}}},  // with the overflow control (30) and its gap
      {50, {{1}, {0, 2}, {}}},   // a kept item stays even when the row still overflows
  };
  for (const auto& c : cases) EXPECT_EQ(fit_items(items, c.room, 10, 20, 30), c.want) << c.room;
}

// The absent item already calls for the overflow control: 50 + 10 + 30 = 90 fits, while 89 drops
// the other item as well.
TEST(FitItems, AbsentItemsStartHiddenAndCountTheOverflow) {
  const std::vector<FitItem> items{{false, 0, 50, 0, FitKeep::Droppable}, {false, 0, 50, 0, FitKeep::Absent}};
  EXPECT_EQ(fit_items(items, 90, 10, 10, 30), (ItemsFit{{0}, {1}, {}}));
  EXPECT_EQ(fit_items(items, 89, 10, 10, 30), (ItemsFit{{}, {0, 1}, {}}));
  EXPECT_EQ(fit_items(items, 60, 10, 10, INF), (ItemsFit{{0}, {1}, {}}));  // a non-finite overflow adds nothing
  EXPECT_EQ(fit_items(items, 60, NaN, -5, 0), (ItemsFit{{0}, {1}, {}}));
}

TEST(Proposal, DebugForm) {
  using sizing::Proposal;
  EXPECT_EQ(fmt::format("{}", Proposal{Proposal::Ideal{}}), "Ideal");
  EXPECT_EQ(fmt::format("{}", Proposal{Proposal::Min{}}), "Min");
  EXPECT_EQ(fmt::format("{}", Proposal{Proposal::Width{120.5F}}), "Width(120.5)");
  EXPECT_EQ(fmt::format("{}", Proposal{Proposal::Size{3, 4}}), "Size(3, 4)");
  // The alternative counts as well as the numbers: a width of 1 is not a size of 1 by 0.
  EXPECT_NE((Proposal{Proposal::Width{1}}), (Proposal{Proposal::Size{1, 0}}));
}

}  // namespace fit_test
}  // namespace tovrin_behavior::fit
