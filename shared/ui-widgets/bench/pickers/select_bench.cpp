// A steady frame of 200 closed selects, one closed select over 1,000 entries, and an open popup
// over 10,000 entries (and over 200, whose count should be the same) filtered by a typed query:
// the frame time and the heap allocations per frame. The empty frame is the harness's own share.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>

#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/overlay/popups.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/pickers/select.hpp>

namespace select_bench {

namespace sel = tovrin_ui_widgets::pickers::select;
namespace values = tovrin_ui_contract::contract::values;
using V = std::optional<std::string>;
using E = values::Entry<V>;

// Sets both the number of chosen values and the number of selects drawn, so the loop index is
// valid for both.
constexpr int SELECTS = 200;
// The same id in every frame ties the select to its earlier frames, and the popup check below
// derives the popup from it.
const gui::Id SELECT = gui::Id::make("select_bench.select");

// The label and the value are the same text, so a chosen value such as "Face 7" matches the entry
// at index 7.
std::vector<E> entries(int n) {
  std::vector<E> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string label = "Face " + std::to_string(i);
    out.push_back(E::make(label, V(label)));
  }
  return out;
}

void load(tovrin_ui_testing::Harness& h) {
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
}

// A baseline to compare with the other figures: a harness frame with an empty panel.
void BM_EmptyFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  load(h);
  const auto frame = [&] { h.frame([](const gui::Context& ctx) { gui::CentralPanel{}.show(ctx, [](gui::Ui&) {}); }); };
  for (int i = 0; i < 5; ++i) frame();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_SteadyFrameOf200ClosedSelects(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  load(h);
  // One list of "Face 0" to "Face 7", shared by all the selects and containing the chosen "Face
  // 3".
  const std::vector<E> list = entries(8);
  // Each select binds to its own slot. The vector has its full size from the start and is not
  // resized while frames run.
  std::vector<V> chosen(SELECTS, V("Face 3"));
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        for (int i = 0; i < SELECTS; ++i) {
          // Fills columns of 50 selects. Number 137 lands in row 37 of column 2, at x 500 and y
          // 1036. Steps of 250 by 28 around a size of 240 by 24 leave gaps of 10 and 4 points.
          const float y = static_cast<float>(i % 50) * 28.0F;
          const float x = static_cast<float>(i / 50) * 250.0F;
          sel::Select<V> s(values::Bind<V>::value(chosen[static_cast<std::size_t>(i)]), list);
          benchmark::DoNotOptimize(std::move(s).id(SELECT.with(i)).show_at(ui, {{x, y}, {x + 240, y + 24}}));
        }
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_SteadyFrameOf200ClosedSelects)->Unit(benchmark::kMillisecond);

// One select over `n` entries, measured by its widest face; closed, or open with a typed query.
void BM_SelectOver(benchmark::State& state) {
  // The first argument is the number of entries; the second chooses a closed select (0) or an
  // open, searchable one.
  const int n = static_cast<int>(state.range(0));
  const bool open = state.range(1) != 0;
  tovrin_ui_testing::Harness h;
  load(h);
  const std::vector<E> list = entries(n);
  V chosen("Face 7");
  const auto frame = [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            sel::Select<V> s(values::Bind<V>::value(chosen), list);
            s.searchable = open;
            benchmark::DoNotOptimize(std::move(s).id(SELECT).show_at(ui, {{10, 10}, {250, 34}}));
          });
        },
        std::move(events));
  };
  for (int i = 0; i < 3; ++i) frame({});
  if (open) {
    // A point inside the select's rectangle, which spans 10 to 250 across and 10 to 34 down.
    // Moving one without the other would make the click miss.
    const gui::Pos2 face{100, 20};
    // The press and the release go in separate frames, and empty frames follow so the popup can
    // settle before text is typed.
    frame({gui::event::PointerMoved{face}, gui::event::PointerButton{face, gui::PointerButton::Primary, true, {}}});
    frame({gui::event::PointerButton{face, gui::PointerButton::Primary, false, {}}});
    for (int i = 0; i < 5; ++i) frame({});
    // The query is typed once, before the count. The timed frames carry no events, so they show
    // the cost of keeping a filtered popup open, not of typing.
    frame({gui::event::Text{"99"}});
    for (int i = 0; i < 3; ++i) frame({});
    // Without this check, a popup that failed to open would be timed as a closed select and give a
    // misleadingly low figure.
    if (!tovrin_ui_contract::contract::overlay::popups::popup_shown(h.ctx(), sel::popup_of(SELECT))) {
      state.SkipWithError("the popup did not open");
      return;
    }
  }
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame({});
}
BENCHMARK(BM_SelectOver)->Args({1000, 0})->Args({10000, 1})->Args({200, 1})->Unit(benchmark::kMillisecond);

}  // namespace select_bench
