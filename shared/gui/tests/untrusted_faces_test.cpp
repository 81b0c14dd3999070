// Untrusted faces (the user's files, the network's) are measured and first loaded by the fonts'
// checks, on their executor: until a check's verdict a face, or an instance of it, is drawn by the
// family's next face, and from the verdict on as the verdict says, with the window woken to draw
// again. The faces are the font script's hostile ones.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"
#include "gui/work.hpp"
#include "tovrin_test_support/bounded.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "widgets_harness.hpp"

namespace untrusted_faces_test {

namespace {

using gui::FontFamily;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr float SIZE = 32.0F;

// The family "test": the face at `path`, untrusted, then DejaVu Sans.
gui::FontDefinitions untrusted_then_dejavu(const std::string& path) {
  gui::FontDefinitions d;
  auto face = gui::FontData::from_file(path);
  auto dejavu = gui::FontData::from_file(DEJAVU);
  EXPECT_TRUE(face && dejavu) << path;
  if (!face || !dejavu) return d;
  face->untrusted = true;
  d.font_data["untrusted"] = std::make_shared<const gui::FontData>(std::move(*face));
  d.font_data["DejaVuSans"] = std::make_shared<const gui::FontData>(std::move(*dejavu));
  d.families[FontFamily::named("test")] = {"untrusted", "DejaVuSans"};
  d.families[FontFamily::proportional()] = {"DejaVuSans"};
  return d;
}

gui::LayoutJob one_letter(const std::vector<gui::FontVariation>& variations, const char* letter = "A") {
  gui::LayoutJob job;
  job.append(letter, 0, {.font_id = {SIZE, FontFamily::named("test")}, .variations = variations});
  return job;
}

// How a one-letter galley came out: its advance (the script's faces are an em wide, DejaVu's "A"
// is not) and whether its glyph drew anything.
struct Drawn {
  float advance = 0.0F;
  bool inked = false;
};
Drawn drawn(const gui::Galley& g) {
  if (g.rows.size() != 1 || g.rows[0].glyphs.size() != 1) return {};
  return {g.rows[0].glyphs[0].advance, !g.rows[0].visuals.vertices.empty()};
}

// An executor whose lanes are held until the test runs them on its own thread, and which counts
// its wakes. The fonts' checks run one at a time: a lane held is a check asked.
struct Held {
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  std::vector<gui::work::Lane> lanes;
  std::size_t wakes = 0;
  // Called as a lane's check has ended, before the lane goes on with the next.
  std::function<void()> on_wake;
  std::shared_ptr<gui::work::Executor> executor = std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
      .spawn = [this](std::string_view, gui::work::Lane lane) { lanes.push_back(std::move(lane)); },
      .waker =
          [this] {
            ++wakes;
            if (on_wake) on_wake();
          },
  });
  // Runs the lanes held, each with every check due after its own; how many ran.
  std::size_t run() {
    auto now = std::move(lanes);
    lanes.clear();
    for (auto& lane : now) lane();
    return now.size();
  }
};

}  // namespace

// DejaVu's "A", as the family's next face draws it.
Drawn drawn_by_dejavu() {
  gui::Fonts plain(std::make_shared<gui::SharedTextures>());
  plain.set_definitions(untrusted_then_dejavu(DEJAVU));
  gui::LayoutJob job;
  job.append("A", 0, {.font_id = gui::FontId::proportional(SIZE)});
  return drawn(*plain.layout(job, 1.0F));
}

// Each face is drawn by DejaVu, or not at all where DejaVu lacks the letter, while its checks are
// held, one round of checks after another (the face's, then its instance's or its glyph's); once
// they have run, the galley is laid out again in the face itself, as its verdicts say: an instance
// within the budget at its own coordinates, one past it from the default outlines, a glyph past it
// as missing. A glyph waiting for its verdict takes its room and draws nothing yet.
TEST(UntrustedFaces, AreDrawnByTheNextFaceUntilTheWorkersVerdictAndAsItSaysAfter) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--work"));
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-styles"));
  const Drawn dejavu = drawn_by_dejavu();
  ASSERT_TRUE(dejavu.inked);
  ASSERT_GT(SIZE - dejavu.advance, 4.0F) << "DejaVu's A is narrower than an em";
  const Drawn nothing{0.0F, false};
  const Drawn room{SIZE, false};
  struct Case {
    std::string file;
    const char* letter;
    std::vector<gui::FontVariation> variations;
    std::vector<Drawn> waiting;  // before each round of checks
    bool inked;                  // the letter is drawn in the end
  };
  const auto fixture = [&](const char* name) { return (dir / name).string(); };
  const auto wght = [](float v) { return std::vector{gui::FontVariation::make("wght", v)}; };
  const Case cases[] = {
      {fixture("many-styles.ttf"), "A", {}, {dejavu}, true},
      {fixture("many-styles.ttf"), "A", wght(500), {dejavu, dejavu}, true},
      {fixture("many-tuples.ttf"), "A", wght(900), {dejavu, dejavu}, true},  // from its default outlines
      {fixture("cff-slow.ttc"), "A", {}, {dejavu}, false},
      {fixture("composite-chain.ttf"), "A", {}, {dejavu}, false},
      // A CFF face of 65,535 glyphs: its check measures those it reaches, the rest are asked for.
      {NOTO_CJK, "\u4E2D", {}, {nothing, room}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.variations.empty() ? "" : " at an instance"));
    Held held;
    gui::Fonts fonts(std::make_shared<gui::SharedTextures>(), 8192, held.executor);
    fonts.set_definitions(untrusted_then_dejavu(c.file));
    std::size_t rounds = 0;
    for (; rounds <= c.waiting.size(); ++rounds) {
      const auto galley = fonts.layout(one_letter(c.variations, c.letter), 1.0F);
      const Drawn now = drawn(*galley);
      if (held.lanes.empty()) break;
      ASSERT_LT(rounds, c.waiting.size());
      EXPECT_FLOAT_EQ(now.advance, c.waiting[rounds].advance) << "round " << rounds;
      EXPECT_EQ(now.inked, c.waiting[rounds].inked) << "round " << rounds;
      EXPECT_TRUE(galley->waiting);
      EXPECT_EQ(fonts.checks_waiting(), held.lanes.size()) << "every check asked has its lane";
      const std::size_t woken = held.wakes;
      EXPECT_FALSE(fonts.outdated(*galley));
      EXPECT_EQ(held.run(), 1U) << "round " << rounds;
      EXPECT_EQ(fonts.checks_waiting(), 0U) << "round " << rounds;
      EXPECT_TRUE(fonts.outdated(*galley)) << "a verdict has the text that waited laid out again";
      EXPECT_GT(held.wakes, woken) << "and wakes the window";
    }
    EXPECT_EQ(rounds, c.waiting.size());
    EXPECT_EQ(fonts.checks_waiting(), 0U);
    const Drawn after = drawn(*fonts.layout(one_letter(c.variations, c.letter), 1.0F));
    EXPECT_FLOAT_EQ(after.advance, SIZE) << "the face's own advance";
    EXPECT_EQ(after.inked, c.inked);
  }
}

// Faces whose open alone would cost FreeType seconds or gigabytes, made by the font script: 256
// Font DICTs naming one Private DICT of 1 MiB or of 16 KiB (FreeType parses it once for each) or of
// 65,535 subroutines (it loads them once for each), a Private DICT longer than any font needs, whose
// cost cannot be told, a CFF2 store whose 8,192 data offsets name one data of 65,535 region indices,
// and 65,535 `cmap` records naming one subtable of 65,536 groups (validated once for each). Each is
// measured from its own tables and never opened: the letter is drawn by DejaVu at once, and no check
// is asked. Bounded, so a regression (seconds on the window's thread) fails.
TEST(UntrustedFaces, AFaceWhoseOpenWouldCostSecondsIsNeverOpened) {
  if (tovrin_test_support::ran_bounded("UntrustedFaces.AFaceWhoseOpenWouldCostSecondsIsNeverOpened", {3072, 30}))
    return;
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-private"));
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--costly-open"));
  const Drawn dejavu = drawn_by_dejavu();
  ASSERT_TRUE(dejavu.inked);
  for (const char* file : {"shared-private.otf", "shared-private-small.otf", "long-private.otf", "shared-subrs.otf",
                           "shared-regions.otf", "many-encodings.ttf"}) {
    SCOPED_TRACE(file);
    Held held;
    gui::Fonts fonts(std::make_shared<gui::SharedTextures>(), 8192, held.executor);
    fonts.set_definitions(untrusted_then_dejavu((dir / file).string()));
    const auto galley = fonts.layout(one_letter({}), 1.0F);
    const Drawn now = drawn(*galley);
    EXPECT_FLOAT_EQ(now.advance, dejavu.advance);
    EXPECT_TRUE(now.inked);
    EXPECT_FALSE(galley->waiting);
    EXPECT_TRUE(held.lanes.empty()) << "no check is asked";
    EXPECT_EQ(fonts.checks_waiting(), 0U);
  }
}

// A face replaced while its check is held: the check, run once the new face of the same name is
// asked about, answers for a face that is gone and changes nothing; the new face is checked on its
// own.
TEST(UntrustedFaces, AVerdictForAFaceReplacedMeanwhileIsDropped) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-styles"));
  Held held;
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>(), 8192, held.executor);
  const std::string path = (dir / "many-styles.ttf").string();
  fonts.set_definitions(untrusted_then_dejavu(path));
  (void)fonts.layout(one_letter({}), 1.0F);
  ASSERT_EQ(held.lanes.size(), 1U);
  fonts.set_definitions(untrusted_then_dejavu(path));
  EXPECT_LT(drawn(*fonts.layout(one_letter({}), 1.0F)).advance, SIZE);
  EXPECT_EQ(fonts.checks_waiting(), 2U) << "the new face's own check waits behind the old one";
  // The old check runs first, on the lane it was handed to; as it ends, the new face still waits.
  std::vector<float> between;
  held.on_wake = [&] { between.push_back(drawn(*fonts.layout(one_letter({}), 1.0F)).advance); };
  EXPECT_EQ(held.run(), 1U);
  ASSERT_EQ(between.size(), 2U) << "each check wakes the window as it ends";
  EXPECT_LT(between[0], SIZE) << "the new face waits for its own check";
  EXPECT_FLOAT_EQ(between[1], SIZE);
  held.on_wake = {};
  EXPECT_FLOAT_EQ(drawn(*fonts.layout(one_letter({}), 1.0F)).advance, SIZE);
  EXPECT_EQ(fonts.checks_waiting(), 0U);
}

// A provider serving an untrusted face, as a document's faces are served.
class Serving final : public gui::FontProvider {
 public:
  explicit Serving(gui::FontData data) : data_(std::move(data)) {}
  std::vector<gui::FontInsert> fonts_for_family(const FontFamily& family) override {
    if (family != FontFamily::named("test")) return {};
    return {{"served", data_, {{family, gui::FontPriority::Highest}}}};
  }

 private:
  gui::FontData data_;
};

// The providers reloaded (a document let go of another face) serve the checked face again: it is
// drawn as it was, at once, with nothing checked again; a face served anew is checked.
TEST(UntrustedFaces, AFaceServedAgainAfterAReloadKeepsItsVerdicts) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-styles"));
  auto face = gui::FontData::from_file((dir / "many-styles.ttf").string());
  ASSERT_TRUE(face);
  face->untrusted = true;
  Held held;
  gui::Fonts fonts(std::make_shared<gui::SharedTextures>(), 8192, held.executor);
  fonts.set_definitions(untrusted_then_dejavu(DEJAVU));
  const auto serve = [&](const gui::FontData& data) { fonts.set_providers({std::make_shared<Serving>(data)}); };
  const auto at = std::vector{gui::FontVariation::make("wght", 300)};
  serve(*face);
  for (int round = 0; round < 3 && drawn(*fonts.layout(one_letter(at), 1.0F)).advance != SIZE; ++round) held.run();
  ASSERT_FLOAT_EQ(drawn(*fonts.layout(one_letter(at), 1.0F)).advance, SIZE);
  const std::size_t instances = fonts.instance_count();

  serve(*face);
  EXPECT_FLOAT_EQ(drawn(*fonts.layout(one_letter(at), 1.0F)).advance, SIZE) << "drawn at once";
  EXPECT_TRUE(held.lanes.empty()) << "nothing checked again";
  EXPECT_EQ(fonts.instance_count(), instances);

  auto other = *face;
  other.variations = {gui::FontVariation::make("wght", 800)};
  serve(other);
  EXPECT_LT(drawn(*fonts.layout(one_letter({}), 1.0F)).advance, SIZE) << "another face is checked first";
  EXPECT_EQ(held.lanes.size(), 1U);
}

// In a window's context the checks run on the context's executor, on a thread of their own: the
// first frame draws DejaVu, each verdict wakes the window, and the next frame draws the instance of
// the face.
TEST(UntrustedFaces, TheWorkerWakesTheWindowAndTheNextFrameDrawsTheFace) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-styles"));
  widgets_test::Frames f;
  gui::set_fonts(f.ctx, untrusted_then_dejavu((dir / "many-styles.ttf").string()));
  // Shared with the wake, which a lane may still be making as the test ends.
  struct Woken {
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t wakes = 0;
  };
  const auto woken = std::make_shared<Woken>();
  f.ctx.set_request_repaint_callback([woken](const gui::RepaintRequest&) {
    const std::lock_guard lock(woken->mutex);
    ++woken->wakes;
    woken->cv.notify_all();
  });
  // The wakes counted as a frame began: a check answered during the frame woke the window for the
  // next as well.
  std::size_t before_frame = 0;
  const auto frame = [&](const auto& draw) {
    {
      const std::lock_guard lock(woken->mutex);
      before_frame = woken->wakes;
    }
    f.frame_ctx(draw);
  };
  const auto variations = std::vector{gui::FontVariation::make("wght", 700)};
  std::shared_ptr<const gui::Galley> galley;
  std::shared_ptr<const gui::Galley> other;
  const auto page = [&](const gui::Context& ctx) {
    galley = gui::layout(ctx, one_letter(variations));
    other = gui::layout(ctx, gui::LayoutJob::single_line("Other text", gui::FontId::proportional(14), gui::BLACK));
    const gui::Painter p(ctx, gui::LayerId::background(), widgets_test::rect(0, 0, 400, 300));
    p.galley({10, 10}, galley, gui::BLACK);
    p.galley({10, 60}, other, gui::BLACK);
  };
  const auto fonts = gui::fonts(f.ctx);
  frame(page);
  EXPECT_LT(drawn(*galley).advance, SIZE) << "DejaVu while the face is checked";
  // Text that waited for nothing is not laid out again when a check is answered.
  const auto laid = other;
  // Each check answered wakes the window; its frame asks for the next (the face's, then the
  // instance's), until none is left.
  for (int n = 0; n < 8 && drawn(*galley).advance != SIZE; ++n) {
    std::unique_lock lock(woken->mutex);
    const bool answered = woken->cv.wait_for(
        lock, std::chrono::seconds(60), [&] { return fonts->checks_waiting() == 0 && woken->wakes > before_frame; });
    ASSERT_TRUE(answered) << fonts->checks_waiting() << " checks still waiting, " << woken->wakes - before_frame
                          << " wakes since the last frame began";
    lock.unlock();
    frame(page);
  }
  EXPECT_FLOAT_EQ(drawn(*galley).advance, SIZE) << "the face's own instance";
  EXPECT_TRUE(drawn(*galley).inked);
  EXPECT_EQ(other, laid) << "the other text's galley is the one laid out before";
  EXPECT_EQ(fonts->instance_count(), 2U) << "DejaVu's and the face's at weight 700";
}

}  // namespace untrusted_faces_test
