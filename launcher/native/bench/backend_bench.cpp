// A full update check over the 20 suite apps against the signed catalog on loopback: wall time
// per check and the requests it makes (catalog site and code host), from an empty cache (cold)
// and with the previous check's cache and memory (warm). The window waits on the back end's wakes,
// so the figure is the check's own time.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "../tests/backend_peers.hpp"
#include "quick_signer.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace {

using namespace backend_fixture;

struct Bench {
  SignedSite<palevo_launcher_core::fixtures::QuickSigner> site;
  tovrin_test_support::TempDir dir;
  Window window;
  std::atomic<std::int64_t> now{GENERATED_AT + 60};
  std::shared_ptr<TableSource> source = std::make_shared<TableSource>();

  Bench() { site.publish(catalog_for_all("1.0.0")); }

  std::unique_ptr<be::NativeBackend> backend(const std::filesystem::path& folder) {
    be::Settings s;
    s.paths = {folder / "data", folder / "cache"};
    s.client = client_for(site.ca);
    s.catalog_url = site.url();
    s.catalog_key = site.key.key();
    s.source = source;
    s.platform = {palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Arch::Arm64};
    s.wake = window.waker();
    s.clock = [this] { return now.load(); };
    s.load_hosted_catalog = [](const auto&, const auto*) {};
    s.detect = [](const auto&, const auto&) { return std::optional<palevo_launcher_core::status::Installed>(); };
    return std::make_unique<be::NativeBackend>(std::move(s));
  }

  int requests() {
    return site.requests.load() + source->count("latest") + source->count("newest_tag") + source->count("chosen");
  }
};

void run_check(benchmark::State& state, be::NativeBackend& backend, Window& window, bool manual) {
  backend.send(proto::commands::Check{manual});
  if (!window.wait_for_kind<ev::CheckFinished>(backend)) state.SkipWithError("the check did not finish");
}

void BM_CheckCold(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<tovrin_test_support::TempDir> folder;
    folder.emplace();
    auto backend = b.backend(folder->path());
    b.now += 1000;  // past the catalog throttle's spacing
    state.ResumeTiming();
    run_check(state, *backend, b.window, true);
    // Shutting the back end down and removing its folders is not the check's time.
    state.PauseTiming();
    backend.reset();
    folder.reset();
    state.ResumeTiming();
  }
  state.counters["requests"] = benchmark::Counter(b.requests(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CheckCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckWarm(benchmark::State& state) {
  Bench b;
  auto backend = b.backend(b.dir.path());
  run_check(state, *backend, b.window, true);
  const int before = b.requests();
  for (auto _ : state) {
    b.now += 240;
    run_check(state, *backend, b.window, false);
  }
  state.counters["requests"] = benchmark::Counter(b.requests() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CheckWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
