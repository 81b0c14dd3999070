// The style's coverage curve as the glyph atlas applies it: texels, rendered text and what a change
// of curve throws away.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/style.hpp"
#include "gui/text.hpp"
#include "widgets_harness.hpp"

namespace glyph_alpha_test {

namespace {

using gui::AlphaFromCoverage;
using widgets_test::Frames;

// The atlas as the renderer would hold it after every delta so far.
class AtlasCopy {
 public:
  AtlasCopy(std::shared_ptr<gui::SharedTextures> textures, gui::TextureId id) : textures_(std::move(textures)), id_(id) {}

  const gui::AlphaImage& take() {
    const auto delta = textures_->write([](gui::TextureManager& m) { return m.take_delta(); });
    for (const auto& [id, d] : delta.set) {
      if (id != id_) continue;
      EXPECT_TRUE(d.alpha && !d.image) << "the atlas holds one byte of coverage per texel";
      if (!d.alpha) continue;
      if (!d.pos) {
        image_ = *d.alpha;
        continue;
      }
      if (d.grown_to) {
        // Rows already sent stay where they are; the new ones start transparent.
        EXPECT_EQ((*d.grown_to)[0], image_.size[0]);
        image_.size = *d.grown_to;
        image_.texels.resize(image_.size[0] * image_.size[1], 0);
      }
      for (std::size_t y = 0; y < d.alpha->size[1]; ++y) {
        for (std::size_t x = 0; x < d.alpha->size[0]; ++x) {
          image_.texels[(y + (*d.pos)[1]) * image_.size[0] + x + (*d.pos)[0]] = d.alpha->texels[y * d.alpha->size[0] + x];
        }
      }
    }
    return image_;
  }

 private:
  std::shared_ptr<gui::SharedTextures> textures_;
  gui::TextureId id_;
  gui::AlphaImage image_;
};

class GlyphAlpha : public ::testing::Test {
 protected:
  std::shared_ptr<gui::SharedTextures> textures = std::make_shared<gui::SharedTextures>();
  gui::Fonts fonts{textures};
  AtlasCopy atlas{textures, fonts.atlas_texture()};

  void SetUp() override { fonts.set_definitions(widgets_test::test_fonts()); }

  std::shared_ptr<const gui::Galley> lay() {
    return fonts.layout(gui::LayoutJob::simple("Wavy sw@g", gui::FontId::proportional(13), gui::WHITE, INFINITY), 1.0F);
  }
};

std::uint8_t expected_alpha(AlphaFromCoverage curve, std::uint8_t coverage) {
  return coverage == 0 ? 0 : static_cast<std::uint8_t>(std::lround(curve.alpha(coverage / 255.0F) * 255.0F));
}

TEST_F(GlyphAlpha, EveryTexelFollowsTheCurveAndAChangeRasterisesAgain) {
  ASSERT_EQ(fonts.alpha_from_coverage(), AlphaFromCoverage::linear());
  const auto first = lay();
  const gui::AlphaImage raw = atlas.take();
  std::size_t partial = 0;
  for (const auto a : raw.texels) partial += a > 0 && a < 255 ? 1 : 0;
  ASSERT_GT(partial, 50U) << "antialiased edges are what the curve changes";

  const std::array curves{AlphaFromCoverage::two_coverage_minus_coverage_sq(), AlphaFromCoverage::with_gamma(0.5F),
                          AlphaFromCoverage::with_gamma(2.2F)};
  for (const auto curve : curves) {
    const auto generation = fonts.generation();
    fonts.set_alpha_from_coverage(curve);
    EXPECT_NE(fonts.generation(), generation) << "galleys laid out before must be laid out again";
    const auto again = lay();
    // Same places in a fresh atlas, so the texels compare one to one.
    EXPECT_EQ(*again, *first);
    const gui::AlphaImage& shaped = atlas.take();
    ASSERT_EQ(shaped.size, raw.size);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < raw.texels.size(); ++i) {
      ASSERT_EQ(shaped.texels[i], expected_alpha(curve, raw.texels[i])) << "texel " << i;
      changed += shaped.texels[i] != raw.texels[i] ? 1 : 0;
    }
    EXPECT_GT(changed, partial / 2);
  }

  // Back to the identity: the atlas is what it was, not the last curve's glyphs.
  fonts.set_alpha_from_coverage(AlphaFromCoverage::linear());
  lay();
  EXPECT_EQ(atlas.take().texels, raw.texels);
}

TEST_F(GlyphAlpha, ACurveThatMapsTheSameChangesNothing) {
  lay();
  atlas.take();
  const auto generation = fonts.generation();
  fonts.set_alpha_from_coverage(AlphaFromCoverage::with_gamma(1.0F));
  EXPECT_EQ(fonts.generation(), generation);
  EXPECT_EQ(fonts.alpha_from_coverage(), AlphaFromCoverage::with_gamma(1.0F));
  lay();
  EXPECT_TRUE(textures->write([](gui::TextureManager& m) { return m.take_delta(); }).empty())
      << "nothing was rasterised again";
}

// Enough glyphs, large enough, to outgrow the atlas's first height.
std::string printable_ascii() {
  std::string text;
  for (char c = '!'; c <= '~'; ++c) text += c;
  return text;
}

void grow_atlas(gui::Fonts& fonts) {
  const auto height = fonts.atlas_size()[1];
  for (float size = 30.0F; fonts.atlas_size()[1] == height && size < 300.0F; size += 6.0F)
    fonts.layout(gui::LayoutJob::simple(printable_ascii(), gui::FontId::proportional(size), gui::WHITE, INFINITY), 1.0F);
  ASSERT_GT(fonts.atlas_size()[1], height);
}

TEST_F(GlyphAlpha, AGrowingAtlasSendsOnlyItsNewRows) {
  lay();
  atlas.take();
  grow_atlas(fonts);
  const auto delta = textures->write([](gui::TextureManager& m) { return m.take_delta(); });
  std::size_t sent = 0;
  bool grown = false;
  for (const auto& [id, d] : delta.set) {
    ASSERT_TRUE(d.alpha);
    EXPECT_TRUE(d.pos.has_value()) << "the whole atlas was sent again";
    sent += d.alpha->texels.size();
    grown = grown || d.grown_to.has_value();
  }
  EXPECT_TRUE(grown);
  const auto size = fonts.atlas_size();
  EXPECT_LT(sent, size[0] * size[1]);
}

class GlyphAlphaRender : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = gui::headless::Surface::create(160, 40);
    ASSERT_TRUE(s.has_value()) << s.error();
    surface_.emplace(std::move(*s));
  }

  // White text on black under the dark style with `curve`; also tells whether the pass reused the
  // galley it was handed last time.
  gui::ColorImage render(Frames& f, AlphaFromCoverage curve, std::shared_ptr<const gui::Galley>* galley) {
    auto visuals = gui::Visuals::dark();
    visuals.text_alpha_from_coverage = curve;
    gui::set_visuals_of(f.ctx, gui::Theme::Dark, visuals);
    return surface_->render(f.frame_ctx([&](const gui::Context& c) {
      *galley = gui::layout(c, gui::LayoutJob::simple("Wavy sw@g", gui::FontId::proportional(14), gui::WHITE, INFINITY));
      gui::Painter(c, gui::LayerId::background(), {{0, 0}, {160, 40}}).galley({4, 8}, *galley, gui::WHITE);
    }, {}, 0.0), gui::BLACK);
  }

  std::optional<gui::headless::Surface> surface_;
};

TEST_F(GlyphAlphaRender, TheDarkStylesCurveBrightensEdgesAndTheIdentityDrawsRawCoverage) {
  Frames f;
  gui::set_theme_preference(f.ctx, gui::ThemePreference::Dark);
  std::shared_ptr<const gui::Galley> g_linear;
  std::shared_ptr<const gui::Galley> g_bold;
  std::shared_ptr<const gui::Galley> g_back;
  const auto linear = render(f, AlphaFromCoverage::linear(), &g_linear);
  const auto bold = render(f, AlphaFromCoverage::two_coverage_minus_coverage_sq(), &g_bold);
  const auto back = render(f, AlphaFromCoverage::linear(), &g_back);
  std::shared_ptr<const gui::Galley> g_same;
  const auto same = render(f, AlphaFromCoverage::with_gamma(1.0F), &g_same);

  std::size_t brighter = 0;
  for (std::size_t i = 0; i < linear.pixels.size(); ++i) {
    const int a = linear.pixels[i].r;
    const int b = bold.pixels[i].r;
    ASSERT_GE(b, a) << "pixel " << i;
    if (a == 0 || a == 255) {
      EXPECT_EQ(b, a) << "pixel " << i;
    }
    brighter += b > a + 8 ? 1 : 0;
  }
  EXPECT_GT(brighter, 40U);
  // The old curve's glyphs are not drawn again, and neither are galleys that point at them.
  EXPECT_EQ(back.pixels, linear.pixels);
  EXPECT_NE(g_bold, g_linear);
  EXPECT_NE(g_back, g_bold);
  // A curve that maps coverage the same keeps the atlas and the galleys.
  EXPECT_EQ(same.pixels, linear.pixels);
  EXPECT_EQ(g_same, g_back);
}

// The renderer grows the texture on the GPU: glyphs placed before draw from the rows it kept.
TEST_F(GlyphAlphaRender, TextPlacedBeforeTheAtlasGrewDrawsTheSameAfter) {
  Frames f;
  std::shared_ptr<const gui::Galley> g;
  const auto before = render(f, AlphaFromCoverage::linear(), &g);
  grow_atlas(*gui::fonts(f.ctx));
  const auto after = render(f, AlphaFromCoverage::linear(), &g);
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST(GlyphAlphaStyle, ACurveChangedDuringAPassTakesEffectInAPassItAsksFor) {
  Frames f;
  gui::set_theme_preference(f.ctx, gui::ThemePreference::Light);
  const auto text = [](const gui::Context& c) {
    gui::layout(c, gui::LayoutJob::simple("Wavy", gui::FontId::proportional(14), gui::WHITE, INFINITY));
  };
  f.frame_ctx(text);
  EXPECT_EQ(gui::fonts(f.ctx)->alpha_from_coverage(), AlphaFromCoverage::linear());
  const auto out = f.frame_ctx([&](const gui::Context& c) {
    text(c);
    // As a settings page would, after this pass's text was laid out under the old curve.
    gui::set_theme_preference(c, gui::ThemePreference::Dark);
  });
  EXPECT_EQ(out.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::Duration::zero());
  f.frame_ctx(text);
  EXPECT_EQ(gui::fonts(f.ctx)->alpha_from_coverage(), gui::Visuals::dark().text_alpha_from_coverage);
  const auto settled = f.frame_ctx(text);
  EXPECT_NE(settled.viewport_output.at(gui::ViewportId::ROOT).repaint_delay, gui::Duration::zero());
}

}  // namespace

}  // namespace glyph_alpha_test
