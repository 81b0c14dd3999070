// The details drawer: one frame with release notes of 64 KiB and 1 MiB (parsed once per release,
// laid out each frame), an opening with four 1920 × 1200 pictures (each decoded once, at the size
// shown), and the texture an 8192 × 8192 picture costs in the lightbox.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gui/context.hpp>
#include <gui/containers.hpp>
#include <gui/images.hpp>
#include <gui/ui.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_ui/app.hpp>
#include <palevo_launcher_ui/theme.hpp>
#include <gui/work.hpp>

#include "../tests/support/settings_hand.hpp"
#include "artwork/icons.hpp"
#include "layouts/notes.hpp"
#include "window/rooms.hpp"
#include "../tests/support/fake_backend.hpp"
#include "../tests/support/release_kit.hpp"

namespace {

using launcher_ui_support::settings_of;

using palevo_launcher_ui::app::LauncherUi;
using Bytes = std::vector<std::uint8_t>;

// Measures the details drawer, opened release notes and picture decoding, each on a gui context
// without a real window. A shared fixture owns the context, the launcher state and a clock, and
// draws the drawer alone. Notes and JPEG files are generated before the timed loops, so making
// them is not counted. For the drawer's pictures, background work is queued and run by hand
// between two frames, which puts the decoding inside the timed opening.
constexpr gui::Vec2 SCREEN{1200, 800};

// The context is declared before the launcher state that is built on it, so it is constructed
// first and destroyed last. Fonts, theme and icons are installed before that state is made.
struct Bench {
  gui::Context ctx;
  std::unique_ptr<LauncherUi> ui;
  double time = 0;

  Bench() {
    palevo_launcher_ui::theme::install_fonts(ctx, std::nullopt);
    palevo_launcher_ui::theme::apply(ctx, palevo_launcher_ui::theme::ThemeChoice::Light);
    palevo_launcher_ui::icons::install(ctx);
    palevo_launcher_ui::app::Seams seams;
    seams.system_lang = [] { return palevo_launcher_ui::i18n::lang::Lang{}; };
    seams.has_script_font = [](palevo_launcher_ui::i18n::lang::Lang) { return false; };
    ui = std::make_unique<LauncherUi>(ctx, launcher_ui_support::scripted().first, palevo_launcher_ui::settings::Settings{}, seams);
    ui->reduce_motion = true;
  }
  // Draws the details room and nothing else of the window; which app it shows is taken from
  // details_app, set by the caller beforehand.
  void frame() {
    gui::RawInput in;
    in.time = time += 0.016;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, SCREEN);
    benchmark::DoNotOptimize(ctx.run(std::move(in), [&](const gui::Context& c) {
      ui->rooms().details.show(c, ui->records(), settings_of(*ui), *ui);
    }));
  }
};

std::string bench_notes(std::size_t bytes) {
  std::string s = "## What's Changed\n";
  // The size is tested before each whole line, so the text may pass the target by part of a line.
  // With a target of 20, the 18-byte heading is too short, one bullet is added and the loop ends.
  for (int i = 1; s.size() < bytes; ++i) {
    s += fmt::format("* Change number {} to the canvas by @someone in https://github.com/o/r/pull/{}\n", i, i);
  }
  // Added after the target is reached, so the result is always longer than asked, and a target of
  // 0 still gives heading and footer.
  return s + "**Full Changelog**: https://github.com/o/r/compare/v1...v2\n";
}

void BM_DrawerFrameWithNotes(benchmark::State& state) {
  Bench b;
  auto release = launcher_ui_support::release_of("v2.0.1", {{launcher_ui_support::mac_dmg("folivo", "2.0.1")}});
  // The argument is in KiB: 64 becomes 65,536 bytes and 1024 becomes 1,048,576. The notes must be
  // set before the release is moved into the entry below.
  release.notes = bench_notes(static_cast<std::size_t>(state.range(0)) * 1024);
  auto* e = b.ui->entry("folivo");
  e->detected = true;
  e->latest = launcher_ui_support::latest_of(std::move(release));
  b.ui->details_app = "folivo";
  // Untimed frames take the one-off parse of the notes, so the loop measures the repeated layout.
  for (int i = 0; i < 3; ++i) b.frame();
  for (auto _ : state) b.frame();
}
BENCHMARK(BM_DrawerFrameWithNotes)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// The folded changes of 1 MiB of notes opened: every line laid out, in a scroll area of the sheet's height.
void BM_OpenedNotesOfAMegabyte(benchmark::State& state) {
  // Lends its context, fonts and clock; the drawer itself is not drawn here.
  Bench b;
  // Parsed once outside the loop and borrowed by the frame callback, so the figure is for layout
  // without parsing.
  const auto parsed = palevo_launcher_ui::notes::parse(bench_notes(1024 * 1024));
  const auto p = palevo_launcher_ui::theme::Palette::LIGHT;
  for (auto _ : state) {
    gui::RawInput in;
    in.time = b.time += 0.016;
    in.screen_rect = gui::Rect::from_min_size({0, 0}, SCREEN);
    benchmark::DoNotOptimize(b.ctx.run(std::move(in), [&](const gui::Context& c) {
      gui::UiBuilder builder;
      builder.max_rect = gui::Rect::from_min_size({0, 0}, {600, 760});
      gui::Ui ui(c, gui::LayerId{gui::Order::Middle, gui::Id::make("notes")}, gui::Id::make("notes"), std::move(builder));
      gui::ScrollArea::vertical().max_height(760).show(ui, [&](gui::Ui& body) {
        palevo_launcher_ui::notes::show_lines(body, parsed.lines, p, 1.0F);
      });
    }));
  }
  state.counters["lines"] = static_cast<double>(parsed.lines.size());
}
BENCHMARK(BM_OpenedNotesOfAMegabyte)->Unit(benchmark::kMillisecond);

// A picture made by libjpeg-turbo's encoder.
Bytes bench_jpeg(int w, int h) {
  // The process id keeps two runs at the same time apart. Calls within one process reuse the path,
  // which works because each call removes the directory before it returns.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("details-bench-{}", ::getpid());
  std::filesystem::create_directories(dir);
  {
    // The enclosing block closes the stream, so the whole file is on disk before the encoder reads
    // it.
    std::ofstream out(dir / "in.pgm", std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    std::string row(static_cast<std::size_t>(w), '\0');
    // A grey ramp from left to right: at width 1920, x = 0 gives 0, x = 960 gives 127 and x = 1919
    // gives 254. Every row is the same.
    for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = static_cast<char>(x * 255 / w);
    for (int y = 0; y < h; ++y) out << row;
  }
  const std::string cmd = fmt::format("cjpeg -quality 85 -outfile '{}' '{}'", (dir / "out.jpg").string(), (dir / "in.pgm").string());
  Bytes bytes;
  // If the encoder is absent or fails, the function returns an empty vector and does not throw, so
  // the callers go on with a picture of no bytes.
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(dir / "out.jpg", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(dir);
  return bytes;
}

// The window's work held, and run between two frames: the drawer's decodes are counted in the
// opening they were asked for.
struct HeldWork {
  // The spawn callback shares ownership of the list, so lanes can still be queued through the
  // executor after this object is gone.
  explicit HeldWork(const gui::Context& ctx)
      : held(std::make_shared<std::vector<gui::work::Lane>>()),
        executor(std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
            .spawn = [held = held](std::string_view, gui::work::Lane lane) { held->push_back(std::move(lane)); },
        })) {
    gui::work::set_executor(ctx, executor);
  }
  void run_all() {
    while (!held->empty()) {
      // The batch is swapped out before it runs, because a lane may queue another and so grow the
      // list being walked. The outer loop then picks up such late lanes until none are left. All
      // of it runs on the calling thread.
      for (auto& lane : std::exchange(*held, {})) lane();
    }
  }
  // Must stay above the executor: members are initialised in this order, and the executor's
  // callback copies this pointer.
  std::shared_ptr<std::vector<gui::work::Lane>> held;
  std::shared_ptr<gui::work::Executor> executor;
};

// Opening Lumetto's drawer with its four pictures ready, until its textures exist (decoded on the
// window's work, here run between the two frames); then closing it, which lets them go again.
void BM_DrawerOpenWithFourPictures(benchmark::State& state) {
  Bench b;
  // Installed before the first frame, so no decode can start on another executor.
  HeldWork work(b.ctx);
  const auto jpg = std::make_shared<const Bytes>(bench_jpeg(1920, 1200));
  for (const auto& shot : palevo_launcher_core::details::AppDetails::by_id("lumetto")->shots) {
    b.ui->rooms().details.pictures[{"lumetto", std::string(shot.key)}] = palevo_launcher_ui::model::Picture{jpg};
  }
  const std::uint64_t before = gui::images::decode_count(b.ctx);
  std::uint64_t opens = 0;
  for (auto _ : state) {
    b.ui->details_app = "lumetto";
    // This frame asks for the pictures, the held work then decodes them, and the second frame
    // draws with the results. All three steps are timed.
    b.frame();
    work.run_all();
    b.frame();
    // Closing is left out of the timing, but it has to happen: without it the next iteration would
    // find the drawer already open with its textures in place.
    state.PauseTiming();
    b.ui->details_app.reset();
    b.frame();
    b.frame();
    ++opens;
    state.ResumeTiming();
  }
  // An average over all openings: 40 decodes in 10 openings give 4. The lower bound of 1 avoids
  // dividing by zero when no opening ran.
  state.counters["decodes_per_open"] =
      static_cast<double>(gui::images::decode_count(b.ctx) - before) / static_cast<double>(std::max<std::uint64_t>(opens, 1));
}
BENCHMARK(BM_DrawerOpenWithFourPictures)->Unit(benchmark::kMillisecond);

// The lightbox's texture of an 8192 × 8192 picture on a 1200 × 800 window at two pixels per point.
void BM_LightboxTextureOfAHugePicture(benchmark::State& state) {
  gui::Context ctx;
  const auto jpg = std::make_shared<const Bytes>(bench_jpeg(8192, 8192));
  double bytes = 0;
  for (auto _ : state) {
    gui::images::include_bytes(ctx, "bytes://screenshots/big.jpg", jpg);
    const auto loaded = gui::images::load_covering(ctx, "bytes://screenshots/big.jpg", {1946, 1946});
    // Four bytes per pixel, so a 2048 × 2048 texture would count as 16 MiB. If loading fails, the
    // earlier value stays, which is 0 at first.
    if (loaded) bytes = static_cast<double>((*loaded)->size.x * (*loaded)->size.y * 4.0F);
    // Dropping the picture makes the next iteration load it afresh instead of finding it kept.
    gui::images::forget(ctx, "bytes://screenshots/big.jpg");
  }
  state.counters["texture_MiB"] = bytes / (1024.0 * 1024.0);
  // Comes to 256 MiB, the cost without scaling down, to compare with the counter above.
  state.counters["full_size_MiB"] = 8192.0 * 8192.0 * 4.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_LightboxTextureOfAHugePicture)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
