// Measuring runs and the cell widths that rows report while they are measured.

#include <gtest/gtest.h>

#include <gui/context.hpp>
#include <tovrin_behavior/columns.hpp>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_testing/harness.hpp"

namespace tovrin_ui_contract::runtime::measure {
namespace measure_test {
namespace {

using tovrin_behavior::columns::ColumnKey;

// Checks two things kept per context: how deep measuring runs are nested, and the widths that
// cells report into the row being measured. Depth rises when a run opens and must be back at its
// old value once the run ends, even after a leak or an exception. Widths go to the last entry of
// `CellWidths::frames`, so the width tests push a frame by hand before reporting and read it back
// through the same memory service.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Measuring, DepthRisesInsideRunsAndComesBackAfterThem) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    EXPECT_EQ(depth(ctx), 0U);
    EXPECT_TRUE(effect(ctx));
    EXPECT_FALSE(active(ctx));
    const int size = measuring(ctx, [&] {
      EXPECT_EQ(depth(ctx), 1U);
      EXPECT_FALSE(effect(ctx));
      EXPECT_TRUE(active(ctx));
      measuring(ctx, [&] { EXPECT_EQ(depth(ctx), 2U); });
      EXPECT_EQ(depth(ctx), 1U);
      return 42;
    });
    EXPECT_EQ(size, 42);
    EXPECT_EQ(depth(ctx), 0U);
    EXPECT_TRUE(effect(ctx));
  });
}

TEST(Measuring, AnInnerRunLeftOpenDoesNotLeaveTheOuterDepthWrong) {
  tovrin_ui_testing::Harness h;
  h.frame([](const gui::Context& ctx) {
    // Raw storage, so no destructor runs at the end of the scope and the depth these objects added
    // is not taken back by them.
    alignas(Open) unsigned char leaked[sizeof(Open)];
    measuring(ctx, [&] {
      // Made in place and never destroyed: the inner run is never closed.
      new (leaked) Open(ctx);
      // Reuses the storage without ending the first object, so two runs stay open: 1 for the outer
      // run plus 2 leaked gives 3.
      new (leaked) Open(ctx);
      EXPECT_EQ(depth(ctx), 3U);
    });
    // Closing the outer run has to restore the depth from before it; merely subtracting one would
    // leave 3 - 1 = 2.
    EXPECT_EQ(depth(ctx), 0U);
  });
}

TEST(Measuring, ARunClosesWhenItsBodyUnwinds) {
  gui::Context ctx;
  // The explicit `int` makes this a body with a result; one that only throws would be deduced as
  // void.
  EXPECT_THROW(measuring(ctx, [&]() -> int { throw std::runtime_error("measure failed"); }), std::runtime_error);
  EXPECT_EQ(depth(ctx), 0U);
}

TEST(CellWidths, EachRowKeepsTheLargestNumberPerColumn) {
  struct Report {
    ColumnKey key;
    float width;
  };
  struct Case {
    const char* what;
    std::vector<Report> reports;
    // Compared by position, so entries stand in the order in which their columns were first
    // reported.
    std::vector<std::pair<ColumnKey, float>> expected;
  };
  const std::string owned_name = "size";
  const std::vector<Case> cases = {
      {"larger wins, either order", {{ColumnKey::index(0), 10}, {ColumnKey::index(0), 30}, {ColumnKey::index(0), 20}},
       {{ColumnKey::index(0), 30}}},
      {"NaN never replaces a number", {{ColumnKey::index(1), 12}, {ColumnKey::index(1), NaN}}, {{ColumnKey::index(1), 12}}},
      {"a number replaces a NaN", {{ColumnKey::index(1), NaN}, {ColumnKey::index(1), 5}}, {{ColumnKey::index(1), 5}}},
      {"static and owned names meet", {{ColumnKey::named("size"), 8}, {ColumnKey::owned(owned_name), 9}},
       {{ColumnKey::named("size"), 9}}},
      {"index 3 and name \"3\" stay apart", {{ColumnKey::index(3), 4}, {ColumnKey::named("3"), 6}},
       {{ColumnKey::index(3), 4}, {ColumnKey::named("3"), 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gui::Context ctx;
    // Without an open row the reports below would be lost.
    toolkit::memory::Service<CellWidths>::run(ctx, [](CellWidths& w) noexcept { w.frames.emplace_back(); });
    for (const auto& r : c.reports) report_cell_width(ctx, r.key, r.width);
    const auto row = toolkit::memory::Service<CellWidths>::run(ctx, [](CellWidths& w) noexcept { return w.frames.back(); });
    // Stops the test on a size mismatch, before the loop could index past the end of `expected`.
    ASSERT_EQ(row.size(), c.expected.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
      EXPECT_EQ(row[i].first, c.expected[i].first) << i;
      // NaN equals nothing, itself included, so a NaN left in the row fails here. For reports NaN
      // then 5, a bare `5 > NaN` test is false and would keep the NaN.
      EXPECT_EQ(row[i].second, c.expected[i].second) << i;
    }
  }
}

TEST(CellWidths, ReportsGoToTheInnermostRowAndAreLostOutsideAny) {
  gui::Context ctx;
  report_cell_width(ctx, ColumnKey::index(0), 50);
  using Service = toolkit::memory::Service<CellWidths>;
  // The early report must not open a row of its own either.
  EXPECT_TRUE(Service::run(ctx, [](CellWidths& w) noexcept { return w.frames.empty(); }));

  Service::run(ctx, [](CellWidths& w) noexcept {
    w.frames.emplace_back();
    w.frames.emplace_back();
  });
  report_cell_width(ctx, ColumnKey::index(0), 7);
  const auto sizes = Service::run(ctx, [](CellWidths& w) noexcept {
    // Outer row first, inner row second: the single report of 7 gives sizes 0 and 1.
    return std::pair(w.frames[0].size(), w.frames[1].size());
  });
  EXPECT_EQ(sizes, std::pair(std::size_t{0}, std::size_t{1}));
}

}  // namespace
}  // namespace measure_test
}  // namespace tovrin_ui_contract::runtime::measure
