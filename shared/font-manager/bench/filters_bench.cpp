// The filter column's language list over 1,650 languages, its rows virtualised: a pass after each
// keystroke of the language search, and a pass while the query stays.

#include "tovrin_font_manager/panel/app.hpp"
#include "panel/browse.hpp"
#include "panel/filters.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;

constexpr std::size_t LANGUAGES = 1650;

// Makes an index with many languages and a single family, so the cost lies in the language list
// rather than in the catalogue.
index_ns::Index languages() {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  index.sources.push_back(source);
  // The id has to match the script named by each language below.
  index.scripts = {{"Latn", "Latin"}};
  for (std::size_t i = 0; i < LANGUAGES; ++i) {
    const std::string n = std::to_string(i);
    // Each entry gets a distinct id and two distinct names; entry 14 is "l14_Latn", "Language 14"
    // and "Langue 14". The last field is true for every seventh entry, starting with 0.
    index.languages.push_back({"l" + n + "_Latn", "Language " + n, "Langue " + n, "Latn", i, i % 7 == 0});
  }
  index_ns::Family family;
  family.family = "Alpha Sans";
  family.source = "lib";
  family.categories = {"SANS_SERIF"};
  family.languages = {0, 1, 2};
  index.families.push_back(family);
  return index;
}

// Holds a panel over the made-up index and draws only its filter column, without a catalogue
// beside it.
struct Column {
  tovrin_ui_testing::Harness h;
  std::unique_ptr<app::FontsPanel> panel;
  const tovrin_font_manager::panel::browse::FontsBrowseWords words =
      tovrin_font_manager::panel::browse::FontsBrowseWords::english();
  const app::FontsPanelWords panel_words = app::FontsPanelWords::english();

  Column() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    h.frame_input().root.comfortable = true;
    // Uses a default-constructed font environment and a NoStore, so the panel works from the index
    // passed in, not from an installed store.
    panel = std::make_unique<app::FontsPanel>(app::Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        std::make_shared<tovrin_font_manager::store::NoStore>(), languages()});
    panel->show_store_settings(false);
    // A number below LANGUAGES, far down the list, so the column is measured with a language
    // filter set.
    panel->filter_by_language(1200);
    // Four frames in the constructor keep the panel's first-time work out of both timed loops.
    for (int i = 0; i < 4; ++i) frame();
  }
  // prepare() comes before the interface pass, which then draws from the panel's state; nothing is
  // painted to a surface.
  void frame() {
    h.advance(1.0 / 60.0);
    panel->prepare(nullptr, true);
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { app::catalogue_filters(ui, *panel, words, panel_words); });
    });
  }
};

// Types "langue 1", one character per pass, then starts again.
void BM_LanguageSearchKeystroke(benchmark::State& state) {
  Column c;
  const std::string typed = "langue 1";
  std::size_t at = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      // The prefix length goes from 1 to 8 and starts over: pass 0 searches "l", pass 7 the whole
      // "langue 1", pass 8 "l" again. The query thus changes on each pass.
      c.panel->search_languages(typed.substr(0, 1 + at++ % typed.size()));
      c.frame();
    }
  }
}
BENCHMARK(BM_LanguageSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_LanguageListSteady(benchmark::State& state) {
  Column c;
  // All 1,650 entries have a name starting with "Langue", so this query is not one that leaves a
  // short list.
  c.panel->search_languages("langue");
  // The first frame takes in the new query; with a second one also untimed, the loop starts with
  // the query unchanged.
  c.frame();
  c.frame();
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) c.frame();
  }
}
BENCHMARK(BM_LanguageListSteady)->Unit(benchmark::kMicrosecond);

}  // namespace
