// The static text: a column of 1,000 wrapping texts in a steady frame (every layout a memo hit)
// and after the memo is emptied, and the least width of a 2,000-word paragraph.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_widgets/display/text.hpp"

namespace text_bench {

using tovrin_ui_widgets::display::text::Label;
using tovrin_ui_widgets::display::text::Text;

constexpr int TEXTS = 1000;

struct Column {
  std::vector<std::string> texts;
  std::vector<gui::Id> ids;
  Column() {
    for (int i = 0; i < TEXTS; ++i) {
      texts.push_back("Entry " + std::to_string(i) +
                      ": the launcher keeps this setting per profile and synchronises it when you sign in");
      ids.push_back(gui::Id::make("text_bench.entry").with(static_cast<std::uint64_t>(i)));
    }
  }
};

void show(tovrin_ui_testing::Harness& h, const Column& c) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      for (int i = 0; i < TEXTS; ++i) {
        const auto at = static_cast<std::size_t>(i);
        benchmark::DoNotOptimize(Text(Label::text(c.texts[at])).id(c.ids[at]).show(ui));
      }
    });
  });
}

void load_fonts(tovrin_ui_testing::Harness& h) {
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
}

// Every layout a memo hit: what a frame that changes nothing costs.
void BM_ColumnOfWrappingTextsWarm(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  load_fonts(h);
  const Column c;
  for (int i = 0; i < 3; ++i) show(h, c);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) show(h, c);
  state.SetItemsProcessed(state.iterations() * TEXTS);
}
BENCHMARK(BM_ColumnOfWrappingTextsWarm)->Unit(benchmark::kMillisecond);

// A new width every frame: every text laid out anew.
void BM_ColumnOfWrappingTextsCold(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  load_fonts(h);
  const Column c;
  show(h, c);
  float width = 600.0F;
  for (auto _ : state) {
    width = width > 900.0F ? 600.0F : width + 7.0F;
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        gui::UiBuilder b;
        b.max_rect = gui::Rect{ui.max_rect().min, {ui.max_rect().min.x + width, ui.max_rect().max.y}};
        gui::Ui column = ui.new_child(b);
        for (int i = 0; i < TEXTS; ++i) {
          const auto at = static_cast<std::size_t>(i);
          benchmark::DoNotOptimize(Text(Label::text(c.texts[at])).id(c.ids[at]).show(column));
        }
      });
    });
  }
  state.SetItemsProcessed(state.iterations() * TEXTS);
}
BENCHMARK(BM_ColumnOfWrappingTextsCold)->Unit(benchmark::kMillisecond);

// The least width of a long paragraph: one layout per word, each word new to the memo.
void BM_LeastWidthOfAParagraph(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  load_fonts(h);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string words;
    for (int i = 0; i < 2000; ++i) words += "word" + std::to_string(i * 7 + round) + " ";
    ++round;
    const auto text = std::make_shared<const std::string>(std::move(words));
    state.ResumeTiming();
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        gui::UiBuilder b;
        b.max_rect = gui::Rect{ui.max_rect().min, {ui.max_rect().min.x + 1.0F, ui.max_rect().max.y}};
        gui::Ui narrow = ui.new_child(b);
        benchmark::DoNotOptimize(Text(Label::shared(text)).show(narrow));
      });
    });
  }
}
BENCHMARK(BM_LeastWidthOfAParagraph)->Unit(benchmark::kMillisecond);

}  // namespace text_bench
