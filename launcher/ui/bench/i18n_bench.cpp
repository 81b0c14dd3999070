#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>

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

}  // namespace

BENCHMARK_MAIN();
