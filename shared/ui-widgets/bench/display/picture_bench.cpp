// Pictures already in their stores: a warm frame of 500 built pictures (store hits only) and the
// request path of 1,000 fetched thumbnails a frame once all are loaded; time and heap allocations
// of a steady frame.

#include <benchmark/benchmark.h>
#include <tovrin_test_support/allocations.hpp>

#include <gui/containers.hpp>
#include <gui/context.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include <tovrin_host/queue.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/textures/loader.hpp"
#include "tovrin_ui_widgets/display/picture.hpp"

namespace picture_bench {

namespace picture = tovrin_ui_widgets::display::picture;
namespace tex = tovrin_ui_contract::primitives::textures;

// Measures pictures that need no further loading, by two routes. Built pictures carry a function
// that makes their swatch; fetched ones go through a loader, with Swatches answering at once and
// InlineJobs standing in for worker threads. The fetch benchmark sets its limits high enough for
// all thumbnails, runs warm-up frames, checks how many are ready and only then starts counting.
constexpr picture::PictureSize SMALL_THUMB{picture::SizeKind::Thumb, picture::ThumbSize::Small};

gui::ColorImage swatch(std::uint64_t i) {
  // Wraps at 256: i = 7 gives 259, so red is 3 and green 252. Colours repeat every 256 pictures,
  // but the pictures stay distinct because they are keyed and salted by i.
  const auto c = static_cast<std::uint8_t>(i * 37U);
  return gui::ColorImage::filled(32, 32, {c, static_cast<std::uint8_t>(255U - c), 128, 255});
}

void BM_StoredPicturesWarmFrame(benchmark::State& state) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        for (std::uint64_t i = 0; i < 500; ++i) {
          // Passes a way to make the image, not the image itself, so the frame loop does no pixel
          // work of its own.
          const auto make = [i] { return swatch(i); };
          (void)picture::Picture::built(i, make).size(SMALL_THUMB).salt(i).show(ui);
        }
      });
    });
  };
  for (int i = 0; i < 3; ++i) frame();
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
}
BENCHMARK(BM_StoredPicturesWarmFrame)->Unit(benchmark::kMillisecond);

// Every picture is ready at once, in one version.
struct Swatches final : picture::PictureSource {
  // The same 1 is passed to request_hash() in the readiness check below, so a change here has to
  // be made there too.
  std::uint64_t key(std::uint64_t, const picture::PictureRequest&) const override { return 1; }
  picture::Prepared prepare(std::uint64_t id, const picture::PictureRequest&) override { return picture::Ready{swatch(id)}; }
};

// Lanes run their job at once: a ready answer never makes one.
class InlineJobs final : public tovrin_host::Jobs {
 public:
  // Runs the job on the calling thread before returning, so no thread is started and the name goes
  // unused.
  void spawn(std::string, tovrin_host::Job job) override { job(); }
};

void BM_FetchedThumbnailsSteadyFrame(benchmark::State& state) {
  constexpr std::uint64_t COUNT = 1000;
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  picture::FetchLoader loader{};
  loader.store.id = 0xbe7c;
  // The limits leave room to spare: at four bytes a pixel, a 32 by 32 swatch is 4,096 bytes and a
  // thousand of them about 4 MB, against 1 GiB here. The entry limit is twice the number of
  // pictures, and the per-frame limits admit all of them in one frame.
  loader.store.max_bytes = std::uint64_t{1} << 30;
  loader.store.max_entries = 2 * COUNT;
  loader.store.max_uploads_per_frame = COUNT;
  loader.store.max_upload_bytes_per_frame = std::uint64_t{1} << 30;
  loader.queue = std::make_shared<tex::loader::Queue<std::uint64_t>>(
      tovrin_host::queue::Options{.name = "pictures", .jobs = std::make_shared<InlineJobs>(), .lane_limit = 1});
  loader.budget->value.max_side = 4096;
  loader.budget->value.max_per_frame = COUNT;
  Swatches source;
  const auto frame = [&] {
    h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        for (std::uint64_t i = 0; i < COUNT; ++i) {
          (void)picture::Picture::fetched(i, loader, source).size(SMALL_THUMB).salt(i).show(ui);
        }
      });
    });
  };
  for (int i = 0; i < 5; ++i) frame();
  // How many the frames measured show as pictures (the rest would be placeholders).
  std::uint64_t ready = 0;
  // The store is asked for its state with a context, so the check runs in a frame of its own,
  // between warm-up and measurement.
  h.frame([&](const gui::Context& ctx) {
    for (std::uint64_t i = 0; i < COUNT; ++i) {
      const auto kind = loader.store.state(ctx, i, picture::request_hash(1, 32)).kind;
      ready += kind == tex::TextureState::Kind::Ready ? 1 : 0;
    }
  });
  // Added before the allocation count begins, so its own entry isn't counted.
  state.counters["shown"] = static_cast<double>(ready);
  const tovrin_test_support::allocations::PerIteration allocs(state);
  for (auto _ : state) frame();
  loader.queue->close();
}
BENCHMARK(BM_FetchedThumbnailsSteadyFrame)->Unit(benchmark::kMillisecond);

}  // namespace picture_bench
