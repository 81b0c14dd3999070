#include <benchmark/benchmark.h>

#include "tovrin_codepage/codepage.hpp"

namespace {

// Runs on every key release, so it must stay a few table lookups.
void BM_AltCodeChar(benchmark::State& state) {
  const char* codes[] = {"65", "0128", "8364", "0001234567", "160"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tovrin_codepage::alt_code_char(codes[i++ % 5], 1252, 437));
  }
}
BENCHMARK(BM_AltCodeChar);

}  // namespace
