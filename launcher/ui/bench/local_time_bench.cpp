#include <benchmark/benchmark.h>

#include <cstdint>

#include "models/local_time.hpp"

namespace local_time_bench {

// The date texts ask for the offset of every date they show: after the first lookup, a lock, a
// clock read and the C library's conversion.
void BM_OffsetCacheHit(benchmark::State& state) {
  std::int64_t t = 1'741'305'600;
  benchmark::DoNotOptimize(palevo_launcher_ui::local_time::offset(t));
  for (auto _ : state) {
    benchmark::DoNotOptimize(palevo_launcher_ui::local_time::offset(t));
    t += 86'400;
  }
}
BENCHMARK(BM_OffsetCacheHit);

// The cache alone: an instant outside the range needs no conversion.
void BM_OffsetCacheHitOutOfRange(benchmark::State& state) {
  const std::int64_t t = palevo_launcher_ui::local_time::MAX_INSTANT + 1;
  for (auto _ : state) benchmark::DoNotOptimize(palevo_launcher_ui::local_time::offset(t));
}
BENCHMARK(BM_OffsetCacheHitOutOfRange);

}  // namespace local_time_bench
