// Fonts of a few hundred kilobytes whose naming tables would take gigabytes or minutes to decode in
// full, fonts of a few kilobytes whose one glyph would cost FreeType seconds, a collection of 256
// faces whose sampled glyphs are at the budget, one of 256 faces of 4,096 accented CFF glyphs and a
// CFF face whose open would cost FreeType seconds (written by the toolkit's font script), each read
// alone and scanned in a folder beside 200 good fonts. "peak_heap_mib" is the most memory the heap
// held at once above what it held at the start (resident figures stay high once freed memory was
// touched).
#include "../tests/font_builder.hpp"
#include "tovrin_font_catalog/catalog.hpp"

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace hostile_bench {

namespace cat = tovrin_font_catalog::catalog;
namespace env = tovrin_font_catalog::env;
namespace scan = tovrin_font_catalog::scan;
namespace fb = font_builder;
namespace fs = std::filesystem;

namespace {

constexpr int GOOD_FONTS = 200;

struct Hostile {
  const char* file;
  std::function<std::string()> bytes;
};

const Hostile HOSTILE[] = {
    {"crowded-family.ttf", [] { return fb::hostile::crowded_family().bytes(); }},
    {"crowded-instances.ttf", [] { return fb::hostile::crowded_instances().bytes(); }},
    {"crowded-collection.ttc", [] { return fb::hostile::crowded_collection(); }},
    {"composite-chain.ttf", [] { return tovrin_test_support::fixture_font("--work", "composite-chain.ttf"); }},
    {"cff-slow.ttc", [] { return tovrin_test_support::fixture_font("--work", "cff-slow.ttc"); }},
    {"many-tuples.ttf", [] { return tovrin_test_support::fixture_font("--work", "many-tuples.ttf"); }},
    // One of twenty collections of 256 faces that share tables whose sampled glyphs are at the budget.
    {"busy-collection.ttc",
     [] { return tovrin_test_support::fixture_font("--busy-collections", "busy-collection-01.ttc"); }},
    {"accented-cff.ttc", [] { return tovrin_test_support::fixture_font("--accented-cff", "accented-cff.ttc"); }},
    // A CFF face of 256 Font DICTs naming one Private DICT of 1 MiB: seconds for FreeType to open.
    {"shared-private.otf", [] { return tovrin_test_support::fixture_font("--shared-private", "shared-private.otf"); }},
};

// One folder per hostile font, holding it beside the good fonts.
struct Folders {
  fs::path root;
  Folders() {
    root = fs::temp_directory_path() / ("font-catalog-hostile-bench-" + std::to_string(::getpid()));
    for (const auto& h : HOSTILE) {
      const auto fonts = root / h.file / "usr/share/fonts";
      fs::create_directories(fonts);
      std::ofstream(fonts / h.file, std::ios::binary) << h.bytes();
      for (int i = 0; i < GOOD_FONTS; ++i)
        std::ofstream(fonts / ("good" + std::to_string(i) + ".ttf"), std::ios::binary)
            << fb::simple("Good " + std::to_string(i)).bytes();
    }
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path file(const Hostile& h) const { return root / h.file / "usr/share/fonts" / h.file; }
  std::shared_ptr<cat::Catalog> catalog(const Hostile& h) const {
    env::FontEnv e;
    e.platform = env::Platform::Unix;
    e.root = root / h.file;
    e.home = root / h.file / "home";
    return cat::Catalog::with_font_service(std::make_shared<cat::Catalog>(e), false);
  }
};

const Folders& folders() {
  static Folders f;
  return f;
}

void ReadHostileFont(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  const auto path = folders().file(h);
  state.SetLabel(h.file);
  std::size_t faces = 0;
  {
    const tovrin_test_support::allocations::PeakHeap peak(state);
    for (auto _ : state) faces = scan::file_faces(path, scan::Source::System).size();
  }
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(ReadHostileFont)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void ScanHostileBesideGoodFonts(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  state.SetLabel(h.file);
  std::size_t faces = 0;
  {
    const tovrin_test_support::allocations::PeakHeap peak(state);
    for (auto _ : state) faces = folders().catalog(h)->scanned_faces().size();
  }
  if (faces < GOOD_FONTS) state.SkipWithError("good fonts are missing from the scan");
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(ScanHostileBesideGoodFonts)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace hostile_bench
