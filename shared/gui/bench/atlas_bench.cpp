// The glyph atlas and variable faces under the loads a font specimen puts on them: a steady frame of
// ten CJK faces at 120 points and 2 pixels per point (what the atlas clears and uploads per frame),
// and a weight slider dragged across its axis (what 8,000 instances of one face keep in memory).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"

namespace {

constexpr const char* SANS_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* SERIF_CJK = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
constexpr const char* INTER = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
constexpr const char* SPECIMEN = "永和九年歲在癸丑暮春之初會于山陰";

// Ten faces, each its own family: the five regional faces of each collection.
gui::FontDefinitions cjk_faces() {
  gui::FontDefinitions d;
  for (std::uint32_t i = 0; i < 10; ++i) {
    auto data = gui::FontData::from_file(i < 5 ? SANS_CJK : SERIF_CJK, i % 5);
    if (!data) continue;
    const auto name = fmt::format("cjk{}", i);
    d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::named(name)] = {name};
  }
  return d;
}

gui::RawInput input(float ppp) {
  gui::RawInput in;
  in.screen_rect = gui::Rect{{0, 0}, {1200, 2400}};
  in.viewports[gui::ViewportId::ROOT].native_pixels_per_point = ppp;
  in.max_texture_side = 8192;  // what common GPUs report as their largest texture
  return in;
}

void specimen(const gui::Context& ctx) {
  gui::Painter p(ctx, {gui::Order::Middle, gui::Id::make("specimen")}, gui::Rect::everything());
  for (int i = 0; i < 10; ++i) {
    const gui::FontId font{120.0F, gui::FontFamily::named(fmt::format("cjk{}", i))};
    auto g = gui::layout(ctx, gui::LayoutJob::single_line(SPECIMEN, font, gui::BLACK));
    p.galley({0.0F, static_cast<float>(i) * 150.0F}, g, gui::BLACK);
  }
}

// Counters per steady frame: "clears" (the whole atlas sent again) and "uploads" (any atlas texels
// sent), after three frames to settle.
void BM_SteadyFrameTenCjkFacesAt120pt(benchmark::State& state) {
  gui::Context ctx;
  gui::set_fonts(ctx, cjk_faces());
  const auto atlas = gui::fonts(ctx)->atlas_texture();
  for (int i = 0; i < 3; ++i) (void)ctx.run(input(2.0F), specimen);
  double clears = 0.0;
  double uploads = 0.0;
  for (auto _ : state) {
    auto out = ctx.run(input(2.0F), specimen);
    for (const auto& [id, delta] : out.textures_delta.set) {
      if (id != atlas) continue;
      uploads += 1.0;
      if (!delta.pos) clears += 1.0;
    }
    benchmark::DoNotOptimize(out);
  }
  state.counters["clears"] = benchmark::Counter(clears, benchmark::Counter::kAvgIterations);
  state.counters["uploads"] = benchmark::Counter(uploads, benchmark::Counter::kAvgIterations);
  const auto side = gui::fonts(ctx)->atlas_size();
  state.counters["atlas_w"] = static_cast<double>(side[0]);
  state.counters["atlas_h"] = static_cast<double>(side[1]);
}
BENCHMARK(BM_SteadyFrameTenCjkFacesAt120pt)->Unit(benchmark::kMillisecond);

// Resident kilobytes: now, or the peak since the last reset.
std::size_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::stoul(line.substr(std::string_view(field).size()));
  }
  return 0;
}

// Bytes the heap has handed out and not taken back.
double heap_mib() {
  const auto m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// A frame per weight: 8,000 values from 100 to 900, as a slider dragged across the axis gives them.
// "peak_mib": the most heap in use during the sweep above its start, sampled every 100 frames;
// "peak_rss_mib": the resident peak above the start (meaningful in the first run only, as freed
// memory may stay resident).
void BM_WeightAxisSweep8000Values(benchmark::State& state) {
  const auto frames = static_cast<int>(state.range(0));
  auto inter = gui::FontData::from_file(INTER);
  if (!inter) {
    state.SkipWithError("no variable face");
    return;
  }
  double peak = 0.0;
  double peak_rss = 0.0;
  for (auto _ : state) {
    gui::Context ctx;
    gui::FontDefinitions d;
    d.font_data["Inter"] = std::make_shared<const gui::FontData>(*inter);
    d.families[gui::FontFamily::proportional()] = {"Inter"};
    gui::set_fonts(ctx, std::move(d));
    (void)ctx.run(input(1.0F), [](const gui::Context&) {});
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak
    const std::size_t start = status_kib("VmRSS:");
    const double heap_start = heap_mib();
    for (int i = 0; i < frames; ++i) {
      if (i % 100 == 0) peak = std::max(peak, heap_mib() - heap_start);
      const float weight = 100.0F + static_cast<float>(i) * 800.0F / static_cast<float>(frames);
      (void)ctx.run(input(1.0F), [&](const gui::Context& c) {
        gui::LayoutJob job;
        job.append("Sphinx of black quartz, judge my vow", 0.0F,
                   {.font_id = gui::FontId::proportional(32), .variations = {gui::FontVariation::make("wght", weight)}});
        gui::Painter(c, {gui::Order::Middle, gui::Id::make("sample")}, gui::Rect::everything())
            .galley({0, 0}, gui::layout(c, job), gui::BLACK);
      });
    }
    const auto stats = gui::fonts(ctx)->atlas_stats();
    state.counters["atlas_clears"] = static_cast<double>(stats.clears);
    state.counters["atlas_evictions"] = static_cast<double>(stats.evicted_bands);
    state.counters["atlas_uploads"] = static_cast<double>(stats.uploads);
    state.counters["atlas_h"] = static_cast<double>(gui::fonts(ctx)->atlas_size()[1]);
    peak = std::max(peak, heap_mib() - heap_start);
    peak_rss = std::max(peak_rss, static_cast<double>(status_kib("VmHWM:") - std::min(start, status_kib("VmHWM:"))) / 1024.0);
  }
  state.counters["peak_mib"] = peak;
  state.counters["peak_rss_mib"] = peak_rss;
}
BENCHMARK(BM_WeightAxisSweep8000Values)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
