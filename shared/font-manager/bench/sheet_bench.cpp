// The details sheet's record, built once per frame: a family of 20 index files (some variable)
// with 100 installed faces; and the variation-axes reading a variable detail subset adds per file.

#include "tovrin_font_manager/axes.hpp"
#include "tovrin_font_manager/panel/details/sheet.hpp"

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace details = tovrin_font_manager::panel::details;
namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

constexpr std::size_t FILES = 20;
constexpr std::size_t FACES = 100;
const char* const WEIGHTS[] = {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};

index_ns::Index index_of() {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  source.curated = true;
  index.sources.push_back(source);
  for (int i = 0; i < 40; ++i) index.languages.push_back({"l" + std::to_string(i), "Language " + std::to_string(i), {}, "Latn", 1000U * i, i % 7 == 0});
  index.scripts = {{"Latn", "Latin"}, {"Cyrl", "Cyrillic"}, {"Grek", "Greek"}};
  index_ns::Family family;
  family.family = "Sample Sans";
  family.source = "lib";
  family.designer = "A. Designer";
  family.license = "OFL";
  family.copyright = "Copyright 2024 The Sample Sans Project Authors";
  family.upstream = "https://example.org/sample-sans";
  family.categories = {"SANS_SERIF"};
  family.scripts = {"Latn", "Cyrl", "Grek"};
  family.mirrored = true;
  for (std::uint64_t l = 0; l < 40; ++l) family.languages.push_back(l);
  for (std::size_t i = 0; i < FILES; ++i) {
    index_ns::FontFile file;
    const bool variable = i % 4 == 0;
    const bool italic = i % 2 == 1;
    file.path = std::string("fonts/SampleSans-") + (variable ? "Variable" : WEIGHTS[i % 9]) + std::to_string(i) +
                (italic ? "Italic" : "") + ".ttf";
    file.sha256 = std::string(64, static_cast<char>('a' + i % 26));
    file.style = italic ? "italic" : "normal";
    file.weight = static_cast<std::uint16_t>(100 * (1 + i % 9));
    file.size = 150000 + 1000 * i;
    if (variable) {
      file.axes = {{"wght", 100, 900}, {"wdth", 75, 125}};
      file.instances = {{"Thin", {{"wght", 100}}}, {"Regular", {{"wght", 400}}}, {"Black", {{"wght", 900}}}};
    }
    family.files.push_back(std::move(file));
  }
  index.families.push_back(std::move(family));
  return index;
}

std::vector<FaceInfo> installed_faces(const index_ns::Family& family) {
  std::vector<FaceInfo> out;
  for (std::size_t i = 0; i < FACES; ++i) {
    FaceInfo face;
    face.family = family.family;
    face.style = WEIGHTS[i % 9];
    face.weight = static_cast<float>(100 * (1 + i % 9));
    face.italic = i % 3 == 0;
    // Half the index files are in the store; the other faces are the system's.
    if (i < FILES / 2) {
      face.source = Source::Store;
      face.path = "/store/sample-sans/" + index_ns::FontFile{family.files[i]}.path.substr(6);
    } else {
      face.source = Source::System;
      face.path = "/usr/share/fonts/sample/SampleSans-" + std::to_string(i) + ".otf";
    }
    out.push_back(std::move(face));
  }
  return out;
}

void BM_SheetFamilyOf20FilesAnd100Faces(benchmark::State& state) {
  auto panel = std::make_unique<app::FontsPanel>(app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<tovrin_font_manager::store::NoStore>(), index_of()});
  panel->installed_faces["sample sans"] = installed_faces(panel->catalogue->index->families.front());
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::runtime::env::Env env;
  h.frame([&](const gui::Context& ctx) { env = tovrin_ui_contract::runtime::env::Env::of_root(ctx); });
  const auto words = details::DetailsWords::english();
  const auto panel_words = app::FontsPanelWords::english();
  std::size_t lines = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      auto sheet = details::Sheet::family(*panel, env, words, panel_words, 0);
      lines = sheet->lines.size();
      benchmark::DoNotOptimize(sheet);
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SheetFamilyOf20FilesAnd100Faces)->Unit(benchmark::kMicrosecond);

// The reading the record makes for each variable file whose detail subset is held.
void BM_ReadAxesOfInterVariable(benchmark::State& state) {
  std::ifstream in("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t axes = 0;
  for (auto _ : state) {
    const auto found = tovrin_font_manager::axes::read_axes(bytes, 0);
    axes = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["axes"] = static_cast<double>(axes);
}
BENCHMARK(BM_ReadAxesOfInterVariable)->Unit(benchmark::kMicrosecond);

}  // namespace
