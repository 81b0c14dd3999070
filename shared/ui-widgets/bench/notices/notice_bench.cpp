// The notice: one plan of a banner with eight detail lines and four actions at 480 points, a full
// measure (two plans) with the text layouts the second plan adds to the memo, and a steady frame of
// shown notices with its heap allocations.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/text/memo.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/toolkit/memory.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <tovrin_ui_widgets/notices/notice.hpp>
#include "notices/words.hpp"

namespace notice_bench {

namespace nn = tovrin_ui_widgets::notices::notice;
namespace contract = tovrin_ui_contract::contract;
using nn::Notice;
using tovrin_theme::variant::Tone;
using tovrin_ui_contract::runtime::env::Env;
using Label = tovrin_ui_contract::runtime::env::label::Label;

// Made on the first call and kept until the program ends, so the returned reference stays valid
// and later banners reuse the same strings.
const std::vector<std::string>& line_texts() {
  static const std::vector<std::string> LINES{"Alpha Sans Regular", "Alpha Sans Bold", "Beta Serif Italic",
                                              "Gamma Mono",         "Delta Display",   "Epsilon Rounded",
                                              "Zeta Condensed",     "Eta Script"};
  return LINES;
}

// Builds the notice afresh on each call. The measuring benchmarks make it once before their loops,
// while the steady frame makes it in every pass and so counts its cost.
Notice banner() {
  Notice n(Tone::Warn, Label::text("Eight fonts could not be activated"));
  n.kind = nn::NoticeKind::Banner;
  n.title = Label::text("Activation failed");
  for (const std::string& l : line_texts()) n.lines.push_back(Label::text(l));
  for (const char* a : {"Retry", "Details", "Skip", "Remove"}) {
    n.actions.push_back(nn::NoticeAction{Label::text(a), std::nullopt, false});
  }
  n.dismissible = true;
  return n;
}

// Counts the text layouts now held in the memo of this context. The benchmarks take the difference
// of two such counts to see whether repeated work added layouts.
std::size_t memo_entries(const gui::Context& ctx) {
  namespace text = tovrin_ui_contract::primitives::text;
  return tovrin_ui_contract::runtime::toolkit::memory::Service<text::TextMemo>::of(ctx).lock(
      [](text::TextMemo& m) noexcept {
        std::size_t n = 0;
        // One hash can hold several entries, so the sizes are summed: hashes with 2 and 1 entries
        // give 3, where the size of the table would give 2.
        for (const auto& [hash, entries] : m.table) n += entries.size();
        return n;
      });
}

// Runs `f` with a measure context for the banner inside one frame.
template <class F>
void in_measure(tovrin_ui_testing::Harness& h, F f) {
  // The callback, with its benchmark loop, runs inside this one frame. The notice, environment,
  // style and measure context are locals here, so the callback must not keep references to them
  // after it returns.
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      const Notice n = banner();
      const Env env = Env::of(ui);
      const nn::NoticeStyle style =
          Notice::style(n.style_key(), tovrin_ui_contract::style::cx::StyleCx(*env.inherited().tokens,
                                                                             tovrin_theme::variant::Variant{}, tovrin_ui_contract::style::cx::ControlSize::Small, {}))
              .style;
      contract::run::ContentRoom room;
      room.id = gui::Id::make("notice_bench.banner");
      // The room points at the local env, which is declared before it and outlives the measure
      // context.
      room.env = &env;
      contract::MeasureCx<Notice> m(ui, room, 0.0F, style, nullptr);
      // The same words as the banner's message; BM_PlanBannerAt480 passes them on to the texts
      // through m.label().
      m.set_label("Eight fonts could not be activated");
      f(n, m, env);
    });
  });
}

// Fonts are loaded before the first frame runs. The harness is held by pointer, so its address
// stays the same when it is handed to the caller.
std::unique_ptr<tovrin_ui_testing::Harness> harness() {
  auto h = std::make_unique<tovrin_ui_testing::Harness>();
  tovrin_ui_contract::fonts::load_with(h->ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  return h;
}

// The words and texts are prepared once, so the loop times only the plan at a fixed width of 480
// points.
void BM_PlanBannerAt480(benchmark::State& state) {
  const auto h = harness();
  in_measure(*h, [&](const Notice& n, contract::MeasureCx<Notice>& m, const Env& env) {
    const auto words = env.inherited().words->set<tovrin_ui_widgets::notices::words::NoticeWords>();
    const nn::Texts t = n.texts(env, words->more, env.inherited().format.get(), m.label());
    // The first plan fills the memo before the entries are counted, so its layouts do not show up
    // as new.
    benchmark::DoNotOptimize(n.plan(m, t, 480.0F));
    const std::size_t before = memo_entries(h->ctx());
    for (auto _ : state) benchmark::DoNotOptimize(n.plan(m, t, 480.0F));
    // A total over the whole run, not a figure per iteration. It stays at zero when every repeated
    // plan finds its layouts in the memo.
    state.counters["new_layouts"] = static_cast<double>(memo_entries(h->ctx()) - before);
  });
}
BENCHMARK(BM_PlanBannerAt480)->Unit(benchmark::kMicrosecond);

// Measures through the context alone, with no prepared texts or width passed in, unlike the plan
// benchmark. One measure before the count again warms the memo.
void BM_MeasureBanner(benchmark::State& state) {
  const auto h = harness();
  in_measure(*h, [&](const Notice& n, contract::MeasureCx<Notice>& m, const Env&) {
    benchmark::DoNotOptimize(n.measure(m));
    const std::size_t before = memo_entries(h->ctx());
    for (auto _ : state) benchmark::DoNotOptimize(n.measure(m));
    state.counters["new_layouts"] = static_cast<double>(memo_entries(h->ctx()) - before);
  });
}
BENCHMARK(BM_MeasureBanner)->Unit(benchmark::kMicrosecond);

// A steady frame of a banner, an inline notice with a link and an empty view.
void frame(tovrin_ui_testing::Harness& h) {
  h.frame([&](const gui::Context& ctx) {
    gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
      // The three notices have fixed places with 10 points between them: 0 to 260, 270 to 300 and
      // 310 to 460. The ids end in 0, 1 and 2, so each notice differs from its neighbours yet
      // keeps its id from frame to frame.
      benchmark::DoNotOptimize(banner().id(gui::Id::make("notice_bench").with(0)).show_at(ui, {{0, 0}, {480, 260}}));
      Notice plain(Tone::Info, Label::text("Fonts were updated"));
      plain.actions.push_back(nn::NoticeAction{Label::text("Show"), std::nullopt, false});
      benchmark::DoNotOptimize(std::move(plain).id(gui::Id::make("notice_bench").with(1)).show_at(ui, {{0, 270}, {480, 300}}));
      Notice empty(Tone::Neutral, Label::text("Add a folder to see its fonts."));
      empty.kind = nn::NoticeKind::Empty;
      empty.title = Label::text("No fonts");
      benchmark::DoNotOptimize(std::move(empty).id(gui::Id::make("notice_bench").with(2)).show_at(ui, {{0, 310}, {480, 460}}));
    });
  });
}

// Five frames come first, so work done only when the notices first appear stays out of the
// figures.
void BM_SteadyFrameOfThreeNotices(benchmark::State& state) {
  const auto h = harness();
  for (int i = 0; i < 5; ++i) frame(*h);
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    frame(*h);
  }
  // Made after the warm frames and the optional stack frame, so neither is counted.
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame(*h);
}
BENCHMARK(BM_SteadyFrameOfThreeNotices)->Unit(benchmark::kMicrosecond);

}  // namespace notice_bench
