// A frame of 10,000 shapes (rounded rectangles with strokes, circles, lines and paths):
// tessellated on the CPU, then tessellated and drawn headless through the GL renderer.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "gui/headless.hpp"
#include "gui/tessellator.hpp"

namespace {

// Three benchmarks time one scene, which one_layer builds before each timed loop, so making the
// shapes is not measured. Two stop at the CPU meshes and differ in whether the primitive vector
// outlives an iteration; the third also paints the meshes on a headless surface and reads the
// pixels back. Their "vertices" counters show whether the runs being compared tessellated the same
// amount.
constexpr std::uint32_t W = 1280;
constexpr std::uint32_t H = 800;

// The shapes depend on the index alone, so every run gets the same scene.
gui::ShapeList frame_of_shapes(std::size_t count) {
  gui::ShapeList shapes;
  shapes.reserve(count);
  const gui::Rect clip{{0, 0}, {W, H}};
  for (std::size_t i = 0; i < count; ++i) {
    // Holding back 60 and 40 keeps shapes inside the right and bottom edges: x is at most 1219 and
    // the widest shape reaches 50 further, to 1269 of 1280. At i = 33, 1221 wraps to x = 1.
    const float x = static_cast<float>((i * 37) % (W - 60));
    const float y = static_cast<float>((i * 53) % (H - 40));
    // Staying below 200 keeps the blue channel's 200 - shade from wrapping: i = 250 gives shade 50
    // and blue 150.
    const auto shade = static_cast<std::uint8_t>(i % 200);
    const gui::Color32 fill{shade, 100, static_cast<std::uint8_t>(200 - shade), 255};
    gui::Shape shape;
    switch (i % 4) {
      case 0:
        shape = {gui::shape::Rect{.rect = {{x, y}, {x + 50, y + 24}},
                                  .corner_radius = {2, 4, 6, 8},
                                  .fill = fill,
                                  .stroke = {1, gui::BLACK}}};
        break;
      case 1: shape = gui::Shape::circle_filled({x + 10, y + 10}, 8, fill); break;
      case 2: shape = gui::Shape::line_segment({x, y}, {x + 40, y + 20}, {1.5F, fill}); break;
      default:
        shape = gui::Shape::convex_polygon({{x, y}, {x + 20, y}, {x + 24, y + 16}, {x - 4, y + 16}}, fill, {1, gui::BLACK});
        break;
    }
    shapes.emplace_back(clip, std::move(shape));
  }
  return shapes;
}

std::size_t vertices_of(const std::vector<gui::ClippedPrimitive>& prims) {
  std::size_t n = 0;
  for (const auto& p : prims) n += p.mesh.vertices.size();
  return n;
}

std::vector<gui::LayerShapes> one_layer() {
  return {{{gui::Order::Middle, gui::Id::make("bench")}, frame_of_shapes(10'000), std::nullopt}};
}

// Fresh buffers every frame: what the first frame pays (page faults included).
void tessellate_10k_shapes_fresh(benchmark::State& state) {
  const auto layers = one_layer();
  std::size_t vertices = 0;
  for (auto _ : state) {
    // The vector dies with the iteration, so freeing its meshes is timed too.
    auto prims = gui::tessellate_layers(1.0F, {}, layers);
    vertices = vertices_of(prims);
    benchmark::DoNotOptimize(prims);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(tessellate_10k_shapes_fresh)->Unit(benchmark::kMillisecond);

// The steady state: each frame reuses the last frame's mesh memory.
void tessellate_10k_shapes(benchmark::State& state) {
  const auto layers = one_layer();
  // Declared outside the loop so that its buffers survive from one iteration to the next.
  std::vector<gui::ClippedPrimitive> prims;
  for (auto _ : state) {
    gui::tessellate_layers_into(1.0F, {}, layers, prims);
    benchmark::DoNotOptimize(prims);
  }
  state.counters["vertices"] = static_cast<double>(vertices_of(prims));
}
BENCHMARK(tessellate_10k_shapes)->Unit(benchmark::kMillisecond);

void tessellate_and_render_10k_shapes(benchmark::State& state) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) {
    // The benchmark must return here, since the loop below dereferences the surface.
    state.SkipWithError(surface.error().c_str());
    return;
  }
  const auto layers = one_layer();
  std::vector<gui::ClippedPrimitive> prims;
  std::size_t vertices = 0;
  for (auto _ : state) {
    // Without clearing, each frame would be painted over the last one.
    surface->clear(gui::WHITE);
    gui::tessellate_layers_into(1.0F, {}, layers, prims);
    vertices = vertices_of(prims);
    surface->renderer().paint_primitives(surface->size(), 1.0F, prims);
    // Reading the frame back waits for it to be finished, as showing it would.
    benchmark::DoNotOptimize(surface->read_pixels());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(tessellate_and_render_10k_shapes)->Unit(benchmark::kMillisecond);

}  // namespace
