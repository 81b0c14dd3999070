/*
 * Checks a list layout that keeps one default extent plus an entry for each line that differs from
 * it, with that line's start. The first tests work out starts, hits and cells by hand for
 * measured, fixed and fitted items and for columns. The last one drives the layout with random
 * changes and compares it, after each, with a plain array that adds up extents from the start.
 * Extents there are whole numbers, so exact comparison holds.
 */
#include "tovrin_behavior/item_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tovrin_behavior/item_source.hpp"

namespace tovrin_behavior::item_layout {
namespace item_layout_test {

using columns::ColumnKey;
using geom::Pos2;
using geom::Rect;
using geom::Scroll;

Sized auto_hint() { return {Sized::Auto{}}; }
Sized fixed(float e) { return {Sized::Fixed{e}}; }

SpanLayout autos(std::size_t n, float extent, float width = 300) {
  return SpanLayout::sized(n, [](std::size_t) { return auto_hint(); }, width, extent);
}

std::vector<std::size_t> visible(const ItemLayout& l, double y, float h) {
  std::vector<std::size_t> out;
  l.visible(Scroll{0, y}, {100, h}, out);
  return out;
}

// From 105 to 155 the window touches items 5 (100 to 120) through 7 (140 to 160). A window that
// starts at the very end, 20000, shows none, and one that begins above the list is cut to its top.
TEST(SpanLayout, UniformAutoItemsKeepNoExceptions) {
  const SpanLayout l = autos(1000, 20);
  EXPECT_TRUE(l.lines->index.entries.empty());
  EXPECT_EQ(l.content_size(), (geom::Vec2{300, 20000}));
  EXPECT_EQ(visible(l, 105, 50), (std::vector<std::size_t>{5, 6, 7}));
  EXPECT_EQ(visible(l, 19990, 500), (std::vector<std::size_t>{999}));
  EXPECT_EQ(visible(l, 20000, 50), (std::vector<std::size_t>{}));
  EXPECT_EQ(visible(l, -40, 50), (std::vector<std::size_t>{0}));
  EXPECT_EQ(l.nav(), tovrin_behavior::nav::step::NavShape::Kind::Linear);
}

// Item 3 grows from 20 to 30, so it stays at 3 * 20 = 60 while item 4 moves to 90 and the total to
// 20010. Setting it back to 20 must erase the entry, since the index holds nothing but lines that
// differ from the default.
TEST(SpanLayout, MeasuringMovesLaterItemsAndEqualToDefaultRemovesTheEntry) {
  SpanLayout l = autos(1000, 20);
  l.set_height(3, 30);
  ASSERT_EQ(l.lines->index.entries.size(), 1U);
  EXPECT_EQ(l.lines->index.entries[0], (LineIndex::Entry{60, 3, 30}));
  EXPECT_EQ(l.rect(3, {}), (Rect{{0, 60}, {300, 90}}));
  EXPECT_EQ(l.rect(4, {}), (Rect{{0, 90}, {300, 110}}));
  EXPECT_EQ(l.content_size().y, 20010);
  l.set_height(3, 20);
  EXPECT_TRUE(l.lines->index.entries.empty());
  EXPECT_EQ(l.rect(4, {}), (Rect{{0, 80}, {300, 100}}));

  l.set_height(7, -5);  // stored as 0: an exception, since the default is not 0
  EXPECT_EQ(l.lines->index.entries, (std::vector<LineIndex::Entry>{{140, 7, 0}}));
  // NaN is stored as 0 too, so it can't spread into later starts.
  l.set_height(8, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(l.lines->index.entries.size(), 2U);
  EXPECT_EQ(l.lines->index.entries[1].extent, 0.0);
}

// The starts follow from the extents 20, 40, 50 and 33: item 1 at 20, item 2 at 60, item 3 at 110.
// Pair takes its second number as the extent here.
TEST(SpanLayout, OnlyAutoItemsAreMeasured) {
  std::vector<Sized> hints{auto_hint(), fixed(40), {Sized::Aspect{4}}, {Sized::Pair{5, 33}}, {Sized::Aspect{0}}};
  SpanLayout l = SpanLayout::sized(hints.size(), [&](std::size_t i) { return hints[i]; }, 200, 20);
  // Aspect 4 over width 200 is 50; aspect 0 falls back to the default.
  EXPECT_EQ(l.lines->index.entries,
            (std::vector<LineIndex::Entry>{{20, 1, 40}, {60, 2, 50}, {110, 3, 33}}));
  EXPECT_TRUE(l.is_auto(0));
  EXPECT_FALSE(l.is_auto(1));
  EXPECT_FALSE(l.is_auto(99));
  l.set_height(1, 99);
  // The callback offers 99 for whichever item is asked, yet only item 0 may change: the hint
  // decides who is measured.
  l.measured([](std::size_t) { return 99.0F; });
  EXPECT_EQ(l.lines->index.extent_of(1), 40);
  EXPECT_EQ(l.lines->index.extent_of(0), 99);
  EXPECT_EQ(l.lines->index.extent_of(4), 20);  // Aspect 0 is not Auto
  EXPECT_EQ(l.content_size().y, 99 + 40 + 50 + 33 + 20);
}

TEST(SpanLayout, MeasuredInOneBatch) {
  SpanLayout l = autos(10, 10);
  l.set_height(2, 50);
  l.set_height(6, 70);
  // 2 goes back to the default, 4 is new, 6 is not answered and keeps its extent, NaN counts as 0.
  l.measured([](std::size_t i) -> std::optional<float> {
    if (i == 2) return 10.0F;
    if (i == 4) return 25.0F;
    if (i == 8) return std::numeric_limits<float>::quiet_NaN();
    return std::nullopt;
  });
  // Item 6 keeps its 70, but its start must be worked out anew: 4 * 10 + 25 + 10 = 75. Item 8
  // follows at 75 + 70 + 10 = 155.
  EXPECT_EQ(l.lines->index.entries,
            (std::vector<LineIndex::Entry>{{40, 4, 25}, {75, 6, 70}, {155, 8, 0}}));
}

// Heights are 30 and nine times 20, so the total is 210 and item 2 covers 50 to 70. Its fit of 100
// makes x 150 a miss there, while item 3 at y 75 still takes it.
TEST(SpanLayout, HitMissesOutsideTheLinesAndRightOfAFit) {
  SpanLayout l = autos(10, 20);
  l.set_height(0, 30);
  struct Case {
    const char* name;
    Pos2 p;
    std::optional<std::size_t> want;
  };
  l.set_fit(2, 100);
  const Case cases[] = {
      {"above the first line", {5, -0.5F}, std::nullopt},
      {"first line", {5, 0}, 0},
      {"at the total extent", {5, 210}, std::nullopt},
      {"just above the total", {5, 209.5F}, 9},
      {"line boundary belongs to the next", {5, 30}, 1},
      {"right of a fit", {150, 55}, std::nullopt},
      {"left of a fit", {99, 55}, 2},
      {"same x on an item without a fit", {150, 75}, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(l.hit(c.p, {}), c.want) << c.name;

  SpanLayout plain;
  plain.count = 4;
  plain.extent = 10;
  plain.width = 50;
  EXPECT_EQ(plain.hit({1, 39.9F}, {}), 3U);
  EXPECT_EQ(plain.hit({1, 40}, {}), std::nullopt);
  EXPECT_EQ(plain.hit({1, 5}, {0, -6}), std::nullopt);
  EXPECT_EQ(plain.hit({1, std::numeric_limits<float>::quiet_NaN()}, {}), std::nullopt);
  EXPECT_EQ(plain.rect(2, {3, 5}), (Rect{{-3, 15}, {47, 25}}));
}

TEST(SpanLayout, RectOfAFitTakesTheNarrowerWidth) {
  SpanLayout l = autos(3, 10, 200);
  l.set_fit(1, 80);
  l.set_fit(2, 500);
  EXPECT_EQ(l.rect(1, {}).max.x, 80);
  EXPECT_EQ(l.rect(2, {}).max.x, 200);
  // A NaN width must lose to the fit instead of spreading into the rect.
  l.width = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(l.rect(1, {}).max.x, 80);
  l.set_fit(1, std::nullopt);
  EXPECT_TRUE(l.fits.find(1) == l.fits.end());
}

// Columns of 50 and 30 lie side by side from x 0, and a scroll of 5 shifts them to -5 and 45. The
// content width grows to a sum of 270 but doesn't shrink to 80, and a NaN column leaves it at 270.
TEST(SpanLayout, ColumnsSplitLinesAndNeverNarrowTheContent) {
  SpanLayout l = autos(3, 10, 200);
  const std::vector<std::pair<ColumnKey, float>> cols{{ColumnKey::named("name"), 50}, {ColumnKey::index(1), 30}};
  l.set_columns(cols);
  EXPECT_EQ(l.width, 200);  // 80 is narrower
  Cells cells;
  l.cells(1, {5, 0}, cells);
  ASSERT_EQ(cells.size(), 2U);
  EXPECT_EQ(cells[0], (std::pair{ColumnKey::owned("name"), Rect{{-5, 10}, {45, 20}}}));
  EXPECT_EQ(cells[1], (std::pair{ColumnKey::index(1), Rect{{45, 10}, {75, 20}}}));

  EXPECT_EQ(l.column_at({49.9F, 0}, {}), 0U);
  EXPECT_EQ(l.column_at({50, 0}, {}), 1U);  // a right edge belongs to the next column
  EXPECT_EQ(l.column_at({80, 0}, {}), std::nullopt);
  EXPECT_EQ(l.column_at({-1, 0}, {}), std::nullopt);
  EXPECT_EQ(l.column_at({40, 0}, {15, 0}), 1U);
  EXPECT_EQ(l.column_key(1), ColumnKey::index(1));
  EXPECT_EQ(l.column_key(2), std::nullopt);

  const std::vector<std::pair<ColumnKey, float>> wide{{ColumnKey::index(0), 150}, {ColumnKey::index(1), 120}};
  l.set_columns(wide);
  EXPECT_EQ(l.width, 270);
  const std::vector<std::pair<ColumnKey, float>> broken{{ColumnKey::index(0), std::numeric_limits<float>::quiet_NaN()}};
  l.set_columns(broken);
  EXPECT_EQ(l.width, 270);
}

TEST(ColumnKeys, NamesCompareByTextAndNeverEqualIndexes) {
  EXPECT_EQ(ColumnKey::named("size"), ColumnKey::owned("size"));
  EXPECT_EQ(std::hash<ColumnKey>{}(ColumnKey::named("size")), std::hash<ColumnKey>{}(ColumnKey::owned("size")));
  EXPECT_NE(ColumnKey::index(0), ColumnKey::owned(""));
  EXPECT_NE(ColumnKey::index(1), ColumnKey::index(2));
}

TEST(LineIndex, SpanTable) {
  // Default 10 with lines 2 (extent 30) and 5 (extent 0): starts 0 10 20 50 60 70 70 80 90 100, total 110.
  LineIndex index{{}, 10, 10};
  index.set(2, 30);
  index.set(5, 0);
  ASSERT_EQ(index.total(), 110);
  struct Case {
    double start;
    double end;
    std::pair<std::uint32_t, std::uint32_t> want;
  };
  const Case cases[] = {
      {0, 10, {0, 1}},     {0, 10.5, {0, 2}},  {25, 26, {2, 3}},  {49.9, 50, {2, 3}}, {50, 51, {3, 4}},
      {65, 75, {4, 7}},    {70, 71, {6, 7}},   {109, 500, {9, 10}}, {110, 130, {0, 0}}, {-5, 5, {0, 1}},
      {30, 30, {0, 0}},    {40, 20, {0, 0}},   {0, 1e12, {0, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(index.span(c.start, c.end), c.want) << c.start << " " << c.end;
  index.set(10, 99);  // past the end: ignored
  EXPECT_EQ(index.entries.size(), 2U);
}

// The plain model: one extent per line, starts by prefix sums.
struct Model {
  std::vector<double> ext;
  std::vector<bool> autos;
  // The default extent, which decides what the index has to store.
  double d = 0;

  double start(std::size_t line) const {
    double s = 0;
    for (std::size_t i = 0; i < line && i < ext.size(); ++i) s += ext[i];
    return s;
  }
  double total() const { return start(ext.size()); }
  std::pair<std::uint32_t, std::uint32_t> span(double s, double e) const {
    // Written as a negation so that NaN ends also give an empty span.
    if (!(s < e)) return {0, 0};
    s = std::max(s, 0.0);
    if (s >= total()) return {0, 0};
    std::uint32_t first = 0;
    // At 0 the first line is taken even when it has no extent. Elsewhere the search needs a line
    // that ends beyond s, so it skips empty lines that lie at s.
    if (s != 0) {
      double at = 0;
      for (std::size_t l = 0; l < ext.size(); ++l) {
        if (at + ext[l] > s) {
          first = static_cast<std::uint32_t>(l);
          break;
        }
        at += ext[l];
      }
    }
    std::uint32_t end = 0;
    double at = 0;
    for (std::size_t l = 0; l < ext.size(); ++l) {
      // The last line that starts before e wins, so empty lines inside the range are counted.
      if (at < e) end = static_cast<std::uint32_t>(l + 1);
      at += ext[l];
    }
    return {first, std::max(first, end)};
  }
};

// A failed ASSERT leaves just this function, so the caller goes on with the next operation. The
// step is the round times 1000 plus the operation counted from 1, with 0 for the state before the
// first.
void expect_matches(const SpanLayout& l, const Model& m, std::mt19937& rng, int step) {
  const LineIndex& index = l.lines->index;
  // The invariant: exactly the non-default lines, in order, at their exact starts.
  std::vector<LineIndex::Entry> want;
  for (std::size_t i = 0; i < m.ext.size(); ++i) {
    // A line at the default must have no entry, even if it was fixed to that value.
    if (m.ext[i] != m.d) want.push_back({m.start(i), static_cast<std::uint32_t>(i), m.ext[i]});
  }
  ASSERT_EQ(index.entries, want) << "step " << step;
  ASSERT_EQ(l.content_size().y, static_cast<float>(m.total())) << "step " << step;
  // Reaches 50 past both ends, so windows above and below the content can come up.
  std::uniform_int_distribution<int> y_dist(-50, static_cast<int>(m.total()) + 50);
  std::uniform_int_distribution<int> h_dist(0, 200);
  for (int probe = 0; probe < 20; ++probe) {
    // Whole numbers can land on a line boundary; the halves never do, as extents are whole.
    const double y = y_dist(rng) + (probe % 2 == 0 ? 0.0 : 0.5);
    const float h = static_cast<float>(h_dist(rng));
    ASSERT_EQ(index.span(y, y + h), m.span(y, y + h)) << "step " << step << " y " << y << " h " << h;
    std::vector<std::size_t> got;
    l.visible(Scroll{0, y}, {10, h}, got);
    const auto [a, b] = m.span(y, y + h);
    std::vector<std::size_t> expected;
    for (std::size_t i = a; i < b; ++i) expected.push_back(i);
    ASSERT_EQ(got, expected) << "step " << step << " y " << y;
    const auto hit = l.hit({0, static_cast<float>(y)}, {});
    if (y >= 0 && y < m.total()) {
      // The span's first line depends on y alone, so the height of 1 only keeps the range from
      // being empty.
      ASSERT_EQ(hit, m.span(y, y + 1).first) << "step " << step << " y " << y;
    } else {
      ASSERT_EQ(hit, std::nullopt) << "step " << step << " y " << y;
    }
  }
  // With no lines, size() - 1 would wrap round to a huge index.
  if (!m.ext.empty()) {
    const std::size_t i = std::uniform_int_distribution<std::size_t>(0, m.ext.size() - 1)(rng);
    const Rect r = l.rect(i, Scroll{0, 7});
    ASSERT_EQ(r.min.y, static_cast<float>(m.start(i) - 7)) << "step " << step;
    ASSERT_EQ(r.max.y, static_cast<float>(m.start(i) - 7 + m.ext[i])) << "step " << step;
  }
}

TEST(SpanLayout, AgreesWithAPlainArrayUnderRandomMeasureSetAndScroll) {
  // The fixed seed repeats the same run, though the distributions may draw other numbers with
  // another standard library.
  std::mt19937 rng(20261216);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 120)(rng);
    const double d = std::uniform_int_distribution<int>(1, 30)(rng);
    Model m;
    m.d = d;
    std::vector<Sized> hints;
    for (std::size_t i = 0; i < n; ++i) {
      // About six in ten items are auto. Kind 7 is fixed at the default and so must get no entry,
      // and kinds 8 and 9 end up with an extent of 0.
      const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      const float e = static_cast<float>(std::uniform_int_distribution<int>(0, 40)(rng));
      if (kind < 6) {
        hints.push_back(auto_hint());
        m.ext.push_back(d);
      } else if (kind < 8) {
        hints.push_back(fixed(kind == 6 ? e : static_cast<float>(d)));
        m.ext.push_back(kind == 6 ? e : d);
      } else {
        hints.push_back({Sized::Pair{1, -e}});  // negative: stored as 0
        m.ext.push_back(0);
      }
      m.autos.push_back(kind < 6);
    }
    SpanLayout l = SpanLayout::sized(n, [&](std::size_t i) { return hints[i]; }, 100, static_cast<float>(d));
    expect_matches(l, m, rng, round * 1000);
    for (int op = 0; op < 30; ++op) {
      const int what = std::uniform_int_distribution<int>(0, 2)(rng);
      // Goes up to n + 2 so that indices past the end come up, which must change nothing.
      const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n + 2)(rng);
      const int pick = std::uniform_int_distribution<int>(-5, 45)(rng);
      const double e = pick > 40 ? d : pick;  // the default comes up often, to remove entries
      if (what == 0) {
        l.set_height(i, static_cast<float>(e));
        if (i < n && m.autos[i]) m.ext[i] = std::max(e, 0.0);
      } else if (what == 1) {
        // Sets the index directly, past the auto check, so fixed lines change here as well.
        l.lines->index.set(static_cast<std::uint32_t>(i), e);
        if (i < n) m.ext[i] = std::max(e, 0.0);
      } else {
        // The answers are drawn before the call, so the layout and the model use the same ones
        // however often the callback is asked.
        std::vector<std::optional<float>> answers(n);
        for (auto& a : answers) {
          if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            const int v = std::uniform_int_distribution<int>(-5, 45)(rng);
            a = static_cast<float>(v > 40 ? d : v);
          }
        }
        l.measured([&](std::size_t k) { return answers[k]; });
        for (std::size_t k = 0; k < n; ++k) {
          if (m.autos[k] && answers[k]) m.ext[k] = std::max<double>(*answers[k], 0.0);
        }
      }
      expect_matches(l, m, rng, round * 1000 + op + 1);
    }
  }
}

}  // namespace item_layout_test
}  // namespace tovrin_behavior::item_layout
