// The fonts panel's per-frame costs over an index of 2,000 families and 5,000 installed faces:
// an idle frame (which must not allocate), the results after a new search text, and a frame after
// the installed-font catalog changed.

#include "tovrin_font_manager/panel/app.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <fmt/format.h>

#include <cstdlib>

namespace {

namespace catalog_ns = tovrin_font_catalog::catalog;
namespace index_ns = tovrin_font_store::index;
using tovrin_font_manager::panel::app::FontsPanel;
using tovrin_font_manager::panel::app::Options;

constexpr int FAMILIES = 2000;
// At four faces a family this makes 1,250 installed families. That stays below FAMILIES, so each
// even-numbered one has a namesake in the index.
constexpr int INSTALLED_FACES = 5000;
constexpr std::array<const char*, 5> CATEGORIES{"SANS_SERIF", "SERIF", "DISPLAY", "HANDWRITING", "MONOSPACE"};
// The order carries meaning: installed_faces reads odd positions as italic and positions 2 and 3
// as bold, weight 700. Reordering the names would make styles disagree with those flags.
constexpr std::array<const char*, 4> STYLES{"Regular", "Italic", "Bold", "Bold Italic"};

// Sources and languages go in first because families refer to them. Remainders of f spread the
// rest evenly: f = 7 gives "Family 0007 Sans", source "adobe", category DISPLAY and languages 7
// and 8.
index_ns::Index big_index() {
  index_ns::Index index;
  for (const char* key : {"google", "adobe", "league"}) {
    index_ns::FontSource source;
    source.key = key;
    index.sources.push_back(source);
  }
  for (int l = 0; l < 40; ++l) {
    index_ns::Language language;
    language.id = fmt::format("l{}_Latn", l);
    index.languages.push_back(language);
  }
  for (int f = 0; f < FAMILIES; ++f) {
    index_ns::Family family;
    family.family = fmt::format("Family {:04} {}", f, f % 7 == 0 ? "Sans" : "Serif");
    family.source = index.sources[static_cast<std::size_t>(f % 3)].key;
    family.categories = {CATEGORIES[static_cast<std::size_t>(f % 5)]};
    // The second number wraps, so f = 39 gets 39 and 0. Each language thus falls to 100 of the
    // 2,000 families.
    family.languages = {static_cast<std::uint64_t>(f % 40), static_cast<std::uint64_t>((f + 1) % 40)};
    family.scripts = {"Latn"};
    for (const char* style : STYLES) family.files.push_back(index_ns::FontFile{.path = family.family + style});
    index.families.push_back(std::move(family));
  }
  return index;
}

// Four faces per family: half of them the index's families, the rest fonts of the system.
catalog_ns::Index installed_faces() {
  std::vector<catalog_ns::Face> faces;
  for (int i = 0; i < INSTALLED_FACES; ++i) {
    const int family = i / 4;
    catalog_ns::Face face;
    // The format and the test by 7 must match big_index exactly, or the even families would no
    // longer share a name with the index.
    face.info.family = family % 2 == 0 ? fmt::format("Family {:04} {}", family, family % 7 == 0 ? "Sans" : "Serif")
                                       : fmt::format("System Face {}", family);
    face.info.style = STYLES[static_cast<std::size_t>(i % 4)];
    face.info.italic = i % 2 == 1;
    face.info.weight = i % 4 >= 2 ? 700.0F : 400.0F;
    face.info.source = family % 3 == 0 ? tovrin_font_catalog::scan::Source::Store
                                       : tovrin_font_catalog::scan::Source::System;
    face.info.path = fmt::format("/fonts/{}-{}.ttf", face.info.family, face.info.style);
    faces.push_back(std::move(face));
  }
  return catalog_ns::Index::build({}, faces);
}

// The catalog is shared with the panel, so a benchmark can publish to it and the panel sees the
// change. The faces are kept for publishing again.
struct BigPanel {
  std::shared_ptr<catalog_ns::Catalog> catalog = catalog_ns::Catalog::with_font_service(
      std::make_shared<catalog_ns::Catalog>(tovrin_font_catalog::env::FontEnv{}), false);
  catalog_ns::Index faces = installed_faces();
  std::unique_ptr<FontsPanel> panel;

  BigPanel() {
    catalog->ensure();
    catalog->publish(faces);
    panel = std::make_unique<FontsPanel>(
        Options{catalog, std::make_shared<tovrin_font_manager::store::NoStore>(), big_index()});
    panel->filter_by_language(3);
    // The first prepare does the work that the new catalog and filter call for, so the benchmarks
    // start from a settled panel.
    panel->prepare(nullptr, true);
  }
};

void BM_IdlePrepare(benchmark::State& state) {
  BigPanel big;
  const std::size_t before = tovrin_test_support::allocations::count();
  for (auto _ : state) big.panel->prepare(nullptr, true);
  // Read before the counter is stored, since adding to the counters map allocates too.
  const auto made = tovrin_test_support::allocations::count() - before;
  state.counters["allocs_per_prepare"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
  // Tests the raw count, not the average: one allocation in 1,000 iterations would show as just
  // 0.001 but still fails.
  if (made != 0) state.SkipWithError("an idle prepare allocated");
}
BENCHMARK(BM_IdlePrepare);

void BM_RefreshResultsAfterSearch(benchmark::State& state) {
  BigPanel big;
  big.panel->filter_by_language(std::nullopt);
  const std::array<const char*, 2> texts{"sans", "family 1"};
  std::size_t i = 0;
  for (auto _ : state) {
    // Alternating texts means no refresh meets the text of the one before. The time reported is a
    // mean over both searches.
    big.panel->search_field() = texts[i++ % 2];
    big.panel->refresh_results();
    benchmark::DoNotOptimize(big.panel->results().data());
  }
}
BENCHMARK(BM_RefreshResultsAfterSearch)->Unit(benchmark::kMicrosecond);

void BM_FrameAfterCatalogChange(benchmark::State& state) {
  BigPanel big;
  for (auto _ : state) {
    state.PauseTiming();
    // The same faces are published each time; the publishing itself makes the next prepare
    // regroup. It stays outside the timing.
    big.catalog->publish(big.faces);
    state.ResumeTiming();
    // Regroups the installed families; the results follow the new stamp.
    big.panel->prepare(nullptr, true);
    benchmark::DoNotOptimize(big.panel->installed().data());
  }
  state.counters["installed_families"] = static_cast<double>(big.panel->installed().size());
}
BENCHMARK(BM_FrameAfterCatalogChange)->Unit(benchmark::kMillisecond);

}  // namespace
