/*
 * Times DiskCache::scan over a temporary folder that is filled once before the loop, and checks on
 * each pass that the scan still finds every preview.
 */
#include "tovrin_font_store/previews.hpp"
#include "tovrin_font_store/verify.hpp"

#include <tovrin_test_support/test_support.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>

using namespace tovrin_font_store::preview;
namespace fs = std::filesystem;

namespace {

// The first use of a cache lists its folder once: 5,000 previews of 2 KiB with spread-out times.
void BM_ScanFiveThousandFiles(benchmark::State& state) {
  tovrin_test_support::TempDir dir;
  const fs::path folder = dir / "previews";
  const std::string body(2048, 'w');
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 5000; ++i) {
    fs::path file = dir.write(fs::path{"previews"} / DiskCache::file_name(fmt::format("v1/faces/{}", i)), body);
    // 7919 shares no factor with 86400, so the 5,000 ages are all different and within one day:
    // file 11 is 709 seconds old.
    fs::last_write_time(file, now - std::chrono::seconds{(i * 7919) % 86400});
  }
  // One more file in the folder, which the count of 5,000 below expects the scan to leave out.
  dir.write("previews/.tmp-1-1", "fresh");
  for (auto _ : state) {
    Entries entries = DiskCache::scan(folder, MAX_CACHE_BYTES);
    benchmark::DoNotOptimize(entries.total_bytes());
    if (entries.size() != 5000) state.SkipWithError("files went missing");
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ScanFiveThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
