// Grey app icons: 20 icons of 256 × 256 made into grey textures in a fresh context (decode,
// conversion, upload), and the frames after, which only look the textures up.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gui/context.hpp>
#include <gui/png.hpp>

#include "artwork/icons.hpp"

namespace {

namespace icons = palevo_launcher_ui::icons;

constexpr int ICONS = 20;
constexpr std::size_t SIDE = 256;

struct Icon {
  std::string id;
  std::vector<std::uint8_t> png;
};

std::vector<Icon> make_icons() {
  std::vector<Icon> out;
  for (int i = 0; i < ICONS; ++i) {
    gui::ColorImage image = gui::ColorImage::filled(SIDE, SIDE, gui::Color32{});
    for (std::size_t p = 0; p < image.pixels.size(); ++p) {
      // Neighbouring pixels and successive icons get different bytes, wrapped to 0–255: for icon
      // 1, pixel 40, 280 + 31 = 311 gives 55, so green is 200 and blue 12.
      const auto v = static_cast<std::uint8_t>((p * 7 + static_cast<std::size_t>(i) * 31) & 0xFF);
      // Blue peaks at 19 * 12 = 228; from 22 icons on it would wrap.
      image.pixels[p] = gui::from_straight(v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i * 12), 255);
    }
    out.push_back({"app-" + std::to_string(i), gui::png::encode(image)});
  }
  return out;
}

const std::vector<Icon>& all_icons() {
  // Built on the first call and kept for the whole run, so later frames don't encode again.
  static const std::vector<Icon> icons_ = make_icons();
  return icons_;
}

void frame(const gui::Context& ctx) {
  ctx.run({}, [](const gui::Context& c) {
    for (const Icon& icon : all_icons()) benchmark::DoNotOptimize(icons::app_image_of(c, icon.id, icon.png, "bundled", false));
  });
}

void BM_GreyIconsFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that the context can be destroyed while the clock is paused; a new one
    // each iteration carries over no textures.
    auto ctx = std::make_unique<gui::Context>();
    state.ResumeTiming();
    frame(*ctx);
    state.PauseTiming();
    ctx.reset();
    state.ResumeTiming();
  }
  // Counts icons, 20 per iteration, so the reported rate is per icon, not per frame.
  state.SetItemsProcessed(state.iterations() * ICONS);
}
BENCHMARK(BM_GreyIconsFirstFrame)->Unit(benchmark::kMillisecond);

void BM_GreyIconsLaterFrame(benchmark::State& state) {
  gui::Context ctx;
  // Makes the textures before timing starts.
  frame(ctx);
  for (auto _ : state) frame(ctx);
  state.SetItemsProcessed(state.iterations() * ICONS);
}
BENCHMARK(BM_GreyIconsLaterFrame)->Unit(benchmark::kMicrosecond);

void BM_GreyInPlace(benchmark::State& state) {
  std::vector<std::uint8_t> rgba(SIDE * SIDE * 4, 0x7F);
  for (auto _ : state) {
    icons::grey_in_place(rgba);
    // Makes the compiler treat the buffer as read, so the writes to it are kept.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rgba.size()));
}
BENCHMARK(BM_GreyInPlace);

}  // namespace
