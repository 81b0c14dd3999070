// What measuring costs: a whole TrueType face walked as the toolkit walks it before hinting (the
// largest one on this machine, one whose glyphs share one record, one whose records overlap so
// that the walk runs to its step bound), CFF glyphs of a CJK face one at a time as they are first
// drawn, and each font of seconds of work refused (written by the toolkit's font script).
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

// 8,191 glyphs whose even ones share one record of 4,096 components (the toolkit's font script).
void FaceWalkOfASharedRecord(benchmark::State& state) {
  static const fs::path dir = [] {
    const fs::path out = fs::temp_directory_path() / ("glyph-work-bench-shared-" + std::to_string(::getpid()));
    if (!tovrin_test_support::write_fixture_fonts(out, "--shared-record")) std::abort();
    return out;
  }();
  const std::string bytes = tovrin_test_support::read_file(dir / "shared-record.ttf");
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such font");
  for (auto _ : state) {
    cost::Measure m(*source);
    if (!m.face_within()) state.SkipWithError("past the budget");
  }
}
BENCHMARK(FaceWalkOfASharedRecord)->Unit(benchmark::kMillisecond);

void put16(std::string& s, std::uint32_t v) {
  s += char(v >> 8);
  s += char(v);
}

// A glyf table of 4,096 ten-byte units, each a composite's header and a component of empty glyph 1
// alike: the even glyphs start at each unit and run to the table's end, so that each is a record
// of its own of up to 4,095 components, every one within the budget; the odd glyphs are empty.
std::string overlapping_records() {
  constexpr std::uint32_t UNITS = 4096;
  std::string glyf;
  for (std::uint32_t u = 0; u < UNITS; ++u) {
    put16(glyf, u + 1 < UNITS ? 0xFFFF : 0xFFDF);  // the last without "more components"
    put16(glyf, 1);
    glyf.append(6, '\0');
  }
  std::string loca;
  for (std::uint32_t g = 0; g <= 2 * UNITS; ++g) put16(loca, g % 2 == 0 ? 5 * (g / 2) : UNITS * 5);
  std::string head(54, '\0');
  std::string maxp("\0\0\x50\0", 4);
  put16(maxp, 2 * UNITS);
  std::vector<std::pair<std::string, std::string>> tables{
      {"glyf", glyf}, {"head", head}, {"loca", loca}, {"maxp", maxp}};
  std::string out("\0\1\0\0", 4);
  put16(out, std::uint32_t(tables.size()));
  out.append(6, '\0');
  std::uint32_t at = std::uint32_t(12 + 16 * tables.size());
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    out.append(4, '\0');
    put16(out, at >> 16);
    put16(out, at & 0xFFFF);
    put16(out, std::uint32_t(bytes.size()) >> 16);
    put16(out, std::uint32_t(bytes.size()) & 0xFFFF);
    at += std::uint32_t((bytes.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, bytes] : tables) {
    out += bytes;
    out.append((4 - bytes.size() % 4) % 4, '\0');
  }
  return out;
}

void FaceWalkToItsStepBound(benchmark::State& state) {
  const std::string bytes = overlapping_records();
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such font");
  for (auto _ : state) {
    cost::Measure m(*source);
    if (m.face().known) state.SkipWithError("the walk ended within its bound");
  }
}
BENCHMARK(FaceWalkToItsStepBound)->Unit(benchmark::kMillisecond);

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
