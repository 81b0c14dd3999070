#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace palevo_launcher_ui::i18n;

// A catalog of the size the launcher ships: about 600 lines of every kind.
std::string big_catalog() {
  std::string text = "# Bench (xx): generated rows.\n# context, source, translation\n\n";
  for (int i = 0; i < 420; ++i) text += "\tLabel number " + std::to_string(i) + "\tBeschriftung " + std::to_string(i) + "\n";
  for (int i = 0; i < 42; ++i) text += "@id\tcmd.item" + std::to_string(i) + "\tBefehl " + std::to_string(i) + "\n";
  for (int i = 0; i < 22; ++i) text += "@msg\tCouldn't do step " + std::to_string(i) + " for {app}: {reason}\tSchritt " + std::to_string(i) + " für {app}: {reason}\n";
  for (int i = 0; i < 6; ++i) text += "@plural\t{n} thing" + std::to_string(i) + "|{n} things" + std::to_string(i) + "\t{n} Ding|{n} Dinge\n";
  for (int i = 0; i < 57; ++i) text += "ctx" + std::to_string(i % 9) + "\tWord " + std::to_string(i) + "\tWort\n";
  for (int i = 0; i < 50; ++i) text += "# comment line " + std::to_string(i) + "\n";
  return text;
}

void BM_CatalogParse600Lines(benchmark::State& state) {
  std::string text = big_catalog();
  for (auto _ : state) {
    auto catalog = catalog::Catalog::parse(text, [](const std::string&) {});
    benchmark::DoNotOptimize(catalog);
  }
}
BENCHMARK(BM_CatalogParse600Lines);

// One frame's worth of plain lookups in German.
void BM_TenThousandLookups(benchmark::State& state) {
  translate::set_current(*lang::Lang::from_code("de"));
  std::vector<std::string_view> labels = {"Install", "Settings", "Update all", "Not translated", "Auto"};
  benchmark::DoNotOptimize(translate::t("Install"));  // parses the catalog outside the timing
  std::size_t before = tovrin_test_support::allocations::count();
  for (auto _ : state) {
    for (std::size_t i = 0; i < 10000; ++i) benchmark::DoNotOptimize(translate::t(labels[i % labels.size()]));
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TenThousandLookups);

// The largest catalog the launcher ships, parsed once as the first lookup in its language does.
void BM_ParseLargestShippedCatalog(benchmark::State& state) {
  std::string_view largest;
  for (const auto& row : lang::LANGUAGES)
    if (row.catalog_text.size() > largest.size()) largest = row.catalog_text;
  for (auto _ : state) {
    auto catalog = catalog::Catalog::parse(largest, [](const std::string&) {});
    benchmark::DoNotOptimize(catalog);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largest.size()));
}
BENCHMARK(BM_ParseLargestShippedCatalog);

// A frame's 10,000 plain lookups over the shipped German catalog's own sources, with a few texts it
// lacks among them: none may allocate.
void BM_FrameOfShippedLookups(benchmark::State& state) {
  const lang::Lang german = *lang::Lang::from_code("de");
  translate::set_current(german);
  std::vector<std::string_view> labels;
  for (const auto& [source, translation] : german->catalog().plain_texts) labels.push_back(source);
  for (std::string_view missing : {"Not translated", "Palevo", "1.2.0"}) labels.push_back(missing);
  tovrin_test_support::allocations::PerIteration allocations(state);
  for (auto _ : state) {
    for (std::size_t i = 0; i < 10000; ++i) benchmark::DoNotOptimize(translate::t(labels[i % labels.size()]));
  }
  translate::set_current({});
}
BENCHMARK(BM_FrameOfShippedLookups);

}  // namespace

BENCHMARK_MAIN();
