// What measuring costs: a whole TrueType face walked as the toolkit walks it before hinting (the
// largest one on this machine), CFF glyphs of a CJK face one at a time as they are first drawn, and
// each font of seconds of work refused (written by the toolkit's font script).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tovrin_glyph_work/cost.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace cost_bench {
namespace {

namespace cost = tovrin_glyph_work::cost;
namespace fs = std::filesystem;

std::string work_font(const std::string& file) {
  static const fs::path dir = [] {
    const fs::path out = fs::temp_directory_path() / ("glyph-work-bench-" + std::to_string(::getpid()));
    if (!tovrin_test_support::write_fixture_fonts(out, "--work")) std::abort();
    return out;
  }();
  return tovrin_test_support::read_file(dir / file);
}

void FaceWalk(benchmark::State& state) {
  const std::string bytes = tovrin_test_support::read_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such font");
  std::uint32_t glyphs = 0;
  for (auto _ : state) {
    cost::Measure m(*source);
    benchmark::DoNotOptimize(m.face_within());
    glyphs = m.glyph_count();
  }
  state.counters["glyphs"] = glyphs;
}
BENCHMARK(FaceWalk)->Unit(benchmark::kMillisecond);

void CjkGlyphs(benchmark::State& state) {
  const std::string bytes = tovrin_test_support::read_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such font");
  cost::Measure m(*source);
  std::uint32_t g = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.glyph_within(g));
    g = (g + 7919) % m.glyph_count();
  }
}
BENCHMARK(CjkGlyphs)->Unit(benchmark::kMicrosecond);

struct Hostile {
  const char* file;
  std::uint32_t glyph;
  std::vector<float> coords;
};
const Hostile HOSTILE[] = {{"composite-chain.ttf", 0, {}}, {"cff-slow.ttc", 0, {}}, {"many-tuples.ttf", 1, {900}}};

void HostileGlyph(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  state.SetLabel(h.file);
  const std::string bytes = work_font(h.file);
  const auto source = cost::memory_source(bytes, 0);
  for (auto _ : state) {
    cost::Measure m(*source);
    m.set_coordinates(h.coords);
    if (m.glyph_within(h.glyph)) state.SkipWithError("within the budget");
  }
}
BENCHMARK(HostileGlyph)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cost_bench
