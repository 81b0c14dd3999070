#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tovrin_fonts_build/coverage.hpp"

namespace {

// A table shaped like a large text face: many short blocks.
std::vector<std::uint8_t> make_table(int ranges) {
  std::vector<std::uint8_t> t;
  for (int i = 0; i < ranges; ++i) {
    t.insert(t.end(), {0x90, 0x01, 0x3F});  // gap 144, extent 63
  }
  return t;
}

void BM_ContainsLastRange(benchmark::State& state) {
  const auto table = make_table(static_cast<int>(state.range(0)));
  const auto last = static_cast<std::uint32_t>(state.range(0) * 208 - 10);
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_fonts_build::coverage::contains(table, last));
}
BENCHMARK(BM_ContainsLastRange)->Arg(16)->Arg(256)->Arg(2048);

}  // namespace
