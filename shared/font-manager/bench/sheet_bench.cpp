// The details sheet's record, built once per frame: a family of 20 index files (some variable)
// with 100 installed faces; the variation-axes reading a variable detail subset adds per file; and
// the sheet drawn on Mesa's software renderer with 30 style rows, two slider groups and a 1 MiB
// licence text, steady and while its weight slider is dragged across its range; and the frames that
// lay that licence out when it arrives.

#include "axes.hpp"
#include "panel/details_sheet.hpp"
#include "panel/details_sheet_view.hpp"
#include "../tests/panel_probe.hpp"
#include "draws.hpp"

#include <gui/containers.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_host/host.hpp>
#include <tovrin_test_support/allocations.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <tovrin_host_testing/held_jobs.hpp>

namespace {

namespace details = tovrin_font_manager::panel::details;
namespace app = tovrin_font_manager::panel::app;
namespace index_ns = tovrin_font_store::index;
using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;

constexpr std::size_t FILES = 20;
constexpr std::size_t FACES = 100;
const char* const WEIGHTS[] = {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};

index_ns::Index index_of() {
  index_ns::Index index;
  index_ns::FontSource source;
  source.key = "lib";
  source.name = "The Library";
  source.curated = true;
  index.sources.push_back(source);
  for (int i = 0; i < 40; ++i) index.languages.push_back({"l" + std::to_string(i), "Language " + std::to_string(i), {}, "Latn", 1000U * i, i % 7 == 0});
  index.scripts = {{"Latn", "Latin"}, {"Cyrl", "Cyrillic"}, {"Grek", "Greek"}};
  index_ns::Family family;
  family.family = "Sample Sans";
  family.source = "lib";
  family.designer = "A. Designer";
  family.license = "OFL";
  family.copyright = "Copyright 2024 The Sample Sans Project Authors";
  family.upstream = "https://example.org/sample-sans";
  family.categories = {"SANS_SERIF"};
  family.scripts = {"Latn", "Cyrl", "Grek"};
  family.mirrored = true;
  for (std::uint64_t l = 0; l < 40; ++l) family.languages.push_back(l);
  for (std::size_t i = 0; i < FILES; ++i) {
    index_ns::FontFile file;
    const bool variable = i % 4 == 0;
    const bool italic = i % 2 == 1;
    file.path = std::string("fonts/SampleSans-") + (variable ? "Variable" : WEIGHTS[i % 9]) + std::to_string(i) +
                (italic ? "Italic" : "") + ".ttf";
    file.sha256 = std::string(64, static_cast<char>('a' + i % 26));
    file.style = italic ? "italic" : "normal";
    file.weight = static_cast<std::uint16_t>(100 * (1 + i % 9));
    file.size = 150000 + 1000 * i;
    if (variable) {
      file.axes = {{"wght", 100, 900}, {"wdth", 75, 125}};
      file.instances = {{"Thin", {{"wght", 100}}}, {"Regular", {{"wght", 400}}}, {"Black", {{"wght", 900}}}};
    }
    family.files.push_back(std::move(file));
  }
  index.families.push_back(std::move(family));
  return index;
}

std::vector<FaceInfo> installed_faces(const index_ns::Family& family) {
  std::vector<FaceInfo> out;
  for (std::size_t i = 0; i < FACES; ++i) {
    FaceInfo face;
    face.family = family.family;
    face.style = WEIGHTS[i % 9];
    face.weight = static_cast<float>(100 * (1 + i % 9));
    face.italic = i % 3 == 0;
    // Half the index files are in the store; the other faces are the system's.
    if (i < FILES / 2) {
      face.source = Source::Store;
      face.path = "/store/sample-sans/" + index_ns::FontFile{family.files[i]}.path.substr(6);
    } else {
      face.source = Source::System;
      face.path = "/usr/share/fonts/sample/SampleSans-" + std::to_string(i) + ".otf";
    }
    out.push_back(std::move(face));
  }
  return out;
}

void BM_SheetFamilyOf20FilesAnd100Faces(benchmark::State& state) {
  auto panel = std::make_unique<app::FontsPanel>(app::Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<tovrin_font_manager::store::NoStore>(), index_of()});
  app::TestProbe::installed_faces(*panel)["sample sans"] = installed_faces(panel->catalogue()->index->families.front());
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::runtime::env::Env env;
  h.frame([&](const gui::Context& ctx) { env = tovrin_ui_contract::runtime::env::Env::of_root(ctx); });
  const auto words = details::DetailsWords::english();
  const auto panel_words = app::FontsPanelWords::english();
  std::size_t lines = 0;
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) {
      auto sheet = details::Sheet::family(*panel, env, words, panel_words, 0);
      lines = sheet->lines.size();
      benchmark::DoNotOptimize(sheet);
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SheetFamilyOf20FilesAnd100Faces)->Unit(benchmark::kMicrosecond);

// The reading the record makes for each variable file whose detail subset is held.
void BM_ReadAxesOfInterVariable(benchmark::State& state) {
  std::ifstream in("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t axes = 0;
  for (auto _ : state) {
    const auto found = tovrin_font_manager::axes::read_axes(bytes, 0);
    axes = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["axes"] = static_cast<double>(axes);
}
BENCHMARK(BM_ReadAxesOfInterVariable)->Unit(benchmark::kMicrosecond);

// ---- The sheet drawn ----

// The two Inter variable files, upright and italic.
const char* const INTER[] = {"/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
                             "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf"};

// "Inter": 28 static files and the two variable ones, a licence file, 40 languages.
index_ns::Index inter_index() {
  index_ns::Index index = index_of();
  index_ns::Family& family = index.families.front();
  family.family = "Inter";
  family.license_file = index_ns::LicenseFile{"fonts/OFL.txt", 1U << 20U, std::string(64, 'f'), std::nullopt, std::nullopt};
  family.files.clear();
  for (std::size_t i = 0; i < 28; ++i) {
    index_ns::FontFile file;
    const bool italic = i % 2 == 1;
    file.path = std::string("fonts/Inter-") + WEIGHTS[i % 9] + std::to_string(i) + (italic ? "Italic" : "") + ".ttf";
    file.sha256 = std::string(63, 's') + static_cast<char>('a' + i % 26);
    file.style = italic ? "italic" : "normal";
    file.weight = static_cast<std::uint16_t>(100 * (1 + i % 9));
    file.size = 300000;
    family.files.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < 2; ++i) {
    index_ns::FontFile file;
    file.path = std::string("fonts/") + std::string(INTER[i]).substr(std::string(INTER[i]).rfind('/') + 1);
    file.sha256 = std::string(63, 'v') + static_cast<char>('0' + i);
    file.style = i == 1 ? "italic" : "normal";
    file.weight = 400;
    file.size = 800000;
    file.axes = {{"opsz", 14, 32}, {"wght", 100, 900}};
    family.files.push_back(std::move(file));
  }
  return index;
}

// A licence of 1 MiB in lines of 64 bytes.
std::string licence_text() {
  std::string line(63, 'x');
  line += '\n';
  std::string out;
  out.reserve(1U << 20U);
  while (out.size() + line.size() <= (1U << 20U)) out += line;
  return out;
}

long resident_bytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  in >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// No store folder, but a preview service: the sheet draws its files from detail previews, which
// gives each variable file its slider group.
class PreviewStore final : public tovrin_font_manager::store::NoStore {
 public:
  std::optional<std::string> preview_service() const override { return "https://127.0.0.1:9/"; }
};

using tovrin_host_testing::HeldJobs;

struct SheetFrames {
  tovrin_ui_testing::Harness h{spec()};
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  std::shared_ptr<const tovrin_host::Host> host =
      std::make_shared<const tovrin_host::Host>(tovrin_host::HostBuilder{.jobs = jobs}.build());
  std::unique_ptr<app::FontsPanel> panel;
  std::optional<gui::headless::Surface> surface;
  std::size_t lines = 0;
  std::size_t groups = 0;

  static tovrin_ui_contract::wiring::install::InstallSpec spec() {
    auto s = tovrin_ui_testing::Harness::test_spec();
    s.shell = tovrin_host::target::ShellInfo::of_host();
    s.shell->os = tovrin_host::target::Os::Linux;
    return s;
  }
  SheetFrames() {
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    h.frame_input().root.comfortable = true;
    h.frame_input().host = host;
    panel = std::make_unique<app::FontsPanel>(app::Options{
        tovrin_font_catalog::catalog::Catalog::with_font_service(
            std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
        std::make_shared<PreviewStore>(), inter_index()});
    panel->subsets().begin(1.0, [] {});
    const auto& family = panel->catalogue()->index->families.front();
    namespace legal = tovrin_font_manager::panel::legal;
    app::TestProbe::legal_texts(*panel).insert_or_assign(legal::legal_key(family, legal::LegalText::Licence),
                                                         legal::Legal{legal::Legal::Done{licence_text()}});
    panel->open_details(app::IndexTarget{0});
    if (auto made = gui::headless::Surface::create(900, 900)) surface.emplace(std::move(*made));
  }
  ~SheetFrames() {
    jobs->clear();
    panel.reset();
  }
  // Whether the frame asked for the next one at once.
  bool frame() {
    h.advance(1.0 / 60.0);
    panel->prepare(host.get(), true);
    const auto out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) { (void)details::DetailsSheet::show(*panel, ui); });
    });
    if (surface) surface->paint(out, gui::Color32{255, 255, 255, 255});
    jobs->run_all();
    const auto root = out.viewport_output.find(gui::ViewportId::ROOT);
    return root != out.viewport_output.end() && root->second.repaint_delay == gui::Duration::zero();
  }
  void report_draws(benchmark::State& state) { tovrin_font_manager::bench::report_draws(state, surface); }
  void count() {
    tovrin_ui_contract::runtime::env::Env env;
    h.frame([&](const gui::Context& ctx) { env = tovrin_ui_contract::runtime::env::Env::of_root(ctx); });
    const auto sheet = details::Sheet::family(*panel, env, details::DetailsWords::english(), app::FontsPanelWords::english(), 0);
    lines = sheet ? sheet->lines.size() : 0;
    groups = sheet ? sheet->file_axes.size() : 0;
  }
};

void BM_SteadyFrameOfASheetWithThirtyRowsTwoSliderGroupsAndALicence(benchmark::State& state) {
  SheetFrames s;
  if (!s.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  // Steady: the licence is laid out whole (a frame that lays out a piece of it asks for the next at once).
  for (int i = 0; i < 10000 && (s.frame() || i < 10); ++i) {
  }
  if (tovrin_test_support::allocations::stacks_asked()) {
    const tovrin_test_support::allocations::Stacks stacks;
    s.frame();
  }
  {
    tovrin_test_support::allocations::PerIteration allocations(state);
    for (auto _ : state) s.frame();
  }
  s.report_draws(state);
  s.count();
  state.counters["style_rows"] = static_cast<double>(s.lines);
  state.counters["slider_groups"] = static_cast<double>(s.groups);
}
BENCHMARK(BM_SteadyFrameOfASheetWithThirtyRowsTwoSliderGroupsAndALicence)->Unit(benchmark::kMillisecond);

// The weight of the upright file moved across its range a step a frame. Reports the process's memory
// before and after; the rows' specimens have faces only once the preview service draws them.
void BM_DraggingTheWeightAcrossItsRange(benchmark::State& state) {
  SheetFrames s;
  if (!s.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  // Settled first, as the steady frame is: the licence's layout is no part of the drag.
  for (int i = 0; i < 10000 && (s.frame() || i < 10); ++i) {
  }
  const std::string key = s.panel->catalogue()->index->families.front().files.back().sha256;
  const long before = resident_bytes();
  double frames = 0.0;
  for (auto _ : state) {
    for (int w = 100; w <= 900; w += 10) {
      s.panel->axis_values_of(key) = {{{'w', 'g', 'h', 't'}, static_cast<float>(w)}};
      s.frame();
      frames += 1.0;
    }
  }
  const long after = resident_bytes();
  s.report_draws(state);
  state.counters["frames"] = frames;
  state.counters["rss_before_mib"] = static_cast<double>(before) / (1 << 20);
  state.counters["rss_after_mib"] = static_cast<double>(after) / (1 << 20);
  state.counters["rss_growth_mib"] = static_cast<double>(after - before) / (1 << 20);
}
BENCHMARK(BM_DraggingTheWeightAcrossItsRange)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace


// The licence of 1 MiB arriving after "Show licence text": the first frame that shows it (the
// benchmark's time), the longest frame until its text is laid out whole (while a layout goes on, each
// frame asks for the next at once) and how many frames that takes. Each iteration shows a licence
// never laid out before.
void BM_FirstLayoutOfAMebibyteLicence(benchmark::State& state) {
  namespace legal = tovrin_font_manager::panel::legal;
  using Clock = std::chrono::steady_clock;
  SheetFrames s;
  if (!s.surface) {
    state.SkipWithError("no headless surface");
    return;
  }
  const auto key = legal::legal_key(s.panel->catalogue()->index->families.front(), legal::LegalText::Licence);
  app::TestProbe::legal_texts(*s.panel).erase(key);
  for (int i = 0; i < 10; ++i) (void)s.frame();
  double longest = 0.0;
  double frames = 0.0;
  int n = 0;
  for (auto _ : state) {
    std::string text = licence_text();
    const std::string mark = "Licence " + std::to_string(++n);
    text.replace(0, mark.size(), mark);
    app::TestProbe::legal_texts(*s.panel).insert_or_assign(key, legal::Legal{legal::Legal::Done{std::move(text)}});
    bool again = true;
    for (int f = 0; again && f < 10000; ++f) {
      const auto start = Clock::now();
      again = s.frame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (f == 0) state.SetIterationTime(ms / 1000.0);
      longest = std::max(longest, ms);
      ++frames;
    }
    // Back to the button, a few frames, as the next licence finds the sheet.
    app::TestProbe::legal_texts(*s.panel).erase(key);
    for (int i = 0; i < 3; ++i) (void)s.frame();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["frames_until_whole"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstLayoutOfAMebibyteLicence)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
