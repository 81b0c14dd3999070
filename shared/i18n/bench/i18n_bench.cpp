/*
 * Times filling messages, writing numbers and percentages, scoring search queries, reading a
 * catalog and folding list items for type-ahead. Each benchmark builds its inputs before its
 * `state` loop, so setup stays out of the timing, and hands the result to DoNotOptimize so that
 * the compiler cannot drop the work. The fill cases share one helper and the search cases another,
 * differing only in their texts.
 */
#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_i18n/catalog.hpp>
#include <tovrin_i18n/fold.hpp>
#include <tovrin_i18n/fold_prefix.hpp>
#include <tovrin_i18n/format.hpp>
#include <tovrin_i18n/matcher.hpp>
#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/region.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tovrin_i18n;

// The list behind `values` lives until the caller's full expression ends, which covers the whole
// loop here; it must not be kept beyond the call.
void fill_bench(benchmark::State& state, std::string_view text, std::initializer_list<message::Value> values) {
  std::size_t before = tovrin_test_support::allocations::count();
  for (auto _ : state) {
    std::string out = message::fill(text, values, true, false);
    benchmark::DoNotOptimize(out);
  }
  // An average over the run: 3000 allocations in 1000 iterations show as 3. It is taken after the
  // loop, when the iteration count is final.
  state.counters["allocs_per_fill"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - before) / static_cast<double>(state.iterations()));
}

void BM_FillAscii(benchmark::State& state) {
  fill_bench(state, "Downloaded {done} of {total} files for {app} ({speed} per second)",
             {{"done", "12"}, {"total", "40"}, {"app", "Palette Studio"}, {"speed", "3.2 MB"}});
}
BENCHMARK(BM_FillAscii);

void BM_FillArabic(benchmark::State& state) {
  // The sentence is right-to-left and `done` arrives already wrapped in an isolate (U+2066 to
  // U+2069), so this case exercises the bidi handling that the ASCII one does not need.
  fill_bench(state,
             "\u062A\u0645 \u062A\u0646\u0632\u064A\u0644 {done} \u0645\u0646 {total} "
             "\u0645\u0644\u0641\u0627\u062A \u0644\u0640 {app}",
             {{"done", "\u2066\u0661\u0662\u2069"}, {"total", "40"}, {"app", "Palette Studio"}});
}
BENCHMARK(BM_FillArabic);

void BM_FillNoPlaceholders(benchmark::State& state) {
  fill_bench(state, "Check for updates", {});
}
BENCHMARK(BM_FillNoPlaceholders);

void BM_FormatNumber(benchmark::State& state, std::string_view tag, std::size_t digits, double value) {
  // Made once outside the loop, so resolving the region and its locale data is not part of the
  // measured time.
  format::Format f(region::Region::from_tag(tag));
  for (auto _ : state) {
    std::string out = f.number(digits, value);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(BM_FormatNumber, en_count, "en-US", 0, 1234.0);
// Two fraction digits make the value round, to -1234567.89, and seven integer digits need two
// group separators.
BENCHMARK_CAPTURE(BM_FormatNumber, de_fraction, "de-DE", 2, -1234567.891);
BENCHMARK_CAPTURE(BM_FormatNumber, ar_native, "ar-EG", 1, 98765.4);

void BM_FormatPercent(benchmark::State& state) {
  format::Format f(region::Region::from_tag("tr-TR"));
  for (auto _ : state) {
    // The fraction is multiplied by 100, so this writes 42, with the percent sign in front as
    // Turkish has it.
    std::string out = f.percent(0, 0.42);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatPercent);

// Family names of the size of a large font index: Latin, accented, Arabic and CJK names mixed.
std::vector<std::string> family_names() {
  const char* first[] = {"Noto", "Source", "Fira", "IBM Plex", "Libre", "Crimson", "École", "Straße", "خط", "思源"};
  const char* second[] = {"Sans", "Serif", "Mono", "Display", "Text", "Rounded", "Condensed", "Naskh", "Kufi", "Gothic"};
  const char* third[] = {"", " Arabic", " Devanagari", " JP", " Hebrew", " Georgian", " Thai", " Math", " UI", " Symbols"};
  std::vector<std::string> names;
  names.reserve(50000);
  // The decimal digits of `i` choose the parts, so no name repeats: 12345 takes first[5],
  // second[4], third[3] and the number 12, giving "Crimson Text JP 12".
  for (int i = 0; names.size() < 50000; ++i) {
    names.push_back(std::string{first[i % 10]} + " " + second[(i / 10) % 10] + third[(i / 100) % 10] + " " +
                    std::to_string(i / 1000));
  }
  return names;
}

void score_all(benchmark::State& state, std::string_view tag, std::string_view query) {
  auto names = family_names();
  // The query is prepared once; the loop measures only scoring.
  auto m = matcher::Matcher::make(fold::Folder::make(tag), query);
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const auto& name : names) hits += m.score(name).has_value() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  // The factor must equal the number of names family_names() returns, or the reported rate per
  // name is wrong.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 50000);
}
// No name holds both words, as each takes just one entry from `second`, so this query never
// matches as a phrase.
BENCHMARK_CAPTURE(score_all, latin_query, "en", "sans mono");
// Finds "École" only because accents fold away; that is one name in ten.
BENCHMARK_CAPTURE(score_all, accented_query, "en", "ecole");
// The names have these words in the opposite order, so they match only word by word.
BENCHMARK_CAPTURE(score_all, arabic_words, "ar", "kufi خط");

void BM_CatalogRead600Lines(benchmark::State& state) {
  std::string text = "# Bench: generated rows.\n";
  // The four loops add 440, 100, 40 and 20 rows, 600 in all. The running number keeps sources
  // distinct within each context, so no row replaces another.
  for (int i = 0; i < 440; ++i) text += "@id\tarea.word" + std::to_string(i) + "\tWort " + std::to_string(i) + "\n";
  for (int i = 0; i < 100; ++i) text += "\tLabel {n} " + std::to_string(i) + "\tBeschriftung {n} " + std::to_string(i) + "\n";
  for (int i = 0; i < 40; ++i) text += "@msg\tStep " + std::to_string(i) + " of {app} failed\tSchritt " + std::to_string(i) + " von {app}\n";
  for (int i = 0; i < 20; ++i) text += "@plural\t{n} item" + std::to_string(i) + "|{n} items" + std::to_string(i) + "\t{n} Ding|{n} Dinge\n";
  for (auto _ : state) {
    // The last argument is the number of plural forms and must agree with the two forms, split by
    // "|", in the @plural translations above.
    auto parsed = catalog::parse_locale("de", text, "", 2);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_CatalogRead600Lines);

// A type-ahead key that no item begins with reads every item's folded text: 100,000 names, once
// folded whole into new strings, once into one kept buffer as far as the needle reaches.
std::vector<std::string> list_names() {
  std::vector<std::string> names;
  names.reserve(100000);
  // Every third name has an accented letter, so folding meets non-ASCII text too.
  for (int i = 0; i < 100000; ++i) names.push_back((i % 3 == 0 ? "Fam\u00EDlia " : "Family ") + std::to_string(i));
  return names;
}

void BM_TypeAheadFoldEachText100k(benchmark::State& state) {
  const auto names = list_names();
  const fold::Folder folder = fold::Folder::make("en");
  // Created after the names and the folder, so that their allocations come before the counting.
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string& name : names) found += folder.fold(name).text.starts_with("z") ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_TypeAheadFoldEachText100k)->Unit(benchmark::kMillisecond);

void BM_TypeAheadFoldPrefixKept100k(benchmark::State& state) {
  const auto names = list_names();
  const fold::Folder folder = fold::Folder::make("en");
  std::string kept;
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string& name : names) {
      // A limit of 1 is enough because the needle "z" is one byte; a longer needle needs a limit
      // of at least its length.
      fold::fold_prefix(folder, name, 1, kept);
      found += kept.starts_with("z") ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_TypeAheadFoldPrefixKept100k)->Unit(benchmark::kMillisecond);

}  // namespace
