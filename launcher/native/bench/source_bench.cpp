// One update sweep over the 20 suite apps' newest releases against an in-process code host over
// TLS, from an empty releases cache and from a warm one. Counters per sweep: `requests` made and
// `charged`, the requests that spent the code host's rate limit (an answer revalidated by its
// entity tag costs none). Argument: 1 when ordinary pre-releases count.

#include <benchmark/benchmark.h>

#include <limits>

#include "../tests/code_host_peer.hpp"
#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_native/source/source.hpp"

namespace {

namespace catalog = palevo_launcher_core::catalog;
namespace github_api = palevo_launcher_native::github_api;
namespace http = palevo_launcher_native::http;
namespace release = palevo_launcher_core::release;
namespace source = palevo_launcher_native::source;

// Measures how long asking for the latest release of every built-in app takes, and what it costs
// the code host. One Peer holds the host and its made-up releases for all runs, while each run
// makes its own source over the same releases.json. The cold run deletes that file and builds a
// new source before each sweep; the warm run keeps one source and fills it with a sweep before
// timing. Requests and charges are differences between readings of the host's running totals,
// which are never reset.
struct Peer {
  http_peers::TestCa ca;
  code_host_peer::CodeHost host{ca};
  tovrin_test_support::TempDir dir;

  Peer() {
    std::lock_guard lock(host.mutex);
    // Half the largest value is far more than the sweeps can use up, so the limit doesn't run out
    // midway and charges can be read as a plain decrease.
    host.remaining = std::numeric_limits<std::int64_t>::max() / 2;
    for (const auto& app : catalog::builtin_apps()) {
      const std::string repo(app.repo);
      auto& r = host.repos[repo];
      // A release history as the suite's repositories have it: a candidate on top of 24 releases.
      r.releases.push_back(code_host_peer::release(repo, "v2.5.0-rc.1", true));
      // Counts down so that the list runs newest first: the candidate, then v2.24.0 to v2.1.0.
      for (int minor = 24; minor > 0; --minor) {
        const std::string tag = "v2." + std::to_string(minor) + ".0";
        r.releases.push_back(code_host_peer::release(repo, tag));
        // The layout is that of sha256sum output: 64 hex digits, two spaces and the file name,
        // such as App-v2.24.0.dmg.
        r.sums[tag] = std::string(64, 'b') + "  App-" + tag + ".dmg\n";
      }
    }
  }

  std::unique_ptr<source::GitHubSource> source() {
    // Stays in scope until the function returns, so it covers the making of both the client and
    // the source.
    http_peers::CleanEnv env;
    http::Options o;
    o.ca_file = ca.ca_cert;
    auto client = github_api::Api::with_budget(
        github_api::Api::create(http::Http::create(std::move(o)), {.origin = host.origin()}),
        {std::nullopt, 1'000'000'000});
    return std::make_unique<source::GitHubSource>(std::move(client), dir / "releases.json",
                                                  source::Endpoints{host.origin(), host.origin()});
  }

  std::int64_t remaining() {
    std::lock_guard lock(host.mutex);
    return host.remaining;
  }
};

Peer& peer() {
  static Peer p;
  return p;
}

void sweep(source::GitHubSource& s, bool prereleases) {
  for (const auto& app : catalog::builtin_apps()) {
    auto answer = s.latest(release::ReleaseQuery::for_app(app), prereleases);
    benchmark::DoNotOptimize(answer);
  }
}

// Takes totals over the whole run; kAvgIterations divides them by the iterations. 60 requests in 3
// sweeps show as 20.
void count(benchmark::State& state, std::size_t requests, std::int64_t charged) {
  state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
  state.counters["charged"] = benchmark::Counter(static_cast<double>(charged), benchmark::Counter::kAvgIterations);
}

void BM_SweepColdCache(benchmark::State& state) {
  Peer& p = peer();
  const bool pre = state.range(0) != 0;
  std::size_t requests = 0;
  std::int64_t charged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Removing a file that isn't there is no error, so the first round needs no special case. The
    // new source below also keeps answers held in memory from carrying over.
    std::filesystem::remove(p.dir / "releases.json");
    auto s = p.source();
    const auto asked = p.host.requests();
    const auto left = p.remaining();
    state.ResumeTiming();
    sweep(*s, pre);
    state.PauseTiming();
    requests += p.host.requests() - asked;
    // The allowance counts down, so the earlier reading comes first: from 1000 to 980 is a charge
    // of 20.
    charged += left - p.remaining();
    s.reset();
    state.ResumeTiming();
  }
  count(state, requests, charged);
}

void BM_SweepWarmCache(benchmark::State& state) {
  Peer& p = peer();
  const bool pre = state.range(0) != 0;
  auto s = p.source();
  // Runs before the loop, so neither its time nor its requests are counted.
  sweep(*s, pre);
  std::size_t requests = 0;
  std::int64_t charged = 0;
  for (auto _ : state) {
    const auto asked = p.host.requests();
    const auto left = p.remaining();
    sweep(*s, pre);
    state.PauseTiming();
    requests += p.host.requests() - asked;
    charged += left - p.remaining();
    state.ResumeTiming();
  }
  count(state, requests, charged);
}

// Each Arg is a separate run, read through range(0): 0 leaves pre-releases out, 1 lets them count.
// Real time includes the waits for the host's answers.
BENCHMARK(BM_SweepColdCache)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepWarmCache)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
