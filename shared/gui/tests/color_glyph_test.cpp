// Colour glyphs: a colour bitmap strike (Debian's Noto Color Emoji, a PNG strike) scaled to the
// size asked, colour layers composed in their order with the text's colour where a layer asks for
// it, all from the colour atlas beside the glyph atlas; hostile colour fonts drawn within bounds,
// the rest of the frame's text kept; fonts whose glyphs would cost FreeType seconds drawn without
// that work; and what the first face of a family covers on its own.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"
#include "tovrin_test_support/bounded.hpp"
#include "tovrin_test_support/font_fixtures.hpp"
#include "tovrin_test_support/log_capture.hpp"
#include "tovrin_test_support/test_support.hpp"
#include "widgets_harness.hpp"

namespace color_glyph_test {

namespace {

using widgets_test::Frames;

const std::string EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::string LAO = "/usr/share/fonts/truetype/noto/NotoSansLao-Regular.ttf";
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint32_t W = 240;
constexpr std::uint32_t H = 140;

std::string fixture(const std::string& name) {
  return (tovrin_test_support::test_path("test_dir") / "tests" / "fixtures" / name).string();
}

// A family "test" of the faces at `paths`, in order.
gui::FontDefinitions family_of(std::initializer_list<std::string> paths) {
  gui::FontDefinitions d = widgets_test::test_fonts();
  for (const auto& path : paths) {
    auto data = gui::FontData::from_file(path, 0);
    EXPECT_TRUE(data) << path;
    if (!data) continue;
    d.font_data[path] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::named("test")].push_back(path);
  }
  return d;
}

struct Drawn {
  gui::ColorImage image;
  std::shared_ptr<const gui::Galley> galley;
};

class ColorGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = gui::headless::Surface::create(W, H);
    if (!s) GTEST_SKIP() << s.error();
    surface_.emplace(std::move(*s));
  }

  // `text` in the family at `size` points and `color`, its galley's top-left corner at (10, 10),
  // on white.
  Drawn draw(Frames& f, const std::string& text, float size, gui::Color32 color) {
    Drawn d;
    d.image = surface_->render(f.frame_ctx([&](const gui::Context& c) {
      d.galley = gui::layout(c, gui::LayoutJob::single_line(text, {size, gui::FontFamily::named("test")}, color));
      gui::Painter(c, gui::LayerId::background(), {{0, 0}, {W, H}}).galley({10, 10}, d.galley, color);
    }), gui::WHITE);
    return d;
  }

  std::optional<gui::headless::Surface> surface_;
};

gui::Color32 at(const gui::ColorImage& image, float x, float y) {
  const auto xi = static_cast<std::size_t>(std::lround(x));
  const auto yi = static_cast<std::size_t>(std::lround(y));
  return image.pixels[yi * image.size[0] + xi];
}

bool near(gui::Color32 a, gui::Color32 b, int within = 12) {
  return std::abs(a.r - b.r) <= within && std::abs(a.g - b.g) <= within && std::abs(a.b - b.b) <= within;
}

// The box of pixels that are not the white background.
gui::Rect ink_box(const gui::ColorImage& image) {
  gui::Rect box = gui::Rect::nothing();
  for (std::size_t y = 0; y < image.size[1]; ++y) {
    for (std::size_t x = 0; x < image.size[0]; ++x) {
      const auto p = image.pixels[y * image.size[0] + x];
      if (p.r > 245 && p.g > 245 && p.b > 245) continue;
      box.min = {std::min(box.min.x, static_cast<float>(x)), std::min(box.min.y, static_cast<float>(y))};
      box.max = {std::max(box.max.x, static_cast<float>(x + 1)), std::max(box.max.y, static_cast<float>(y + 1))};
    }
  }
  return box;
}

}  // namespace

TEST_F(ColorGlyphs, AnEmojiStrikeIsScaledToTheSizeInItsOwnColours) {
  Frames f;
  gui::set_fonts(f.ctx, family_of({EMOJI, DEJAVU}));
  const auto plain = draw(f, "Aa", 32.0F, gui::BLACK);
  EXPECT_TRUE(plain.galley->rows[0].colored.is_empty());
  EXPECT_FALSE(gui::fonts(f.ctx)->color_atlas_texture()) << "text without colour glyphs sends no colour texels";

  // U+1F600, a yellow face, at 32 points: its strike is 109 pixels per em.
  const auto face = draw(f, "\U0001F600", 32.0F, gui::BLACK);
  ASSERT_TRUE(gui::fonts(f.ctx)->color_atlas_texture());
  ASSERT_EQ(face.galley->rows.size(), 1U);
  EXPECT_TRUE(face.galley->rows[0].visuals.is_empty()) << "nothing of it is drawn in the text's colour";
  EXPECT_FALSE(face.galley->rows[0].colored.is_empty());
  // The strike's 136 by 128 pixel images (their clear margins too) scaled to the size.
  const gui::Rect quad = face.galley->rows[0].colored.bounds();
  EXPECT_NEAR(quad.height(), 32.0F * 128.0F / 109.0F, 1.0F) << "scaled from the strike to the size";
  EXPECT_NEAR(quad.width(), 32.0F * 136.0F / 109.0F, 1.0F);
  const gui::Rect box = ink_box(face.image);
  EXPECT_TRUE(box.min.x >= 10.0F + quad.min.x - 1.0F && box.max.x <= 10.0F + quad.max.x + 1.0F) << "drawn inside it";
  std::size_t yellow = 0;
  for (const auto& p : face.image.pixels) yellow += p.r > 200 && p.g > 150 && p.b < 110 ? 1 : 0;
  EXPECT_GT(yellow, 300U) << "drawn in its own colours, not in the text's black";

  // The text's colour gives its opacity alone.
  const auto faint = draw(f, "\U0001F600", 32.0F, gui::Color32{0, 0, 0, 128});
  std::size_t lighter = 0;
  for (std::size_t i = 0; i < faint.image.pixels.size(); ++i) {
    const auto a = face.image.pixels[i];
    const auto b = faint.image.pixels[i];
    lighter += a.b < 110 && b.b > a.b + 40 ? 1 : 0;
  }
  EXPECT_GT(lighter, 200U);
}

// At a sample's sizes, whole or fitted, an emoji's advance is the width its strike image is drawn:
// side by side they neither overlap nor stand apart.
TEST_F(ColorGlyphs, AnEmojiIsDrawnAsWideAsItsAdvance) {
  Frames f;
  gui::set_fonts(f.ctx, family_of({EMOJI}));
  for (const float size : {14.0F, 20.5F, 33.3F, 36.0F, 64.0F}) {
    SCOPED_TRACE(size);
    std::shared_ptr<const gui::Galley> g;
    (void)f.frame_ctx([&](const gui::Context& c) {
      g = gui::layout(c, gui::LayoutJob::single_line("\u23E9\u23EA", {size, gui::FontFamily::named("test")}, gui::BLACK));
    });
    ASSERT_EQ(g->rows.size(), 1U);
    const auto& row = g->rows[0];
    ASSERT_EQ(row.glyphs.size(), 2U);
    ASSERT_EQ(row.colored.vertices.size(), 8U);
    const float advance = row.glyphs[1].pos.x - row.glyphs[0].pos.x;
    EXPECT_NEAR(advance, size * 2550.0F / 2048.0F, 0.01F) << "the face's own advance";
    const auto& v = row.colored.vertices;
    EXPECT_NEAR(v[3].pos.x - v[0].pos.x, advance, 1.0F) << "the first drawn as wide";
    EXPECT_NEAR(v[4].pos.x - v[3].pos.x, 0.0F, 1.0F) << "the second where the first ends";
  }
}

TEST_F(ColorGlyphs, LayersKeepTheirColoursAndALayerInTheTextsColourTakesIt) {
  Frames f;
  gui::set_fonts(f.ctx, family_of({fixture("colr-layers.ttf")}));
  const gui::Color32 green{0, 160, 0, 255};
  const auto layered = draw(f, "A", 100.0F, green);
  ASSERT_EQ(layered.galley->rows.size(), 1U);
  const auto& row = layered.galley->rows[0];
  EXPECT_FALSE(row.visuals.is_empty());
  EXPECT_FALSE(row.colored.is_empty());
  // Font units are a tenth of a pixel at 100 points; the baseline and pen from the galley.
  const float pen = 10.0F + row.glyphs[0].pos.x;
  const float baseline = 10.0F + row.glyphs[0].pos.y;
  const auto unit = [&](float x, float y) { return at(layered.image, pen + x / 10.0F, baseline - y / 10.0F); };
  EXPECT_TRUE(near(unit(200, 100), {255, 0, 0, 255})) << "the red layer at the bottom";
  EXPECT_TRUE(near(unit(350, 250), green)) << "the layer in the text's colour over it";
  EXPECT_TRUE(near(unit(500, 400), {0, 0, 255, 255})) << "the blue layer on top";
  EXPECT_TRUE(near(unit(950, 400), gui::WHITE)) << "nothing outside the layers";

  // "B" has no layers: an ordinary glyph in the text's colour.
  const auto plain = draw(f, "B", 100.0F, green);
  EXPECT_TRUE(plain.galley->rows[0].colored.is_empty());
  const float b_pen = 10.0F + plain.galley->rows[0].glyphs[0].pos.x;
  EXPECT_TRUE(near(at(plain.image, b_pen + 20.0F, baseline - 10.0F), green));
}

TEST_F(ColorGlyphs, APngStrikeIsScaledToTheSize) {
  Frames f;
  gui::set_fonts(f.ctx, family_of({fixture("sbix-strike.ttf")}));
  // The strike is 20 pixels per em: at 40 points each of its pixels becomes two.
  const auto drawn = draw(f, "A", 40.0F, gui::BLACK);
  const gui::Rect box = ink_box(drawn.image);
  EXPECT_NEAR(box.width(), 40.0F, 1.0F);
  EXPECT_NEAR(box.height(), 40.0F, 1.0F);
  const float mid_y = (box.min.y + box.max.y) * 0.5F;
  EXPECT_TRUE(near(at(drawn.image, box.min.x + 8.0F, mid_y), {255, 0, 0, 255})) << "left half red";
  EXPECT_TRUE(near(at(drawn.image, box.max.x - 8.0F, mid_y), {0, 0, 255, 255})) << "right half blue";
}

// ---- Hostile colour fonts ----

namespace {

enum class Shown { Nothing, Outline, Layer };

std::size_t differing(const gui::ColorImage& a, const gui::ColorImage& b, std::size_t from_row) {
  std::size_t n = 0;
  for (std::size_t i = from_row * a.size[0]; i < a.pixels.size(); ++i) {
    const auto& p = a.pixels[i];
    const auto& q = b.pixels[i];
    n += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 24 ? 1 : 0;
  }
  return n;
}

// A line of ordinary text drawn below a hostile one, and the same line drawn alone.
struct OtherText {
  gui::Pos2 at;
  void draw(const gui::Context& c, const gui::Painter& p) const {
    p.galley(at,
             gui::layout(c, gui::LayoutJob::single_line("Every other text", {18.0F, gui::FontFamily::proportional()},
                                                        gui::BLACK)),
             gui::BLACK);
  }
  gui::ColorImage alone(gui::headless::Surface& surface, std::uint32_t w, std::uint32_t h) const {
    Frames plain(widgets_test::rect(0, 0, w, h));
    return surface.render(plain.frame_ctx([&](const gui::Context& c) {
      draw(c, gui::Painter(c, gui::LayerId::background(), {{0, 0}, {static_cast<float>(w), static_cast<float>(h)}}));
    }),
                          gui::WHITE);
  }
};

}  // namespace

// Each hostile "A" beside a character of the face after it, at sizes from text to large, with a
// line of other text below: nothing throws, the other text is drawn as without the hostile one, the
// next frame sends no texels (nothing started the atlas over), and the glyph is drawn within its em
// box (the near layer alone, or its outline past the layers' cap) or not at all.
TEST(HostileColorFonts, AreDrawnWithinBoundsBesideTheOtherText) {
  if (tovrin_test_support::ran_bounded("HostileColorFonts.AreDrawnWithinBoundsBesideTheOtherText")) return;
  constexpr std::uint32_t SW = 560;
  constexpr std::uint32_t SH = 340;
  auto surface = gui::headless::Surface::create(SW, SH);
  auto other_surface = gui::headless::Surface::create(SW, SH);
  if (!surface || !other_surface) GTEST_SKIP() << "no headless surface";
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--many-layers"));
  struct Case {
    std::string path;
    Shown shown;
    float wide = 0.8F;  // the colour's width in ems
  };
  const Case cases[] = {
      {fixture("sbix-tiny.ttf"), Shown::Nothing},      // its image scaled to 14 to 256 times the size
      {fixture("cbdt-tiny.ttf"), Shown::Nothing},
      {fixture("sbix-huge-png.ttf"), Shown::Nothing},  // never decoded
      {fixture("colr-far.ttf"), Shown::Layer},
      {fixture("colr-long.ttf"), Shown::Layer, 1.9F},  // the bar up to 2 em
      {(dir / "colr-many.ttf").string(), Shown::Outline},
  };
  const gui::Color32 ink{0, 120, 0, 255};
  const OtherText other{{10.0F, SH - 40.0F}};
  const gui::Pos2 other_at = other.at;
  const auto expected = other.alone(*other_surface, SW, SH);

  tovrin_test_support::LogCapture log(tovrin_log::Level::Warn);
  for (const auto& c : cases) {
    for (const float size : {14.0F, 32.0F, 64.0F, 128.0F, 256.0F}) {
      SCOPED_TRACE(c.path + " at " + std::to_string(size));
      Frames f(widgets_test::rect(0, 0, SW, SH));
      gui::set_fonts(f.ctx, family_of({c.path, DEJAVU}));
      std::shared_ptr<const gui::Galley> hostile;
      const auto page = [&](const gui::Context& ctx) {
        const gui::Painter p(ctx, gui::LayerId::background(), {{0, 0}, {SW, SH}});
        hostile = gui::layout(ctx, gui::LayoutJob::single_line("Ak", {size, gui::FontFamily::named("test")}, ink));
        p.galley({10, 10}, hostile, ink);
        other.draw(ctx, p);
      };
      gui::ColorImage first;
      EXPECT_NO_THROW(first = surface->render(f.frame_ctx(page), gui::WHITE));
      const auto fonts = gui::fonts(f.ctx);
      const auto settled = fonts->atlas_stats();
      gui::FullOutput again;
      EXPECT_NO_THROW(again = f.frame_ctx(page));
      EXPECT_TRUE(again.textures_delta.set.empty()) << "a steady frame sends no texels";
      EXPECT_EQ(fonts->atlas_stats().clears, settled.clears);
      EXPECT_EQ(differing(surface->render(again, gui::WHITE), expected, static_cast<std::size_t>(other_at.y)), 0U)
          << "the other text as it is drawn alone";

      ASSERT_EQ(hostile->rows.size(), 1U);
      const auto& row = hostile->rows[0];
      // The square of "A" is 0.1 to 0.9 em across and 0 to 0.8 em above the baseline.
      const gui::Pos2 middle{10.0F + row.glyphs[0].pos.x + size * 0.5F, 10.0F + row.glyphs[0].pos.y - size * 0.4F};
      switch (c.shown) {
        case Shown::Nothing:
          EXPECT_TRUE(row.colored.is_empty());
          EXPECT_EQ(row.visuals.vertices.size(), 4U) << "the \"k\" alone";
          break;
        case Shown::Outline:
          EXPECT_TRUE(row.colored.is_empty());
          EXPECT_EQ(row.visuals.vertices.size(), 8U);
          EXPECT_TRUE(near(at(first, middle.x, middle.y), ink)) << "its outline in the text's colour";
          break;
        case Shown::Layer: {
          ASSERT_FALSE(row.colored.is_empty());
          const gui::Rect quad = row.colored.bounds();
          EXPECT_NEAR(quad.width(), size * c.wide, 2.0F) << "what lies within 2 em alone";
          EXPECT_NEAR(quad.height(), size * 0.8F, 2.0F);
          EXPECT_TRUE(near(at(first, middle.x, middle.y - size * 0.3F), {255, 0, 0, 255}));
          if (c.wide > 1.0F) {
            EXPECT_TRUE(near(at(first, middle.x + size, middle.y), {0, 0, 255, 255})) << "the bar";
          }
          break;
        }
      }
    }
  }
  EXPECT_TRUE(log.messages("gui::fonts").empty()) << "no glyph ran out of memory";
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "peak resident KiB";
}

// Fonts whose one glyph would cost FreeType seconds (a composite chain, nested CFF subroutines, a
// named instance of thousands of tuples), each as the first face of a family beside ordinary text:
// the chain's and the subroutines' glyphs are missing, the instance is drawn from the default
// outlines, the other text is drawn as it is alone, and a steady frame sends nothing; bounded in
// memory and processor time, so that a regression fails the test rather than hanging it.
TEST(HostileWorkFonts, AreDrawnWithoutTheirWorkBesideTheOtherText) {
  if (tovrin_test_support::ran_bounded("HostileWorkFonts.AreDrawnWithoutTheirWorkBesideTheOtherText", {3072, 90}))
    return;
  constexpr std::uint32_t SW = 400;
  constexpr std::uint32_t SH = 200;
  auto surface = gui::headless::Surface::create(SW, SH);
  auto other_surface = gui::headless::Surface::create(SW, SH);
  if (!surface || !other_surface) GTEST_SKIP() << "no headless surface";
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--work"));
  struct Case {
    std::string file;
    std::vector<gui::FontVariation> variations;
    bool drawn;  // "A" is drawn, as the square of its default outlines
  };
  const Case cases[] = {
      {"composite-chain.ttf", {}, false},
      {"cff-slow.ttc", {}, false},
      {"many-tuples.ttf", {}, true},
      {"many-tuples.ttf", {gui::FontVariation::make("wght", 900)}, true},
  };
  const gui::Color32 ink{0, 120, 0, 255};
  const OtherText other{{10.0F, SH - 40.0F}};
  const gui::Pos2 other_at = other.at;
  const auto expected = other.alone(*other_surface, SW, SH);
  for (const auto& c : cases) {
    for (const float size : {14.0F, 64.0F}) {
      SCOPED_TRACE(c.file + (c.variations.empty() ? "" : " at wght 900") + " at " + std::to_string(size));
      Frames f(widgets_test::rect(0, 0, SW, SH));
      auto defs = family_of({(dir / c.file).string(), DEJAVU});
      auto data = *defs.font_data.at((dir / c.file).string());
      data.variations = c.variations;
      defs.font_data[(dir / c.file).string()] = std::make_shared<const gui::FontData>(std::move(data));
      gui::set_fonts(f.ctx, defs);
      std::shared_ptr<const gui::Galley> hostile;
      const auto page = [&](const gui::Context& ctx) {
        const gui::Painter p(ctx, gui::LayerId::background(), {{0, 0}, {SW, SH}});
        hostile = gui::layout(ctx, gui::LayoutJob::single_line("A", {size, gui::FontFamily::named("test")}, ink));
        p.galley({10, 10}, hostile, ink);
        other.draw(ctx, p);
      };
      gui::ColorImage first;
      EXPECT_NO_THROW(first = surface->render(f.frame_ctx(page), gui::WHITE));
      gui::FullOutput again;
      EXPECT_NO_THROW(again = f.frame_ctx(page));
      EXPECT_TRUE(again.textures_delta.set.empty()) << "a steady frame sends no texels";
      EXPECT_EQ(differing(surface->render(again, gui::WHITE), expected, static_cast<std::size_t>(other_at.y)), 0U)
          << "the other text as it is drawn alone";
      ASSERT_EQ(hostile->rows.size(), 1U);
      const auto& row = hostile->rows[0];
      ASSERT_EQ(row.glyphs.size(), 1U) << "the hostile face's own glyph, no fallback";
      if (!c.drawn) {
        EXPECT_TRUE(row.visuals.vertices.empty()) << "a missing glyph";
        continue;
      }
      EXPECT_EQ(row.visuals.vertices.size(), 4U);
      const gui::Pos2 middle{10.0F + row.glyphs[0].pos.x + size * 0.5F, 10.0F + row.glyphs[0].pos.y - size * 0.4F};
      EXPECT_TRUE(near(at(first, middle.x, middle.y), ink)) << "the square of its default outlines";
    }
  }
}

// A font of 8,191 glyphs whose even ones all point at one record of 4,096 components (the font
// script's): every glyph is within the budget, so the face is hinted like any other, and the log
// says nothing of glyphs past the budget. Walking its glyphs reads the shared record once; read
// once a glyph it was past the walk's bound, and the face was drawn unhinted.
TEST(HostileWorkFonts, AFaceWhoseGlyphsShareOneRecordIsHinted) {
  tovrin_test_support::TempDir dir;
  ASSERT_TRUE(tovrin_test_support::write_fixture_fonts(dir.path(), "--shared-record"));
  const std::string font = (dir / "shared-record.ttf").string();
  tovrin_test_support::LogCapture log(tovrin_log::Level::Warn);
  Frames f(widgets_test::rect(0, 0, W, H));
  gui::set_fonts(f.ctx, family_of({font, DEJAVU}));
  std::shared_ptr<const gui::Galley> galley;
  f.frame_ctx([&](const gui::Context& ctx) {
    const gui::Painter p(ctx, gui::LayerId::background(), {{0, 0}, {W, H}});
    galley = gui::layout(ctx, gui::LayoutJob::single_line("AB", {32.0F, gui::FontFamily::named("test")}, gui::BLACK));
    p.galley({10, 10}, galley, gui::BLACK);
  });
  ASSERT_TRUE(galley);
  ASSERT_EQ(galley->rows.size(), 1U);
  EXPECT_EQ(galley->rows[0].glyphs.size(), 2U) << "the face's own glyphs, no fallback";
  for (const auto& message : log.messages("gui::fonts"))
    EXPECT_EQ(message.find("past the glyph work budget"), std::string::npos) << message;
}

TEST(FirstFace, CoversWhatItsOwnCharacterMapHoldsWithoutTheFacesAfterIt) {
  auto textures = std::make_shared<gui::SharedTextures>();
  gui::Fonts fonts(textures);
  fonts.set_definitions(family_of({LAO, DEJAVU}));
  const auto family = gui::FontFamily::named("test");
  struct Case {
    const char* text;
    bool first;
    bool family;
  };
  const Case cases[] = {
      {"\u0E81\u0E82 \u0E84", true, true},  // Lao letters and a space
      {"The quick brown fox", false, true},  // the Latin face after it draws these
      {"\u0E81\u200C\u0E82\n", true, true},   // a joiner and a line break need no glyph
      {"\u0E81\u4E2D", false, false},
      {"", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fonts.first_face_covers(family, c.text), std::optional(c.first)) << c.text;
    EXPECT_EQ(fonts.has_glyphs(family, c.text), c.family) << c.text;
  }
  EXPECT_EQ(fonts.first_face_covers(gui::FontFamily::named("nobody"), "a"), std::nullopt) << "no face yet: undecided";

  const auto chars = fonts.first_face_characters(family);
  EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  EXPECT_TRUE(std::binary_search(chars.begin(), chars.end(), U'\u0E81'));
  EXPECT_FALSE(std::binary_search(chars.begin(), chars.end(), U'q'));
  EXPECT_TRUE(fonts.first_face_characters(gui::FontFamily::named("nobody")).empty());
}

}  // namespace color_glyph_test
