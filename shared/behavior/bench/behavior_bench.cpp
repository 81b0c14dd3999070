/*
 * Times a span layout of a million items and one step of spatial navigation over a grid of tiles.
 * The scroll, set-height and measured-batch cases build the same layout with 100,000 exceptions
 * before their timed loops, so its construction is not counted. The sized case builds its layout
 * inside the loop, because construction is what it times.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "tovrin_behavior/item_layout.hpp"
#include "tovrin_behavior/nav/step.hpp"

namespace {

using namespace tovrin_behavior;
using item_layout::Sized;
using item_layout::SpanLayout;

constexpr std::size_t ITEMS = 1'000'000;

// Every item is measured; one in ten differs from the default (100,000 exceptions).
SpanLayout measured_layout() {
  SpanLayout l = SpanLayout::sized(ITEMS, [](std::size_t) { return Sized{}; }, 800, 24);
  // Items without a value keep the default. Heights cycle from 24 to 60: item 250 gets 24 + 25 %
  // 37 = 49, and item 370 is back at 24.
  l.measured([](std::size_t i) -> std::optional<float> {
    if (i % 10 != 0) return std::nullopt;
    return static_cast<float>(24 + (i / 10) % 37);
  });
  return l;
}

void BM_SpanLayoutSized(benchmark::State& state) {
  for (auto _ : state) {
    SpanLayout l = SpanLayout::sized(
        ITEMS, [](std::size_t i) { return i % 10 == 0 ? Sized{Sized::Fixed{30}} : Sized{}; }, 800, 24);
    benchmark::DoNotOptimize(l.content_size());
  }
}
BENCHMARK(BM_SpanLayoutSized)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the visible items, their rectangles, and a hit under the pointer.
void BM_SpanLayoutScrollFrame(benchmark::State& state) {
  const SpanLayout l = measured_layout();
  const double total = l.content_size().y;
  std::vector<std::size_t> shown;
  double y = 0;
  for (auto _ : state) {
    // A step longer than the 900-high view brings other items into sight each frame; past the end
    // it starts again at the top.
    y += 997.3;
    if (y > total) y = 0;
    shown.clear();
    l.visible({0, y}, {800, 900}, shown);
    float sum = 0;
    for (const std::size_t i : shown) sum += l.rect(i, {0, y}).min.y;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(l.hit({10, 450}, {0, y}));
  }
}
BENCHMARK(BM_SpanLayoutScrollFrame);

// Measuring one newly shown line among 100,000 exceptions rewrites the offsets after it.
void BM_SpanLayoutSetHeight(benchmark::State& state) {
  SpanLayout l = measured_layout();
  std::size_t i = 1;
  for (auto _ : state) {
    // Scatters the indices in a repeatable order: from 1 to 7,932, then to 813,521. Item 7,932
    // gets the height 20 + 3 = 23.
    i = (i * 7919 + 13) % ITEMS;
    l.set_height(i, static_cast<float>(20 + i % 9));
  }
}
BENCHMARK(BM_SpanLayoutSetHeight);

// The per-frame batch over every measured flag of a million items.
void BM_SpanLayoutMeasuredBatch(benchmark::State& state) {
  SpanLayout l = measured_layout();
  for (auto _ : state) {
    // Only 100 items return a height here, but the function has to be asked about the others too.
    l.measured([](std::size_t i) -> std::optional<float> {
      if (i % 10'000 != 0) return std::nullopt;
      return 40.0F;
    });
  }
}
BENCHMARK(BM_SpanLayoutMeasuredBatch)->Unit(benchmark::kMillisecond);

// 10,000 tiles in a 100-wide sheet with gaps.
struct Tiles final : nav::step::NavOutline {
  std::size_t len() const override { return 10'000; }
  std::size_t depth(std::size_t) const override { return 0; }
  bool has_children(std::size_t) const override { return false; }
  bool open(std::size_t) const override { return false; }
  bool is_section(std::size_t) const override { return false; }
  // Disables tiles 5, 22, 39 and so on, so the grid is not uniform for the search.
  bool enabled(std::size_t i) const override { return i % 17 != 5; }
  std::optional<std::size_t> row_len(std::size_t) const override { return std::nullopt; }
  std::ptrdiff_t column_shift(std::size_t, std::size_t) const override { return 0; }
  std::size_t columns() const override { return 0; }
  std::optional<geom::Rect> rect(std::size_t i) const override {
    // Tiles are 48 by 34 with gaps of 4 both ways. Tile 5,050 is in column 50 of row 50, so its
    // corner is at (2600, 1900).
    const auto x = static_cast<float>(i % 100) * 52.0F;
    const auto y = static_cast<float>(i / 100) * 38.0F;
    return geom::Rect{{x, y}, {x + 48, y + 34}};
  }
};

void BM_StepSpatial(benchmark::State& state) {
  const Tiles tiles;
  nav::step::NavCursor cursor;
  // Starts mid-sheet, on an enabled tile with neighbours on all sides.
  cursor.focus = 5'050;
  const intent::NavMove moves[] = {intent::NavMove::Right, intent::NavMove::Down, intent::NavMove::Left,
                                   intent::NavMove::Up};
  std::size_t k = 0;
  for (auto _ : state) {
    // `k` runs on between iterations, so the four directions take equal turns.
    const auto r = nav::step::step(nav::step::NavShape::spatial(), tiles, cursor, moves[k++ % 4], {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_StepSpatial);

}  // namespace
