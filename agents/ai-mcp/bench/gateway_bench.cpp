/*
 * Times one search over a large in-memory tool list: splitting the query, scoring each tool,
 * building the hits and sorting them by score.
 */
#include "search.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace search = tovrin_ai_mcp::apps::search;
using Json = nlohmann::json;

namespace {

// The ranking work of one search over 64 apps of 500 tools each.
void BM_FindOver64AppsOf500Tools(benchmark::State& state) {
  // Built once, outside the timed loop: 64 x 500 = 32,000 tools. In each app 72 names end in
  // "_blur" and 428 in "_layer".
  std::vector<Json> tools;
  for (int app = 0; app < 64; ++app)
    for (int t = 0; t < 500; ++t)
      tools.push_back({{"name", "tool_" + std::to_string(app) + "_" + std::to_string(t) + (t % 7 ? "_layer" : "_blur")},
                       {"description", "Does something useful to the current document. More words follow here."}});
  for (auto _ : state) {
    const auto ws = search::words("gaussian blur layer");
    std::vector<search::Hit> hits;
    for (const auto& t : tools)
      if (auto s = search::score(ws, t))
        hits.push_back({s, "app", t["name"].get<std::string>(), search::summary(t["description"].get<std::string>())});
    // A stable sort keeps tools with equal scores in list order.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_FindOver64AppsOf500Tools)->Unit(benchmark::kMillisecond);


}  // namespace
