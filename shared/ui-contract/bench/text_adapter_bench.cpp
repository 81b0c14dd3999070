// One text adapter run over a 10,000-character multi-line field: the cost of a pass that changes
// nothing, and of one that types a character.

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <string>
#include <vector>

#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/keys/intents.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace {

namespace ta = tovrin_ui_contract::primitives::text_adapter;

// The sentence with its line break is 45 characters, so 223 copies reach 10,035 and the resize
// cuts them to exactly 10,000. The last line keeps only its first 10 characters.
std::string long_text() {
  std::string t;
  while (t.size() < 10000) t += "The quick brown fox jumps over the lazy dog.\n";
  t.resize(10000);
  return t;
}

void run_field(benchmark::State& bench, bool typing) {
  tovrin_ui_testing::Harness h;
  const gui::Id field = gui::Id::make("bench_field");
  const gui::LayerId page{gui::Order::Middle, gui::Id::make("bench_page")};
  ta::TextOptions options;
  options.rows = 20;
  // Every frame passes this same constant string. What the adapter returns goes only to
  // DoNotOptimize, so typed characters are never copied back into it, and the host value stays
  // 10,000 characters long in both benchmarks.
  const std::string value = long_text();
  ta::TextState state;
  // The Ui, the intents and the request are rebuilt in each frame, while state lives outside the
  // lambda and carries over from one frame to the next.
  auto frame = [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::Ui ui(ctx, page, gui::Id::make("bench_ui"),
                     gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {600, 400})});
          tovrin_ui_contract::runtime::keys::intents::Intents intents;
          ta::RunRequest r;
          r.rect = gui::Rect::from_min_size({10, 10}, {500, 300});
          r.name = "main";
          r.value_text = value;
          r.time = h.time();
          r.ctx = &ctx;
          r.ui = &ui;
          r.id = field;
          r.decl = &options;
          r.intents = &intents;
          r.focused = ctx.has_focus(ta::editor_id(field, "main"));
          benchmark::DoNotOptimize(ta::run(r, state));
        },
        std::move(events));
  };
  // The id must be made from the same field and name that the request uses, since the focused flag
  // is read back through that id.
  h.ctx().request_focus(ta::editor_id(field, "main"));
  // Two frames without events run first, so the initial layout and the focus change stay out of
  // the measurement.
  frame({});
  frame({});
  for (auto _ : bench) {
    // Typing sends one "x" per frame. Building the event list is part of the timed work.
    frame(typing ? std::vector<gui::Event>{gui::event::Text{"x"}} : std::vector<gui::Event>{});
    h.advance(0.016);
  }
  // An item is one character of the field, so the reported rate is characters per second.
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(value.size()));
}

void BM_TextAdapterSteadyPass(benchmark::State& bench) { run_field(bench, false); }
void BM_TextAdapterTypingPass(benchmark::State& bench) { run_field(bench, true); }

BENCHMARK(BM_TextAdapterSteadyPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextAdapterTypingPass)->Unit(benchmark::kMicrosecond);

}  // namespace
