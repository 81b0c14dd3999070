// What measuring costs: a whole TrueType face walked as the toolkit walks it before hinting (the
// largest one on this machine, one whose glyphs share one record, one whose records overlap so
// that the walk runs to its step bound), a face of 4,096 accented CFF glyphs walked, CFF glyphs of
// a CJK face one at a time as they are first drawn, each font of seconds of work refused (written
// by the toolkit's font script), a face of 32,769 table records opened, and a CFF face of 256 Font
// DICTs that name one Private DICT of 1 MiB measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tovrin_glyph_work/cost.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace cost_bench {
namespace {

namespace cost = tovrin_glyph_work::cost;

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
// A whole face walked, within the budget.
void walk_within(benchmark::State& state, const std::string& bytes) {
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such font");
  for (auto _ : state) {
    cost::Measure m(*source);
    if (!m.face_within()) state.SkipWithError("past the budget");
  }
}

void FaceWalkOfASharedRecord(benchmark::State& state) {
  walk_within(state, tovrin_test_support::fixture_font("--shared-record", "shared-record.ttf"));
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

// 4,096 accented glyphs whose parts are listed last in the charset.
void FaceWalkOfAccentedGlyphs(benchmark::State& state) {
  walk_within(state, tovrin_test_support::fixture_font("--accented-cff", "accented-cff.otf"));
}
BENCHMARK(FaceWalkOfAccentedGlyphs)->Unit(benchmark::kMillisecond);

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
  const char* set;
  const char* file;
  std::uint32_t glyph;
  std::vector<float> coords;
};
const Hostile HOSTILE[] = {{"--work", "composite-chain.ttf", 0, {}},
                           {"--work", "cff-slow.ttc", 0, {}},
                           {"--work", "many-tuples.ttf", 1, {900}},
                           {"--roll", "roll.otf", 1, {}}};

void HostileGlyph(benchmark::State& state) {
  const Hostile& h = HOSTILE[state.range(0)];
  state.SetLabel(h.file);
  const std::string bytes = tovrin_test_support::fixture_font(h.set, h.file);
  const auto source = cost::memory_source(bytes, 0);
  for (auto _ : state) {
    cost::Measure m(*source);
    m.set_coordinates(h.coords);
    if (m.glyph_within(h.glyph)) state.SkipWithError("within the budget");
  }
}
BENCHMARK(HostileGlyph)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A face whose directory holds 32,769 records of as many tags, opened and measured.
std::string many_records() {
  constexpr std::uint32_t RECORDS = 32769;
  std::string maxp("\0\0\x50\0", 4);
  put16(maxp, 1);
  std::string out("\0\1\0\0", 4);
  put16(out, RECORDS);
  out.append(6, '\0');
  const std::uint32_t at = 12 + 16 * RECORDS;
  for (std::uint32_t i = 0; i < RECORDS; ++i) {
    if (i == RECORDS / 2) out += "maxp";
    else out += std::string{'~', char(i >> 16), char(i >> 8), char(i)};
    out.append(4, '\0');
    put16(out, at >> 16);
    put16(out, at & 0xFFFF);
    put16(out, 0);
    put16(out, i == RECORDS / 2 ? std::uint32_t(maxp.size()) : 0);
  }
  return out + maxp;
}

void OpenAFaceOfManyTableRecords(benchmark::State& state) {
  const std::string bytes = many_records();
  for (auto _ : state) {
    const auto source = cost::memory_source(bytes, 0);
    if (!source) return state.SkipWithError("no such face");
    if (source->size(cost::tag("maxp")) != 6) return state.SkipWithError("its maxp was not found");
    cost::Measure m(*source);
    benchmark::DoNotOptimize(m.has_outlines());
  }
}
BENCHMARK(OpenAFaceOfManyTableRecords)->Unit(benchmark::kMillisecond);

// Refused without reading the Private DICT: it is longer than any DICT a font needs.
void MeasureAFaceOfOneSharedPrivateDict(benchmark::State& state) {
  const std::string bytes = tovrin_test_support::fixture_font("--shared-private", "shared-private.otf");
  const auto source = cost::memory_source(bytes, 0);
  if (!source) return state.SkipWithError("no such face");
  for (auto _ : state) {
    cost::Measure m(*source);
    if (m.face_within()) state.SkipWithError("within the budget");
  }
}
BENCHMARK(MeasureAFaceOfOneSharedPrivateDict)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cost_bench
