// Document faces over frames of a headless context: a key's way from unknown through pending to
// ready or failed, forgetting keys that were not asked for, jobs pushed out past the bound of what
// waits, one-level fallback marking, the byte budget, the lane limit, and faces produced on real
// threads and drawn.

#include <gtest/gtest.h>

#include <gui/fonts.hpp>
#include <gui/text.hpp>
#include <gui/work.hpp>

#include <tovrin_ui_testing/harness.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tovrin_host/services.hpp>
#include <tovrin_test_support/font_fixtures.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_test_support/wait.hpp>

#include "fonts/document.hpp"
#include "tovrin_ui_contract/runtime/env/host.hpp"
#include "tovrin_ui_contract/runtime/journal.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "text_support.hpp"
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_ui_contract::fonts::document {
namespace document_test {
namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using runtime::toolkit::memory::Service;

using tovrin_host_testing::HeldJobs;

std::shared_ptr<const gui::FontBytes> dejavu() {
  static const auto bytes = std::make_shared<const gui::FontBytes>(text_support::bytes_of(text_support::font_file("dejavu")));
  return bytes;
}

FaceBytes face_of(std::shared_ptr<const gui::FontBytes> bytes, std::vector<std::string> families = {}) {
  return FaceBytes{{}, std::move(families), std::move(bytes), 0};
}

Job gives(Result result) {
  return [result = std::move(result)](const gui::work::Cancel&) { return result; };
}

Registry registry(const gui::Context& ctx) {
  return Service<Registry>::run(ctx, [](Registry& r) noexcept {
    Registry copy;
    copy.registered = r.registered;
    copy.failed = r.failed;
    copy.pending = r.pending;
    copy.total = r.total;
    return copy;
  });
}

struct Fixture {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  Fixture() {
    runtime::env::install_jobs(h.ctx(), jobs);
    toolkit_fonts::reload_providers(h.ctx());
    // The first question hooks the begin-pass step.
    (void)DocumentFaces::known(h.ctx(), "face:never-asked");
  }
  // A frame in which the caller asks for the keys, as a sample does.
  std::vector<FaceState> frame(const std::vector<std::string>& keys) {
    std::vector<FaceState> states;
    h.frame([&](const gui::Context& ctx) {
      for (const auto& k : keys) states.push_back(DocumentFaces::known(ctx, k));
    });
    return states;
  }
  std::uint64_t generation() const { return gui::fonts(h.ctx())->generation(); }
};

// A face whose open would cost FreeType seconds (the font script's 256 Font DICTs naming one Private
// DICT of 1 MiB) fails as garbage does, its tables measured before FreeType is asked.
TEST(DocumentFaces, KeysGoFromUnknownThroughPendingToReadyOrFailed) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-private"));
  const auto costly = text_support::bytes_of(dir / "shared-private.otf");
  EXPECT_EQ(f.frame({"face:good"}), std::vector{FaceState::Unknown});
  DocumentFaces::submit(ctx, "face:good", gives(face_of(dejavu())));
  DocumentFaces::submit(ctx, "face:none", gives(std::nullopt));
  DocumentFaces::submit(ctx, "face:throws",
                        [](const gui::work::Cancel&) -> Result { throw std::runtime_error("bad"); });
  DocumentFaces::submit(ctx, "face:garbage", gives(face_of(std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>(64, 7)))));
  DocumentFaces::submit(ctx, "face:costly", gives(face_of(std::make_shared<const gui::FontBytes>(costly))));
  const std::vector<std::string> keys{"face:good", "face:none", "face:throws", "face:garbage", "face:costly"};
  EXPECT_EQ(f.frame(keys), std::vector<FaceState>(5, FaceState::Pending));
  f.jobs->run_all();
  tovrin_ui_testing::LogCapture log;
  EXPECT_EQ(f.frame(keys), (std::vector{FaceState::Ready, FaceState::Failed, FaceState::Failed, FaceState::Failed,
                                        FaceState::Failed}));
  EXPECT_TRUE(log.lines("tovrin_ui_contract::fonts::document").empty());

  // The ready face draws under its key.
  const auto family = DocumentFaces::ready(ctx, "face:good");
  ASSERT_TRUE(family);
  EXPECT_EQ(*family, gui::FontFamily::named("face:good"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, *family, U'Ж'));
  // Failed keys stay failed; a face of another family is refused by the served store.
  EXPECT_EQ(f.frame({"face:none"}), std::vector{FaceState::Failed});
  EXPECT_FALSE(toolkit_fonts::serve_face(ctx, gui::FontFamily::proportional(), face_of(dejavu()).data(), false, {}));
}

TEST(DocumentFaces, KeysNotAskedForAFrameAreForgottenAndTheirJobsDroppedOrCancelled) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  f.frame({});
  bool replaced_ran = false;
  // Two asks in one frame: the second job replaces the first, which never runs.
  DocumentFaces::submit(ctx, "face:a", [&](const gui::work::Cancel&) -> Result {
    replaced_ran = true;
    return std::nullopt;
  });
  DocumentFaces::submit(ctx, "face:a", gives(face_of(dejavu())));
  DocumentFaces::submit(ctx, "face:gone", gives(face_of(dejavu())));
  EXPECT_EQ(f.frame({"face:a", "face:gone"}).size(), 2U);
  // "face:gone" is asked no more: at the next frame's begin its waiting job is dropped.
  f.frame({"face:a"});
  f.frame({"face:a"});
  f.jobs->run_all();
  EXPECT_FALSE(replaced_ran);
  EXPECT_EQ(f.frame({"face:a", "face:gone"}), (std::vector{FaceState::Ready, FaceState::Unknown}));

  // A running job whose key is forgotten is cancelled, and its late result dropped.
  std::atomic<bool> started = false;
  std::atomic<bool> go = false;
  std::atomic<bool> saw_cancel = false;
  DocumentFaces::submit(ctx, "face:slow", [&](const gui::work::Cancel& c) -> Result {
    started = true;
    while (!go) std::this_thread::yield();
    saw_cancel = c->load();
    return face_of(dejavu());
  });
  f.frame({"face:slow"});
  auto held = f.jobs->take();
  ASSERT_EQ(held.size(), 1U);
  std::thread lane(std::move(held.front()));
  while (!started) std::this_thread::yield();
  f.frame({});
  f.frame({});
  go = true;
  lane.join();
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(f.frame({"face:slow"}), std::vector{FaceState::Unknown});
  EXPECT_FALSE(registry(ctx).registered.contains("face:slow"));
}

// A flood of faces asked at once keeps no more than `MAX_WAITING` jobs waiting, the newest asked: a
// face whose job was pushed out unrun is unknown at the next frame, not failed, and asked again it is
// served.
TEST(DocumentFaces, AFaceWhoseJobWasPushedOutUnrunIsAskedAgain) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  f.frame({});
  const std::size_t lanes = lane_limit(std::thread::hardware_concurrency());
  constexpr std::size_t PUSHED = 3;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < lanes + MAX_WAITING + PUSHED; ++i) keys.push_back("face:" + std::to_string(i));
  for (const auto& key : keys) DocumentFaces::submit(ctx, key, gives(face_of(dejavu())));
  EXPECT_EQ(f.jobs->waiting(), lanes) << "a lane for each job that starts at once";
  f.jobs->run_all();
  const auto states = f.frame(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const bool pushed = i >= lanes && i < lanes + PUSHED;
    EXPECT_EQ(states[i], pushed ? FaceState::Unknown : FaceState::Ready) << keys[i];
  }
  const std::vector<std::string> again(keys.begin() + static_cast<std::ptrdiff_t>(lanes),
                                       keys.begin() + static_cast<std::ptrdiff_t>(lanes + PUSHED));
  for (const auto& key : again) DocumentFaces::submit(ctx, key, gives(face_of(dejavu())));
  f.frame(again);
  f.jobs->run_all();
  EXPECT_EQ(f.frame(again), std::vector<FaceState>(PUSHED, FaceState::Ready));
}

TEST(DocumentFaces, DrawingAFaceMarksItsFallbacksOneLevelDeep) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  f.frame({});
  DocumentFaces::submit(ctx, "face:a", gives(face_of(dejavu(), {"b"})));
  DocumentFaces::submit(ctx, "face:b", gives(face_of(dejavu(), {"c"})));
  DocumentFaces::submit(ctx, "face:c", gives(face_of(dejavu())));
  f.frame({"face:a", "face:b", "face:c"});
  f.jobs->run_all();
  const auto before = f.generation();
  f.frame({"face:a", "face:b", "face:c"});
  // "face:a" and "face:b" arrived together with their fallbacks: no earlier face needs a reload.
  EXPECT_EQ(f.generation(), before);
  for (int i = 0; i < 5; ++i) f.frame({"face:a"});
  const auto r = registry(ctx);
  EXPECT_EQ(r.registered.at("face:a").drawn, r.registered.at("face:b").drawn);
  EXPECT_LT(r.registered.at("face:c").drawn, r.registered.at("face:b").drawn);
  // The served family chains its fallbacks.
  EXPECT_EQ(toolkit_fonts::served(ctx)->fonts_for_family(gui::FontFamily::named("face:a")).size(), 2U);
}

TEST(DocumentFaces, ALateFallbackReloadsTheProvidersOfTheFaceThatNamesIt) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  f.frame({});
  DocumentFaces::submit(ctx, "face:a", gives(face_of(dejavu(), {"b"})));
  f.frame({"face:a"});
  f.jobs->run_all();
  f.frame({"face:a"});
  const auto before = f.generation();
  DocumentFaces::submit(ctx, "face:b", gives(face_of(dejavu())));
  f.frame({"face:a", "face:b"});
  f.jobs->run_all();
  f.frame({"face:a", "face:b"});
  EXPECT_NE(f.generation(), before);
}

TEST(DocumentFaces, TheBudgetUnloadsOldestDrawnFirstDownToHalf) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  for (int i = 0; i < 20; ++i) f.frame({});
  auto bytes = [](std::size_t n) { return std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>(n, 0)); };
  const auto shared = bytes(300);
  Service<Registry>::run(ctx, [&](Registry& r) noexcept {
    r.budget = 1000;
    // (key, bytes, last drawn): "face:s1" and "face:s2" share one slice.
    r.put("face:k12", face_of(bytes(200)), 12);
    r.put("face:k10", face_of(bytes(200)), 10);
    r.put("face:b10", face_of(bytes(200)), 10);
    r.put("face:s1", face_of(shared), 11);
    r.put("face:s2", face_of(shared), 11);
  });
  EXPECT_EQ(registry(ctx).total, 900U);
  const auto before = f.generation();
  f.frame({});
  EXPECT_EQ(registry(ctx).registered.size(), 5U) << "within the budget nothing is unloaded";
  EXPECT_EQ(f.generation(), before);

  Service<Registry>::run(ctx, [&](Registry& r) noexcept { r.put("face:new", face_of(bytes(200)), r.frame + 1); });
  f.frame({"face:new"});
  // 1100 > 1000: unload by (drawn, key) down to 500: b10 (900), k10 (700), s1 (shared, still 700), s2 (400).
  const auto r = registry(ctx);
  EXPECT_EQ(r.total, 400U);
  EXPECT_TRUE(r.registered.contains("face:k12"));
  EXPECT_TRUE(r.registered.contains("face:new"));
  EXPECT_EQ(r.registered.size(), 2U);
  EXPECT_NE(f.generation(), before);
  EXPECT_EQ(f.frame({"face:b10"}), std::vector{FaceState::Unknown});
}

TEST(DocumentFaces, AnUnloadedFaceDrawnEarlierGivesItsBytesBack) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  f.frame({});
  // The job makes the bytes, so that nothing but the registry, the served store and the toolkit holds them.
  DocumentFaces::submit(ctx, "face:big", [](const gui::work::Cancel&) -> Result {
    return face_of(std::make_shared<const gui::FontBytes>(text_support::bytes_of(text_support::font_file("dejavu"))));
  });
  DocumentFaces::submit(ctx, "face:kept", gives(face_of(dejavu())));
  f.frame({"face:big", "face:kept"});
  f.jobs->run_all();
  // A document's faces are drawn once the fonts have checked them, on the same executor, whose lanes
  // this test's job service holds.
  const auto sample = [&](bool drawn) {
    f.h.frame([&](const gui::Context& c) {
      for (const std::string key : {"face:big", "face:kept"}) {
        ASSERT_EQ(DocumentFaces::known(c, key), FaceState::Ready);
        gui::TextFormat format;
        format.font_id = gui::FontId{18.0F, *DocumentFaces::ready(c, key)};
        gui::LayoutJob job;
        job.append("Sample Жж", 0.0F, format);
        const bool inked = !gui::layout(c, job)->rows.at(0).visuals.is_empty();
        if (drawn) {
          ASSERT_TRUE(inked) << key;
        }
      }
    });
  };
  sample(false);
  f.jobs->run_all();
  ASSERT_TRUE(gui::fonts(ctx)->wait_for_checks(std::chrono::seconds(60))) << gui::fonts(ctx)->checks_waiting();
  sample(true);
  const std::weak_ptr<const gui::FontBytes> watched =
      Service<Registry>::run(ctx, [](Registry& r) noexcept { return r.registered.at("face:big").face.bytes; });
  ASSERT_FALSE(watched.expired());

  // Over the budget, "face:big" is the one not drawn lately. The toolkit keeps a face its providers
  // let go of until the next pass has had the chance to serve it again.
  Service<Registry>::run(ctx, [](Registry& r) noexcept { r.budget = 1; });
  for (int i = 0; i < 4; ++i) f.frame({"face:kept"});
  EXPECT_FALSE(registry(ctx).registered.contains("face:big"));
  EXPECT_TRUE(watched.expired()) << "the toolkit still holds the bytes of an unloaded face";
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, "face:big"));
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::named("face:kept"), U'Ж'));
}

// A document's face and the fonts' check of it run on the context's one executor, on the job
// service installed: the face's job, then the check, each on a lane named for its queue, and each
// moving on the one ready generation that the text laid out while it waited reads.
TEST(DocumentFaces, AFaceAndTheFontsCheckOfItRunOnTheContextsOneExecutor) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  const auto executor = gui::work::executor(ctx);
  f.frame({});
  DocumentFaces::submit(ctx, "face:good", gives(face_of(dejavu())));
  f.frame({"face:good"});
  const std::uint64_t before = executor->ready();
  ASSERT_EQ(f.jobs->names(), std::vector<std::string>{std::string(QUEUE_NAME)});
  f.jobs->run_all();
  EXPECT_EQ(executor->ready(), before + 1) << "the face's job posted its result";
  std::shared_ptr<const gui::Galley> galley;
  const auto sample = [&] {
    f.h.frame([&](const gui::Context& c) {
      if (DocumentFaces::known(c, "face:good") != FaceState::Ready) return;
      gui::TextFormat format;
      format.font_id = gui::FontId{18.0F, *DocumentFaces::ready(c, "face:good")};
      gui::LayoutJob job;
      job.append("Sample", 0.0F, format);
      galley = gui::layout(c, job);
    });
  };
  for (int i = 0; i < 4 && !galley; ++i) sample();
  ASSERT_TRUE(galley);
  EXPECT_TRUE(galley->waiting) << "the face waits for the fonts' check";
  EXPECT_EQ(f.jobs->names().back(), "font-checks");
  EXPECT_EQ(gui::fonts(ctx)->checks_waiting(), 1U);
  f.jobs->run_all();
  EXPECT_EQ(gui::fonts(ctx)->checks_waiting(), 0U);
  EXPECT_EQ(executor->ready(), before + 2) << "the check posted its answer";
  EXPECT_EQ(gui::fonts(ctx)->checks_answered(), executor->ready());
  EXPECT_TRUE(DocumentFaces::outdated(ctx, *galley)) << "the text that waited is laid out again";
}

// A list scrolled past 600 families, eight in view at a time, each drawn in a face of its own: the
// faces kept beyond those in view stay within the bound, in the registry and in the toolkit's fonts,
// and once nothing draws them they all go after a while. Nothing let go of faces scrolled past: a
// list of 5,000 families kept them all, half a gigabyte of a window's memory.
TEST(DocumentFaces, FacesScrolledPastAreLetGoWithinTheBound) {
  Fixture f;
  const auto& ctx = f.h.ctx();
  constexpr std::size_t FAMILIES = 600;
  constexpr std::size_t SHOWN = 8;
  const auto key = [](std::size_t i) { return "face:" + std::to_string(i); };
  // Each face is its own to the toolkit, though all share DejaVu's bytes.
  const auto draw = [&](std::size_t first) {
    f.h.frame([&](const gui::Context& c) {
      gui::LayoutJob interface;
      interface.append("Families", 0.0F, gui::TextFormat{});
      (void)gui::layout(c, interface);
      for (std::size_t i = first; i < first + SHOWN && i < FAMILIES; ++i) {
        const auto state = DocumentFaces::known(c, key(i));
        if (state == FaceState::Unknown) DocumentFaces::submit(c, key(i), gives(face_of(dejavu())));
        if (state != FaceState::Ready) continue;
        gui::TextFormat format;
        format.font_id = gui::FontId{18.0F, *DocumentFaces::ready(c, key(i))};
        gui::LayoutJob job;
        job.append("Sample", 0.0F, format);
        (void)gui::layout(c, job);
      }
    });
    f.jobs->run_all();
  };
  draw(FAMILIES);
  const std::size_t interface = gui::fonts(ctx)->loaded_face_count();
  std::size_t most_kept = 0;
  std::size_t most_loaded = 0;
  for (std::size_t first = 0; first < FAMILIES; ++first) {
    draw(first);
    draw(first);  // the frame after a job: the face arrived, and is drawn
    most_kept = std::max(most_kept, registry(ctx).registered.size());
    most_loaded = std::max(most_loaded, gui::fonts(ctx)->loaded_face_count());
  }
  EXPECT_GE(most_kept, MAX_UNDRAWN) << "faces scrolled past are kept up to the bound";
  EXPECT_LE(most_kept, MAX_UNDRAWN + SHOWN);
  EXPECT_LE(most_loaded, interface + MAX_UNDRAWN + SHOWN) << "the toolkit lets go of them too";
  EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::named(key(FAMILIES - 1)), U'Ж')) << "the last in view";

  // The page left: the faces no frame draws go once it has not drawn them for a while.
  for (std::uint64_t i = 0; i < KEPT_FRAMES + EXPIRY_FRAMES + 2; ++i) f.frame({});
  EXPECT_TRUE(registry(ctx).registered.empty());
  EXPECT_EQ(gui::fonts(ctx)->loaded_face_count(), interface);
  EXPECT_FALSE(toolkit_fonts::has_font_data(ctx, key(FAMILIES - 1)));
}

// A finished job's wake-up leaves the pass it lands in unsettled and asks for another pass.
TEST(DocumentFaces, AFinishedJobLeavesThePassUnsettled) {
  tovrin_ui_testing::JournalOn on;
  Fixture f;
  const auto& ctx = f.h.ctx();
  DocumentFaces::submit(ctx, "face:good", gives(face_of(dejavu())));
  std::optional<tovrin_ui_contract::runtime::journal::Open> journal;
  const gui::FullOutput out = f.h.frame([&](const gui::Context& c) {
    (void)DocumentFaces::known(c, "face:good");
    tovrin_ui_testing::open_journal_frame(c);
    f.jobs->run_all();  // the lane finishes inside this pass
    journal = tovrin_ui_testing::close_journal_frame(c);
  });
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->unsettled);
  EXPECT_EQ(out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::Duration::zero());
}

// While the providers are being handed over, or a reload is scheduled for this frame or a later
// one, a ready face answers none and asks for another pass.
TEST(DocumentFaces, ReadyAnswersNoneWhileTheProvidersReload) {
  using Reload = toolkit_fonts::Providers::Reload;
  struct Case {
    const char* name;
    Reload reload;
    std::int64_t frame_offset;  // of the scheduled frame from the current one
    bool answers;
  };
  const Case cases[] = {
      {"no reload", Reload::None, 0, true},
      {"a reload in progress", Reload::InProgress, 0, false},
      {"a reload scheduled for this frame", Reload::Scheduled, 0, false},
      {"a reload scheduled for a later frame", Reload::Scheduled, 2, false},
      {"a reload scheduled for an earlier frame", Reload::Scheduled, -1, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.frame({});
    f.frame({});
    std::optional<gui::FontFamily> family;
    const gui::FullOutput out = f.h.frame([&](const gui::Context& ctx) {
      const auto now = ctx.cumulative_frame_nr_for(ctx.viewport_id());
      Service<toolkit_fonts::Providers>::run(ctx, [&](toolkit_fonts::Providers& p) noexcept {
        p.reload = c.reload;
        p.reload_frame = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + c.frame_offset);
      });
      family = DocumentFaces::ready(ctx, "face:good");
    });
    EXPECT_EQ(family.has_value(), c.answers) << c.name;
    if (!c.answers) {
      EXPECT_EQ(out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::Duration::zero()) << c.name;
    }
  }
  // A reload leaves no reload state behind.
  Fixture f;
  toolkit_fonts::reload_providers(f.h.ctx());
  EXPECT_TRUE(DocumentFaces::ready(f.h.ctx(), "face:good"));
}

TEST(DocumentFaces, LanesAreProcessorsLessOneBetweenTwoAndEight) {
  const std::vector<std::pair<unsigned, std::size_t>> cases = {{0, 4}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {9, 8}, {16, 8}};
  for (const auto& [processors, lanes] : cases) EXPECT_EQ(lane_limit(processors), lanes) << processors;
}

TEST(DocumentFacesThreads, FacesMadeOnLanesAreServedAndDrawnAndForgottenKeysCancelled) {
  tovrin_ui_testing::Harness h;
  const auto& ctx = h.ctx();
  toolkit_fonts::reload_providers(ctx);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  const std::vector<std::string> keys{"face:1", "face:2", "face:3", "face:4", "face:5"};
  gui::FullOutput last;
  bool all_ready = false;
  // A font-manager-style caller: each frame asks for every key, submits unknown ones and draws
  // the ready ones with their family.
  auto sample_frame = [&](const std::vector<std::string>& asked) {
    last = h.frame([&](const gui::Context& c) {
      all_ready = true;
      for (const auto& key : asked) {
        const auto state = DocumentFaces::known(c, key);
        if (state == FaceState::Unknown) {
          if (key == "face:blocked") {
            DocumentFaces::submit(c, key, [started, cancelled](const gui::work::Cancel& cancel) -> Result {
              started->store(true);
              while (!cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              cancelled->store(true);
              return std::nullopt;
            });
          } else {
            DocumentFaces::submit(c, key, [](const gui::work::Cancel&) -> Result {
              return face_of(std::make_shared<const gui::FontBytes>(text_support::bytes_of(text_support::font_file("dejavu"))));
            });
          }
        }
        if (state != FaceState::Ready) {
          all_ready = false;
          continue;
        }
        gui::LayoutJob job;
        gui::TextFormat format;
        format.font_id = gui::FontId{18.0F, *DocumentFaces::ready(c, key)};
        job.append("Sample Жж", 0.0F, format);
        EXPECT_FALSE(gui::layout(c, job)->rows.empty());
      }
    });
  };
  std::vector<std::string> with_blocked = keys;
  with_blocked.push_back("face:blocked");
  // The blocked key is asked for until its job runs, then no more; a frame in each look.
  const auto ready = tovrin_test_support::wait_until(
      [&] {
        const bool ask_blocked = !started->load();
        sample_frame(ask_blocked ? with_blocked : keys);
        return all_ready && !ask_blocked;
      },
      [](bool done) { return done; });
  EXPECT_TRUE(ready) << "ready: " << all_ready << ", the blocked job started: " << started->load();
  // Two frames without it: forgotten, its running job cancelled.
  sample_frame(keys);
  sample_frame(keys);
  for (const auto& key : keys) EXPECT_TRUE(toolkit_fonts::has_glyph(ctx, gui::FontFamily::named(key), U'Ж')) << key;
  EXPECT_TRUE(tovrin_test_support::wait_until([&] { return cancelled->load(); }, [](bool c) { return c; }));
}

}  // namespace
}  // namespace document_test
}  // namespace tovrin_ui_contract::fonts::document
