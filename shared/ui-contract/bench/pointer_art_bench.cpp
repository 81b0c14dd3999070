// Pointer art rasterised into cursor images (every painted kind at scale 2), and a ghost frame whose
// drop marks add up to 1,000 segments (a region mark of five, painted 200 times).

#include <benchmark/benchmark.h>

#include <gui/context.hpp>
#include <gui/painter.hpp>

#include <functional>
#include <memory>
#include <vector>

#include <tovrin_theme/app_sizes.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "contract/ghost.hpp"
#include "primitives/pointer_art.hpp"
#include "tovrin_ui_contract/runtime/drag.hpp"
#include "tovrin_ui_contract/runtime/theme/tokens.hpp"

namespace {

namespace pa = tovrin_ui_contract::primitives::pointer_art;
namespace rt = tovrin_ui_contract::runtime;
using pa::CursorBadge;
using pa::PaintedCursor;
using tovrin_behavior::geom::Vec2;

// Builds the tokens on the first call and returns the same object afterwards. sizes is static too
// and declared first, so it is initialised before t and destroyed after it.
const tovrin_ui_contract::runtime::theme::tokens::UiTokens& bench_tokens() {
  static const tovrin_theme::app_sizes::AppSizes sizes{};
  static const auto t = tovrin_ui_contract::runtime::theme::tokens::UiTokens::of_theme(tovrin_theme::builtins::BUILTINS[0], {},
                                                                                std::nullopt, sizes);
  return t;
}

// Turns 17 cursor kinds into art, using the first builtin theme. This happens once, ahead of the
// timed loop, so the benchmark measures rasterising and not the building of the art.
std::vector<pa::Art> every_kind() {
  const CursorBadge add{CursorBadge::Kind::Add};
  std::vector<PaintedCursor> kinds = {
      {PaintedCursor::Crosshair{}},
      {PaintedCursor::Circle{14.0F, true, add}},
      {PaintedCursor::Outline{{{{-12, -8}, {12, -12}, {8, 12}, {-10, 10}}}, false, add}},
      {PaintedCursor::Hand{}},
      {PaintedCursor::Zoom{false}},
      {PaintedCursor::Tool{{"eyedropper"}, {2, 22}, add}},
      {PaintedCursor::Badged{add, tovrin_behavior::cursor::CursorIcon::Default}},
      {PaintedCursor::Turn{Vec2{1, -1}}},
      {PaintedCursor::Distort{Vec2{-1, -1}}},
      {PaintedCursor::Skew{Vec2{1, 0}}},
      {PaintedCursor::TypeOn{false}},
      {PaintedCursor::Locator{}},
      {PaintedCursor::Arrow{std::nullopt, false}},
      {PaintedCursor::PathText{true, true}},
      {PaintedCursor::PointerTool{{"brush"}, tovrin_behavior::cursor::PointerGlyph::Arrow, add}},
      {PaintedCursor::Hidden{}},
      {PaintedCursor::IBeam{}},
  };
  std::vector<pa::Art> out;
  for (const auto& k : kinds) out.push_back(pa::pointer_art(bench_tokens(), false, k, false, false));
  return out;
}

void BM_RasteriseEveryKindAtScale2(benchmark::State& state) {
  const auto arts = every_kind();
  for (auto _ : state) {
    for (const auto& a : arts) benchmark::DoNotOptimize(a.rasterise(513, 2.0F));
  }
  // One iteration rasterises all the arts, so items are iterations times 17 and the reported rate
  // is per cursor image.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arts.size()));
}
BENCHMARK(BM_RasteriseEveryKindAtScale2);

// Plays a drag through the harness: press, start, move over a target, then repeated ghost frames.
// The three set-up frames must keep this order, since the drag is started while the button is down
// and the ghost is painted for a running drag.
void BM_GhostFrameWithAThousandSegmentMark(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  const gui::LayerId layer{gui::Order::Middle, gui::Id::make("bench.targets")};
  // Wraps a frame's work: it advances the clock by 0.016 and sets the target layer's area again
  // before the callback runs. The layer covers 1000 by 1000 points, so each pointer position used
  // below lies on it.
  const auto frame = [&](const std::function<void(const gui::Context&)>& ui, std::vector<gui::Event> events) {
    h.advance(0.016);
    return h.frame(
        [&](const gui::Context& ctx) {
          ctx.set_area_state(layer, gui::AreaState{.pivot_pos = gui::Pos2{0, 0}, .size = gui::Vec2{1000, 1000}});
          ui(ctx);
        },
        std::move(events));
  };
  // The region's rectangle gives four sides and the pair adds a line across it at y = 450, which
  // makes the five segments.
  const rt::drag::DropMark mark{rt::drag::MarkRegion{{{0, 0}, {900, 900}}, std::pair{rt::drag::Point{0, 450}, rt::drag::Point{900, 450}}}};
  const auto target = [&](const gui::Context& ctx) {
    rt::drag::register_target(ctx, gui::Id::make("bench.target"), layer, mark, rt::drag::DropOperation::Move, nullptr,
                              false, false);
  };
  // Presses the primary button at (50, 50). No later frame sends a release, so the button stays
  // down for the rest of the benchmark.
  frame([](const gui::Context&) {}, {gui::event::PointerMoved{{50, 50}},
                                     gui::event::PointerButton{{50, 50}, gui::PointerButton::Primary, true, {}}});
  // Starts the drag by a direct call, in the frame where the pointer moves to (60, 60). The
  // payload is a shared int, and the preview is a text chip.
  frame([](const gui::Context& ctx) {
    rt::drag::start(ctx, 1, rt::env::Env{}, rt::drag::Payload::of(std::make_shared<const int>(1)), {},
                    rt::drag::DragPreview{rt::drag::PreviewChip{rt::env::label::Label::text("1,000 items")}});
  }, {gui::event::PointerMoved{{60, 60}}});
  // Registers the target once before timing, with the pointer at (70, 70) inside its mark, so the
  // first timed frame already follows one that had a target. The timed frames register it again
  // each time.
  frame(target, {gui::event::PointerMoved{{70, 70}}});
  // The timing covers the whole frame, with clock step, target registration and output, not the
  // 200 paints alone. The pointer is sent to (80, 80) every time, so after the first iteration it
  // no longer moves.
  for (auto _ : state) {
    // A mark of five segments painted 200 times per frame: 1,000 bars and their halos.
    auto out = frame([&](const gui::Context& ctx) {
      target(ctx);
      for (int i = 0; i < 200; ++i) tovrin_ui_contract::contract::ghost::paint(ctx);
    }, {gui::event::PointerMoved{{80, 80}}});
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_GhostFrameWithAThousandSegmentMark)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main for the benchmark program. The other bench sources only register their cases with
// BENCHMARK, and a second main linked in with them would clash with this one.
BENCHMARK_MAIN();
