// The texture loader on a host job queue whose lanes the test runs by hand (or on a thread of its
// own where a job must be caught running), or runs on the UI thread itself, and painting a stored
// picture.

#include <gtest/gtest.h>

#include <gui/painter.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/textures/loader.hpp"
#include "primitives/textures/thumbnails.hpp"
#include "tovrin_ui_contract/runtime/measuring_runs.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace texture_loader_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
namespace tex = prim::textures;
using tex::TextureState;
using tex::loader::LoadResult;
using tex::loader::TextureLoader;
using Kind = TextureState::Kind;

using tovrin_host_testing::HeldJobs;

// A gate a job waits at, so that the test can act while the job runs.
struct Gate {
  // Guards both flags, which are written by one thread and read by another.
  std::mutex m;
  std::condition_variable cv;
  // Once set, the flags stay set, so a signal sent before the other side starts waiting is not
  // lost. A gate therefore serves for one passage.
  bool entered = false;
  bool open = false;
  // Runs on the lane's thread. It reports its arrival before it sleeps, and the wait gives up the
  // mutex so that the test can take it in wait_entered and release.
  void enter_and_wait() {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  // Returns at once if the job is already at the gate. Some other thread has to be running the
  // lane, or this blocks forever.
  void wait_entered() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  // Has to come before the lane's thread is joined, since the job cannot return until the gate is
  // open.
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
};

// Makes a job that yields a grey square and counts its runs when given a counter. The job keeps
// the bare pointer, so the counter must outlive it; it is atomic because the job may run on
// another thread.
tex::loader::LoadJob picture(std::size_t side, std::atomic<int>* runs = nullptr) {
  return [side, runs](const tovrin_host::queue::Cancel&) -> LoadResult {
    if (runs != nullptr) ++*runs;
    return gui::ColorImage::filled(side, side, {9, 9, 9, 255});
  };
}

// A loader on a queue whose lanes sit in `jobs` until the test runs them, which makes the moment a
// picture finishes a step of the test rather than a matter of timing.
struct Fixture {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  TextureLoader<std::uint64_t> loader;

  // `lanes` is what the loader itself goes by, and 0 makes it run jobs on the UI thread;
  // `lane_limit` belongs to the queue.
  explicit Fixture(std::uint64_t max_uploads = 16, std::uint64_t lanes = 1, std::size_t lane_limit = 4) {
    loader.store.atlas = true;
    loader.store.atlas_max_side = 512;
    // Wide enough not to interfere: ten 512 by 512 pictures at four bytes a pixel take 10 MiB,
    // below both this limit and the 16 MiB per frame.
    loader.store.max_bytes = 32ULL << 20;
    loader.store.max_entries = 512;
    loader.store.max_uploads_per_frame = max_uploads;
    loader.store.max_upload_bytes_per_frame = 16ULL << 20;
    loader.store.id = 7;
    loader.lanes = lanes;
    loader.queue = std::make_shared<tex::loader::Queue<std::uint64_t>>(
        tovrin_host::queue::Options{.name = "pictures", .jobs = jobs, .lane_limit = lane_limit});
  }
  // Lanes the test left unrun find nothing to run once the queue is closed, and go unrun.
  ~Fixture() {
    loader.queue->close();
    (void)jobs->take();
  }
  // A copy would share the queue, and its destructor would close it while the first fixture is
  // still in use.
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  // A frame in which a picture widget shows `keys` at `revision`: the frame's work, then each key's state.
  std::vector<Kind> show(const std::vector<std::uint64_t>& keys, tex::Revision revision = 1) {
    // Each call is one whole frame, so it also ages the pictures that are not in `keys`; an empty
    // list is a frame that asks for nothing.
    std::vector<Kind> out;
    h.frame([&](const gui::Context& ctx) {
      // Has to come before the states are read, as it moves finished pictures into the store.
      loader.run_frame_work(ctx);
      for (auto k : keys) {
        (void)loader.renew(ctx, k, revision);
        out.push_back(loader.store.state(ctx, k, revision).kind);
      }
    });
    return out;
  }
};

// The keys 0 to n - 1 in order, or none for 0.
std::vector<std::uint64_t> iota(std::uint64_t n) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

TEST(TextureLoader, FinishedPicturesEnterWithinTheUploadLimits) {
  struct Case {
    std::uint64_t max_uploads;
    // Totals after each frame, not the number added by it: with 4 uploads a frame, 4, then 8, then
    // all 10.
    std::vector<std::size_t> ready_per_frame;
  };
  for (const Case& c : std::vector<Case>{{16, {10}}, {4, {4, 8, 10}}}) {
    // One lane: the pictures finish in the order they were asked for.
    Fixture f(c.max_uploads, 1, 1);
    f.h.frame([&](const gui::Context& ctx) {
      for (std::uint64_t k = 0; k < 10; ++k) {
        // Submitting yields Absent, since no lane has run yet.
        EXPECT_EQ(f.loader.submit(ctx, k, 1, picture(512)).kind, Kind::Absent);
      }
    });
    // All ten jobs finish before the first frame that shows them, so the upload limit alone
    // decides how many enter.
    f.jobs->run_all();
    for (const std::size_t ready : c.ready_per_frame) {
      // Showing all ten keys renews the ones still waiting, so their results stay wanted until
      // their turn comes.
      const auto states = f.show(iota(10));
      // In order: the first `ready` keys are stored, the rest wait.
      for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(states[k], k < ready ? Kind::Ready : Kind::Absent) << k;
    }
  }
}

TEST(TextureLoader, AFirstUploadPassesWhateverItsSize) {
  Fixture f;
  // Each picture takes 100 * 100 * 4 = 40,000 bytes, forty times the limit. Were the first of a
  // frame held to it too, neither picture could ever enter.
  f.loader.store.max_upload_bytes_per_frame = 1000;
  f.h.frame([&](const gui::Context& ctx) {
    (void)f.loader.submit(ctx, 1, 1, picture(100));
    (void)f.loader.submit(ctx, 2, 1, picture(100));
  });
  f.jobs->run_all();
  // The second picture waits for the next frame, where it is the first one and passes.
  EXPECT_EQ(f.show({1, 2}), (std::vector<Kind>{Kind::Ready, Kind::Absent}));
  EXPECT_EQ(f.show({1, 2}), (std::vector<Kind>{Kind::Ready, Kind::Ready}));
}

TEST(TextureLoader, ANewerRevisionReplacesTheOlder) {
  // Waiting: the older job is dropped unrun.
  {
    Fixture f;
    std::atomic<int> a_runs{0};
    f.h.frame([&](const gui::Context& ctx) {
      (void)f.loader.submit(ctx, 1, 10, picture(10, &a_runs));
      (void)f.loader.submit(ctx, 1, 11, picture(20));
    });
    f.jobs->run_all();
    // Both revisions were submitted before any lane ran, so the older one was replaced while it
    // still waited.
    EXPECT_EQ(a_runs.load(), 0);
    EXPECT_EQ(f.show({1}, 11), std::vector<Kind>{Kind::Ready});
  }
  // Running: the older job finishes, its result is thrown away, the newer one runs after it.
  Fixture f(16, 1, 1);
  Gate gate;
  std::atomic<bool> a_cancelled{false};
  f.h.frame([&](const gui::Context& ctx) {
    (void)f.loader.submit(ctx, 1, 10, [&](const tovrin_host::queue::Cancel& cancel) -> LoadResult {
      // The token is read after the gate opens, so it shows what the newer submit did to the job
      // already running.
      gate.enter_and_wait();
      a_cancelled = cancel->load();
      return gui::ColorImage::filled(10, 10, {1, 1, 1, 255});
    });
  });
  // The job blocks at the gate, so the lane needs a thread of its own; run on the test's thread,
  // it would never get to the release.
  std::thread lane([&] { f.jobs->run_all(); });
  // Makes sure the older job is running when the newer one is submitted; otherwise this could turn
  // into the waiting case above.
  gate.wait_entered();
  f.h.frame([&](const gui::Context& ctx) { (void)f.loader.submit(ctx, 1, 11, picture(20)); });
  gate.release();
  lane.join();
  f.jobs->run_all();  // the lane that goes on with the newer job
  // A newer revision leaves the running job's token unset, unlike a picture that is no longer
  // asked for.
  EXPECT_FALSE(a_cancelled.load());
  std::optional<TextureState> st;
  f.h.frame([&](const gui::Context& ctx) {
    f.loader.run_frame_work(ctx);
    st = f.loader.store.state(ctx, 1, 11);
  });
  ASSERT_EQ(st->kind, Kind::Ready);
  // The sides tell the two apart: 20 is the newer picture, 10 would be the older.
  EXPECT_EQ(st->placed->size, (std::array<std::uint32_t, 2>{20, 20}));
}

TEST(TextureLoader, PicturesNotAskedForTwoFramesAreCancelled) {
  Fixture f;
  Gate gate;
  std::atomic<bool> cancelled{false};
  f.h.frame([&](const gui::Context& ctx) {
    (void)f.loader.submit(ctx, 5, 1, [&](const tovrin_host::queue::Cancel& cancel) -> LoadResult {
      gate.enter_and_wait();
      cancelled = cancel->load();
      return gui::ColorImage::filled(8, 8, {1, 1, 1, 255});
    });
    // A waiting job nobody renews is dropped.
    (void)f.loader.submit(ctx, 6, 1, picture(8));
  });
  // Taking the lanes out, rather than running them all here, lets the first go to a thread and
  // wait at the gate while the test draws more frames.
  auto lanes = f.jobs->take();
  ASSERT_FALSE(lanes.empty());
  std::thread lane([job = std::move(lanes.front())]() mutable { job(); });
  // Key 5 was submitted first and now holds the only lane, so key 6 stays waiting.
  gate.wait_entered();
  EXPECT_EQ(f.show({}), std::vector<Kind>{});  // the previous frame's asks still count
  // A key that was never submitted has nothing to renew.
  EXPECT_FALSE(f.loader.renew(f.h.ctx(), 99, 1));
  f.show({});  // two frames on: the running job's token is set, the waiting one dropped
  // Opened after both frames, so the job sees the token in its final state.
  gate.release();
  lane.join();
  f.jobs->run_all();
  EXPECT_TRUE(cancelled.load());
  bool renewed = true;
  std::vector<Kind> kinds;
  f.h.frame([&](const gui::Context& ctx) {
    f.loader.run_frame_work(ctx);
    renewed = f.loader.renew(ctx, 5, 1);
    kinds = {f.loader.store.state(ctx, 5, 1).kind, f.loader.store.state(ctx, 6, 1).kind};
  });
  // False tells the caller that there is no job left to wait for. The cancelled job did return a
  // picture, but it was not kept, so key 5 is Absent just like key 6.
  EXPECT_FALSE(renewed);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Absent, Kind::Absent}));
}

TEST(TextureLoader, FailuresPendingAndThrowingJobs) {
  Fixture f;
  f.h.frame([&](const gui::Context& ctx) {
    (void)f.loader.submit(ctx, 1, 1, [](const tovrin_host::queue::Cancel&) -> LoadResult {
      // The exception stays inside the job: it becomes a failure of this key, and the jobs for
      // keys 2 and 3 still run.
      throw std::runtime_error("the decoder fell over");
    });
    (void)f.loader.submit(ctx, 2, 1, [](const tovrin_host::queue::Cancel&) -> LoadResult {
      return std::unexpected(tex::LoadFailure{tex::LoadFailure::Kind::Message, "no such file"});
    });
    (void)f.loader.submit(ctx, 3, 1, [](const tovrin_host::queue::Cancel&) -> LoadResult { return tex::loader::Pending{}; });
  });
  f.jobs->run_all();
  std::vector<TextureState> st;
  f.h.frame([&](const gui::Context& ctx) {
    f.loader.run_frame_work(ctx);
    // Keys start at 1, so key k is found at st[k - 1].
    for (std::uint64_t k = 1; k <= 3; ++k) st.push_back(f.loader.store.state(ctx, k, 1));
  });
  ASSERT_EQ(st[0].kind, Kind::Failed);
  EXPECT_EQ(st[0].failure->kind, tex::LoadFailure::Kind::Panicked);
  ASSERT_EQ(st[1].kind, Kind::Failed);
  EXPECT_EQ(st[1].failure->message, "no such file");
  // A pending result is neither a failure nor a picture; the key keeps counting as loading.
  EXPECT_EQ(st[2].kind, Kind::Loading);
  const auto logs = f.h.logs("tovrin_ui_contract::primitives::textures::loader");
  // The thrown error is logged, while the ordinary failure of key 2 is reported through its state
  // alone.
  ASSERT_EQ(logs.size(), 1U);
  EXPECT_NE(logs[0].find("the decoder fell over"), std::string::npos);
}

TEST(TextureLoader, NothingIsQueuedWhileMeasuring) {
  Fixture f;
  std::atomic<int> runs{0};
  f.h.frame([&](const gui::Context& ctx) {
    tovrin_ui_contract::runtime::measure::measuring(ctx, [&] {
      // A measuring run lays out without showing anything, so it must not start work. The state
      // returned is the same Absent as for a queued job; the renew below tells them apart.
      EXPECT_EQ(f.loader.submit(ctx, 1, 1, picture(8, &runs)).kind, Kind::Absent);
    });
    EXPECT_FALSE(f.loader.renew(ctx, 1, 1));
  });
  // Not even a lane was requested, so the job is not merely waiting.
  EXPECT_EQ(f.jobs->waiting(), 0U);
  f.jobs->run_all();
  EXPECT_EQ(runs.load(), 0);
}

TEST(TextureLoader, WithoutLanesOneJobRunsPerFrameOnTheUiThread) {
  Fixture f(16, 0);
  std::atomic<int> runs{0};
  f.h.frame([&](const gui::Context& ctx) {
    (void)f.loader.submit(ctx, 1, 1, picture(8, &runs));
    (void)f.loader.submit(ctx, 2, 1, picture(8, &runs));
  });
  // The frame work runs one job and stores its picture before the states are read, so key 1 is
  // ready within the same frame and key 2 one frame later.
  EXPECT_EQ(f.show({1, 2}), (std::vector<Kind>{Kind::Ready, Kind::Absent}));
  EXPECT_EQ(f.show({1, 2}), (std::vector<Kind>{Kind::Ready, Kind::Ready}));
  // Showing the pictures again does not repeat their jobs.
  EXPECT_EQ(runs.load(), 2);
}

// ---- Painting a stored picture ----

struct Painted {
  // The area left after painting, which fitting may have made smaller than the one asked for.
  gui::Rect rect;
  std::vector<gui::Shape> shapes;
};

Painted paint(const tex::PlacedTexture& placed, gui::Rect rect, const tex::thumbnails::PictureLook& look, float zoom = 1.0F) {
  tovrin_ui_testing::Harness h;
  h.ctx().set_zoom_factor(zoom);
  Painted out{rect, {}};
  for (int pass = 0; pass < 2; ++pass) {
    // Painting changes this rectangle, so each pass has to start from the one asked for; otherwise
    // the second pass would fit the picture into an already fitted area.
    out.rect = rect;
    const auto o = h.frame([&](const gui::Context& ctx) {
      const gui::Painter painter(ctx, gui::LayerId::background(), gui::Rect::everything());
      tex::thumbnails::paint_picture({painter, *style_support::palevo().tokens, {}}, out.rect, placed, look);
    });
    // Keeps the shapes of the last pass alone, so the counts in the tests are for one painting.
    out.shapes.clear();
    for (auto& c : o.flat_shapes()) out.shapes.push_back(std::move(c.shape));
  }
  return out;
}

// Meant for the picture's own shape, which has a brush; a plain filled rectangle has none to read.
gui::Rect uv_of(const gui::Shape& s) { return std::get<gui::shape::Rect>(s.v).brush->uv; }

TEST(PaintPicture, FitCoverAndAtlasCoordinates) {
  // The tests look at shapes and do not draw them, so no texture needs to exist under this id.
  const gui::TextureId id{gui::TextureId::Kind::User, 3};
  // In order: the texture, the picture's size, its position in the page and the page's size. This
  // one fills its page.
  const tex::PlacedTexture own{id, {200, 100}, {0, 0}, {200, 100}};
  const gui::Rect square{{0, 0}, {100, 100}};

  auto fit = paint(own, square, {});
  // 200 by 100 is scaled by a half to 100 by 50 and centred, leaving 25 above and below.
  EXPECT_EQ(fit.rect, (gui::Rect{{0, 25}, {100, 75}}));
  ASSERT_EQ(fit.shapes.size(), 1U);
  EXPECT_EQ(uv_of(fit.shapes[0]), (gui::Rect{{0, 0}, {1, 1}}));

  auto cover = paint(own, square, {.background = gui::Color32{1, 2, 3, 255}, .cover = true});
  EXPECT_EQ(cover.rect, square);
  ASSERT_EQ(cover.shapes.size(), 2U);
  EXPECT_EQ(std::get<gui::shape::Rect>(cover.shapes[0].v).fill, (gui::Color32{1, 2, 3, 255}));
  // The square shows the middle 100 of the picture's 200 columns, so u runs from 50 / 200 to 150 /
  // 200, and the area itself stays whole.
  EXPECT_EQ(uv_of(cover.shapes[1]), (gui::Rect{{0.25F, 0}, {0.75F, 1}}));

  // A place in a 256 atlas page maps into its own area.
  const tex::PlacedTexture atlas{id, {64, 32}, {128, 64}, {256, 256}};
  const auto placed = paint(atlas, {{0, 0}, {64, 32}}, {.checker = true});
  ASSERT_EQ(placed.shapes.size(), 2U);  // the checker, then the picture
  EXPECT_TRUE(std::get<gui::shape::Rect>(placed.shapes[0].v).brush.has_value());
  // The left side is 128 / 256 and the right (128 + 64) / 256; the top is 64 / 256 and the bottom
  // (64 + 32) / 256.
  EXPECT_EQ(uv_of(placed.shapes[1]), (gui::Rect{{0.5F, 0.25F}, {0.75F, 0.375F}}));

  // A zero size skips fitting and cropping: fit only snaps to pixels, cover draws the whole area.
  const tex::PlacedTexture empty{id, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(paint(empty, {{0.2F, 0.7F}, {10.6F, 9.2F}}, {}).rect, (gui::Rect{{0, 1}, {11, 9}}));
  // At zoom 2 the steps are half points: 0.25 * 2 = 0.5 rounds up to 1, which is 0.5 points, and
  // 10.6 * 2 = 21.2 rounds to 21, which is 10.5.
  EXPECT_EQ(paint(empty, {{0.25F, 0.75F}, {10.6F, 9.2F}}, {}, 2.0F).rect, (gui::Rect{{0.5F, 1}, {10.5F, 9}}));
  const auto whole = paint(empty, square, {.cover = true});
  // Without the skip, the zero size would be a divisor in the scaling.
  EXPECT_EQ(whole.rect, square);
}

}  // namespace
}  // namespace texture_loader_test
