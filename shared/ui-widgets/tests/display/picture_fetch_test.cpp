// A fetched picture: requested in side steps of 16 pixels, keyed by a hash of its version and side,
// shown as a placeholder until its job ends on a worker lane, the older picture kept while a newer
// version loads, a warning mark after a failure, nothing for a source without a picture, and no
// request while the loader is shut, its frame budget spent or a measuring block is open.

#include <gtest/gtest.h>

#include <gui/shape.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <tovrin_host/queue.hpp>
#include <tovrin_ui_contract/primitives/textures/loader.hpp>
#include <tovrin_ui_contract/runtime/measuring_runs.hpp>
#include <tovrin_ui_widgets/display/picture.hpp>

#include "display_fixture.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace picture_fetch_test {
namespace {

using namespace tovrin_ui_widgets::display::picture;
namespace tex = tovrin_ui_contract::primitives::textures;
using display_fixture::Fixture;
using display_fixture::Setting;
using Kind = tex::TextureState::Kind;

using tovrin_host_testing::HeldJobs;

// A source whose answer the test sets: an image at once, a job, a failing job, or nothing.
struct Source final : PictureSource {
  enum class Answer { Ready, Job, Fail, Nothing };
  Answer answer = Answer::Ready;
  std::uint64_t version = 1;
  std::vector<PictureRequest> asked{};
  std::uint64_t key(std::uint64_t, const PictureRequest&) const override { return version; }
  Prepared prepare(std::uint64_t, const PictureRequest& request) override {
    asked.push_back(request);
    const gui::ColorImage image = gui::ColorImage::filled(8, 8, {0, 0, 255, 255});
    switch (answer) {
      case Answer::Ready:
        return Ready{image};
      case Answer::Job:
        return Job{[image](const tovrin_host::queue::Cancel&) -> tex::loader::LoadResult { return image; }};
      case Answer::Fail:
        return Job{[](const tovrin_host::queue::Cancel&) -> tex::loader::LoadResult {
          return std::unexpected(tex::LoadFailure{tex::LoadFailure::Kind::Unreadable, {}});
        }};
      case Answer::Nothing:
        break;
    }
    return Nothing{};
  }
};

constexpr std::uint64_t ID = 42;

struct Loaded : Fixture {
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  FetchLoader loader{};
  Source source{};
  Loaded() {
    loader.store.id = 0x51c7;
    loader.store.max_bytes = 1 << 24;
    loader.store.max_entries = 64;
    loader.store.max_uploads_per_frame = 16;
    loader.store.max_upload_bytes_per_frame = 1 << 24;
    loader.queue = std::make_shared<tex::loader::Queue<std::uint64_t>>(
        tovrin_host::queue::Options{.name = "pictures", .jobs = jobs, .lane_limit = 1});
    loader.budget->value.max_side = 4096;
    loader.budget->value.max_per_frame = 4;
  }
  // Lanes still held keep the queue alive: they run, and end, once it is closed.
  ~Loaded() {
    loader.queue->close();
    jobs->run_all();
  }
  // One frame of a square fetched picture `side` points wide.
  gui::FullOutput frame(float side) {
    return show(Setting{.width = side}, [&](gui::Ui& ui) {
      (void)Picture::fetched(ID, loader, source).aspect(1.0F).size({SizeKind::Fill}).show(ui);
    }, 1);
  }
  // The store's state after a frame of the picture, so that its ask stays fresh.
  Kind state(std::uint64_t version, std::uint32_t side, float width = 100) {
    Kind k = Kind::Absent;
    (void)show(Setting{.width = width}, [&](gui::Ui& ui) {
      (void)Picture::fetched(ID, loader, source).aspect(1.0F).size({SizeKind::Fill}).show(ui);
      k = loader.store.state(ui.ctx(), ID, request_hash(version, side)).kind;
    }, 1);
    return k;
  }
  // The store's state in a frame without the picture.
  Kind peek(std::uint64_t version, std::uint32_t side) {
    Kind k = Kind::Absent;
    h.frame([&](const gui::Context& ctx) { k = loader.store.state(ctx, ID, request_hash(version, side)).kind; });
    return k;
  }
};

// How a frame shows the picture: shapes drawn with a texture other than the plain one, and all shapes.
struct Shown {
  std::size_t textured = 0;
  std::size_t all = 0;
};
Shown shown(const gui::FullOutput& out) {
  Shown s;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (std::holds_alternative<gui::shape::Noop>(c.shape.v)) continue;
    ++s.all;
    if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r && r->brush && r->brush->texture != gui::DEFAULT_TEXTURE) ++s.textured;
    if (const auto* m = std::get_if<gui::Mesh>(&c.shape.v); m && m->texture != gui::DEFAULT_TEXTURE) ++s.textured;
  }
  return s;
}

TEST(DisplayPictureFetched, AsksInSideStepsWhoseHashesArePythons) {
  // hash(struct.pack('<QIQ', version, side, 0)) under PYTHONHASHSEED=0 (SipHash-1-3, zero keys).
  EXPECT_EQ(request_hash(1, 112), 0xebf5db75f4da1648ULL);
  EXPECT_EQ(request_hash(1, 208), 0xd9c552867c28416fULL);
  EXPECT_EQ(request_hash(2, 224), 0xd88e01f3b256b9a6ULL);
  EXPECT_EQ(request_hash(0xfeedface, 16), 0xaef7d1545a9f9337ULL);
  struct Case {
    float ppp;
    float side;
    std::uint32_t want;
  };
  const Case cases[] = {{1, 100, 112}, {1, 108, 112}, {2, 100, 208}, {2, 108, 224}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " points at " << c.ppp << " ppp");
    Loaded f;
    f.h.ctx().set_zoom_factor(c.ppp);
    (void)f.frame(c.side);
    (void)f.frame(c.side);
    ASSERT_EQ(f.source.asked.size(), 1U) << "a stored picture is not asked for again";
    EXPECT_EQ(f.source.asked[0].side, c.want);
    EXPECT_EQ(f.source.asked[0].kind, 0U);
    EXPECT_FLOAT_EQ(f.source.asked[0].pixels_per_point, c.ppp);
    EXPECT_EQ(f.state(1, c.want, c.side), Kind::Ready);
  }
  // The loader's side limit, rounded down to a step, caps the request.
  Loaded f;
  f.loader.budget->value.max_side = 100;
  (void)f.frame(300);
  ASSERT_EQ(f.source.asked.size(), 1U);
  EXPECT_EQ(f.source.asked[0].side, 96U);
}

TEST(DisplayPictureFetched, ShowsThePlaceholderUntilTheJobEndsAndKeepsTheOlderPicture) {
  Loaded f;
  f.source.answer = Source::Answer::Job;
  const Shown waiting = shown(f.frame(100));
  EXPECT_GT(waiting.all, 0U) << "the placeholder";
  EXPECT_EQ(waiting.textured, 0U);
  (void)f.frame(100);  // asked again: renewed, not submitted twice
  EXPECT_EQ(f.source.asked.size(), 1U);
  f.jobs->run_all();
  EXPECT_GT(shown(f.frame(100)).textured, 0U) << "the picture";
  // A new version: the older picture stays on screen while it loads.
  f.source.version = 2;
  EXPECT_GT(shown(f.frame(100)).textured, 0U);
  EXPECT_EQ(f.state(2, 112), Kind::Stale);
  f.jobs->run_all();
  EXPECT_GT(shown(f.frame(100)).textured, 0U);
  EXPECT_EQ(f.state(2, 112), Kind::Ready);
}

TEST(DisplayPictureFetched, AFailureShowsTheWarningAndNothingShowsNothing) {
  Loaded placeholder;
  placeholder.source.answer = Source::Answer::Job;
  const std::size_t plain = shown(placeholder.frame(100)).all;

  Loaded failed;
  failed.source.answer = Source::Answer::Fail;
  (void)failed.frame(100);
  failed.jobs->run_all();
  (void)failed.frame(100);
  const Shown warning = shown(failed.frame(100));
  EXPECT_EQ(failed.state(1, 112), Kind::Failed);
  EXPECT_GT(warning.all, plain) << "the placeholder and the warning icon over it";
  EXPECT_EQ(failed.source.asked.size(), 1U) << "a failure is not asked for again";

  Loaded none;
  none.source.answer = Source::Answer::Nothing;
  const std::size_t blank = shown(none.show(Setting{.width = 100}, [](gui::Ui&) {}, 1)).all;
  (void)none.frame(100);
  EXPECT_EQ(shown(none.frame(100)).all, blank);
  EXPECT_EQ(none.source.asked.size(), 1U);
}

TEST(DisplayPictureFetched, AsksNothingWhenShutOrOverBudgetAndDropsJobsWhileMeasuring) {
  // The budget spent: the placeholder, and the ask again in a later frame.
  Loaded spent;
  spent.loader.budget->value.max_per_frame = 0;
  EXPECT_GT(shown(spent.frame(100)).all, 0U);
  EXPECT_TRUE(spent.source.asked.empty());
  spent.loader.budget->value.max_per_frame = 1;
  (void)spent.frame(100);
  EXPECT_EQ(spent.source.asked.size(), 1U);

  Loaded shut;
  shut.loader.budget->value.paused = true;
  EXPECT_GT(shown(shut.frame(100)).all, 0U);
  EXPECT_TRUE(shut.source.asked.empty());

  // A job made while measuring is dropped unrun and not recorded as asked.
  Loaded measuring;
  measuring.source.answer = Source::Answer::Job;
  (void)measuring.show(Setting{.width = 100}, [&](gui::Ui& ui) {
    const tovrin_ui_contract::runtime::measure::Open open(ui.ctx());
    (void)Picture::fetched(ID, measuring.loader, measuring.source).aspect(1.0F).size({SizeKind::Fill}).show(ui);
  }, 1);
  measuring.jobs->run_all();
  EXPECT_EQ(measuring.peek(1, 112), Kind::Absent);
  (void)measuring.frame(100);
  EXPECT_EQ(measuring.source.asked.size(), 2U) << "asked anew outside the measuring block";
}

}  // namespace
}  // namespace picture_fetch_test
