#include <benchmark/benchmark.h>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/region.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
// Out of line, so that the compiler does not pair our new with free.
[[gnu::noinline]] void release(void* p) { std::free(p); }
}  // namespace

// Counts heap allocations so that the fill benchmarks can report them per call.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {

using namespace tovrin_i18n;

void fill_bench(benchmark::State& state, std::string_view text, std::initializer_list<message::Value> values) {
  std::size_t before = allocations.load();
  for (auto _ : state) {
    std::string out = message::fill(text, values, true, false);
    benchmark::DoNotOptimize(out);
  }
  state.counters["allocs_per_fill"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_FillAscii(benchmark::State& state) {
  fill_bench(state, "Downloaded {done} of {total} files for {app} ({speed} per second)",
             {{"done", "12"}, {"total", "40"}, {"app", "Palette Studio"}, {"speed", "3.2 MB"}});
}
BENCHMARK(BM_FillAscii);

void BM_FillArabic(benchmark::State& state) {
  fill_bench(state,
             "\u062A\u0645 \u062A\u0646\u0632\u064A\u0644 {done} \u0645\u0646 {total} "
             "\u0645\u0644\u0641\u0627\u062A \u0644\u0640 {app}",
             {{"done", "\u2066\u0661\u0662\u2069"}, {"total", "40"}, {"app", "Palette Studio"}});
}
BENCHMARK(BM_FillArabic);

void BM_FillNoPlaceholders(benchmark::State& state) {
  fill_bench(state, "Check for updates", {});
}
BENCHMARK(BM_FillNoPlaceholders);

void BM_FormatNumber(benchmark::State& state, std::string_view tag, std::size_t digits, double value) {
  format::Format f(region::Region::from_tag(tag));
  for (auto _ : state) {
    std::string out = f.number(digits, value);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(BM_FormatNumber, en_count, "en-US", 0, 1234.0);
BENCHMARK_CAPTURE(BM_FormatNumber, de_fraction, "de-DE", 2, -1234567.891);
BENCHMARK_CAPTURE(BM_FormatNumber, ar_native, "ar-EG", 1, 98765.4);

void BM_FormatPercent(benchmark::State& state) {
  format::Format f(region::Region::from_tag("tr-TR"));
  for (auto _ : state) {
    std::string out = f.percent(0, 0.42);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatPercent);

}  // namespace
