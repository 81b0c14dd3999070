// Reading an AI client's configuration file of 100,000 members (1.6 MB) the way the launcher does
// after every detection, beside nlohmann's own reader of the same bytes into its sorted map.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <variant>

#include "agents/agents.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace {

namespace agents = palevo_launcher_native::agents;

// Times two readers on the same large JSON file: the launcher's read_config, and nlohmann's parser
// fed by read_file. The file is written on first use and shared by both benchmarks, so neither
// pays for building it and both include the disk read in their time.
struct ClientFile {
  tovrin_test_support::TempDir dir;
  std::string text;
  std::filesystem::path path;

  ClientFile() {
    text = R"({"mcpServers":{})";
    // The leading comma follows the empty mcpServers object, and the brace added after the loop
    // closes the root. For i = 42 this appends ,"member-000042":2.
    for (int i = 0; i < 100'000; ++i) text += fmt::format(",\"member-{:06}\":{}", i, i % 10);
    text += "}";
    path = dir.write("claude.json", text);
  }
};

ClientFile& client_file() {
  static ClientFile file;
  return file;
}

void BM_ReadClientConfig100k(benchmark::State& state) {
  ClientFile& file = client_file();
  for (auto _ : state) {
    auto read = agents::read_config(file.path);
    // Missing and Refused also come back as ordinary values, so without this test a quick refusal
    // would pass for a fast read.
    if (!std::holds_alternative<agents::Found>(read)) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.text.size()));
}
BENCHMARK(BM_ReadClientConfig100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NlohmannSortedRead100k(benchmark::State& state) {
  ClientFile& file = client_file();
  for (auto _ : state) {
    auto parsed = nlohmann::json::parse(tovrin_test_support::read_file(file.path));
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.text.size()));
}
BENCHMARK(BM_NlohmannSortedRead100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
