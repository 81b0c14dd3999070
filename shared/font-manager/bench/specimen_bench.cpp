// Specimens of 20 faces from Debian's Noto packages: a steady frame once the faces are
// registered, the layouts each specimen step makes, and the first frame of 20 new faces, which
// must read no font file on the UI thread.

#include "panel/faces.hpp"
#include "panel/specimen.hpp"

#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_host/services.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <tovrin_host_testing/held_jobs.hpp>

namespace {

namespace fs = std::filesystem;
namespace specimen = tovrin_font_manager::panel::specimen;
namespace faces = tovrin_font_manager::panel::faces;
namespace content = tovrin_ui_contract::primitives::content;
using tovrin_font_catalog::catalog::Catalog;

constexpr std::size_t SPECIMENS = 20;
constexpr float SIZE = 28.0F;
const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("specimen_bench.page")};

using tovrin_host_testing::HeldJobs;

std::vector<faces::FaceInfo> latin_faces() {
  std::vector<fs::path> files;
  for (const char* dir : {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/opentype/inter"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("NotoSans-") || name.starts_with("NotoSerif-") || name.starts_with("DejaVu") ||
          name.starts_with("Inter-")) {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<faces::FaceInfo> out;
  for (const auto& file : files) {
    for (auto& face : tovrin_font_catalog::scan::file_faces(file, tovrin_font_catalog::scan::Source::System)) {
      if (out.size() < SPECIMENS) out.push_back(std::move(face.info));
    }
  }
  return out;
}

// Bytes this thread has read through system calls so far.
long thread_bytes_read() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

struct Sheet {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  std::shared_ptr<Catalog> catalog = Catalog::with_font_service(std::make_shared<Catalog>(tovrin_font_catalog::env::FontEnv{}), false);
  std::vector<faces::FaceInfo> infos;
  std::size_t drawn = 0;
  // Allocations the specimens themselves made in the last frame (showing and painting them).
  long specimen_allocations = 0;

  explicit Sheet(std::vector<faces::FaceInfo> faces) : infos(std::move(faces)) {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), jobs);
  }
  ~Sheet() { jobs->clear(); }

  void frame() {
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::Ui ui(ctx, PAGE, gui::Id::make("specimen_bench.ui"),
                 gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {800, 1200})});
      const long before = tovrin_test_support::allocations::count();
      for (std::size_t i = 0; i < infos.size(); ++i) {
        specimen::FontSample s;
        s.text = std::string_view("The quick brown fox jumps over the lazy dog");
        s.face = {specimen::SampleFace::Shown{faces::Owner::Installed, &catalog, &infos[i]}};
        s.size = SIZE;
        std::move(s).id(gui::Id::make("specimen").with(i)).show_at(ui, gui::Rect::from_min_size({0, 40.0F * i}, {600, 34}));
      }
      specimen_allocations = tovrin_test_support::allocations::count() - before;
    });
    drawn = 0;
    for (const auto& c : out.flat_shapes()) drawn += std::holds_alternative<gui::shape::Text>(c.shape.v) ? 1 : 0;
  }
  void settle() {
    for (int i = 0; i < 10 && drawn < infos.size(); ++i) {
      frame();
      jobs->run_all();
    }
  }
};

void BM_SteadyFrameOf20Specimens(benchmark::State& state) {
  Sheet sheet(latin_faces());
  sheet.settle();
  if (sheet.drawn != SPECIMENS) {
    state.SkipWithError(("the faces did not settle: " + std::to_string(sheet.drawn) + " of " +
                         std::to_string(sheet.infos.size()) + " drawn").c_str());
    return;
  }
  // The layouts one specimen step makes, counted on the same line layout the step calls.
  int most = 0;
  sheet.h.frame([&](const gui::Context& ctx) {
    gui::Ui ui(ctx, PAGE, gui::Id::make("specimen_bench.count"), gui::UiBuilder{});
    const auto& tokens = *tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens;
    for (const auto& info : sheet.infos) {
      const auto family = faces::shown(ctx, faces::Owner::Installed, sheet.catalog, info);
      if (!family) continue;
      int layouts = 0;
      (void)faces::sample_line("The quick brown fox jumps over the lazy dog", *family, {}, {}, 600.0F, 34.0F, SIZE,
                               ctx.pixels_per_point(), [&](const content::DocText& d) {
                                 ++layouts;
                                 return d.layout(ctx, tokens, false);
                               });
      most = std::max(most, layouts);
    }
  });
  // The glyphs the first drawn frame rasterised move the fonts' generation once: lines are laid out
  // again in the frame after it, and from then on the frame is steady.
  sheet.frame();
  sheet.frame();
  long specimen_allocations = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      sheet.frame();
      specimen_allocations += sheet.specimen_allocations;
    }
  }
  state.counters["most_layouts_per_step"] = most;
  // The frame's own allocations (the harness, the pass) are in allocs_per_iter; these are the specimens'.
  state.counters["specimen_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(specimen_allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SteadyFrameOf20Specimens)->Unit(benchmark::kMicrosecond);

void BM_FirstFrameOf20NewFaces(benchmark::State& state) {
  const auto infos = latin_faces();
  long read = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = std::make_unique<Sheet>(infos);
    sheet->h.frame([](const gui::Context&) {});
    // Reading the counter reads its own file: that share is measured with nothing in between.
    const long idle = thread_bytes_read();
    const long own = thread_bytes_read() - idle;
    const long before = thread_bytes_read();
    state.ResumeTiming();
    sheet->frame();
    state.PauseTiming();
    read = std::max(read, thread_bytes_read() - before - own);
    sheet.reset();
    state.ResumeTiming();
  }
  // Font files are read on the queue's lanes only.
  state.counters["ui_thread_bytes_read"] = static_cast<double>(read);
}
BENCHMARK(BM_FirstFrameOf20NewFaces)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
