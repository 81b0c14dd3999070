// Text fields and fonts at frame rate: a steady frame of 50 single-line fields shown through the
// text edit adapter (their layouts are cache hits), beside the same frame without them; and a
// frame drawing 10,000 glyphs that the fonts cover, with the fonts plug-in's on-demand output hook
// on and off. Each reports heap allocations per frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_test_support/test_support.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/text.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "fonts/on_demand.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"
#include "runtime/toolkit/text_edit.hpp"

namespace text_edit_bench {

namespace te = tovrin_ui_contract::runtime::toolkit::text_edit;
namespace on_demand = tovrin_ui_contract::fonts::on_demand;
using tovrin_ui_contract::runtime::env::Env;

// Both the number of strings prepared and the larger benchmark argument; the two must agree
// because show_fields indexes the strings by field number.
constexpr int FIELDS = 50;

// Runs one whole frame with the first count fields. A count of 0 still opens the frame and the
// panel, which gives the baseline to subtract. The vector must hold at least count strings and
// must not be resized meanwhile, since each spec points into it.
void show_fields(tovrin_ui_testing::Harness& h, std::vector<std::string>& texts, int count) {
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
      const auto* tokens = Env::of(ui).inherited().tokens.get();
      for (int i = 0; i < count; ++i) {
        // Rows are 26 apart and 24 high, so field 3 spans 78 to 102 and fields never overlap.
        const float y = static_cast<float>(i) * 26.0F;
        te::Spec spec;
        // Derived from the index alone, so a field keeps its id from frame to frame and can find
        // what was laid out for it before.
        spec.id = gui::Id::make("text_edit_bench.field").with(static_cast<std::uint64_t>(i));
        spec.text = &texts[static_cast<std::size_t>(i)];
        spec.rect = {{10, y}, {300, y + 24}};
        spec.color = gui::Color32{20, 20, 20, 255};
        benchmark::DoNotOptimize(te::show(ui, tokens, spec));
      }
    });
  });
}

void BM_TextEditFieldsFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::vector<std::string> texts;
  for (int i = 0; i < FIELDS; ++i) texts.push_back("Field value number " + std::to_string(i));
  const int count = static_cast<int>(state.range(0));
  // Three untimed frames fill the layout caches, so the counter and the clock see only steady
  // frames.
  for (int i = 0; i < 3; ++i) show_fields(h, texts, count);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) show_fields(h, texts, count);
}
BENCHMARK(BM_TextEditFieldsFrame)->Arg(0)->Arg(FIELDS)->Unit(benchmark::kMicrosecond);

// A source that is never asked: every character is covered.
class NoFiles final : public on_demand::FallbackFaceSource {
 public:
  // This and the methods below give the emptiest possible answer: no files, no covering face,
  // nothing being prepared. The callback passed to when_ready is dropped and never called.
  std::vector<std::string> files_for(std::string_view, char32_t, std::uint8_t) override { return {}; }
  std::optional<std::uint32_t> face_covering(std::span<const std::uint8_t>, char32_t) override { return std::nullopt; }
  bool preparing() override { return false; }
  void when_ready(std::function<void()>) override {}
};

void BM_CoveredGlyphsFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  const auto& ctx = h.ctx();
  gui::FontDefinitions d;
  auto dejavu = gui::FontData::from_file(tovrin_test_support::test_path("dejavu").string());
  // Without the font file there is nothing comparable to measure, so the benchmark reports an
  // error and returns before its loop.
  if (!dejavu) {
    state.SkipWithError("no DejaVu Sans");
    return;
  }
  d.font_data.emplace("dejavu", std::make_shared<gui::FontData>(std::move(*dejavu)));
  // Both families list this single face, so covered glyphs have just one place to come from.
  d.families[gui::FontFamily::proportional()] = {"dejavu"};
  d.families[gui::FontFamily::monospace()] = {"dejavu"};
  tovrin_ui_contract::fonts::load_with(ctx, std::move(d), {});
  // The argument is the only difference between the two runs: 0 leaves the hook out, 1 installs it
  // with the empty source.
  const bool hook = state.range(0) != 0;
  if (hook) {
    on_demand::OnDemandFonts record;
    record.source = std::make_shared<NoFiles>();
    on_demand::OnDemandFonts::install(std::move(record), ctx);
  }
  // Georgian and Hebrew, which the search would look at, and Latin, which it skips: 10,000 glyphs
  // in 20 rows.
  std::string row;
  const std::string words[] = {"ქართული ", "עברית ", "Latin "};
  // The three words with their spaces are 8, 6 and 6 characters, so 25 repeats make 500 per row
  // and 20 rows make 10,000.
  for (int k = 0; k < 25; ++k) {
    for (const auto& w : words) row += w;
  }
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(row);
  auto frame = [&] {
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& ui) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          // The job is built and laid out anew in each frame, so its cost is part of both runs.
          auto job = gui::LayoutJob::single_line(rows[i], gui::FontId::proportional(13.0F), gui::Color32{0, 0, 0, 255});
          const auto galley = gui::layout(c, job);
          ui.painter().galley({0.0F, static_cast<float>(i) * 16.0F}, galley, gui::Color32{0, 0, 0, 255});
        }
      });
    });
  };
  for (int i = 0; i < 3; ++i) frame();
  std::size_t glyphs = 0;
  // Counts characters in UTF-8 by skipping continuation bytes, whose top two bits are 10. A
  // Georgian letter takes three bytes but adds one. Spaces are counted too. The cast avoids sign
  // extension where char is signed.
  for (const auto& r : rows) glyphs += static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U;
  }));
  state.counters["glyphs"] = static_cast<double>(glyphs);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_CoveredGlyphsFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace text_edit_bench
