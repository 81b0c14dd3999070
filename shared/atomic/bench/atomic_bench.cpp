/*
 * Times replacing one file again and again in its own temporary folder, with contents of 4 KiB and
 * 1 MiB.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tovrin_atomic/atomic.hpp"

namespace {

// A font store manifest-sized write, end to end with both flushes.
void BM_ReplaceFile(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "tovrin-bench-XXXXXX").string();
  // mkdtemp writes the chosen name back into `folder`.
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string contents(static_cast<std::size_t>(state.range(0)), 'x');
  const auto target = std::filesystem::path(folder) / "manifest.json";
  tovrin_atomic::RealFs fs;
  for (auto _ : state) {
    // Zero retries: a refused rename fails at once instead of adding pauses to the timing.
    auto r = tovrin_atomic::atomic_write_custom(fs, 0, 0, target, std::as_bytes(std::span(contents)));
    benchmark::DoNotOptimize(r);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReplaceFile)->Arg(4 << 10)->Arg(1 << 20);

}  // namespace
