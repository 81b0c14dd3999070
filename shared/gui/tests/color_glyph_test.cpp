// Colour glyphs: a colour bitmap strike (Debian's Noto Color Emoji, a PNG strike) scaled to the
// size asked, colour layers composed in their order with the text's colour where a layer asks for
// it, all from the colour atlas beside the glyph atlas; and what the first face of a family covers
// on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"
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
