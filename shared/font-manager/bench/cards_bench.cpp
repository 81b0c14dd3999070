// The family card list over 20,000 keys with ten cards in view, drawn on Mesa's software renderer:
// a steady frame and a scroll frame, the cards a pass builds and the heap allocations of a frame.

#include "panel/cards.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/event.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace cards = tovrin_font_manager::panel::browse::cards;

constexpr std::size_t KEYS = 20000;
constexpr int W = 720;
constexpr int H = 900;

// Borrows the list's names, as the panel's cards borrow its index.
cards::CardData data_of(std::string_view name, std::size_t key) {
  // `family` views the caller's string, so that string has to outlive the card.
  cards::CardData d;
  d.family = name;
  d.facts = "4 styles · Serif";
  d.sample = "Sphinx of black quartz, judge my vow";
  d.sample_size = 20.0F;
  // Cycles through four states, so any four neighbouring rows show each of them once and a frame
  // draws them all: key 6 is Running, key 7 Removable.
  switch (key % 4) {
    case 0: d.state = cards::Available{true, true}; break;
    case 1: d.state = cards::Installed{}; break;
    case 2: d.state = cards::Running{0.5F, tovrin_font_manager::panel::jobs::Kind::Install}; break;
    default: d.state = cards::Removable{}; break;
  }
  return d;
}

// Keeps the harness, the list's data and the counts of the last frame together. Each benchmark
// makes its own, so no scroll position or warm-up carries over from one to the other.
struct List {
  // Initialised before the constructor's body runs; spec() is static, so it needs nothing of the
  // unfinished object.
  tovrin_ui_testing::Harness h{spec()};
  // Stays empty when no surface could be made; both benchmarks check it and skip with an error,
  // since a frame without drawing would give misleading times.
  std::optional<gui::headless::Surface> surface;
  std::vector<std::size_t> keys;
  std::vector<std::string> names;
  // Counts the calls of the card builder in one frame; frame() sets it back to 0, so callers add
  // it up themselves.
  std::size_t built = 0;
  long built_allocations = 0;  // made while the panel builds cards from their data
  long render_allocations = 0;  // made by the software renderer's tessellation, outside the frame
  // The range of rows in view, end excluded: {3, 13} means ten cards.
  std::pair<std::size_t, std::size_t> visible{};

  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    // Fixed after reading the host's shell, so the benchmark draws for the same system wherever it
    // runs.
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }
  List() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
    // Both vectors are filled once and not resized later, because the cards and the item texts
    // borrow from them.
    for (std::size_t i = 0; i < KEYS; ++i) {
      keys.push_back(i);
      names.push_back("Family " + std::to_string(i));
    }
    if (auto made = gui::headless::Surface::create(W, H)) surface.emplace(std::move(*made));
  }

  // Runs one whole frame: resets the counters, moves the clock, builds the panel, then paints the
  // result. The counters hold this frame's values until the next call.
  void frame(std::vector<gui::Event> events = {}) {
    built = 0;
    built_allocations = 0;
    render_allocations = 0;
    // A fixed step of a sixtieth of a second makes anything that depends on the clock advance
    // equally per frame, however long the frame really took.
    h.advance(1.0 / 60.0);
    const auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
            const auto text = [&](std::size_t key, std::size_t) -> std::optional<cards::ItemText> {
              // Lends the name instead of copying it, so asking for a row's text adds no string
              // allocation here.
              return cards::ItemText::lent(names[key]);
            };
            cards::FamilyCards list = cards::FamilyCards().id(gui::Id::make("cards_bench.list"));
            list.props.max_rows = 10;
            const auto r = std::move(list).show_items(ui, cards::CardKeys(keys, text), [&](std::size_t key) {
              // The difference of two readings of a running count. Only the making of the card
              // lies between them; what the list allocates around it is not included.
              const long before = tovrin_test_support::allocations::count();
              ++built;
              cards::FamilyCard card(data_of(names[key], key));
              built_allocations += tovrin_test_support::allocations::count() - before;
              return card;
            });
            visible = r.visible;
          });
        },
        std::move(events));
    // Taken after the interface pass has ended, so it covers the painting alone.
    const long before = tovrin_test_support::allocations::count();
    // Drawn as a window draws its frame: finished, not read back.
    if (surface) surface->paint(out, gui::Color32{255, 255, 255, 255});
    render_allocations = tovrin_test_support::allocations::count() - before;
  }
};

// Takes totals over the timed loop and lets kAvgIterations divide them: 300 cards in 30 iterations
// are reported as 10. The visible count is not averaged; it is that of the last frame.
void report(benchmark::State& state, const List& list, long built, long built_allocations, long render_allocations) {
  state.counters["cards_built_per_frame"] = benchmark::Counter(static_cast<double>(built), benchmark::Counter::kAvgIterations);
  state.counters["cards_visible"] = static_cast<double>(list.visible.second - list.visible.first);
  state.counters["card_data_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(built_allocations), benchmark::Counter::kAvgIterations);
  state.counters["render_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(render_allocations), benchmark::Counter::kAvgIterations);
}

void BM_SteadyFrameOfTheCardList(benchmark::State& state) {
  List list;
  if (!list.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  // Untimed frames, so that first-time work such as filling caches is not measured as part of a
  // steady frame.
  for (int i = 0; i < 6; ++i) list.frame();
  // When stacks are asked for, one extra frame runs while `stacks` is alive. It comes before the
  // timed loop and so adds nothing to its counters.
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    list.frame();
  }
  long built = 0;
  long built_allocations = 0;
  long render_allocations = 0;
  {
    // The inner block ends this object's life before report() runs, so the reporting itself is
    // outside what it spans.
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      list.frame();
      built += static_cast<long>(list.built);
      built_allocations += list.built_allocations;
      render_allocations += list.render_allocations;
    }
  }
  report(state, list, built, built_allocations, render_allocations);
}
BENCHMARK(BM_SteadyFrameOfTheCardList)->Unit(benchmark::kMicrosecond);

// A wheel notch each frame, down and back, so every frame shows a card it did not show before.
void BM_ScrollFrameOfTheCardList(benchmark::State& state) {
  List list;
  if (!list.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  for (int i = 0; i < 6; ++i) list.frame();
  // Half the width and 200 points down, inside the 720 by 900 view, so that the wheel events that
  // follow have a pointer over the list.
  const gui::Pos2 inside{W / 2.0F, 200.0F};
  list.frame({gui::event::PointerMoved{inside}});
  long built = 0;
  long built_allocations = 0;
  long render_allocations = 0;
  int n = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      // Frames 0 to 19 scroll down and 20 to 39 scroll up, then it repeats. Each run asks for 20 *
      // 120 = 2,400 points, so the view moves back and forth over one stretch instead of running
      // to the end of the list.
      const float dy = (n++ / 20) % 2 == 0 ? -120.0F : 120.0F;
      list.frame({gui::event::MouseWheel{gui::MouseWheelUnit::Point, {0.0F, dy}}});
      built += static_cast<long>(list.built);
      built_allocations += list.built_allocations;
      render_allocations += list.render_allocations;
    }
  }
  report(state, list, built, built_allocations, render_allocations);
}
BENCHMARK(BM_ScrollFrameOfTheCardList)->Unit(benchmark::kMicrosecond);

}  // namespace
