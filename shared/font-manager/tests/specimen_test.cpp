// Specimen faces and the specimen itself, headless, with fonts from Debian's packages: face keys,
// loads and their checks, the queueing rules, the shared baseline, alignment, fitting, the paper
// look and the way from a loading face to a drawn one.

#include "panel/faces.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "panel/specimen.hpp"

#include <gui/context.hpp>
#include <gui/fonts.hpp>
#include <gui/text.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>
#include <tovrin_font_catalog/scan.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/content/doc_text.hpp>
#include <tovrin_ui_contract/runtime/env/host.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>

#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <tovrin_host_testing/held_jobs.hpp>

namespace tovrin_font_manager::panel::specimen {
namespace specimen_test {

namespace fs = std::filesystem;
namespace document = tovrin_ui_contract::fonts::document;
namespace content = tovrin_ui_contract::primitives::content;
using faces::FaceInfo;
using faces::Owner;
using tovrin_font_catalog::catalog::Catalog;
using tovrin_font_catalog::scan::Source;

const fs::path DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path NOTO_SERIF = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
const fs::path NOTO_ARABIC = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const fs::path NOTO_HEBREW = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
// A collection of several faces, so face_of needs a family name to pick one out of it.
const fs::path NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

using tovrin_host_testing::HeldJobs;

// The face of the file whose family is `family` (the first face when none is named).
FaceInfo face_of(const fs::path& path, std::string_view family = {}) {
  // The temporary list lives until the loop ends, so the matching face's info can be moved out of
  // it instead of copied.
  for (auto& face : tovrin_font_catalog::scan::file_faces(path, Source::System)) {
    if (family.empty() || face.info.family == family) return std::move(face.info);
  }
  // Marks the test as failed but doesn't stop it; the caller goes on with an empty FaceInfo.
  ADD_FAILURE() << "no face " << family << " in " << path;
  return {};
}

std::shared_ptr<Catalog> new_catalog() {
  // A new catalog on each call, so bytes that one test loaded aren't held for the next.
  return Catalog::with_font_service(std::make_shared<Catalog>(tovrin_font_catalog::env::FontEnv{}), false);
}

fs::path scratch(const std::string& name) {
  // Below the build's own directory. Nothing here deletes the files, so the images the tests save
  // can be looked at after a run.
  const fs::path dir = tovrin_test_support::test_path("binary_dir") / "specimen_test";
  fs::create_directories(dir);
  return dir / name;
}

void write_file(const fs::path& path, std::string_view bytes) {
  // Binary, so the bytes reach the file unchanged, and truncated, so a longer file of an earlier
  // run leaves no tail. The stream closes at the end of the function, which makes the file
  // complete before a caller scans or loads it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const gui::LayerId PAGE{gui::Order::Middle, gui::Id::make("specimen_test.page")};

// A page without a panel's fill, so that what the specimens paint is all there is.
gui::Ui page(const gui::Context& ctx, float width = 820.0F, float height = 400.0F) {
  // The rectangle is fixed and starts at the origin, so rectangles given to specimens are also
  // pixel positions in a rendered image at a density of 1.
  return gui::Ui(ctx, PAGE, gui::Id::make("specimen_test.ui"),
                 gui::UiBuilder{.max_rect = gui::Rect::from_min_size({0, 0}, {width, height})});
}

struct Drawn {
  gui::Pos2 pos{};
  // Shared with the frame's output, so the layout stays readable after the next frame has replaced
  // that output. Comparing the pointers also tells a kept layout from an equal new one.
  std::shared_ptr<const gui::Galley> galley;
  gui::Color32 colour{};
  gui::Rect clip{};
  // The pixel row the glyphs stand on: a layout draws them from its baseline rounded to a pixel.
  float baseline() const { return pos.y + std::round(galley->rows.front().glyphs.front().pos.y); }
  gui::Rect ink() const {
    // The mesh bounds are relative to the layout's origin; adding the painted position gives the
    // page's coordinates. They follow the painted glyphs, unlike the layout's rect, which tests
    // use for widths and alignment.
    const gui::Vec2 d{pos.x, pos.y};
    return {galley->mesh_bounds.min + d, galley->mesh_bounds.max + d};
  }
};

// One specimen to show at a rectangle, or in the panel's flow when the rectangle is empty.
struct Shown {
  std::string id;
  // Called again for each frame, so a lambda that captures by reference shows the values of that
  // moment, and whatever it refers to has to outlive the frames.
  std::function<FontSample()> make;
  std::optional<gui::Rect> rect{};
};

struct Scene {
  tovrin_ui_testing::Harness h;
  std::shared_ptr<HeldJobs> jobs = std::make_shared<HeldJobs>();
  std::shared_ptr<Catalog> catalog = new_catalog();
  gui::FullOutput out;
  // The rectangle a specimen was last given, by its id. An entry stays after its specimen is no
  // longer shown.
  std::map<std::string, gui::Rect> rects;

  // Every frame is drawn when a surface is given, so the glyph atlas the first frames upload is
  // there for the last.
  std::optional<gui::headless::Surface> surface;
  // The last rendered frame. Without a surface it stays empty, so tests that read pixels have to
  // give a size.
  gui::ColorImage image;
  gui::Color32 background{255, 255, 255, 255};

  explicit Scene(std::optional<std::pair<std::uint32_t, std::uint32_t>> drawn = {}) {
    // Fonts and the held jobs service go into the context before the first frame, so no specimen
    // is laid out without fonts and face loads land in jobs from the start.
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
    tovrin_ui_contract::runtime::env::install_jobs(h.ctx(), jobs);
    if (drawn) {
      auto made = gui::headless::Surface::create(drawn->first, drawn->second);
      // A surface that can't be made fails the test here and leaves surface empty; frames still
      // run, just without an image.
      EXPECT_TRUE(made) << made.error();
      if (made) surface.emplace(std::move(*made));
    }
  }
  // Lanes left unrun hold the queue, which holds the jobs service.
  ~Scene() { jobs->clear(); }

  void frame(const std::vector<Shown>& shown, float width = 820.0F, float height = 400.0F) {
    out = h.frame([&](const gui::Context& ctx) {
      gui::Ui ui = page(ctx, width, height);
      for (const auto& s : shown) {
        // The id comes from the test's own string and not from the position in shown, so a
        // specimen is the same one from frame to frame even when the list around it changes.
        const gui::Id id = gui::Id::make("specimen").with(s.id);
        // With a rectangle the specimen is placed there; without one it takes the next place in
        // the page's flow and chooses its own size, which is how the tests of row heights and
        // widths measure it.
        const auto r = s.rect ? s.make().id(id).show_at(ui, *s.rect) : s.make().id(id).show(ui);
        rects[s.id] = r.rect();
      }
    });
    if (surface) image = surface->render(out, background);
  }
  // Frames with the lanes run between them, and the fonts' checks of the faces they loaded
  // answered, until the faces settle.
  void settle(const std::vector<Shown>& shown, float width = 820.0F) {
    // A face passes through several steps, from the first ask through its load and the fonts'
    // check to being drawn, and each needs a frame or a run of the lanes. The count is fixed and
    // waits for no result, so faces that end failed settle the same way.
    for (int i = 0; i < 6; ++i) {
      frame(shown, width);
      jobs->run_all();
      checked();
    }
    // One last frame after the last answers, so out, rects and image show the settled state.
    frame(shown, width);
  }
  // The fonts' checks run on the context's executor, whose lanes the held job service keeps too.
  void checked() const {
    // The checks sit in the held lanes, so they have to be run before the wait; otherwise it would
    // wait for work that nobody starts, until the 60 seconds are over.
    jobs->run_all();
    const auto fonts = gui::fonts(h.ctx());
    ASSERT_TRUE(fonts->wait_for_checks(std::chrono::seconds(60))) << fonts->checks_waiting() << " checks waiting";
  }
  // A delay of zero asks for the next frame at once, as a specimen does while its face is loading.
  bool repaint_asked() const { return out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay == gui::Duration::zero(); }

  // The text shapes painted, by their laid-out text.
  std::map<std::string, Drawn> texts() const {
    std::map<std::string, Drawn> found;
    for (const auto& c : out.flat_shapes()) {
      if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) {
        // Keyed by text, so two specimens with the same text leave one entry, that of the shape
        // painted last. Tests that need both give them different texts, if just by a trailing
        // space.
        found[t->galley->text] = Drawn{t->pos, t->galley, t->fallback_color, c.clip_rect};
      }
    }
    return found;
  }
  // Asks what the registry knows without queueing a load: a key that was not submitted answers
  // Unknown.
  document::FaceState state(const std::string& key) const { return document::DocumentFaces::known(h.ctx(), key); }
};

FontSample sample(std::string text, SampleFace face, float size, std::optional<float> line_height = {}) {
  FontSample s;
  s.text = std::move(text);
  s.face = std::move(face);
  s.size = size;
  s.line_height = line_height;
  return s;
}

SampleFace shown_face(const std::shared_ptr<Catalog>& catalog, const FaceInfo& face, Owner owner = Owner::Installed) {
  // The result points at the caller's catalog and face and copies neither, so both have to be
  // variables that outlive the frames; a temporary would leave dangling pointers.
  return {SampleFace::Shown{owner, &catalog, &face}};
}

void save(const gui::ColorImage& image, const std::string& name) {
  const auto path = scratch(name);
  // A file that can't be written fails the test. The assert returns from this helper, and the test
  // goes on with its checks.
  ASSERT_TRUE(gui::png::write_file(path, image).has_value()) << path;
}

TEST(FaceKeys, OwnerFileIndexAndCoordinatesInRecordOrder) {
  FaceInfo file;
  file.path = "/fonts/Family.ttc";
  FaceInfo second = file;
  second.index = 1;
  FaceInfo instance = file;
  // The weight comes before the width, and the key has to list them in that order, not sorted by
  // tag. 87.5 keeps its fraction while 700 is written without one.
  instance.coords = {{{'w', 'g', 'h', 't'}, 700.0F}, {{'w', 'd', 't', 'h'}, 87.5F}};
  FaceInfo odd_path;
  // The byte E9 followed by a full stop isn't valid UTF-8, so the key has to carry the replacement
  // character in its place and stay valid text.
  odd_path.path = fs::path(std::string("/fonts/caf\xE9.ttf"));
  FaceInfo memory;
  // There is no path, so the memory id names the face: 42 is expected in the key although a full
  // name is there as well.
  memory.memory_id = 42;
  memory.full_name = "Shared Name";
  FaceInfo named;
  // With neither path nor memory id the PostScript name is used, ahead of the family.
  named.postscript_name = "Post-Name";
  named.family = "Family";
  const struct {
    Owner owner;
    const FaceInfo* face;
    std::string key;
  } cases[] = {
      {Owner::Installed, &file, "face:Installed:/fonts/Family.ttc#0"},
      {Owner::Installed, &second, "face:Installed:/fonts/Family.ttc#1"},
      {Owner::Preview, &file, "face:Preview:/fonts/Family.ttc#0"},
      {Owner::Installed, &instance, "face:Installed:/fonts/Family.ttc#0 wght=700 wdth=87.5"},
      {Owner::Installed, &odd_path, "face:Installed:/fonts/caf\uFFFD.ttf#0"},
      {Owner::Preview, &memory, "face:Preview:42#0"},
      {Owner::Preview, &named, "face:Preview:Post-Name#0"},
  };
  for (const auto& c : cases) EXPECT_EQ(faces::key(c.owner, *c.face), c.key);
  EXPECT_EQ(faces::subset_key("Alpha-ascii"), "subset:Alpha-ascii");
}

TEST(FaceLoads, ShareTheCatalogsBytesAndCarryTheCoordinates) {
  auto catalog = new_catalog();
  FaceInfo face = face_of(DEJAVU);
  face.coords = {{{'w', 'g', 'h', 't'}, 700.0F}};
  const auto bytes = faces::load(*catalog, face);
  ASSERT_TRUE(bytes);
  // The catalog is asked for the same face again to get hold of its bytes. Equal addresses below
  // mean that the file was not read into a second buffer.
  const auto held = catalog->load(face);
  ASSERT_TRUE(held);
  // One copy of the file: the registered face reads the catalog's own bytes.
  EXPECT_EQ(static_cast<const void*>(bytes->bytes->data()), static_cast<const void*>(held->first->data()));
  // The tag is packed with its first letter in the highest byte: w, g, h and t are 77, 67, 68 and
  // 74.
  EXPECT_EQ(bytes->variations, (std::vector<std::pair<std::uint32_t, float>>{{0x77676874U, 700.0F}}));
  EXPECT_TRUE(bytes->families.empty());
  EXPECT_EQ(bytes->index, 0U);

  FaceInfo gone;
  // No test writes this name, so the load has to fail for a missing file.
  gone.path = scratch("never-written.ttf");
  EXPECT_FALSE(faces::load(*catalog, gone));
}

// What a job yields for bad input: nothing, so that the face ends failed.
TEST(FaceJobs, CancelledTruncatedChangedOrForeignBytesYieldNothing) {
  auto catalog = new_catalog();
  const std::string real = tovrin_test_support::read_file(DEJAVU);

  const fs::path truncated = scratch("truncated.ttf");
  // The face's record comes from the whole file and just its path is swapped, so the cut shows up
  // when the bytes are loaded, not in the scan.
  write_file(truncated, std::string_view(real).substr(0, 2000));
  FaceInfo truncated_face = face_of(DEJAVU);
  truncated_face.path = truncated;

  const fs::path changed = scratch("changed.ttf");
  write_file(changed, real);
  // Scanned while the file still holds the font. It is then overwritten with as many bytes as
  // before, so comparing sizes alone couldn't tell that it changed.
  const FaceInfo changed_face = face_of(changed);
  write_file(changed, std::string(real.size(), 'x'));

  // The two states of a cancel flag: false lets a job run, true means it was cancelled before it
  // began. Both are shared by several cases and are not changed.
  const auto live = std::make_shared<std::atomic<bool>>(false);
  const auto stop = std::make_shared<std::atomic<bool>>(true);
  const auto font = std::make_shared<const std::string>(real);
  const auto foreign = std::make_shared<const std::string>("<html>not a font</html>");
  struct {
    const char* name;
    document::Job job;
    const gui::work::Cancel& cancel;
    bool yields;
  } cases[] = {
      {"a readable face", faces::load_job(catalog, face_of(DEJAVU)), live, true},
      {"cancelled before it ran", faces::load_job(catalog, face_of(DEJAVU)), stop, false},
      {"a truncated file", faces::load_job(catalog, truncated_face), live, false},
      {"a file changed after the scan", faces::load_job(catalog, changed_face), live, false},
      {"subset bytes", faces::subset_job(font), live, true},
      {"a cancelled subset", faces::subset_job(font), stop, false},
      {"subset bytes that are no font", faces::subset_job(foreign), live, false},
  };
  for (auto& c : cases) {
    const auto result = c.job(c.cancel);
    EXPECT_EQ(result.has_value(), c.yields) << c.name;
  }
  // A subset is served from the bytes it holds.
  const auto subset = faces::subset_job(font)(live);
  ASSERT_TRUE(subset);
  EXPECT_EQ(static_cast<const void*>(subset->bytes->data()), static_cast<const void*>(font->data()));
}

TEST(ShownFaces, TheSizeGateQueuesExactly48MiBAndNoByteMore) {
  Scene s;
  FaceInfo at_limit;
  at_limit.path = "/fonts/at-limit.ttf";
  // There is no file behind either path. The recorded length alone decides whether a load is
  // queued, so the test needs no 48 MiB font.
  at_limit.file_len = faces::MAX_FACE_FILE;
  FaceInfo over = at_limit;
  over.path = "/fonts/over.ttf";
  over.file_len = faces::MAX_FACE_FILE + 1;
  s.h.frame([&](const gui::Context& ctx) {
    // Both asks return no family, the first because its load has just been queued and the second
    // because of its size. The registry's states below tell the two apart: Pending for the one,
    // Unknown for the other.
    EXPECT_FALSE(faces::shown(ctx, Owner::Installed, s.catalog, at_limit));
    EXPECT_FALSE(faces::shown(ctx, Owner::Installed, s.catalog, over));
    // The prefix is the registry's own and comes on top of the one that faces::key already writes.
    EXPECT_EQ(s.state("face:" + faces::key(Owner::Installed, at_limit)), document::FaceState::Pending);
    EXPECT_EQ(s.state("face:" + faces::key(Owner::Installed, over)), document::FaceState::Unknown);
  });
}

TEST(ShownFaces, TwoAsksInOneFrameQueueOneJob) {
  Scene s;
  const FaceInfo face = face_of(DEJAVU);
  s.h.frame([&](const gui::Context& ctx) {
    EXPECT_FALSE(faces::shown(ctx, Owner::Installed, s.catalog, face));
    EXPECT_FALSE(faces::shown(ctx, Owner::Installed, s.catalog, face));
  });
  // One lane for one job; the second ask found the key pending.
  EXPECT_EQ(s.jobs->waiting(), 1U);
  s.jobs->run_all();
  const std::string key = "face:" + faces::key(Owner::Installed, face);
  std::optional<gui::FontFamily> family;
  // The loaded bytes become a family in one of the frames after the job has run, not in the job
  // itself, so the ask is repeated for up to four frames and stops at the first answer.
  for (int i = 0; i < 4 && !family; ++i) {
    s.h.frame([&](const gui::Context& ctx) { family = faces::shown(ctx, Owner::Installed, s.catalog, face); });
  }
  // The family is named by the registry's key, which carries the face key's own prefix too.
  ASSERT_TRUE(family);
  EXPECT_EQ(family->name, key);
  EXPECT_EQ(key.rfind("face:face:Installed:", 0), 0U);
}

TEST(ShownFaces, ACancelledJobEndsFailed) {
  Scene s;
  const std::string key = "face:" + faces::key(Owner::Installed, face_of(DEJAVU));
  s.h.frame([&](const gui::Context& ctx) {
    (void)s.state(key);
    // The job is wrapped so that it ignores the flag the registry passes and gets one that is
    // already set. Mutable, because calling the job needs a closure that isn't const.
    document::DocumentFaces::submit(ctx, key, [job = faces::load_job(s.catalog, face_of(DEJAVU))](const auto&) mutable {
      return job(std::make_shared<std::atomic<bool>>(true));
    });
  });
  s.jobs->run_all();
  // This frame takes up what the job yielded; the state is read in the one after it.
  s.h.frame([&](const gui::Context&) {});
  s.h.frame([&](const gui::Context&) { EXPECT_EQ(s.state(key), document::FaceState::Failed); });
}

// Unless given, a specimen's row is its size's own: 1.2 × the size for the usual faces' ink and two
// pixels more at each edge, on whole pixels at any density.
TEST(FontSample, TheRowHoldsItsSizesInkAndItsPixelsUnlessGiven) {
  Scene s;
  s.frame({{"twenty", [] { return sample("Aa", {}, 20.0F); }},
           {"given", [] { return sample("Aa", {}, 20.0F, 31.0F); }},
           {"placed", [] { return sample("Aa", {}, 20.0F); }, gui::Rect::from_min_size({10, 300}, {50, 40})}});
  // No face is given, so nothing is painted, and yet the row keeps the full height that its size
  // calls for.
  EXPECT_EQ(s.rects["twenty"].height(), sample("", {}, 20.0F).line_box(1.0F));
  EXPECT_EQ(s.rects["given"].height(), 31.0F);
  // A given line height is used as it is, whatever the density, and isn't rounded to pixels.
  EXPECT_EQ(sample("", {}, 20.0F, 31.0F).line_box(2.0F), 31.0F);
  EXPECT_TRUE(s.texts().empty());
  for (const float size : {12.0F, 20.0F, 36.0F, 72.0F, 120.0F}) {
    for (const float ppp : {1.0F, 1.5F, 2.0F}) {
      const faces::SampleRow row = faces::sample_row(size, ppp);
      // In pixels the row holds 1.2 times the size and two at each edge, then up to two more for
      // putting its edge and its baseline on whole pixels. Size 12 at a density of 1.5 gives 21.6
      // + 4 = 25.6, below the next line's limit of 27.6, so the row is 26 or 27 pixels high. The
      // 0.01 allows for float rounding.
      EXPECT_GE(row.height * ppp, 1.2F * size * ppp + 4.0F - 0.01F) << size << " at " << ppp;
      EXPECT_LT(row.height * ppp, 1.2F * size * ppp + 6.0F) << size << " at " << ppp;
      EXPECT_FLOAT_EQ(row.height * ppp, std::round(row.height * ppp)) << size << " at " << ppp;
      EXPECT_FLOAT_EQ(row.baseline * ppp, std::round(row.baseline * ppp)) << size << " at " << ppp;
    }
  }
}

TEST(SampleLine, ShrinkingStopsAfterFourLayouts) {
  Scene s;
  // A layout needs the context's fonts and the tokens of a running Ui, so sample_line is called
  // inside a frame.
  s.h.frame([&](const gui::Context& ctx) {
    gui::Ui ui = page(ctx);
    const auto& tokens = *tovrin_ui_contract::runtime::env::Env::of(ui).inherited().tokens;
    int layouts = 0;
    // A face that never gets smaller: only the cap ends the shrinking.
    auto stubborn = [&](const content::DocText& d) {
      ++layouts;
      // The text's size is set back to 60 in a copy, whatever smaller size was asked for, so the
      // layout stays as tall as before and the loop gets no nearer to fitting.
      content::DocText same = d;
      same.runs.front().size = 60.0F;
      return same.layout(ctx, tokens, false);
    };
    (void)faces::sample_line("Ég", gui::FontFamily::proportional(), {}, {}, std::nullopt, 60.0F, 60.0F, 1.0F, stubborn);
    EXPECT_EQ(layouts, faces::MAX_SAMPLE_LAYOUTS);

    // A face that fits is laid out once.
    layouts = 0;
    auto plain = [&](const content::DocText& d) {
      ++layouts;
      return d.layout(ctx, tokens, false);
    };
    const auto fits =
        faces::sample_line("ace", gui::FontFamily::proportional(), {}, {}, std::nullopt, 40.0F, 20.0F, 1.0F, plain);
    EXPECT_EQ(layouts, 1);
    // The size comes back as asked: nothing was shrunk on the way to a fit.
    EXPECT_EQ(fits.size, 20.0F);
  });
}

TEST(FontSampleFrames, OneRowOfFacesSharesItsBaseline) {
  // As high as the 20 to 60 boxes need and wide enough for four of them; the 820 is also the row
  // length used to index the pixels below.
  Scene s({{820, 80}});
  const FaceInfo dejavu = face_of(DEJAVU);
  const FaceInfo serif = face_of(NOTO_SERIF);
  const FaceInfo arabic = face_of(NOTO_ARABIC);
  const FaceInfo cjk = face_of(NOTO_CJK, "Noto Sans CJK SC");
  const std::vector<std::pair<const FaceInfo*, std::string>> row{
      {&dejavu, "Handgloves"}, {&serif, "Hamburgefonts"}, {&arabic, "نسخ عربي"}, {&cjk, "天地玄黄"}};
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto& [face, text] = row[i];
    // The face pointer and the text are captured by copy, because the lambda is called in later
    // frames, after this iteration's names are gone. The boxes start at 10, 210, 410 and 610 and
    // are 190 wide, so they don't touch.
    shown.push_back({text, [&, face, text] { return sample(text, shown_face(s.catalog, *face), 28.0F); },
                     gui::Rect::from_min_size({10.0F + 200.0F * static_cast<float>(i), 20}, {190, 40})});
  }
  s.settle(shown);
  const auto texts = s.texts();
  // As many texts as faces, so none of the four is missing from the comparison of baselines.
  ASSERT_EQ(texts.size(), row.size());
  const float first = texts.begin()->second.baseline();
  for (const auto& [text, drawn] : texts) EXPECT_FLOAT_EQ(drawn.baseline(), first) << text;

  const gui::ColorImage& image = s.image;
  ASSERT_FALSE(image.pixels.empty());
  save(image, "baseline.png");
  // Ink on the shared baseline's row, in each specimen's box.
  const auto row_y = static_cast<std::size_t>(first - 2.0F);
  for (std::size_t i = 0; i < row.size(); ++i) {
    std::size_t dark = 0;
    // Counts dark pixels inside this specimen's own box, from 10 to 200 for the first and 210 to
    // 400 for the second, so a neighbour's ink can't stand in for it.
    for (std::size_t x = 10 + 200 * i; x < 200 + 200 * i; ++x) dark += image.pixels[row_y * 820 + x].r < 100 ? 1 : 0;
    EXPECT_GT(dark, 3U) << row[i].second;
  }
}

TEST(FontSampleFrames, RightToLeftSamplesAreRightAligned) {
  Scene s({{440, 250}});
  const FaceInfo hebrew = face_of(NOTO_HEBREW);
  const FaceInfo arabic = face_of(NOTO_ARABIC);
  const FaceInfo dejavu = face_of(DEJAVU);
  // The first letter with a direction decides, not the first character: digits and a guillemet
  // before Arabic letters still align right, while digits and a dash with no letter at all stay
  // left.
  const struct {
    const FaceInfo* face;
    std::string text;
    bool right;
  } cases[] = {
      {&hebrew, "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", true},
      {&arabic, "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645", true},
      {&arabic, "123 \u0645\u0631\u062D\u0628\u0627", true},
      {&arabic, "\u00AB\u0645\u0631\u062D\u0628\u0627\u00BB", true},
      {&dejavu, "Left to right", false},
      {&dejavu, "42 \u2014 7", false},
  };
  std::vector<Shown> shown;
  float y = 10.0F;
  for (const auto& c : cases) {
    shown.push_back({c.text, [&, face = c.face, text = c.text] { return sample(text, shown_face(s.catalog, *face), 24.0F); },
                     gui::Rect::from_min_size({20, y}, {400, 32})});
    // Six rows of 32 at steps of 40 end at 242, inside the image's 250.
    y += 40.0F;
  }
  s.settle(shown);
  const auto texts = s.texts();
  for (const auto& c : cases) {
    const auto it = texts.find(c.text);
    ASSERT_NE(it, texts.end()) << c.text;
    const gui::Rect r = s.rects[c.text];
    const float left = it->second.pos.x;
    const float right = left + it->second.galley->rect.width();
    // The right edge is computed from a position and a width, so it gets a small tolerance; the
    // left edge is a position taken over as it is and has to be equal.
    if (c.right) EXPECT_NEAR(right, r.max.x, 0.01F) << c.text;
    else EXPECT_EQ(left, r.min.x) << c.text;
    // The text fills less than half of its box, so a line at the wrong side can't pass for one at
    // the right side.
    EXPECT_LT(right - left, r.width() / 2.0F) << c.text;
  }
  save(s.image, "direction.png");
}

TEST(FontSampleFrames, TallInkShrinksInsideItsRowAndLongTextEndsInAnEllipsis) {
  Scene s({{220, 230}});
  const FaceInfo dejavu = face_of(DEJAVU);
  // Accents above capitals, descenders and a cedilla, so the ink reaches far both up and down.
  const std::string tall = "\u00C9\u00C5gjp\u0162";
  const std::string pangram = "The quick brown fox jumps over the lazy dog";
  // The first two draw the same glyphs at size 48, in rows of 50 and 120. The trailing space
  // paints nothing and gives the second its own entry in texts(). The third has no rectangle, so
  // it measures itself against the width of the page.
  const std::vector<Shown> shown{
      {"tall", [&] { return sample(tall, shown_face(s.catalog, dejavu), 48.0F, 50.0F); },
       gui::Rect::from_min_size({0, 40}, {200, 50})},
      {"roomy", [&] { return sample(tall + " ", shown_face(s.catalog, dejavu), 48.0F, 120.0F); },
       gui::Rect::from_min_size({0, 100}, {200, 120})},
      {"long", [&] { return sample(pangram, shown_face(s.catalog, dejavu), 24.0F); }},
  };
  // The page is 200 wide, which is what the pangram is offered.
  s.settle(shown, 200.0F);
  const auto texts = s.texts();
  ASSERT_TRUE(texts.contains(tall));
  ASSERT_TRUE(texts.contains(tall + " "));
  EXPECT_EQ(s.rects["tall"].height(), 50.0F);
  const gui::Rect row = s.rects["tall"];
  const gui::Rect ink = texts.at(tall).ink();
  // Too much height is answered by a smaller size, not by cutting the text.
  EXPECT_FALSE(texts.at(tall).galley->elided);
  // A pixel clear of the row's edges.
  EXPECT_GE(ink.min.y, row.min.y + 1.0F);
  EXPECT_LE(ink.max.y, row.max.y - 1.0F);
  // The same glyphs in a row of the natural height are drawn larger.
  EXPECT_LT(ink.height(), texts.at(tall + " ").ink().height() * 0.9F);

  // Measured no wider than offered, drawn on one row ending in "…".
  EXPECT_LE(s.rects["long"].width(), 200.0F);
  ASSERT_TRUE(texts.contains(pangram));
  // The layout keeps the whole pangram as its text, which is why it is found under that key; the
  // cut shows in the glyphs.
  const gui::Galley& cut = *texts.at(pangram).galley;
  EXPECT_TRUE(cut.elided);
  ASSERT_EQ(cut.rows.size(), 1U);
  ASSERT_FALSE(cut.rows.front().glyphs.empty());
  EXPECT_EQ(cut.rows.front().glyphs.back().chr, U'\u2026');
  EXPECT_LE(cut.rect.width(), 200.0F);
  save(s.image, "fitting.png");
}

// Faces whose ink reaches far above or below the interface font's, each showing the pangram or,
// where it lacks it, its script's own sample, at the default size in a row of 1.2 × the size,
// placed on whole pixels and on fractions of one as a scrolled list places it: no ink in the row's
// first or last row of pixels (as a screen reader's box rounds them), and ink inside it.
TEST(FontSampleFrames, EveryScriptsLineStaysClearOfItsRowsFirstAndLastPixels) {
  const struct {
    fs::path file;
    std::string_view family;
  } faces[] = {
      {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", {}},
      {"/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", {}},
      {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP"},
      {"/usr/share/fonts/truetype/bizud-gothic/BIZUDGothic-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansGeorgian-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansSinhala-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansNushu-Regular.ttf", {}},
      {"/usr/share/fonts/truetype/noto/NotoSansKhojki-Regular.ttf", {}},
  };
  constexpr float SIZE = 36.0F;
  constexpr float WIDTH = 800.0F;
  constexpr float PITCH = 50.0F;
  // Quarter steps of a pixel, so that a row's edges round down at some phases and up at others.
  constexpr std::array<float, 4> PHASES{0.0F, 0.25F, 0.5F, 0.75F};
  // Ten faces at four phases make 40 rows. At a pitch of 50 the boxes of 43.2 leave a gap between
  // them, and the image is 2020 pixels high.
  constexpr std::size_t ROWS = std::size(faces) * PHASES.size();
  constexpr auto IMAGE_W = static_cast<std::uint32_t>(WIDTH) + 20;
  constexpr auto IMAGE_H = static_cast<std::uint32_t>(PITCH * static_cast<float>(ROWS)) + 20;
  Scene s({{IMAGE_W, IMAGE_H}});
  std::vector<FaceInfo> infos;
  // The vector is filled completely before the loop below takes pointers into it; growing it later
  // would move the elements.
  for (const auto& f : faces) infos.push_back(face_of(f.file, f.family));
  std::vector<Shown> shown;
  for (std::size_t i = 0; i < ROWS; ++i) {
    const FaceInfo* face = &infos[i / PHASES.size()];
    // The division picks the face and the remainder the phase: row 6 is face 1 at +0.5, so its y
    // is 10 + 300 + 0.5 = 310.5.
    const float y = 10.0F + PITCH * static_cast<float>(i) + PHASES[i % PHASES.size()];
    shown.push_back({std::to_string(i),
                     [&, face] {
                       auto f = sample(std::string(samples::PANGRAM), shown_face(s.catalog, *face), SIZE);
                       // Several of these faces lack Latin letters; with the fallback on they show
                       // text that they can draw, and so leave ink to measure.
                       f.fallback = samples::Fallback{.on = true};
                       return f;
                     },
                     gui::Rect::from_min_size({10.0F, y}, {WIDTH, 1.2F * SIZE})});
  }
  // A reference to the scene's image, so the lambdas below look at the newest frame each time they
  // run.
  const gui::ColorImage& image = s.image;
  const auto inked = [&](long row, long from, long to) {
    std::size_t n = 0;
    for (long x = from; x < to; ++x) {
      const auto p = image.pixels[static_cast<std::size_t>(row) * IMAGE_W + static_cast<std::size_t>(x)];
      // A pixel that differs from the background at all counts as ink, so even the faintest edge
      // of a glyph in a border row is found.
      n += p == s.background ? 0 : 1;
    }
    return n;
  };
  // What the boxes show, as a fault a line each; "nothing drawn" while a face still loads.
  const auto faults = [&] {
    std::string out;
    for (std::size_t i = 0; i < ROWS; ++i) {
      const gui::Rect box = s.rects[std::to_string(i)];
      const long top = std::lround(box.min.y);
      // The last row that belongs to the box. A box at 110.5 with a height of 43.2 has its top at
      // 111 and its last row at 111 + 43 - 1 = 153.
      const long last = top + std::lround(box.height()) - 1;
      const long left = std::lround(box.min.x);
      const long right = left + std::lround(box.width());
      std::size_t inside = 0;
      // The first and last rows are left out, so ink that lies just there doesn't count as a drawn
      // line.
      for (long y = top + 1; y < last; ++y) inside += inked(y, left, right);
      const std::string name = faces[i / PHASES.size()].file.filename().string() + " at +" +
                               std::to_string(PHASES[i % PHASES.size()]).substr(0, 4);
      if (inside == 0) out += name + ": nothing drawn\n";
      if (inked(top, left, right) != 0) out += name + ": ink in the first row\n";
      if (inked(last, left, right) != 0) out += name + ": ink in the last row\n";
    }
    return out;
  };
  // Frames with the lanes run between them until every face is drawn, and one more with the
  // glyphs the frames before uploaded.
  for (int i = 0; i < 40 && (image.pixels.empty() || faults().find("nothing drawn") != std::string::npos); ++i) {
    // The page is made as high as the image; the default height of 400 would hold just the first
    // eight rows.
    s.frame(shown, WIDTH + 20.0F, IMAGE_H);
    s.jobs->run_all();
  }
  s.frame(shown, WIDTH + 20.0F, IMAGE_H);
  ASSERT_EQ(image.size[1], IMAGE_H);
  save(image, "every_script.png");
  // Compared with an empty text, so a failure lists the faults of the whole image at once, with
  // the font's file name and the phase.
  EXPECT_EQ(faults(), "");
}

// A specimen keeps its line between frames: whatever it was laid out from changes, it is laid out again.
TEST(FontSampleFrames, AKeptLineFollowsItsTextSizeWidthAndFace) {
  Scene s;
  const FaceInfo dejavu = face_of(DEJAVU);
  const FaceInfo serif = face_of(NOTO_SERIF);
  // What the specimen is made from. The tests below change one or more fields between frames while
  // the id stays the same, so a line kept from before has to be noticed as out of date.
  struct Now {
    std::string text = "Kept";
    float size = 24.0F;
    float width = 300.0F;
    const FaceInfo* face = nullptr;
  } now{.face = &dejavu};
  const auto shown = [&] {
    // The inner lambda refers to now and reads it when the frame is drawn, not when the list is
    // built.
    return std::vector<Shown>{{"one", [&] { return sample(now.text, shown_face(s.catalog, *now.face), now.size); },
                               gui::Rect::from_min_size({0, 0}, {now.width, 60})}};
  };
  s.settle(shown());
  auto drawn = [&] {
    const auto texts = s.texts();
    EXPECT_EQ(texts.size(), 1U);
    // With nothing painted an empty Drawn is returned, and the expectation above has already
    // marked the test as failed.
    return texts.empty() ? Drawn{} : texts.begin()->second;
  };
  const auto first = drawn();
  ASSERT_TRUE(first.galley);
  EXPECT_EQ(first.galley->text, "Kept");
  // A steady frame draws the very same layout.
  s.frame(shown());
  // The pointers are compared, not the contents: an equal layout made anew would fail.
  EXPECT_EQ(drawn().galley, first.galley);

  now.text = "Changed";
  s.frame(shown());
  EXPECT_EQ(drawn().galley->text, "Changed");

  now.size = 40.0F;
  s.frame(shown());
  EXPECT_GT(drawn().galley->rect.height(), first.galley->rect.height());

  // The long text first gets room enough to be shown whole. After that the width is the one thing
  // that changes, so the ellipsis can come from nothing else.
  now.text = "The quick brown fox jumps over the lazy dog";
  now.size = 24.0F;
  now.width = 800.0F;
  s.frame(shown());
  EXPECT_FALSE(drawn().galley->elided);
  now.width = 120.0F;
  s.frame(shown());
  EXPECT_TRUE(drawn().galley->elided);

  const auto before = drawn().galley;
  now.face = &serif;
  // The other face has to be loaded first, so a single frame wouldn't do here.
  s.settle(shown());
  const auto after = drawn().galley;
  ASSERT_TRUE(after);
  ASSERT_TRUE(after->job && before->job);
  // Text, size and width are as before; the family in the layout's first section is what shows
  // that the new face was used.
  EXPECT_NE(after->job->sections.front().format.font_id.family, before->job->sections.front().format.font_id.family);
}

// A long scrolled list keeps the memos of what it showed in the last two passes only.
TEST(FontSampleFrames, KeptMemosFollowWhatIsShown) {
  Scene s;
  auto rows = [&](std::string prefix, std::size_t n) {
    std::vector<Shown> out;
    for (std::size_t i = 0; i < n; ++i) {
      // A specimen without a face keeps a memo too, so no font has to be loaded to count them.
      out.push_back({prefix + std::to_string(i), [] { return sample("Row", SampleFace{}, 14.0F); },
                     gui::Rect::from_min_size({0, 2.0F * static_cast<float>(i)}, {100, 20})});
    }
    return out;
  };
  s.frame(rows("a", 300));
  s.frame(rows("b", 300));
  s.frame(rows("b", 300));
  // 300 and not 600: the two latest frames showed the b rows, so the memos of the a rows are gone.
  EXPECT_EQ(specimen::kept_memos(s.h.ctx()), 300U);
  s.frame(rows("c", 10));
  s.frame(rows("c", 10));
  // The list became shorter, and the 300 memos of the b rows went once they were out of the last
  // two frames.
  EXPECT_EQ(specimen::kept_memos(s.h.ctx()), 10U);
  // Below the room nothing is dropped.
  s.frame(rows("d", 5));
  s.frame(rows("d", 5));
  // The 10 c rows weren't shown in the last two frames either, but so small a number is kept, and
  // the 5 d rows are added to them.
  EXPECT_EQ(specimen::kept_memos(s.h.ctx()), 15U);
}

TEST(FontSampleFrames, PaperIsWhiteWithBlackTextInTheDarkTheme) {
  Scene s({{320, 110}});
  // Set before the first frame, so no line is laid out and kept in the light theme's colours.
  s.h.frame_input().root.mode = tovrin_ui_contract::runtime::env::root::Appearance::Dark;
  // The page paints no fill of its own, so the surface is cleared to a dark grey; white pixels in
  // the box then have to come from the paper.
  s.background = gui::Color32{30, 30, 30, 255};
  const FaceInfo dejavu = face_of(DEJAVU);
  const gui::Rect paper_rect = gui::Rect::from_min_size({10, 10}, {300, 40});
  const std::vector<Shown> shown{
      {"paper", [&] {
         auto f = sample("On paper", shown_face(s.catalog, dejavu), 24.0F);
         f.paper = true;
         return f;
       }, paper_rect},
      {"theme", [&] { return sample("In the theme", shown_face(s.catalog, dejavu), 24.0F); },
       gui::Rect::from_min_size({10, 60}, {300, 40})},
  };
  s.settle(shown);
  const auto texts = s.texts();
  ASSERT_TRUE(texts.contains("On paper"));
  ASSERT_TRUE(texts.contains("In the theme"));
  // Exactly black, whatever the theme's own text colour is.
  EXPECT_EQ(texts.at("On paper").colour, (gui::Color32{0, 0, 0, 255}));
  // The dark theme's own ink is light.
  EXPECT_GT(texts.at("In the theme").colour.r, 128);

  const gui::ColorImage& image = s.image;
  ASSERT_FALSE(image.pixels.empty());
  save(image, "paper.png");
  std::size_t white = 0;
  std::size_t black = 0;
  // The loops run one pixel inside the paper's edges, so a blended border isn't counted.
  for (std::size_t y = 11; y < 49; ++y) {
    for (std::size_t x = 11; x < 309; ++x) {
      const auto p = image.pixels[y * 320 + x];
      white += p.r == 255 && p.g == 255 && p.b == 255 ? 1 : 0;
      black += p.r < 40 && p.g < 40 && p.b < 40 ? 1 : 0;
    }
  }
  // The area read is 298 by 38, or 11,324 pixels. More than half of them, 5,662, have to be pure
  // white.
  EXPECT_GT(white, 298U * 38U / 2U);
  // Some nearly black pixels as well, so the text was painted on the paper and isn't hidden under
  // it.
  EXPECT_GT(black, 50U);
}

TEST(FontSampleFrames, ALoadingFaceKeepsItsPlaceAndIsDrawnOnceRegistered) {
  Scene s;
  const FaceInfo dejavu = face_of(DEJAVU);
  const std::vector<Shown> shown{{"loading", [&] { return sample("Arrives", shown_face(s.catalog, dejavu), 20.0F); }}};
  // The height expected both before and after the face arrives, so the rows below don't jump when
  // it is drawn.
  const float row = sample("", {}, 20.0F).line_box(1.0F);
  s.frame(shown, 300.0F);
  EXPECT_EQ(s.rects["loading"].height(), row);
  EXPECT_TRUE(s.texts().empty());
  EXPECT_TRUE(s.repaint_asked());
  // Still loading: nothing drawn, and the next frame is asked for again.
  s.frame(shown, 300.0F);
  EXPECT_TRUE(s.texts().empty());
  EXPECT_TRUE(s.repaint_asked());

  // Until this line the load sat in the held queue, which is what kept the two frames above in the
  // loading state.
  s.jobs->run_all();
  int frames = 0;
  while (!s.texts().contains("Arrives") && frames < 4) {
    s.frame(shown, 300.0F);
    // The fonts check a newly loaded face as well, and that check is held in the lanes too, so it
    // has to be run between frames.
    s.checked();
    ++frames;
  }
  ASSERT_TRUE(s.texts().contains("Arrives"));
  EXPECT_EQ(s.rects["loading"].height(), row);
  // The specimen is now as wide as its text, well below the 300 it was offered.
  EXPECT_LT(s.rects["loading"].width(), 200.0F);
}

TEST(FontSampleFrames, BadFacesEndFailedQuietlyWhileTheOthersGoOn) {
  Scene s;
  const std::string real = tovrin_test_support::read_file(NOTO_SERIF);
  const fs::path truncated = scratch("specimen-truncated.ttf");
  // The first third of a real font: it begins as the format demands, but the rest of what it
  // announces is missing.
  write_file(truncated, std::string_view(real).substr(0, real.size() / 3));
  const fs::path changed = scratch("specimen-changed.ttf");
  write_file(changed, real);
  // Scanned between the two writes, so the record describes a font that the file no longer holds.
  const FaceInfo changed_face = face_of(changed);
  write_file(changed, "changed since the scan");
  FaceInfo truncated_face = face_of(NOTO_SERIF);
  truncated_face.path = truncated;
  const FaceInfo good = face_of(DEJAVU);
  // Bytes that are no font, handed over as a subset and so without a file or a scan before them.
  const auto foreign = std::make_shared<const std::string>(std::string(4096, '\x7f'));
  const std::vector<Shown> shown{
      {"truncated", [&] { return sample("Truncated", shown_face(s.catalog, truncated_face), 20.0F); }},
      {"changed", [&] { return sample("Changed", shown_face(s.catalog, changed_face), 20.0F); }},
      {"foreign", [&] { return sample("Foreign", {SampleFace::Subset{"foreign", &foreign}}, 20.0F); }},
      {"good", [&] { return sample("Good", shown_face(s.catalog, good), 20.0F); }},
      {"none", [&] { return sample("None", {}, 20.0F); }},
  };
  s.settle(shown, 300.0F);
  const auto texts = s.texts();
  // Just the good face's text is painted: the bad ones aren't drawn with some other font instead.
  EXPECT_EQ(texts.size(), 1U);
  EXPECT_TRUE(texts.contains("Good"));
  for (const char* bad : {"truncated", "changed", "foreign"}) {
    EXPECT_EQ(s.rects[bad].height(), sample("", {}, 20.0F).line_box(1.0F)) << bad;
    // A failed face takes the same room as a specimen that was given no face at all.
    EXPECT_EQ(s.rects[bad].width(), s.rects["none"].width()) << bad;
  }
  EXPECT_EQ(s.state("face:" + faces::key(Owner::Installed, truncated_face)), document::FaceState::Failed);
  EXPECT_EQ(s.state("face:" + faces::subset_key("foreign")), document::FaceState::Failed);
  // Failed faces ask for no more frames.
  s.frame(shown, 300.0F);
  EXPECT_FALSE(s.repaint_asked());
  // A face that can't be used is an ordinary result here: neither the view nor the registry may
  // log it.
  EXPECT_TRUE(s.h.logs("tovrin_font_manager").empty());
  EXPECT_TRUE(s.h.logs("tovrin_ui_contract::fonts::document").empty());
}

// The text a face shows, with a stand-in character map: the text when the face draws it, else the
// first other it draws, else its script's built-in sample, else its own characters.
TEST(ShownText, TheTextThenTheOthersThenTheScriptsSampleThenOwnCharacters) {
  const std::string_view greek = *samples::for_script("Grek");
  const std::string_view hebrew = *samples::for_script("Hebr");
  const std::u32string greek_letters = U"\u0391\u0392\u0393\u03B1\u03B2";
  std::u32string covered;
  const auto covers = [&](std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      UChar32 c = 0;
      // U8_NEXT reads one code point and moves i past it, so the loop has no step of its own.
      U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
      if (c != U' ' && covered.find(static_cast<char32_t>(c)) == std::u32string::npos) return false;
    }
    return true;
  };
  const auto characters = [&] {
    std::vector<char32_t> out(covered.begin(), covered.end());
    // In ascending order of code points, which is why a limit of two own characters gives Alpha
    // and Beta.
    std::ranges::sort(out);
    return out;
  };
  // The five letters and whatever else the Greek sample uses, each once, so this face draws the
  // whole sample. greek_letters alone doesn't, which leads to the case that ends with the face's
  // own characters.
  std::u32string all_greek = greek_letters;
  for (std::size_t i = 0; i < greek.size();) {
    UChar32 c = 0;
    U8_NEXT(greek.data(), i, static_cast<std::int32_t>(greek.size()), c);
    if (all_greek.find(static_cast<char32_t>(c)) == std::u32string::npos) all_greek.push_back(static_cast<char32_t>(c));
  }
  // Hebrew stands first, so the Greek face has to pass over an entry that it can't draw before it
  // finds its own.
  const samples::Fallback on{.on = true, .others = {hebrew, greek}};
  struct Case {
    const char* what;
    std::u32string face;
    samples::Fallback fallback;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"a face that draws the text shows it", U"Aab", on, "Aab"},
      {"off, the text is shown as it is", greek_letters, samples::Fallback{}, "Aab"},
      {"the first other it draws", all_greek, on, std::string(greek)},
      {"its script's sample when no other is drawn", all_greek, samples::Fallback{.on = true}, std::string(greek)},
      {"its own letters without the script's sample", all_greek,
       samples::Fallback{.on = true, .script_sample = false, .own = 2}, "\u0391 \u0392"},  // the lowest two
      {"its own letters when it lacks a letter of every sample", greek_letters, on,
       "\u0391 \u0392 \u0393 \u03B1 \u03B2"},
      {"nothing of its own: nothing", U"", on, ""},
  };
  for (const auto& c : cases) {
    // Has to be set before the call, since the two lambdas passed to shown_text look at it.
    covered = c.face;
    EXPECT_EQ(shown_text("Aab", c.fallback, covers, characters), c.shown) << c.what;
  }
}

// A face's main script is where most of its letters, digits and symbols are; its marks, spaces and
// punctuation say nothing, and the common characters count only when nothing else is there. The
// line takes the script's letters (an emoji face's pictures) first and never a geometric shape.
TEST(OwnLine, TheMainScriptsCharactersInOrder) {
  struct Case {
    const char* what;
    std::u32string characters;
    // The most characters that the line may take; a face with fewer gives a shorter line.
    std::size_t count;
    std::string script;
    std::string text;
  };
  // In the first case four Lao letters outweigh three Latin ones, and a count of 3 leaves out the
  // fourth. One Lao letter beats three common symbols, because those don't count beside a script.
  // Where digits come first in the input, both letters are still taken before them, and one digit
  // fills the third place.
  const std::vector<Case> cases{
      {"Lao beside a few Latin letters", U"ABC\u0E81\u0E82\u0E84\u0E87", 3, "Laoo", "\u0E81 \u0E82 \u0E84"},
      {"marks, punctuation and the dotted circle are left out", U"\u0E81\u0EB1\u0EB4\u0EB5\u25CC.,!", 5, "Laoo",
       "\u0E81"},
      {"common symbols alone make the line", U" .\u2669\u266A\u266B", 5, "Zyyy", "\u2669 \u266A \u266B"},
      {"common symbols weigh nothing beside a script", U"\u2669\u266A\u266B\u0E81", 5, "Laoo", "\u0E81"},
      {"emoji shown as pictures are a script of their own", U"#0\u00A9\U0001F600\U0001F601", 5, "",
       "\U0001F600 \U0001F601"},
      {"nothing drawable: nothing", U" .,", 5, "", ""},
      {"letters before digits", U"\u0ED0\u0ED1\u0E81\u0E82", 3, "Laoo", "\u0E81 \u0E82 \u0ED0"},
      {"pictures before symbols, and no squares or coloured circles", U"\u231A\u25FD\u2B50\U0001F300\U0001F600\U0001F7E0",
       5, "", "\U0001F300 \U0001F600 \u231A \u2B50"},
      {"format characters and spaces are left out", U"\u200D\u3000\U0001F600", 5, "", "\U0001F600"},
  };
  for (const auto& c : cases) {
    const std::vector<char32_t> characters(c.characters.begin(), c.characters.end());
    const OwnLine line = own_line(characters, c.count);
    // An emoji face has no script code and gives an empty string, while a face with common symbols
    // alone gives Zyyy.
    EXPECT_EQ(line.script, c.script) << c.what;
    EXPECT_EQ(line.text, c.text) << c.what;
  }
}

// The lines of real faces, their characters read by HarfBuzz: the colour emoji face's is pictures
// (none of its squares, circles, keycaps or skin tones), the Lao faces' are letters.
TEST(OwnLine, RealFacesShowTheirLettersAndPictures) {
  struct Case {
    const char* path;
    std::string script;
    // A plain function pointer, so the checks below can't capture anything.
    bool (*fits)(UChar32);
  };
  const std::vector<Case> cases{
      {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "",
       [](UChar32 c) {
         const UBlockCode block = ublock_getCode(c);
         // Keycap digits are no symbols by their general category, and skin tones are modifier
         // symbols, so the category keeps both out; the blocks exclude the squares and circles.
         return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) != 0 && u_charType(c) == U_OTHER_SYMBOL &&
                block != UBLOCK_GEOMETRIC_SHAPES && block != UBLOCK_GEOMETRIC_SHAPES_EXTENDED;
       }},
      {"/usr/share/fonts/truetype/noto/NotoLoopedLao-Regular.ttf", "Laoo",
       [](UChar32 c) {
         // ICU functions return at once when the error code passed in already holds a failure, so
         // it has to start as U_ZERO_ERROR.
         UErrorCode error = U_ZERO_ERROR;
         return u_charType(c) == U_OTHER_LETTER && uscript_getScript(c, &error) == USCRIPT_LAO;
       }},
      {"/usr/share/fonts/truetype/noto/NotoSerifLao-Regular.ttf", "Laoo",
       [](UChar32 c) {
         UErrorCode error = U_ZERO_ERROR;
         return u_charType(c) == U_OTHER_LETTER && uscript_getScript(c, &error) == USCRIPT_LAO;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (!fs::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    hb_blob_t* blob = hb_blob_create_from_file(c.path);
    // The face holds its own reference to the blob, so each of the three HarfBuzz objects is
    // released by its own destroy call below. Face 0 is the file's first.
    hb_face_t* face = hb_face_create(blob, 0);
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(face, set);
    std::vector<char32_t> characters;
    // Starting from HB_SET_VALUE_INVALID makes hb_set_next give the smallest member first; it then
    // goes upwards and returns false at the end. The characters are therefore in ascending order.
    for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(set, &cp);) characters.push_back(cp);
    hb_set_destroy(set);
    hb_face_destroy(face);
    hb_blob_destroy(blob);

    const samples::Fallback fallback;
    const OwnLine line = own_line(characters, fallback.own);
    EXPECT_EQ(line.script, c.script);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < line.text.size();) {
      UChar32 ch = 0;
      U8_NEXT(line.text.data(), i, static_cast<std::int32_t>(line.text.size()), ch);
      // Spaces just separate the characters and are not part of the count.
      if (ch == U' ') continue;
      ++taken;
      EXPECT_TRUE(c.fits(ch)) << std::hex << ch;
    }
    // The line has to be filled to the default count, so a face that yields a few fitting
    // characters and stops doesn't pass.
    EXPECT_EQ(taken, fallback.own);
  }
}

// Real faces without the sample's letters: each shows the first text it draws whole, drawn the same
// as that text asked for itself; the colour emoji face shows its own emoji, in colour.
TEST(FontSampleFrames, AFaceWithoutTheSampleShowsTextItDraws) {
  Scene s({{820, 360}});
  const FaceInfo dejavu = face_of(DEJAVU);
  const FaceInfo hebrew = face_of(NOTO_HEBREW);
  const FaceInfo lao = face_of("/usr/share/fonts/truetype/noto/NotoSansLao-Regular.ttf");
  // The emoji face comes as bytes, as a served subset does.
  const auto emoji = std::make_shared<const std::string>(
      tovrin_test_support::read_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));
  const std::string pangram(samples::PANGRAM);
  const std::string_view hebrew_sample = *samples::for_script("Hebr");
  // Arabic is listed before Hebrew, so the Hebrew face shows the second entry after passing over
  // the first.
  const samples::Fallback fallback{.on = true, .others = {*samples::for_script("Arab"), hebrew_sample}};
  const auto with_face = [&](SampleFace face, samples::Fallback f) {
    // The face and the fallback are copied into the lambda, but the face still points at its
    // FaceInfo, or at emoji for a subset, and these are variables of the test that outlive the
    // frames.
    return [face, f, &pangram] {
      FontSample out = sample(pangram, face, 20.0F);
      out.fallback = f;
      return out;
    };
  };
  const auto with = [&](const FaceInfo& face, samples::Fallback f) { return with_face(shown_face(s.catalog, face), f); };
  // Rows of 40 pixels, so the band from 80 to 120 belongs to the Lao line and the one from 120 to
  // 160 to the emoji.
  const auto at = [](float y) { return gui::Rect::from_min_size({0, y}, {820, 40}); };
  const std::vector<Shown> shown{
      {"latin", with(dejavu, fallback), at(0)},
      {"hebrew", with(hebrew, fallback), at(40)},
      {"lao", with(lao, fallback), at(80)},
      {"emoji", with_face({SampleFace::Subset{"emoji", &emoji}}, fallback), at(120)},
      {"typed", with(lao, samples::Fallback{}), at(160)},
  };
  s.settle(shown);
  const auto texts = s.texts();
  EXPECT_TRUE(texts.contains(pangram)) << "a face that draws the sample shows it";
  EXPECT_TRUE(texts.contains(std::string(hebrew_sample))) << "the first other the face draws";
  const auto own_of = [&](const std::string& text, std::string_view script) {
    // Counts the characters of the wanted script, or of emoji when script is empty. The first
    // character that doesn't belong ends the count with 0, so a mixed text isn't taken for a
    // face's own line.
    std::size_t letters = 0;
    for (std::size_t i = 0; i < text.size();) {
      UChar32 c = 0;
      U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
      if (c == U' ' || c == U'\u2026') continue;  // a line too long ends in an ellipsis
      UErrorCode error = U_ZERO_ERROR;
      const UScriptCode code = uscript_getScript(c, &error);
      if (script.empty() ? u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) == 0 : uscript_getShortName(code) != script)
        return std::size_t{0};
      ++letters;
    }
    return letters;
  };
  std::optional<Drawn> lao_line;
  std::optional<Drawn> emoji_line;
  for (const auto& [text, drawn] : texts) {
    // The lines aren't known beforehand, so they are found by their content: ten or more
    // characters of one kind and nothing else.
    if (own_of(text, "Laoo") >= 10) lao_line = drawn;
    if (own_of(text, "") >= 10) emoji_line = drawn;
  }
  ASSERT_TRUE(lao_line) << "the Lao face shows a line of its own letters";
  ASSERT_TRUE(emoji_line) << "the emoji face shows a line of its own emoji";
  ASSERT_FALSE(emoji_line->galley->rows.empty());
  EXPECT_FALSE(emoji_line->galley->rows.front().colored.is_empty()) << "drawn from the colour atlas";
  std::size_t coloured = 0;
  for (std::size_t y = 120; y < 160; ++y) {
    for (std::size_t x = 0; x < 820; ++x) {
      const auto p = s.image.pixels[y * 820 + x];
      // The spread between the strongest and the weakest channel. Black, white and grey have none,
      // so ordinary text adds nothing here.
      coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 80 ? 1 : 0;
    }
  }
  EXPECT_GT(coloured, 500U) << "the emoji are drawn in their own colours";
  // The row at 0 and the typed one at 160 both lay out the pangram, and texts() keeps the one
  // painted last. Its position shows that the Lao face, with the fallback off, was given the typed
  // text and not letters of its own.
  EXPECT_TRUE(texts.contains(pangram) && texts.at(pangram).pos.y >= 160.0F) << "a typed text is shown as typed";
  save(s.image, "fallbacks.png");

  // Drawn as the same text asked for itself is drawn: the line is the face's own, not boxes.
  Scene again({{820, 360}});
  // The text found in the first scene is now asked for directly, without a fallback.
  const std::string lao_text = lao_line->galley->text;
  again.settle({{"lao", [&] { return sample(lao_text, shown_face(again.catalog, lao), 20.0F); }, at(80)}});
  const auto asked = again.texts();
  ASSERT_TRUE(asked.contains(lao_text));
  const gui::Rect a = lao_line->ink();
  const gui::Rect b = asked.at(lao_text).ink();
  EXPECT_NEAR(a.width(), b.width(), 0.5F);
  for (std::size_t y = 80; y < 120; ++y) {
    for (std::size_t x = 0; x < 820; ++x) {
      // An assert, so the first difference ends the test; the band holds 32,800 pixels, and each
      // one that differs would add a message otherwise.
      ASSERT_EQ(s.image.pixels[y * 820 + x], again.image.pixels[y * 820 + x]) << x << "," << y;
    }
  }
}

}  // namespace specimen_test
}  // namespace tovrin_font_manager::panel::specimen
