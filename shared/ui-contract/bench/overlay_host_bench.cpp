// One pass of the overlay host with twenty open layers (the layer path) and one shown tooltip, run
// as whole frames of a context with the runtime's pass steps. Reports heap allocations per pass.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/contract/overlay/host.hpp"
#include "tovrin_ui_contract/contract/tooltip.hpp"
#include "tovrin_ui_contract/runtime/env/env.hpp"

namespace {

namespace ov = tovrin_ui_contract::contract::overlay;
namespace tip = tovrin_ui_contract::contract::tooltip;
namespace rt = tovrin_ui_contract::runtime;

constexpr int LAYERS = 20;

// ids, overlays and anchors are parallel vectors, all filled in the constructor and indexed by
// layer number. Requests and tooltip facts point into overlays and spec during a frame, so neither
// may be resized or replaced while one runs.
struct Scene {
  gui::Context ctx;
  double clock = 1.0;
  std::vector<gui::Id> ids;
  std::vector<ov::props::Overlay> overlays;
  std::vector<gui::Rect> anchors;
  tovrin_ui_contract::contract::TooltipSpec spec{};

  Scene() {
    // Installed before the first frame, so ctx.run carries the runtime's pass steps itself and
    // frame() needs no manual begin and end calls.
    tovrin_ui_testing::install_pass_steps(ctx);
    spec.main = tovrin_ui_contract::contract::props::Label::text("Export the page");
    spec.instant = true;
    for (int i = 0; i < LAYERS; ++i) {
      ids.push_back(gui::Id::make("bench-layer").with(static_cast<std::uint64_t>(i)));
      ov::props::Overlay o;
      // Anchors form a row with gaps of 4 points. The last, i = 19, spans x = 760 to 796, inside
      // the 1000-point screen.
      anchors.push_back(gui::Rect::from_min_size({static_cast<float>(i * 40), 20}, {36, 20}));
      ov::place_request::Anchored a;
      a.anchor = ov::place_request::Anchor::rectangle(anchors.back());
      o.place.kind = a;
      overlays.push_back(o);
    }
  }

  // Must stay between 0 and LAYERS: frame() uses it as the loop bound into the three vectors
  // without a check.
  int layers = LAYERS;
  bool with_tip = true;

  // Runs one whole frame and returns a sum of body positions and close results, which the caller
  // passes to DoNotOptimize so that the work counts as used.
  float frame() {
    gui::RawInput in;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, {1000, 800});
    in.viewports[gui::ViewportId::ROOT] = gui::ViewportInfo{.inner_rect = in.screen_rect};
    // The time is handed over before the step, so the first frame runs at 1.0 and the second at
    // 1.016.
    in.time = clock;
    clock += 0.016;
    float sum = 0.0F;
    (void)ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::CentralPanel().show(c, [&](gui::Ui& ui) {
        const rt::env::Env env = rt::env::Env::of(ui);
        for (int i = 0; i < layers; ++i) {
          ov::host::LayerRequest r;
          // The request repeats the rectangle already held in the overlay's place, and one id
          // serves as both the request's id and its layer.
          r.anchor = anchors[static_cast<std::size_t>(i)];
          r.id = r.layer = ids[static_cast<std::size_t>(i)];
          r.overlay = &overlays[static_cast<std::size_t>(i)];
          r.environment = env;
          const auto reason = ov::host::host(c, r, [&](gui::Ui& body) {
            sum += body.allocate_exact_size({120, 60}, gui::Sense::hover()).first.min.y;
          });
          sum += reason ? 1.0F : 0.0F;
        }
        // Leaves only the panel's callback; the frame still completes and returns its sum.
        if (!with_tip) return;
        tip::Facts f;
        f.tooltip = &spec;
        // Hover is stated as a fact, not derived: the input holds no pointer events. Together with
        // the instant spec this asks for the tip in every frame.
        f.hovered = true;
        f.rect = gui::Rect::from_min_size({20, 700}, {80, 24});
        tip::run(c, env, gui::Id::make("bench-button"), ui.layer_id(), f, std::nullopt);
      });
    });
    return sum;
  }
};

// Arg 0: the same frame without layers or tip, for what the frame itself costs.
void BM_OverlayHost20LayersAndATip(benchmark::State& state) {
  Scene s;
  s.layers = static_cast<int>(state.range(0));
  // Argument 0 drops the tip along with the layers, leaving only the panel and the environment
  // lookup as the baseline; argument 20 turns both on.
  s.with_tip = s.layers > 0;
  for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(s.frame());
  long counted = 0;
  for (auto _ : state) {
    // The count covers the whole frame, including the building of its input, so the cost of the
    // overlays is the figure for 20 minus the figure for 0.
    const long before = tovrin_test_support::allocations::count();
    benchmark::DoNotOptimize(s.frame());
    counted += tovrin_test_support::allocations::count() - before;
  }
  state.counters["allocs_per_pass"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlayHost20LayersAndATip)->Arg(0)->Arg(LAYERS);

}  // namespace
