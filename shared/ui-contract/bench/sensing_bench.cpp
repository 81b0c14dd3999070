// Part sensing's hot paths: one pass of a 1,000-row list (the root registers, its outcome is worked
// out, its rows are sensed as members) with the pointer over a row, and part lookups in the results
// of a component with 500 row parts. Each reports the heap allocations per iteration; a steady pass
// allocates nothing in `sense_members` once its arrays have grown.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/areas.hpp>
#include <gui/context.hpp>

#include <cstdlib>
#include <vector>

#include "tovrin_ui_contract/runtime/sensing.hpp"
#include "tovrin_ui_contract/runtime/frame/records.hpp"
#include "tovrin_ui_contract/runtime/frame/services.hpp"
#include "tovrin_ui_contract/runtime/pass_state.hpp"
#include "tovrin_ui_contract/runtime/pointer.hpp"

namespace {

namespace rt = tovrin_ui_contract::runtime;
namespace sensing = tovrin_ui_contract::runtime::sensing;
using tovrin_behavior::hit::HitShape;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::sense::Sense;

// With rows 20 points tall the list is 20000 tall. That height is written out in `begin_pass` and
// `sense`, so a change here needs the same change there.
constexpr int ROWS = 1000;
const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("sensing_bench")};
// The rows take the ids from 100 to 1099, clear of this one.
const gui::Id LIST = gui::Id::from_hash(1);

// Row i covers y from 20i to 20i + 20, so row 25 covers 500 to 520. The part's index is left
// alone; a caller that repeats a key within one component sets it.
sensing::PartDecl row_part(const char* key, float x0, float x1, int i, Sense sense) {
  sensing::PartDecl p;
  p.key = PartKey{key};
  const float y = static_cast<float>(i) * 20.0F;
  p.shape = HitShape{HitShape::Rect{{{x0, y}, {x1, y + 20}}}};
  p.sense = sense;
  return p;
}

// `results` lives as long as the list and is handed to every `sense_members` call, so storage
// grown in the warm-up passes is there for the timed ones.
struct List {
  gui::Context ctx;
  std::uint64_t pass = 0;
  std::vector<std::vector<sensing::PartDecl>> parts;
  std::vector<sensing::MemberSpec> specs;
  std::vector<sensing::MemberResult> results;

  List() {
    // The hit sizes come from the host's input, as in a running window.
    (void)rt::frame::take_input(ctx, rt::frame::FrameInput{}, 0);
    for (int i = 0; i < ROWS; ++i) {
      // The check lies inside the row part. The pointer at x = 200 is past the check's right edge
      // at 20, so it meets only the wide part.
      parts.push_back({row_part("row", 0, 400, i, Sense::CLICK | Sense::PASSES_DRAG), row_part("check", 4, 20, i, Sense::CLICK)});
    }
    for (int i = 0; i < ROWS; ++i) {
      const float y = static_cast<float>(i) * 20.0F;
      specs.push_back({gui::Id::from_hash(static_cast<std::uint64_t>(100 + i)), parts[static_cast<std::size_t>(i)],
                       {{0, y}, {400, y + 20}}, Sense::HOVER, true});
    }
  }

  void begin_pass() {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 1000});
    // y = 505 falls in row 25 (505 / 20 = 25.25), the row the benchmark checks at its end. Sending
    // the same position every pass keeps the hover steady.
    in.events.push_back(gui::event::PointerMoved{{200, 505}});
    ctx.begin_pass(std::move(in));
    pass += 1;
    rt::frame::push_running({ctx, gui::ViewportId::ROOT, pass, pass, 0.0, 0.0});
    rt::pass_state::hold(ctx);
    rt::pointer::begin(ctx);
    ctx.set_area_state(LAYER, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{400, 20000}});
  }
  // The sweeps come first, while the running record and the pass state are still there.
  void end_pass() {
    rt::frame::run_end_sweeps(ctx);
    rt::frame::pop_running(ctx);
    rt::pass_state::release(ctx);
    (void)ctx.end_pass();
  }
  // The list's sensing of one pass; answers the allocations `sense_members` made.
  long sense() {
    (void)sensing::sense_root(ctx, {LIST, {{0, 0}, {400, 20000}}}, {}, {}, LAYER, false);
    sensing::set_layer(ctx, LIST, LAYER);
    // The root's outcome is worked out before its members are sensed. This step is timed, but it
    // comes before the first count, so its allocations are not reported.
    benchmark::DoNotOptimize(sensing::outcome_in(ctx, sensing::PassRead::of(ctx), LIST, true));
    const long before = tovrin_test_support::allocations::count();
    sensing::sense_members(ctx, LIST, LAYER, {{0, 0}, {400, 20000}}, specs, results);
    return tovrin_test_support::allocations::count() - before;
  }
};

void BM_SenseMembers1000Rows(benchmark::State& state) {
  List l;
  for (int i = 0; i < 3; ++i) {
    l.begin_pass();
    (void)l.sense();
    l.end_pass();
  }
  long counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    l.begin_pass();
    state.ResumeTiming();
    counted += l.sense();
    state.PauseTiming();
    l.end_pass();
    state.ResumeTiming();
  }
  // Guards against timing a list the pointer never reached. The size is compared first, so index
  // 25 is read only when all the rows have results.
  if (l.results.size() != ROWS || l.results[25].state != 0x7) state.SkipWithError("the hovered row was not sensed");
  state.counters["allocs_per_iter"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SenseMembers1000Rows)->Unit(benchmark::kMicrosecond);

// Looks parts up in a result set built once, before the count starts, so only the lookups are
// measured.
void BM_PartStateOf500Rows(benchmark::State& state) {
  std::vector<sensing::PartDecl> parts;
  for (int i = 0; i < 500; ++i) {
    auto p = row_part("row", 0, 400, i, Sense::CLICK);
    // All 500 parts share the key "row"; the index alone tells them apart.
    p.index = static_cast<std::uint64_t>(i);
    parts.push_back(p);
  }
  sensing::PartResults results;
  sensing::part_results_in({}, {}, {}, LIST, parts, results);
  std::uint64_t i = 0;
  const long start = tovrin_test_support::allocations::count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(sensing::part_state(results, {PartKey{"row"}, i}));
    // 37 shares no factor with 500, so the walk visits all 500 parts before it repeats, in
    // scattered order: 0, 37, and so on to 481, then 18.
    i = (i + 37) % 500;
  }
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(tovrin_test_support::allocations::count() - start), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PartStateOf500Rows);

}  // namespace
