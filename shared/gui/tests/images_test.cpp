// Named images: PNG, JPEG (made by the cjpeg tool) and SVG decoded once into textures, the pixel
// cap checked before decoding, what a broken picture reports, pictures from elsewhere decoded on a
// job alone, and the hostile JPEGs of the picture script refused before their work and memory.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "gui/images.hpp"
#include "gui/png.hpp"
#include "gui/work.hpp"
#include "tovrin_test_support/bounded.hpp"
#include "tovrin_test_support/picture_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace images_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::shared_ptr<const Bytes> shared(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }
std::shared_ptr<const Bytes> shared(const std::string& s) { return shared(Bytes(s.begin(), s.end())); }

Bytes png_of(std::size_t w, std::size_t h, gui::Color32 c) { return gui::png::encode(gui::ColorImage::filled(w, h, c)); }

// A JPEG from the independent encoder of libjpeg-turbo's tools, with its switches.
Bytes jpeg_of(std::size_t w, std::size_t h, std::array<std::uint8_t, 3> rgb, std::string_view switches = "") {
  tovrin_test_support::TempDir dir;
  std::string row;
  for (std::size_t x = 0; x < w; ++x) row.append(reinterpret_cast<const char*>(rgb.data()), 3);
  std::string ppm = fmt::format("P6\n{} {}\n255\n", w, h);
  ppm.reserve(ppm.size() + row.size() * h);
  for (std::size_t y = 0; y < h; ++y) ppm += row;
  dir.write("in.ppm", ppm);
  const auto in = dir.path() / "in.ppm";
  const auto out = dir.path() / "out.jpg";
  const std::string cmd = fmt::format("cjpeg -quality 95 {} -outfile '{}' '{}'", switches, out.string(), in.string());
  if (std::system(cmd.c_str()) != 0) return {};
  const std::string bytes = tovrin_test_support::read_file(out);
  return Bytes(bytes.begin(), bytes.end());
}

const std::string SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#0000ff"/></svg>)";

TEST(GuiImages, EachFormatDecodesByItsSignature) {
  auto png = gui::images::decode(png_of(3, 2, {10, 20, 30, 255}), "bytes://a", {0, 0}, 1000);
  ASSERT_TRUE(png.has_value()) << png.error();
  EXPECT_EQ(png->size, (std::array<std::size_t, 2>{3, 2}));
  EXPECT_EQ(png->pixels[0], (gui::Color32{10, 20, 30, 255}));

  const Bytes jpg = jpeg_of(8, 4, {200, 30, 30});
  ASSERT_FALSE(jpg.empty()) << "cjpeg failed";
  auto jpeg = gui::images::decode(jpg, "bytes://b", {0, 0}, 1000);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
  EXPECT_EQ(jpeg->size, (std::array<std::size_t, 2>{8, 4}));
  EXPECT_NEAR(jpeg->pixels[5].r, 200, 6);
  EXPECT_NEAR(jpeg->pixels[5].g, 30, 6);

  const Bytes svg(SVG.begin(), SVG.end());
  auto drawn = gui::images::decode(svg, "bytes://c", {20, 20}, 1000);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->size, (std::array<std::size_t, 2>{20, 20}));
  EXPECT_EQ(drawn->pixels[210], (gui::Color32{0, 0, 255, 255}));
  auto own = gui::images::decode(svg, "bytes://c", {0, 0}, 1000);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->size, (std::array<std::size_t, 2>{10, 10}));
}

TEST(GuiImages, PicturesOverThePixelCapAreRefusedBeforeDecoding) {
  // A PNG header that claims 100000 × 100000 pixels, with no pixel data behind it.
  Bytes huge = png_of(1, 1, gui::WHITE);
  huge[16] = 0, huge[17] = 1, huge[18] = 0x86, huge[19] = 0xA0;
  huge[20] = 0, huge[21] = 1, huge[22] = 0x86, huge[23] = 0xA0;
  struct Case {
    const char* name;
    Bytes bytes;
    std::array<std::uint32_t, 2> svg_size;
  };
  const Case cases[] = {
      {"png", png_of(20, 20, gui::WHITE), {0, 0}},
      {"png header", huge, {0, 0}},
      {"jpeg", jpeg_of(20, 20, {1, 2, 3}), {0, 0}},
      {"svg", Bytes(SVG.begin(), SVG.end()), {500, 500}},
  };
  for (const auto& c : cases) {
    auto r = gui::images::decode(c.bytes, "bytes://x", c.svg_size, 399);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_NE(r.error().find("more than the 399 pixels allowed"), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(GuiImages, BrokenPicturesSayWhatIsWrong) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  Bytes truncated_png = png_of(4, 4, gui::WHITE);
  truncated_png.resize(40);
  Bytes truncated_jpeg = jpeg_of(16, 16, {9, 9, 9});
  truncated_jpeg.resize(20);
  // Cut inside its coded data: the decoder would make up the rest, and warns.
  Bytes cut_jpeg = jpeg_of(256, 256, {200, 9, 9});
  cut_jpeg.resize(cut_jpeg.size() - 40);
  const std::string bad_svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect";
  const std::string entity_svg =
      "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&b;</text></svg>";
  const Case cases[] = {
      {"garbage", {1, 2, 3, 4}, "neither PNG, JPEG nor SVG"},
      {"truncated png", truncated_png, "PNG"},
      {"truncated jpeg", truncated_jpeg, "JPEG"},
      {"jpeg cut in its data", cut_jpeg, "not a readable JPEG image: Premature end of JPEG file"},
      {"unclosed svg", Bytes(bad_svg.begin(), bad_svg.end()), "SVG"},
      {"svg with a document type", Bytes(entity_svg.begin(), entity_svg.end()), "SVG"},
  };
  for (const auto& c : cases) {
    auto r = gui::images::decode(c.bytes, "bytes://x", {0, 0}, 1'000'000);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_NE(r.error().find(c.says), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(GuiImages, NamedImagesDecodeOnceAndAgainOnlyWhenTheirBytesChange) {
  gui::Context ctx;
  gui::images::include_bytes(ctx, "bytes://icon.png", shared(png_of(4, 2, gui::WHITE)));
  auto a = gui::images::load(ctx, "bytes://icon.png");
  auto b = gui::images::load(ctx, "bytes://icon.png");
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ((*a)->size, (gui::Vec2{4, 2}));
  EXPECT_EQ(gui::images::decode_count(ctx), 1U);

  gui::images::include_bytes(ctx, "bytes://icon.png", shared(png_of(6, 6, gui::WHITE)));
  auto c = gui::images::load(ctx, "bytes://icon.png");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ((*c)->size, (gui::Vec2{6, 6}));
  EXPECT_EQ(gui::images::decode_count(ctx), 2U);

  // A broken picture's error is kept, not decoded again every pass.
  gui::images::include_bytes(ctx, "bytes://broken", shared(Bytes{1, 2, 3}));
  EXPECT_FALSE(gui::images::load(ctx, "bytes://broken").has_value());
  EXPECT_FALSE(gui::images::load(ctx, "bytes://broken").has_value());
  EXPECT_EQ(gui::images::decode_count(ctx), 3U);

  // An SVG is drawn once per size.
  gui::images::include_bytes(ctx, "bytes://logo.svg", shared(SVG));
  ASSERT_TRUE(gui::images::load(ctx, "bytes://logo.svg", {16, 16}).has_value());
  ASSERT_TRUE(gui::images::load(ctx, "bytes://logo.svg", {16, 16}).has_value());
  auto big = gui::images::load(ctx, "bytes://logo.svg", {32, 32});
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ((*big)->size, (gui::Vec2{32, 32}));
  EXPECT_EQ(gui::images::decode_count(ctx), 5U);

  auto missing = gui::images::load(ctx, "bytes://nothing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "bytes://nothing: no such image");
  auto remote = gui::images::load(ctx, "https://tovrin.example/a.png");
  ASSERT_FALSE(remote.has_value());
  gui::images::forget(ctx, "bytes://icon.png");
  EXPECT_FALSE(gui::images::load(ctx, "bytes://icon.png").has_value());
}

TEST(GuiImages, JpegsDecodeAtTheLeastScaleThatCoversTheTarget) {
  struct Case {
    std::array<std::uint32_t, 2> source, target;
    std::uint32_t divisor;
  };
  const std::vector<Case> cases{
      {{1920, 1200}, {240, 150}, 8}, {{1920, 1200}, {241, 150}, 4}, {{1920, 1200}, {480, 300}, 4},
      {{1920, 1200}, {481, 1}, 2},   {{1920, 1200}, {961, 1}, 1},   {{8192, 8192}, {2800, 1750}, 2},
      {{1001, 1001}, {126, 126}, 8}, {{1, 1}, {1, 1}, 8},           {{100, 100}, {0, 0}, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::images::jpeg_divisor(c.source, c.target), c.divisor) << c.source[0] << "→" << c.target[0];
  }

  gui::Context ctx;
  const Bytes jpg = jpeg_of(64, 40, {30, 160, 90});
  ASSERT_FALSE(jpg.empty()) << "cjpeg failed";
  gui::images::include_bytes(ctx, "bytes://shots/a.jpg", shared(jpg));
  auto quarter = gui::images::load_covering(ctx, "bytes://shots/a.jpg", {16, 10});
  ASSERT_TRUE(quarter.has_value()) << quarter.error();
  EXPECT_EQ((*quarter)->size, (gui::Vec2{16, 10}));
  auto again = gui::images::load_covering(ctx, "bytes://shots/a.jpg", {15, 9});
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->get(), quarter->get());
  auto full = gui::images::load_covering(ctx, "bytes://shots/a.jpg", {64, 40});
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ((*full)->size, (gui::Vec2{64, 40}));
  EXPECT_EQ(gui::images::decode_count(ctx), 2U);
  // The full size is the plain load's.
  ASSERT_TRUE(gui::images::load(ctx, "bytes://shots/a.jpg").has_value());
  EXPECT_EQ(gui::images::decode_count(ctx), 2U);

  // The cap counts the decoded pixels: a quarter of 64 × 40 passes a cap the full size does not.
  gui::Context capped;
  gui::images::set_max_pixels(capped, 160);
  gui::images::include_bytes(capped, "bytes://a.jpg", shared(jpg));
  EXPECT_TRUE(gui::images::load_covering(capped, "bytes://a.jpg", {16, 10}).has_value());
  EXPECT_FALSE(gui::images::load_covering(capped, "bytes://a.jpg", {32, 20}).has_value());

  // Forgetting the name drops every size; a broken JPEG fails without a cache entry per size.
  gui::images::forget(ctx, "bytes://shots/a.jpg");
  EXPECT_FALSE(gui::images::load_covering(ctx, "bytes://shots/a.jpg", {16, 10}).has_value());
  Bytes truncated = jpg;
  truncated.resize(truncated.size() / 2);
  gui::images::include_bytes(ctx, "bytes://shots/b.jpg", shared(truncated));
  auto cut = gui::images::load_covering(ctx, "bytes://shots/b.jpg", {8, 5});
  // libjpeg fills a cut-off scan with grey; either way nothing crashes and the answer is kept.
  const std::uint64_t decodes = gui::images::decode_count(ctx);
  auto cut_again = gui::images::load_covering(ctx, "bytes://shots/b.jpg", {8, 5});
  EXPECT_EQ(cut.has_value(), cut_again.has_value());
  EXPECT_EQ(gui::images::decode_count(ctx), decodes);
  gui::images::include_bytes(ctx, "bytes://shots/c.jpg", shared(Bytes{0xFF, 0xD8, 0xFF, 0x00}));
  EXPECT_FALSE(gui::images::load_covering(ctx, "bytes://shots/c.jpg", {8, 5}).has_value());
}

// An executor whose lanes are held until the test runs them.
struct Lanes {
  Lanes() = default;
  Lanes(const Lanes&) = delete;
  Lanes& operator=(const Lanes&) = delete;

  std::vector<gui::work::Lane> held;
  std::size_t wakes = 0;
  std::shared_ptr<gui::work::Executor> executor = std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
      .spawn = [this](std::string_view, gui::work::Lane lane) { held.push_back(std::move(lane)); },
      .waker = [this] { ++wakes; },
  });
  void run() {
    for (auto& lane : std::exchange(held, {})) lane();
  }
};

// Off the frame, every picture is handed to the context's executor as one task however often it is
// asked for, whatever its size or kind: a small JPEG, a progressive one with restart markers, a PNG.
// Its texture comes with the first ask after the task, which woke the window. A name forgotten while
// its task runs takes nothing of it: asked anew, it is decoded anew.
TEST(GuiImages, PicturesOffTheFrameAreDecodedByAJobOnce) {
  gui::Context ctx;
  Lanes lanes;
  gui::work::set_executor(ctx, lanes.executor);
  auto& jobs = lanes.held;
  const auto run_jobs = [&] { lanes.run(); };
  struct Case {
    const char* name;
    Bytes bytes;
    std::array<std::uint32_t, 2> target;
    gui::Vec2 size;
  };
  const Case cases[] = {
      {"bytes://small.jpg", jpeg_of(64, 40, {30, 160, 90}), {16, 10}, {16, 10}},
      {"bytes://steps.jpg", jpeg_of(640, 400, {30, 60, 200}, "-progressive -restart 1"), {300, 200}, {320, 200}},
      {"bytes://large.jpg", jpeg_of(2100, 2100, {200, 120, 60}), {500, 500}, {525, 525}},
      {"bytes://icon.png", png_of(20, 10, gui::WHITE), {5, 5}, {20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty()) << "cjpeg failed";
    const auto bytes = shared(c.bytes);
    gui::images::include_bytes(ctx, c.name, bytes);
    const std::uint64_t decodes = gui::images::decode_count(ctx);
    EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, c.name, c.target));
    EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, c.name, c.target));
    EXPECT_EQ(jobs.size(), 1U);
    EXPECT_EQ(gui::images::decode_count(ctx), decodes) << "nothing decoded on the caller's thread";
    const std::size_t woken = lanes.wakes;
    const std::uint64_t ready = lanes.executor->ready();
    run_jobs();
    EXPECT_EQ(gui::images::decode_count(ctx), decodes + 1);
    EXPECT_EQ(lanes.wakes, woken + 1) << "the decode woke the window";
    EXPECT_GT(lanes.executor->ready(), ready);
    const auto decoded = gui::images::load_covering_off_frame(ctx, c.name, c.target);
    ASSERT_TRUE(decoded && *decoded) << (decoded ? decoded->error() : "none");
    EXPECT_EQ((**decoded)->size, c.size);
    EXPECT_TRUE(jobs.empty());

    gui::images::forget(ctx, c.name);
    gui::images::include_bytes(ctx, c.name, bytes);
    EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, c.name, c.target));
    gui::images::forget(ctx, c.name);
    run_jobs();
    gui::images::include_bytes(ctx, c.name, bytes);
    EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, c.name, c.target));
    EXPECT_EQ(jobs.size(), 1U) << "asked anew after the forget";
    run_jobs();
    const auto again = gui::images::load_covering_off_frame(ctx, c.name, c.target);
    EXPECT_TRUE(again && *again);
  }
  // A name nobody registered, or one of no bytes at all, is refused at once.
  for (const char* name : {"bytes://none.jpg", "https://tovrin.example/a.jpg"}) {
    const auto refused = gui::images::load_covering_off_frame(ctx, name, {8, 8});
    ASSERT_TRUE(refused && !*refused) << name;
    EXPECT_TRUE(refused->error().starts_with(name)) << refused->error();
  }
  EXPECT_TRUE(jobs.empty());
}

// A flood of pictures asked for off the frame keeps no more than `MAX_WAITING_DECODES` decodes
// waiting, the newest asked; one pushed out unrun is not left "decoding": asked again, it is handed
// over anew and decoded.
TEST(GuiImages, APictureWhoseDecodeWasPushedOutIsAskedAgain) {
  gui::Context ctx;
  Lanes lanes;
  gui::work::set_executor(ctx, lanes.executor);
  constexpr std::size_t RUNNING = 2;  // the queue's limit
  constexpr std::size_t PUSHED = 3;
  constexpr std::size_t ASKED = RUNNING + gui::images::MAX_WAITING_DECODES + PUSHED;
  const auto bytes = shared(png_of(4, 4, gui::WHITE));
  const auto name = [](std::size_t i) { return "bytes://flood/" + std::to_string(i) + ".png"; };
  const auto pushed = [](std::size_t i) { return i >= RUNNING && i < RUNNING + PUSHED; };
  for (std::size_t i = 0; i < ASKED; ++i) {
    gui::images::include_bytes(ctx, name(i), bytes);
    EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, name(i), {4, 4}));
  }
  EXPECT_EQ(lanes.held.size(), RUNNING);
  lanes.run();
  EXPECT_EQ(gui::images::decode_count(ctx), ASKED - PUSHED) << "the oldest waiting went undecoded";
  for (std::size_t i = 0; i < ASKED; ++i) {
    SCOPED_TRACE(name(i));
    const auto asked = gui::images::load_covering_off_frame(ctx, name(i), {4, 4});
    EXPECT_EQ(asked.has_value(), !pushed(i));
    if (asked) {
      EXPECT_TRUE(*asked);
    }
  }
  EXPECT_EQ(lanes.held.size(), RUNNING) << "the pictures pushed out are handed over anew";
  lanes.run();
  for (std::size_t i = RUNNING; i < RUNNING + PUSHED; ++i) {
    const auto again = gui::images::load_covering_off_frame(ctx, name(i), {4, 4});
    ASSERT_TRUE(again && *again) << name(i);
    EXPECT_EQ((**again)->size, (gui::Vec2{4, 4}));
  }
  EXPECT_EQ(gui::images::decode_count(ctx), ASKED);
}

// The decoded picture of `name`, asked for off the frame at `target` with its task run at once, on
// this thread.
std::expected<std::shared_ptr<const gui::images::Loaded>, std::string> decoded_off_frame(
    const gui::Context& ctx, const std::string& name, std::array<std::uint32_t, 2> target) {
  gui::work::set_executor(ctx, std::make_shared<gui::work::Executor>(gui::work::Executor::Options{
                                   .spawn = [](std::string_view, gui::work::Lane lane) { lane(); }}));
  if (auto at_once = gui::images::load_covering_off_frame(ctx, name, target)) return *at_once;
  return *gui::images::load_covering_off_frame(ctx, name, target);
}

// The processor time this thread has used, in seconds.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A progressive picture of 110,001 scans (the picture script's): refused from its markers with the
// count in its words, in whatever way the drawer's and the plain loads ask for it. Decoded, it takes
// minutes of one core; its refusal's processor time is printed, a person's reading of this build.
TEST(HostilePictures, ManyScansAreRefusedBeforeTheirDecode) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_pictures(dir.path()));
  const std::string bytes = tovrin_test_support::read_file(dir.path() / "many-scans.jpg");
  gui::Context ctx;
  gui::images::include_bytes(ctx, "bytes://shots/many.jpg", shared(bytes));
  const std::string says = "the picture has 110001 scans, more than the 300 allowed";
  const double before = thread_seconds();
  const auto drawn = decoded_off_frame(ctx, "bytes://shots/many.jpg", {480, 300});
  const double refused = thread_seconds() - before;
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error(), "bytes://shots/many.jpg: " + says);
  const auto whole =
      gui::images::decode(Bytes(bytes.begin(), bytes.end()), "bytes://x", {0, 0}, gui::images::DEFAULT_MAX_PIXELS);
  ASSERT_FALSE(whole.has_value());
  EXPECT_EQ(whole.error(), says);
  const auto covering = gui::images::load_covering(ctx, "bytes://shots/many.jpg", {100, 100});
  ASSERT_FALSE(covering.has_value());
  EXPECT_EQ(covering.error(), "bytes://shots/many.jpg: " + says);
  std::printf("refused in %.1f ms of processor time\n", refused * 1000.0);

  // A picture of as many scans as allowed still decodes, under a cap whose work allows them all:
  // the decoder's own count agrees. Each of its scans goes over its 65,536 blocks.
  const std::string head = bytes.substr(0, bytes.size() - 2);
  const std::size_t first = head.find("\xFF\xDA", head.find("\xFF\xDA") + 2);
  const std::size_t scan = head.find("\xFF\xDA", first + 2) - first;
  const std::string allowed = head.substr(0, first + scan * (gui::images::MAX_JPEG_SCANS - 1)) + "\xFF\xD9";
  const std::uint64_t work = 65'536 * gui::images::MAX_JPEG_SCANS;
  const std::uint64_t room = work * 64 / gui::images::MAX_JPEG_PASSES;
  const auto kept = gui::images::decode(Bytes(allowed.begin(), allowed.end()), "bytes://x", {0, 0}, room);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->size, (std::array<std::size_t, 2>{2048, 2048}));
  const std::string over = head.substr(0, first + scan * gui::images::MAX_JPEG_SCANS) + "\xFF\xD9";
  const auto refused_over = gui::images::decode(Bytes(over.begin(), over.end()), "bytes://x", {0, 0}, room);
  ASSERT_FALSE(refused_over.has_value());
  EXPECT_EQ(refused_over.error(), "the picture has 301 scans, more than the 300 allowed");
  // A cap of one block's work less refuses the same scans for their work.
  const auto worked = gui::images::decode(Bytes(allowed.begin(), allowed.end()), "bytes://x", {0, 0}, room - 64);
  ASSERT_FALSE(worked.has_value());
  EXPECT_EQ(worked.error(), fmt::format("the picture's 300 scans go over {} blocks, more than the {} allowed", work,
                                        work - gui::images::MAX_JPEG_PASSES));
}

// The picture script's progressive grey pictures of 295 narrow scans, within the bounds on the scans
// and on the decoder's memory: refused from their markers for the blocks their scans go over, in
// whichever way the drawer and the plain loads ask for them. Decoded, each takes seconds of one core;
// its refusal's processor time is printed, a person's reading of this build.
TEST(HostilePictures, ScansOverTooManyBlocksAreRefusedBeforeTheirDecode) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_pictures(dir.path()));
  struct Case {
    const char* file;
    const char* how;
    std::uint64_t blocks;
  };
  const Case cases[] = {
      {"many-bands.jpg", "drawn", 512ULL * 1020 * 295},
      {"many-bands.jpg", "thumbnail", 512ULL * 1020 * 295},
      {"many-bands-square.jpg", "drawn", 512ULL * 512 * 295},
      {"many-bands-square.jpg", "whole", 512ULL * 512 * 295},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.how);
    const std::string bytes = tovrin_test_support::read_file(dir.path() / c.file);
    gui::Context ctx;
    const std::string name = std::string("bytes://shots/") + c.file;
    gui::images::include_bytes(ctx, name, shared(bytes));
    const std::string says =
        fmt::format("the picture's 295 scans go over {} blocks, more than the 8388608 allowed", c.blocks);
    const double before = thread_seconds();
    std::string refused;
    if (c.how == std::string_view("drawn")) {
      const auto drawn = decoded_off_frame(ctx, name, {480, 300});
      refused = drawn ? "decoded" : drawn.error();
    } else if (c.how == std::string_view("thumbnail")) {
      const auto small = gui::images::load_covering(ctx, name, {200, 120});
      refused = small ? "decoded" : small.error();
    } else {
      const auto whole = gui::images::load(ctx, name);
      refused = whole ? "decoded" : whole.error();
    }
    const double spent = thread_seconds() - before;
    EXPECT_EQ(refused, name + ": " + says);
    std::printf("%s %s: refused in %.1f ms of processor time\n", c.file, c.how, spent * 1000.0);
  }
}

// A grey 1024 × 1024 picture of 32 scans from libjpeg-turbo's encoder (its DC, then 31 bands of two
// coefficients, each over all its 16,384 blocks), at a cap of its pixels: Huffman-coded, its scans go
// over as many blocks as the cap allows, and it decodes. Arithmetic-coded, a block costs the decoder
// up to three times as much (32 such scans of a 4096 × 4096 photo took 2.4 s, Huffman-coded at their
// costliest 0.9 s): it is refused from its markers, and under a cap of a block's work less than three
// times as much, and decodes under one of three times as much.
TEST(HostilePictures, ArithmeticCodedScansCountTheirCodingsCost) {
  tovrin_test_support::TempDir dir;
  std::string script = "0: 0 0 0 0;\n";
  for (int k = 1; k < 63; k += 2) script += fmt::format("0: {} {} 0 0;\n", k, k + 1);
  dir.write("scans.txt", script);
  const std::string scans = "-grayscale -scans '" + (dir.path() / "scans.txt").string() + "'";
  const Bytes huffman = jpeg_of(1024, 1024, {90, 90, 90}, scans);
  const Bytes arithmetic = jpeg_of(1024, 1024, {90, 90, 90}, "-arithmetic " + scans);
  ASSERT_FALSE(huffman.empty() || arithmetic.empty()) << "cjpeg failed";
  constexpr std::uint64_t CAP = 1024 * 1024;
  constexpr std::uint64_t BLOCKS = 32 * 16'384;
  const auto decoded = [](const Bytes& bytes, std::uint64_t cap) {
    const auto r = gui::images::decode(bytes, "bytes://x", {0, 0}, cap);
    return r ? fmt::format("{} x {}", r->size[0], r->size[1]) : r.error();
  };
  EXPECT_EQ(decoded(huffman, CAP), "1024 x 1024");
  const auto refused = [&](std::uint64_t allowed) {
    return fmt::format("the picture's 32 arithmetic-coded scans go over {} blocks, more than the {} allowed", BLOCKS,
                       allowed);
  };
  EXPECT_EQ(decoded(arithmetic, CAP), refused(BLOCKS / gui::images::JPEG_ARITHMETIC_COST));
  const std::uint64_t room = CAP * gui::images::JPEG_ARITHMETIC_COST;
  EXPECT_EQ(decoded(arithmetic, room - 64), refused((BLOCKS * 3 - 32) / 3));
  EXPECT_EQ(decoded(arithmetic, room), "1024 x 1024");
}

// libjpeg's own progression of a colour photo (10 scans, the colours at half the size) at the pixel
// cap decodes whole: its scans go over 8 times its grey blocks, and its coefficients take 48 MiB.
TEST(HostilePictures, AProgressivePhotoAtThePixelCapDecodes) {
  const Bytes photo = jpeg_of(4096, 4096, {30, 160, 90}, "-progressive");
  ASSERT_FALSE(photo.empty()) << "cjpeg failed";
  std::size_t scans = 0;
  for (std::size_t i = 0; i + 1 < photo.size(); ++i) scans += photo[i] == 0xFF && photo[i + 1] == 0xDA ? 1 : 0;
  EXPECT_EQ(scans, 10U);
  const auto whole = gui::images::decode(photo, "bytes://x", {0, 0}, gui::images::DEFAULT_MAX_PIXELS);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_EQ(whole->size, (std::array<std::size_t, 2>{4096, 4096}));
  EXPECT_NEAR(whole->pixels[4096 * 2048 + 2048].g, 160, 6);
}

// A grey progressive header whose coefficients take all the memory the decoder may use at the cap
// (the picture script's): the decoder runs out of it, and the refusal says it is the memory.
TEST(HostilePictures, TheDecodersOwnMemoryRefusalSaysSo) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_pictures(dir.path()));
  gui::Context ctx;
  gui::images::include_bytes(ctx, "bytes://shots/full.jpg",
                             shared(tovrin_test_support::read_file(dir.path() / "full-memory.jpg")));
  const auto drawn = decoded_off_frame(ctx, "bytes://shots/full.jpg", {480, 300});
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error(), "bytes://shots/full.jpg: the picture needs more than the 64 MB of memory allowed to decode");
}

// The 149-byte progressive header of 8192 × 8192 CMYK pixels (the picture script's), drawn as the
// drawer draws a picture, small: refused for the memory its coefficients would take, with the
// process's peak resident memory far below the 512 MB they are. Run in a process of its own, whose
// peak is its own; bounded, so that a regression fails the test rather than the machine.
TEST(HostilePictures, AHeaderOfHugeCoefficientsIsRefusedBeforeItsMemory) {
  if (tovrin_test_support::ran_bounded("HostilePictures.AHeaderOfHugeCoefficientsIsRefusedBeforeItsMemory", {1536, 60}))
    return;
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_pictures(dir.path()));
  const std::string bytes = tovrin_test_support::read_file(dir.path() / "deep-cmyk.jpg");
  ASSERT_EQ(bytes.size(), 149U);
  gui::Context ctx;
  gui::images::include_bytes(ctx, "bytes://shots/deep.jpg", shared(bytes));
  const auto peak = [] {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return used.ru_maxrss;  // KiB
  };
  const long before = peak();
  const auto drawn = decoded_off_frame(ctx, "bytes://shots/deep.jpg", {480, 300});
  const long grown = peak() - before;
  std::printf("peak resident memory grew by %ld KiB\n", grown);
  EXPECT_LT(grown, 32L * 1024) << "KiB of peak resident memory grown";
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error(),
            "bytes://shots/deep.jpg: the picture needs 512 MB of memory to decode, more than the 64 MB allowed");
}

// 43 bytes: a 1 × 1 header and an IDAT that claims 0xFFFFFFFF bytes, which the decoder refuses
// without a reason of its own.
Bytes endless_idat_png() {
  Bytes png = png_of(1, 1, gui::WHITE);
  png.resize(33);  // the signature and the header's chunk
  png.insert(png.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T', 0x78, 0x9C});
  return png;
}

// A decode that fails without the decoder's reason has words of its own: on a thread that never
// decoded, after another picture's failure on the same thread, and off the frame on a thread of its
// own, where the picture is refused in them rather than decoding for ever.
TEST(GuiImages, AFailureWithoutTheDecodersReasonHasItsOwnWords) {
  const Bytes png = endless_idat_png();
  ASSERT_EQ(png.size(), 43U);
  const std::string says = "not a readable PNG image: damaged data";
  const auto words = [&](const Bytes& bytes) {
    try {
      const auto r = gui::images::decode(bytes, "bytes://x", {0, 0}, 1000);
      return r ? std::string("decoded") : r.error();
    } catch (const std::exception& e) {
      return std::string("threw: ") + e.what();
    }
  };
  std::string fresh;
  std::string after_another;
  std::thread([&] {
    fresh = words(png);
    Bytes truncated = png_of(4, 4, gui::WHITE);
    truncated.resize(40);
    EXPECT_NE(words(truncated).find("not a readable PNG image: "), std::string::npos);
    after_another = words(png);
  }).join();
  EXPECT_EQ(fresh, says);
  EXPECT_EQ(after_another, says);

  gui::Context ctx;
  gui::work::set_executor(ctx, std::make_shared<gui::work::Executor>(
                                   gui::work::Executor::Options{.spawn = [](std::string_view, gui::work::Lane lane) {
                                     std::thread([lane = std::move(lane)]() mutable { lane(); }).join();
                                   }}));
  gui::images::include_bytes(ctx, "bytes://shots/idat.png", shared(png));
  EXPECT_FALSE(gui::images::load_covering_off_frame(ctx, "bytes://shots/idat.png", {8, 8}));
  const auto refused = gui::images::load_covering_off_frame(ctx, "bytes://shots/idat.png", {8, 8});
  ASSERT_TRUE(refused) << "still decoding";
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error(), "bytes://shots/idat.png: " + says);
}

// The decoder's reason may carry the type of a chunk it does not know, the file's own bytes: the
// words show them escaped, never raw (a terminal's escape sequence, invalid UTF-8). A header alone
// or a type led by a NUL leaves the reason empty, and the words say the data is damaged.
TEST(GuiImages, APngsRefusalWordsCarryNoRawBytes) {
  const auto with_chunk = [](std::string_view type) {
    Bytes png = png_of(1, 1, gui::WHITE);
    png.resize(33);               // the signature and the header's chunk
    png.insert(png.end(), 4, 0);  // of no data
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), 4, 0);  // its check, which the decoder does not read
    return png;
  };
  Bytes header = png_of(1, 1, gui::WHITE);
  header.resize(33);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string says;
  };
  const Case cases[] = {
      {"a header alone", header, "damaged data"},
      {"a type led by a NUL", with_chunk(std::string_view("\0IDX", 4)), "damaged data"},
      {"an escape sequence", with_chunk("\x1b[2J"), "\\x1b[2J PNG chunk not known"},
      {"invalid UTF-8", with_chunk("\xc3(AB"), "\\xc3(AB PNG chunk not known"},
  };
  for (const auto& c : cases) {
    const auto r = gui::images::decode(c.bytes, "bytes://x", {0, 0}, 1000);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), "not a readable PNG image: " + c.says) << c.name;
  }
}

TEST(GuiImages, TheCapOfTheContextAppliesToNamedImages) {
  gui::Context ctx;
  gui::images::set_max_pixels(ctx, 10);
  gui::images::include_bytes(ctx, "bytes://big.png", shared(png_of(4, 4, gui::WHITE)));
  auto r = gui::images::load(ctx, "bytes://big.png");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("more than the 10 pixels allowed"), std::string::npos) << r.error();
}

TEST(GuiImages, StraightDecodingKeepsTheStoredValuesUnderTheSameCap) {
  // A half-covered pixel: the file holds its straight colour, memory the premultiplied one.
  const Bytes half = gui::png::encode(gui::ColorImage::filled(2, 1, gui::from_straight(200, 100, 40, 128)));
  auto straight = gui::png::decode_straight(half, 2);
  ASSERT_TRUE(straight.has_value()) << straight.error();
  EXPECT_EQ(straight->size, (std::array<std::size_t, 2>{2, 1}));
  ASSERT_EQ(straight->rgba.size(), 8U);
  EXPECT_NEAR(straight->rgba[0], 200, 1);
  EXPECT_NEAR(straight->rgba[1], 100, 1);
  EXPECT_NEAR(straight->rgba[2], 40, 1);
  EXPECT_EQ(straight->rgba[3], 128);
  auto premultiplied = gui::png::decode(half);
  ASSERT_TRUE(premultiplied.has_value());
  EXPECT_EQ(premultiplied->pixels[0], gui::from_straight(straight->rgba[0], straight->rgba[1], straight->rgba[2], 128));

  auto over = gui::png::decode_straight(half, 1);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "the image is 2 × 1 pixels, more than the 1 pixels allowed");
  EXPECT_FALSE(gui::png::decode_straight(Bytes{1, 2, 3}, 100).has_value());
}

TEST(GuiImages, AnImageWidgetShowsATextureOfTheApplicationsOwn) {
  gui::Context ctx;
  std::optional<gui::TextureHandle> texture;
  gui::Rect shown{};
  auto out = ctx.run({}, [&](const gui::Context& c) {
    texture = c.load_texture("own", std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(6, 4, gui::WHITE)), {});
    gui::UiBuilder b;
    b.max_rect = gui::Rect::from_min_size({0, 0}, {100, 100});
    gui::Ui ui(c, gui::LayerId::background(), gui::Id::make("page"), std::move(b));
    shown = ui.add(gui::Image::from_texture({texture->id(), {6, 4}}).with_tint(gui::Color32{10, 20, 30, 255})).rect();
  });
  EXPECT_EQ(shown.size(), (gui::Vec2{6, 4}));
  std::vector<gui::shape::Rect> painted;
  for (const auto& layer : out.layers) {
    for (const auto& s : layer.shapes) {
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.shape.v)) painted.push_back(*r);
    }
  }
  ASSERT_EQ(painted.size(), 1U);
  ASSERT_TRUE(painted[0].brush.has_value());
  EXPECT_EQ(painted[0].brush->texture, texture->id());
  EXPECT_EQ(painted[0].rect, shown);
  EXPECT_EQ(painted[0].fill, (gui::Color32{10, 20, 30, 255}));
}

}  // namespace

}  // namespace images_test
