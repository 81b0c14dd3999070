// Stages a 10,000-file nightly build into a transaction and seals it, counting the flushes
// (fsync calls) each run makes: every journal line and every folder change is flushed.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include <fmt/format.h>

#include "nightly/transaction.hpp"

// Counts flushes by standing between the library and the C library: the linker sends fsync calls
// to __wrap_fsync, which adds to an atomic tally and passes the call on through this name. Each
// iteration then takes a lease on a fresh folder, prepares a transaction, creates and registers
// every file, and seals it. Only prepare to seal is timed and tallied.
extern "C" int __real_fsync(int fd);
namespace {
std::atomic<long> flushes{0};
}
// The bench links with --wrap=fsync, so the library's flushes land here.
extern "C" int __wrap_fsync(int fd) {
  // Relaxed order is enough for a plain tally that guards no other data.
  flushes.fetch_add(1, std::memory_order_relaxed);
  return __real_fsync(fd);
}

namespace {

namespace fs = std::filesystem;
namespace nt = palevo_launcher_native::nightly_transaction;
using palevo_launcher_native::manifest::PackageKind;
using palevo_launcher_native::manifest::Record;

constexpr int FILES = 10'000;

// The loop starts at 3, after the named files, and so brings the total to exactly FILES. The
// program stays first, where the record below takes its path from.
std::vector<std::string> build_files() {
  const std::string b = "Lumetto Nightly.app/Contents";
  std::vector<std::string> files{b + "/MacOS/Lumetto", b + "/Resources/lumetto-nightly.icns", b + "/Info.plist"};
  for (int i = static_cast<int>(files.size()); i < FILES; ++i) files.push_back(fmt::format("{}/Resources/docs/OFL-{:05}.txt", b, i));
  return files;
}

void BM_StageAndSeal(benchmark::State& state) {
  const auto files = build_files();
  long total_flushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    char tmpl[] = "/tmp/nightly-stage-bench-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    fs::create_directories(root / "home");
    const palevo_launcher_native::paths::Paths paths{root / "data/pre-release/v1", root / "cache/pre-release/v1"};
    const nt::Adapter adapter{"lumetto", "Lumetto", "wendmoor/lumetto", nt::Adapter{}.os, nt::Adapter{}.arch};
    auto lease = nt::Lease::acquire(paths, adapter, root / "home");
    if (!lease) {
      // Leaving the loop is required here, as the lease is dereferenced further down.
      state.SkipWithError(lease.error().text.c_str());
      break;
    }
    const auto copy = paths.data / "apps/lumetto";
    Record next{"1.2.0-nightly.8", PackageKind::PortableZip, copy / files.front(), 1, {}, false};
    for (const auto& f : files) next.files.push_back(copy / f);
    // Reset after the lease is taken, so flushes made while acquiring it stay out of the count.
    flushes = 0;
    state.ResumeTiming();

    auto prep = lease->prepare();
    for (const auto& f : files) {
      const auto node = "unpacked/" + f;
      // A slash is always found, thanks to the prefix. "unpacked/Lumetto
      // Nightly.app/Contents/Info.plist" splits into the folder up to "Contents" and the name
      // "Info.plist".
      const auto slash = node.rfind('/');
      auto dir = prep->directories(node.substr(0, slash));
      auto file = dir->file(node.substr(slash + 1), true);
      // The identity comes from the open file, so the file has to be created before it can be
      // registered.
      auto id = nt::Dir::file_id(*file);
      if (auto ok = prep->register_(nt::Node{node, *id, false}); !ok) state.SkipWithError(ok.error().text.c_str());
    }
    if (auto ok = prep->seal(std::nullopt, next); !ok) state.SkipWithError(ok.error().text.c_str());

    state.PauseTiming();
    // Read before the abort, whose own flushes would otherwise be added.
    total_flushes += flushes.load();
    (void)prep->abort(palevo_launcher_native::nightly_profile::Error(palevo_launcher_native::nightly_profile::ErrorKind::Cancelled, "done"));
    fs::remove_all(root);
    state.ResumeTiming();
  }
  state.counters["flushes"] = benchmark::Counter(static_cast<double>(total_flushes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StageAndSeal)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
