// The UI fonts at start-up and on a missing-character path: unpacking the five default faces,
// `load_with` of the default definitions into a fresh context (the stack facts measured with a
// throw-away font system), and 1,000 distinct Han characters asked of a three-face fallback chain
// that ends in Debian's Noto Sans CJK collection.

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <fstream>
#include <iterator>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/faces.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"

namespace {

namespace fonts = tovrin_ui_contract::fonts;

// What the first use of the statics costs, once per process.
void BM_InflateDefaultFaces(benchmark::State& state) {
  const fonts::defaults::Embedded* all[] = {&fonts::defaults::INTER_REGULAR, &fonts::defaults::INTER_SEMIBOLD,
                                            &fonts::defaults::HACK, &fonts::defaults::UBUNTU_LIGHT,
                                            &fonts::defaults::TOOLKIT_ICONS};
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto* face : all) {
      auto unpacked = fonts::defaults::inflate(face->deflated());
      bytes += unpacked.size();
      benchmark::DoNotOptimize(unpacked.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_InflateDefaultFaces)->Unit(benchmark::kMillisecond);

// Start-up: the default definitions handed to a new context, statics already unpacked.
void BM_LoadWithDefaults(benchmark::State& state) {
  (void)fonts::defaults::deflated_default_definitions();
  for (auto _ : state) {
    gui::Context ctx;
    fonts::load_with(ctx, fonts::defaults::deflated_default_definitions(), {});
    benchmark::DoNotOptimize(ctx);
  }
}
BENCHMARK(BM_LoadWithDefaults)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each request opens the chain's faces afresh, as the face list keeps no cache.
void BM_FaceList1000CjkRequests(benchmark::State& state) {
  fonts::faces::FaceList list;
  const auto defs = fonts::defaults::deflated_default_definitions();
  list.insert("Inter-Regular", *defs.font_data.at("Inter-Regular"));
  list.insert("Ubuntu-Light", *defs.font_data.at("Ubuntu-Light"));
  list.insert("Noto Sans CJK JP", gui::FontData::from_owned(read(tovrin_test_support::test_path("noto_cjk"))));
  list.set_chain(gui::FontFamily::proportional(), {"Inter-Regular", "Ubuntu-Light", "Noto Sans CJK JP"});
  const auto family = gui::FontFamily::proportional();
  for (auto _ : state) {
    std::size_t found = 0;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) {
      const char32_t text[] = {c};
      found += list.font_for_missing(family, std::u32string_view(text, 1)).has_value() ? 1 : 0;
    }
    if (found != 1000) state.SkipWithError("the CJK face does not cover the range");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FaceList1000CjkRequests)->Unit(benchmark::kMillisecond);

}  // namespace
