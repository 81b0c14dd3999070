// A headless frame of 1,000 nested layout containers holding 5,000 text labels: the pass time and
// the heap allocations of a steady frame; and a style-cache hit of a layout container's style.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <limits>

#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/draw.hpp>
#include <tovrin_ui_contract/runtime/theme/tokens.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>

namespace layout_components_bench {

namespace lc = tovrin_ui_widgets::layout_components;
using tovrin_ui_contract::layout::body::TrackKind;
namespace contract = tovrin_ui_contract::contract;
using tovrin_ui_contract::layout::body::TrackKind;
namespace cache = tovrin_ui_contract::style::cache;

// Compares what layout containers cost by drawing short labels inside stacks and rows, inside
// grids, and with no containers at all. Each of the three view functions is handed to steady(),
// which shows it in a scroll area, warms it up for five frames and then counts. Two smaller
// benchmarks leave out the frame: one builds container records, the other resolves one style again
// and again.
struct TextStyle final : tovrin_ui_contract::style::look::StyleOf<TextStyle> {};
// Without fields all keys are equal, so the labels share one style.
struct TextKey {
  friend bool operator==(TextKey, TextKey) = default;
};

// A label of static text, measured by the text layout.
struct Text : contract::Component<Text> {
  static constexpr contract::TypeFacts FACTS{.type_name = "layout_components_bench::Text",
                                             .role = gui::access::Role::Label};
  using Style = TextStyle;
  using StyleKey = TextKey;
  static cache::Styled<TextStyle> style(const TextKey&, const tovrin_ui_contract::style::cx::StyleCx&) { return {}; }
  explicit Text(std::string_view t) : text(t) {}
  // Doesn't own its characters. run() passes the view on through of_static(), so it must point at
  // text that outlives the label; the string literals in WORDS last as long as the program.
  std::string_view text;
  tovrin_ui_contract::primitives::draw::TextRun run() const {
    tovrin_ui_contract::primitives::draw::TextRun r;
    r.spans.push_back(tovrin_ui_contract::style::span::Span::of_static(text));
    return r;
  }
  gui::Vec2 measure(contract::MeasureCx<Text>& m) const {
    // With an infinite width the text has no edge to wrap at, so the label measures at its natural
    // width.
    const auto laid = m.layout_at(run(), std::numeric_limits<float>::infinity());
    // The layout may be missing, and the height is then 0 instead of a read through null.
    return {laid.width(), laid.laid_out ? laid.laid_out->rect.height() : 0.0F};
  }
};

constexpr const char* WORDS[] = {"Regular", "Bold", "Italic", "Condensed", "Light"};

// Each of the 100 stacks holds 5 labels of its own and 9 rows of 5, which is 50 labels. That makes
// 5,000 labels in 100 + 900 = 1,000 containers.
void view(gui::Ui& ui) {
  for (int s = 0; s < 100; ++s) {
    (void)lc::Stack{}.salt(static_cast<std::uint64_t>(s)).show(ui, [&](gui::Ui& stack, contract::BodyCx&) {
      for (const char* w : WORDS) (void)Text(w).show(stack);
      for (int r = 0; r < 9; ++r) {
        (void)lc::Row{}.salt(static_cast<std::uint64_t>(r)).show(stack, [&](gui::Ui& row, contract::BodyCx&) {
          for (const char* w : WORDS) (void)Text(w).show(row);
        });
      }
    });
  }
}

// A hundred two-column grids of five labels each, for what a grid adds.
void grids(gui::Ui& ui) {
  static constexpr lc::Track COLUMNS[] = {{TrackKind::Exact, 120.0F}, {TrackKind::Fraction, 1.0F}};
  // Draws 100 times 5 = 500 labels, a tenth of what the other two views draw, so its time can't be
  // set directly against theirs.
  for (int g = 0; g < 100; ++g) {
    (void)lc::Grid(COLUMNS).salt(static_cast<std::uint64_t>(g)).show(ui, [&](gui::Ui& grid, contract::BodyCx&) {
      for (const char* w : WORDS) (void)Text(w).show(grid);
    });
  }
}

// The same labels without the containers, for what the containers add.
void labels_only(gui::Ui& ui) {
  // 1,000 rounds of 5 words give 5,000 labels, the same number as view(), so the difference
  // between the two is down to the containers.
  for (int i = 0; i < 1000; ++i) {
    for (const char* w : WORDS) (void)Text(w).show(ui);
  }
}

// The view is a template argument, so each benchmark gets its own copy of the loop with the
// function fixed at compile time.
template <void (*VIEW)(gui::Ui&)>
void steady(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const auto frame = [&] {
    h.frame([&](const gui::Context& c) {
      gui::CentralPanel{}.show(c, [&](gui::Ui& page) {
        gui::ScrollArea::vertical().show(page, [&](gui::Ui& ui) { VIEW(ui); });
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  // Made after the warm-up, so the first frames' allocations stay out of the result.
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
void BM_SteadyFrame(benchmark::State& state) { steady<&view>(state); }
void BM_SteadyFrameLabelsOnly(benchmark::State& state) { steady<&labels_only>(state); }
void BM_SteadyFrameGrids(benchmark::State& state) { steady<&grids>(state); }
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyFrameGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyFrameLabelsOnly)->Unit(benchmark::kMillisecond);

// Building the records with the builders the system uses: nothing allocated.
void BM_Construct(benchmark::State& state) {
  static constexpr lc::Track COLUMNS[] = {{TrackKind::Exact, 248.0F}, {TrackKind::Fraction, 1.0F}};
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    lc::Stack stack = lc::Stack{}.fill().command_scope("fonts").scroll();
    lc::Row row = lc::Row{}.fill_width().justify(lc::RowPlacement::End).wrap();
    lc::Grid grid = lc::Grid(COLUMNS).fill();
    // Keeps the records in use; without this the compiler could drop builders whose results nobody
    // reads.
    benchmark::DoNotOptimize(stack);
    benchmark::DoNotOptimize(row);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_Construct);

void BM_StyleCacheHit(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  static const tovrin_theme::app_sizes::AppSizes sizes{};
  // The request below keeps only a pointer to these tokens, so they have to stay alive until the
  // last resolve.
  const auto tokens = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {},
                                                                            std::nullopt, sizes);
  cache::Request r;
  r.ctx = &h.ctx();
  r.tokens = &tokens;
  r.env_key = {1};
  r.size = tovrin_ui_contract::runtime::theme::ControlSize::Medium;
  r.pass = 1;
  // Resolves once before the measurement to fill the cache. The timed loop repeats the call with
  // the same request and key, so it meets an entry that is already there.
  benchmark::DoNotOptimize(cache::resolve_style<lc::RowStyleKey, lc::LayoutStyle>(r, {}, &lc::Row::style));
  tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache::resolve_style<lc::RowStyleKey, lc::LayoutStyle>(r, {}, &lc::Row::style));
  }
}
BENCHMARK(BM_StyleCacheHit);

}  // namespace layout_components_bench
