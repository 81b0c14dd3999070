/*
 * Times decoding the built-in font index, parsing a large source document, reading a user index
 * with a huge ignored member, and merging several indexes. The JSON texts are generated in memory
 * before the timed loops, so their cost stays out of the results. The decoding and parsing cases
 * also report the peak memory of the process.
 */
#include "tovrin_font_store/index.hpp"
#include "source.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <tovrin_test_support/allocations.hpp>

#include <string>

#include <sys/resource.h>

using namespace tovrin_font_store;

namespace {

// Linux gives ru_maxrss in KiB, hence the division by 1024. It is a high-water mark of the whole
// process and never falls, so a benchmark run after a hungrier one reports the earlier peak.
double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A synthetic document; 8,300 families make about 5.7 MB.
std::string synthetic_document(int families, const std::string& id) {
  nlohmann::ordered_json doc = {{"version", "1.2"}, {"source", id}, {"commit", std::string(40, 'a')},
                                {"base_url", "https://files.example/"}, {"languages", nlohmann::json::array()}};
  for (int l = 0; l < 1600; ++l)
    doc["languages"].push_back({{"id", "l" + std::to_string(l) + "_Latn"}, {"name", "Language " + std::to_string(l)},
                                {"script", "Latn"}, {"population", l * 1000}});
  // ordered_json stores its members in a vector, so adding another member to doc while fams is in
  // use could leave this reference dangling. The families therefore come last.
  auto& fams = doc["families"] = nlohmann::json::array();
  for (int f = 0; f < families; ++f) {
    const std::string name = "Family " + std::to_string(f);
    nlohmann::ordered_json files = nlohmann::json::array();
    for (int w = 1; w <= 2; ++w)
      files.push_back({{"path", "ofl/family" + std::to_string(f) + "/Family-" + std::to_string(w) + ".ttf"},
                       {"size", 100000}, {"sha256", std::string(64, 'b')}, {"weight", 400 * w},
                       {"postscript", {"Family" + std::to_string(f) + "-" + std::to_string(w)}},
                       {"axes", {{{"tag", "wght"}, {"min", 100}, {"max", 900}}}}});
    // The language numbers are positions in the list of 1,600 above, and the modulo keeps them in
    // range: family 1601 gets 1 and 7. Family 800 names 800 twice.
    fams.push_back({{"family", name}, {"designer", "Someone"}, {"license", "OFL"}, {"categories", {"SANS_SERIF"}},
                    {"subsets", {"latin", "latin-ext"}}, {"languages", {f % 1600, (f * 7) % 1600}},
                    {"license_path", "ofl/family" + std::to_string(f) + "/OFL.txt"}, {"files", files}});
  }
  return doc.dump();
}

void BM_DecodeBuiltin(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(index::Index::decode_builtin(index::builtin_data()));
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_DecodeBuiltin)->Unit(benchmark::kMillisecond);

void BM_ParseLargeDocument(benchmark::State& state) {
  const std::string text = synthetic_document(8300, "google/fonts");
  state.counters["bytes"] = static_cast<double>(text.size());
  for (auto _ : state) benchmark::DoNotOptimize(source::parse(text));
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond);

// A user index of one family and an ignored member of 16 million numbers: the member is read past,
// never built. "peak_heap_mib" is the heap's peak above its start.
void BM_UserIndexWithSixteenMillionIgnoredNumbers(benchmark::State& state) {
  std::string text = synthetic_document(1, "user/src");
  // Drops the closing brace of the dumped object so that one more member can follow; the final
  // "]}" closes the array and the object again.
  text.pop_back();
  text += ",\"padding\":[0";
  for (int i = 1; i < 16'000'000; ++i) text += ",0";
  text += "]}";
  state.counters["bytes"] = static_cast<double>(text.size());
  {
    // Starts after the text is built, so the roughly 32 MB of input belong to the starting level
    // and not to the peak.
    const tovrin_test_support::allocations::PeakHeap peak(state);
    for (auto _ : state)
      if (!index::Index::from_user_bytes(text, "https://fonts.example/index.json"))
        state.SkipWithError("the index did not read");
  }
}
BENCHMARK(BM_UserIndexWithSixteenMillionIgnoredNumbers)->Unit(benchmark::kMillisecond);

void BM_MergeBuiltinWithThreeUserSources(benchmark::State& state) {
  std::vector<index::Index> users;
  for (int u = 0; u < 3; ++u)
    users.push_back(*source::parse(synthetic_document(200, "user/src" + std::to_string(u)),
                                   "https://u" + std::to_string(u) + ".example/i.json"));
  const auto& builtin = *index::Index::bundled();
  for (auto _ : state) {
    // merge is handed the vector by move, so each iteration needs a fresh one, and the copying of
    // all four indexes is part of the measured time.
    std::vector<index::Index> all = {builtin};
    all.insert(all.end(), users.begin(), users.end());
    benchmark::DoNotOptimize(index::Index::merge(std::move(all)));
  }
}
BENCHMARK(BM_MergeBuiltinWithThreeUserSources)->Unit(benchmark::kMillisecond);

}  // namespace
