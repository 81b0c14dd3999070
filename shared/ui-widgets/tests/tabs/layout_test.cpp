// The strip layout: which tabs, ghosts and end controls it shows where, what it reports, and when it
// fits again.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_widgets/tabs/strip/layout.hpp"

namespace layout_test {

using namespace tovrin_ui_widgets::tabs::strip;
using tovrin_behavior::geom::Pos2;
using tovrin_behavior::geom::Scroll;
using tovrin_behavior::geom::Vec2;

// The report is a handle shared with the layout: what the layout writes while fitting is read
// through this copy, even after the layout has been moved.
struct Built {
  SharedReport report;
  StripLayout layout;
};

// Sets the widths one tab at a time, as a caller would, so the layout passes through partly known
// states before the final fit. An empty least list means 0 for every tab; otherwise it needs one
// entry per width.
Built built(std::vector<float> widths, std::vector<float> least, Fitting fitting, float view, float height = 20.0F) {
  SharedReport report;
  StripLayout layout(widths.size(), std::move(fitting), report, {}, view, height);
  for (std::size_t i = 0; i < widths.size(); ++i) layout.set_tab_widths(i, widths[i], least.empty() ? 0.0F : least[i]);
  return {report, std::move(layout)};
}

// Without a chosen index the fit gets NO_INDEX, which makes it favour the last tab in the cases
// below.
Fitting mode(FitMode fit_mode, std::size_t chosen = NO_INDEX) {
  Fitting f;
  f.fit_mode = fit_mode;
  f.chosen_index = chosen;
  return f;
}

// Expected places are index, x and width. Indices refer to the full list, so a shown tab keeps its
// number when those before it are hidden.
struct FitCase {
  std::string name;
  std::vector<float> widths;
  std::vector<float> least;
  Fitting fitting;
  float view;
  std::vector<TabPlace> tabs;
  std::vector<std::size_t> hidden;
  float overflow;
};

TEST(TabsStripLayout, FitsTabsWholeOrSqueezedAndReportsWhatItHid) {
  // In the second case 50 + 200 passes 150, and tab 2 is hidden too although its 30 would fit. In
  // the third, the last tab and the first take 100 and the overflow control 20, exactly 120. When
  // squeezing into 250, the last tab keeps 100 and the other two share 150, 75 each, above their
  // least of 40. In 150, the last tab and the overflow control leave 30, less than that least, so
  // both others are hidden.
  const std::vector<FitCase> cases{
      {"all fit: full widths, nothing reserved", {50, 60, 70}, {}, mode(FitMode::Whole, 0), 300,
       {{0, 0, 50}, {1, 50, 60}, {2, 110, 70}}, {}, 0},
      {"a wide tab hides every later one in the whole fit", {50, 200, 30}, {}, mode(FitMode::Whole, 0), 150,
       {{0, 0, 50}}, {1, 2}, 20},
      {"no chosen tab: the whole fit keeps the last first", {50, 50, 50}, {}, mode(FitMode::Whole), 120,
       {{0, 0, 50}, {2, 50, 50}}, {1}, 20},
      {"squeezing beside the chosen tab when all fit capped", {100, 100, 100}, {40, 40, 40}, mode(FitMode::Squeeze), 250,
       {{0, 0, 75}, {1, 75, 75}, {2, 150, 100}}, {}, 0},
      {"no chosen tab: the squeezing fit keeps the last, the rest to the menu", {100, 100, 100}, {40, 40, 40},
       mode(FitMode::Squeeze), 150, {{2, 0, 100}}, {0, 1}, 20},
      {"a single tab that does not fit is squeezed to the room", {300}, {}, mode(FitMode::Whole, 0), 120, {{0, 0, 120}}, {}, 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Built b = built(c.widths, c.least, c.fitting, c.view);
    const Report r = b.report.copy();
    EXPECT_EQ(r.tabs, c.tabs);
    EXPECT_EQ(r.hidden, c.hidden);
    EXPECT_FLOAT_EQ(r.overflow_width, c.overflow);
    for (const TabPlace& t : c.tabs) {
      EXPECT_TRUE(b.layout.shown(t.index));
      // The bottom edge of 20 is the default height that built() passes.
      EXPECT_EQ(b.layout.rect(t.index, Scroll{}), (StripLayout::Rect{{t.x, 0}, {t.x + t.width, 20}}));
    }
    for (const std::size_t h : c.hidden) {
      EXPECT_FALSE(b.layout.shown(h));
      EXPECT_FLOAT_EQ(b.layout.start(h), c.view);  // parked at the right edge
    }
    // Hidden tabs have a start position too, so the count checks that they are left out of the
    // visible list.
    std::vector<std::size_t> visible;
    b.layout.visible({}, {}, visible);
    EXPECT_EQ(visible.size(), c.tabs.size());
  }
}

TEST(TabsStripLayout, ZeroItemsAnswerTheViewAndHitNothing) {
  Built b = built({}, {}, mode(FitMode::Whole), 200);
  EXPECT_EQ(b.layout.content_size(), (Vec2{200, 20}));
  EXPECT_FALSE(b.layout.hit({10, 10}, {}));
  EXPECT_FALSE(b.layout.drop_hit({10, 10}, {}));
  // Row 0 exists even without items and has length 0; row 1 does not exist and gives no value. The
  // two answers must stay distinct.
  EXPECT_EQ(b.layout.row_len(0), 0U);
  EXPECT_FALSE(b.layout.row_len(1));
  const Report r = b.report.copy();
  EXPECT_TRUE(r.tabs.empty());
  EXPECT_TRUE(r.hidden.empty());
  EXPECT_TRUE(r.ghosts.empty());
}

TEST(TabsStripLayout, HitsShownTabsInsideTheRowOnly) {
  Built b = built({50, 200, 30}, {}, mode(FitMode::Whole, 0), 150);
  // The answer is optional: index 0 is a valid hit, and a miss has no value.
  EXPECT_EQ(b.layout.hit({10, 5}, {}), 0U);
  // Tab 0 spans 0 to 50; a scroll of -20 shifts it to 20 to 70, so x = 60 now falls on it.
  EXPECT_EQ(b.layout.hit({60, 5}, Scroll{-20, 0}), 0U);  // scrolled, the tab moved right
  EXPECT_FALSE(b.layout.hit({10, 25}, {}));               // below the row
  EXPECT_FALSE(b.layout.hit({100, 5}, {}));               // where the hidden tabs would be
}

TEST(TabsStripLayout, GhostsTakeLanesBeforeTheirTabAndOnlyKnownOnes) {
  Fitting f = mode(FitMode::Whole, 0);
  // Each entry is a ghost, the tab it stands before and its width. The lanes run: 5 for ghost 7,
  // tab 0 from 5 to 55, ghost 0 to 85, tab 1 to 135, ghost 2 to 145. Ghost 7 is not reported, yet
  // its lane still takes room.
  f.fading = {{0, 1, 30}, {2, 9, 10}, {7, 0, 5}};  // the last names a ghost beyond the list
  f.ghost_count = 3;
  Built b = built({50, 50}, {}, f, 300);
  const Report r = b.report.copy();
  EXPECT_EQ(r.tabs, (std::vector<TabPlace>{{0, 5, 50}, {1, 85, 50}}));
  // The list has one slot per ghost in ghost_count, indexed by ghost and not by lane order.
  ASSERT_EQ(r.ghosts.size(), 3U);
  EXPECT_EQ(r.ghosts[0], (std::pair{55.0F, 30.0F}));
  EXPECT_FALSE(r.ghosts[1]);  // no lane was given for it
  EXPECT_EQ(r.ghosts[2], (std::pair{135.0F, 10.0F}));  // its position is clamped to the end
  EXPECT_FLOAT_EQ(r.used, 145.0F);
}

TEST(TabsStripLayout, EndControlsSitRightAlignedAndShortenFromTheLast) {
  struct Case {
    float view;
    std::vector<EndPlace> ends;
    float ends_width;
  };
  // Each control takes its width plus a gap of 4, and the tabs need 200. At full width the ends
  // take 168, and 368 fits in 400. In 330 the last control drops to 20, so the ends take 108 and
  // the total is 308. That passes 300, so there both shorten and the ends take 48. The first
  // control starts at the view less the ends' width plus one gap: 400 - 168 + 4 = 236.
  const std::vector<Case> cases{
      {400, {{0, 236, 80, false}, {1, 320, 80, false}}, 168},
      {330, {{0, 226, 80, false}, {1, 310, 20, true}}, 108},
      {300, {{0, 256, 20, true}, {1, 280, 20, true}}, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Fitting f = mode(FitMode::Whole, 0);
    f.end_gap = 4;
    f.end_fits = {{true, 20, 80, 0, tovrin_behavior::fit::FitKeep::Kept}, {true, 20, 80, 0, tovrin_behavior::fit::FitKeep::Kept}};
    Built b = built({100, 100}, {}, f, c.view);
    const Report r = b.report.copy();
    EXPECT_EQ(r.ends, c.ends);
    EXPECT_FLOAT_EQ(r.ends_width, c.ends_width);
    // The controls give way before the tabs do: both tabs stay shown at every width.
    EXPECT_EQ(r.tabs.size(), 2U);
  }
}

TEST(TabsStripLayout, SettersRefitOnlyOnRealChanges) {
  Built b = built({50, 60}, {10, 10}, mode(FitMode::Whole, 0), 300);
  const auto refits = b.layout.refits();
  // Floats near 50 are about 4e-6 apart, so adding 1e-8 gives exactly 50 again.
  b.layout.set_tab_widths(0, 50.0F + 1e-8F, 10.0F);
  b.layout.set_tab_widths(5, 99.0F, 1.0F);  // beyond the items
  b.layout.set_view({300, 0});
  // The strip was built with height 20 already, yet the first height set for an item still counts
  // as one refit. Repeating it below does not.
  b.layout.set_height(0, 20);
  b.layout.set_height(0, 10);  // smaller: kept
  EXPECT_EQ(b.layout.refits(), refits + 1);  // the first height only
  const auto settled = b.layout.refits();
  b.layout.set_height(0, 20);
  EXPECT_EQ(b.layout.refits(), settled);
  b.layout.set_tab_widths(0, 51.0F, 10.0F);
  EXPECT_EQ(b.layout.refits(), settled + 1);
  EXPECT_FLOAT_EQ(b.layout.widths()[0], 51.0F);
  b.layout.set_view({250, 0});
  EXPECT_EQ(b.layout.refits(), settled + 2);
}

TEST(TabsStripLayout, NotANumberKeepsTheOtherOperand) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Built b = built({50, 60}, {}, mode(FitMode::Whole, 0), 300);
  // The two values are judged separately: the NaN width leaves 50 in place while the least of 12
  // from the same call is taken.
  b.layout.set_tab_widths(0, nan, 12.0F);
  EXPECT_FLOAT_EQ(b.layout.widths()[0], 50.0F);
  EXPECT_FLOAT_EQ(b.layout.least()[0], 12.0F);
  b.layout.set_height(0, 30.0F);
  b.layout.set_height(0, nan);
  EXPECT_FLOAT_EQ(b.layout.height(), 30.0F);
  // A NaN view becomes 0 instead of keeping the old 300, which keeps NaN out of the tab
  // rectangles.
  b.layout.set_view({nan, 0});
  EXPECT_FLOAT_EQ(b.layout.view(), 0.0F);
  EXPECT_FALSE(std::isnan(b.layout.rect(0, {}).max.x));
}

TEST(TabsStripLayout, HeightOnlyGrowsOnceKnownAndMeasuredTakesTheTallest) {
  // A starting height of 0 stands for not yet known.
  Built b = built({50, 60, 70}, {}, mode(FitMode::Whole, 0), 300, 0.0F);
  EXPECT_FALSE(b.layout.height_known());
  b.layout.set_height(0, 30.0F);
  b.layout.set_height(2, 20.0F);
  EXPECT_FLOAT_EQ(b.layout.height(), 30.0F);
  EXPECT_TRUE(b.layout.height_known());
  // Unlike set_height, this may lower the height: items 0 and 2 report 10 and 12, item 1 reports
  // nothing and is skipped, and the 30 from before gives way to 12.
  b.layout.measured([](std::size_t i) -> std::optional<float> {
    if (i == 1) return std::nullopt;
    return 10.0F + static_cast<float>(i);
  });
  EXPECT_FLOAT_EQ(b.layout.height(), 12.0F);  // the tallest the items report, not the larger
  EXPECT_EQ(b.layout.content_size(), (Vec2{300, 12}));
}

TEST(TabsStripLayout, AMeasuringRunFitsButLeavesTheReport) {
  tovrin_ui_testing::Harness h;
  h.frame([&](const gui::Context& ctx) {
    SharedReport report;
    // This layout gets a live context, where built() passes an empty one, because it has to notice
    // that a measuring run is under way.
    StripLayout layout(2, mode(FitMode::Whole, 0), report, gui::WeakContext(ctx), 300, 20);
    layout.set_tab_widths(0, 50, 0);
    layout.set_tab_widths(1, 60, 0);
    const Report before = report.copy();
    tovrin_ui_contract::runtime::measure::measuring(ctx, [&] { layout.set_view({80, 0}); });
    // The fit itself did happen: 50 + 60 does not fit in 80, so tab 1 is hidden although the
    // report still tells the earlier state.
    EXPECT_FALSE(layout.shown(1));
    EXPECT_EQ(report.copy(), before);
    // The width has to differ from the measured 80: setting an unchanged view does not refit, so
    // nothing new would reach the report.
    layout.set_view({70, 0});
    EXPECT_NE(report.copy(), before);
  });
}

}  // namespace layout_test
