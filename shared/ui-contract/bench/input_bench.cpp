// The runtime's input hook over one pass of 1,000 events (pointer moves, wheel steps, typed keys
// with their texts and modifier changes; no pointer press, so nothing is held back) on a context
// with the runtime installed, and cutting an over-long text of 2,000,000 characters to the limit
// (one walk over the bytes, shortened in place).

#include <benchmark/benchmark.h>

#include <gui/context.hpp>

#include <string>
#include <vector>

#include "runtime/frame/input_hook.hpp"
#include "tovrin_ui_contract/wiring/install.hpp"
#include "runtime/toolkit/prepare.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;

std::vector<gui::Event> thousand_events() {
  std::vector<gui::Event> out;
  out.reserve(1000);
  for (int i = 0; out.size() < 1000; ++i) {
    const auto f = static_cast<float>(i % 400);
    switch (i % 5) {
      case 0: out.emplace_back(gui::event::PointerMoved{{f, f * 0.5F}}); break;
      case 1: out.emplace_back(gui::event::MouseWheel{.unit = gui::MouseWheelUnit::Line, .delta = {0.0F, 1.0F}}); break;
      case 2: {
        const auto k = static_cast<gui::Key>(static_cast<int>(gui::Key::A) + i % 26);
        out.emplace_back(gui::event::Key{k, k, true, false, {}});
        break;
      }
      case 3: out.emplace_back(gui::event::Text{std::string(1, static_cast<char>('a' + i % 26))}); break;
      default: {
        const auto k = static_cast<gui::Key>(static_cast<int>(gui::Key::A) + (i - 2) % 26);
        out.emplace_back(gui::event::Key{k, k, false, false, {}});
        break;
      }
    }
  }
  return out;
}

void BM_InputHookOfAThousandEvents(benchmark::State& state) {
  gui::Context ctx;
  (void)tovrin_ui_contract::wiring::install::install(ctx, {});
  gui::RawInput base;
  base.viewport_id = gui::ViewportId::ROOT;
  base.time = 1.0;
  base.screen_rect = gui::Rect::from_min_size({0, 0}, {800, 600});
  base.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.inner_rect = base.screen_rect};
  base.events = thousand_events();
  for (auto _ : state) {
    state.PauseTiming();
    gui::RawInput raw = base;
    state.ResumeTiming();
    rt::frame::input_hook(ctx, raw);
    benchmark::DoNotOptimize(raw.events.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InputHookOfAThousandEvents)->Unit(benchmark::kMicrosecond);

void BM_CutTextOfTwoMillionCharacters(benchmark::State& state) {
  // Two-byte characters every seventh place, so the walk meets continuation bytes.
  std::string base;
  base.reserve(2'300'000);
  for (int i = 0; i < 2'000'000; ++i) base += (i % 7 == 0) ? "é" : "x";
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    text = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(rt::toolkit::input::cut_text(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(base.size()));
}
BENCHMARK(BM_CutTextOfTwoMillionCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
