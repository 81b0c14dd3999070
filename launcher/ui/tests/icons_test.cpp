/*
 * Checks how app icons turn into images, in colour or grey, and that the bundled artwork decodes.
 * A grey icon is decoded and made into a texture at once, then reused for the same app and
 * version, so bad bytes give no image straight away. A colour icon is only registered under a URI
 * built from app id and version, and the image loaders decode it when it is used. The tests that
 * need a context take it from look_harness::Frames.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gui/images.hpp>
#include <gui/png.hpp>
#include <gui/texture.hpp>
#include <palevo_launcher_core/catalog.hpp>

#include "artwork/icons.hpp"
#include "look_harness.hpp"

namespace icons_test {

namespace {

namespace icons = palevo_launcher_ui::icons;
using Bytes = std::vector<std::uint8_t>;

Bytes png_of(std::size_t w, std::size_t h, gui::Color32 premultiplied) {
  return gui::png::encode(gui::ColorImage::filled(w, h, premultiplied));
}

// A null result means the manager holds no texture under this id.
const gui::TextureManager::Meta* meta(const gui::Context& ctx, gui::TextureId id) {
  return ctx.tex_manager()->read([&](const gui::TextureManager& m) { return m.meta(id); });
}

TEST(AppIcons, GreyTakesTheWeightedLightnessAndKeepsAlpha) {
  struct Case {
    std::array<std::uint8_t, 4> in;
    std::array<std::uint8_t, 4> out;
  };
  // Red, green and blue weigh about 0.299, 0.587 and 0.114: 255 * 0.587 = 149.7 rounds up to 150.
  // The weights add up to one, so white stays 255 and a grey of 1 does not sink to 0. Alpha plays
  // no part in the sum and passes through, even at 0.
  const Case cases[] = {
      {{255, 0, 0, 255}, {76, 76, 76, 255}},
      {{0, 255, 0, 255}, {150, 150, 150, 255}},
      {{0, 0, 255, 128}, {29, 29, 29, 128}},
      {{255, 255, 255, 0}, {255, 255, 255, 0}},
      {{255, 255, 255, 255}, {255, 255, 255, 255}},
      {{1, 1, 1, 7}, {1, 1, 1, 7}},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, 4> px = c.in;
    icons::grey_in_place(px);
    EXPECT_EQ(px, c.out) << int{c.in[0]} << " " << int{c.in[1]} << " " << int{c.in[2]};
  }
}

TEST(AppIcons, AGreyIconIsMadeOncePerAppAndIconVersion) {
  look_harness::Frames f;
  // Width and height differ, so swapped dimensions would show in the size checks.
  const Bytes red = png_of(4, 2, gui::Color32{255, 0, 0, 255});
  const Bytes blue = png_of(4, 2, gui::Color32{0, 0, 255, 255});
  std::optional<gui::Image> first;
  std::optional<gui::Image> again;
  std::optional<gui::Image> renewed;
  // Each call has its own frame, so the second one proves that the texture is kept between frames.
  f.frame([&](gui::Ui& ui) { first = icons::app_image_of(ui.ctx(), "sketchtovrin", red, "aa11", false); });
  f.frame([&](gui::Ui& ui) { again = icons::app_image_of(ui.ctx(), "sketchtovrin", red, "aa11", false); });
  // Same app with new bytes and a new version: the old grey texture must not be served again.
  f.frame([&](gui::Ui& ui) { renewed = icons::app_image_of(ui.ctx(), "sketchtovrin", blue, "bb22", false); });
  ASSERT_TRUE(first && first->texture && again && again->texture && renewed && renewed->texture);
  EXPECT_EQ(first->texture->id, again->texture->id);
  EXPECT_NE(first->texture->id, renewed->texture->id) << "a new digest is a new icon";
  EXPECT_EQ(first->texture->size, (gui::Vec2{4, 2}));
  const auto* m = meta(f.ctx, first->texture->id);
  ASSERT_NE(m, nullptr) << "the cache keeps the texture alive";
  EXPECT_EQ(m->name, "grey-app-icon-sketchtovrin");
  EXPECT_EQ(m->options, gui::TextureOptions{});

  // The colour icon is known to the images under its identity, decoded on first use.
  const auto colour = gui::images::load(f.ctx, "bytes://app-icons/sketchtovrin/aa11.png", {});
  // Only grey icons were asked for above, so this also shows that the colour bytes are registered
  // on that path.
  ASSERT_TRUE(colour.has_value()) << colour.error();
  EXPECT_EQ((*colour)->size, (gui::Vec2{4, 2}));
}

TEST(AppIcons, BadOrOversizedIconsGiveNothingInGrey) {
  look_harness::Frames f;
  // Opens with the first four bytes of a PNG signature and then breaks off, so a look at the start
  // alone would not reject it.
  const Bytes junk{0x89, 'P', 'N', 'G', 1, 2, 3};
  // The limit is on each side, not on the area: 1025 by 1 is refused with 1025 pixels, while 1024
  // by 1024 passes with 1048576.
  const Bytes wide = png_of(1025, 1, gui::WHITE);
  const Bytes largest = png_of(1024, 1024, gui::WHITE);
  f.frame([&](gui::Ui& ui) {
    const gui::Context& ctx = ui.ctx();
    EXPECT_FALSE(icons::app_image_of(ctx, "a", junk, "bundled", false));
    EXPECT_TRUE(icons::app_image_of(ctx, "a", junk, "bundled", true)) << "in colour the loaders judge it when drawn";
    EXPECT_FALSE(icons::app_image_of(ctx, "b", wide, "bundled", false));
    EXPECT_TRUE(icons::app_image_of(ctx, "c", largest, "bundled", false));
    // Without bytes there is nothing to register or decode, so colour gives no image either.
    EXPECT_FALSE(icons::app_image_of(ctx, "d", std::nullopt, "bundled", false));
    EXPECT_FALSE(icons::app_image_of(ctx, "d", std::nullopt, "bundled", true));
  });
}

TEST(AppIcons, BuiltInIconsWithoutAHostedCatalogAreBundled) {
  look_harness::Frames f;
  std::string with_icon;
  // Takes the first built-in app that has an icon, so the test does not depend on a particular
  // app.
  for (const auto& app : palevo_launcher_core::catalog::builtin_apps()) {
    if (palevo_launcher_core::catalog::app_icon_png(app.id)) {
      with_icon = std::string(app.id);
      break;
    }
  }
  ASSERT_FALSE(with_icon.empty());
  // The word fills the place of a digest and becomes the file name in the URI below.
  EXPECT_EQ(icons::icon_version(with_icon), "bundled");
  f.frame([&](gui::Ui& ui) {
    const auto colour = icons::app_image(ui.ctx(), with_icon, true);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->uri, "bytes://app-icons/" + with_icon + "/bundled.png");
    const auto grey = icons::app_image(ui.ctx(), with_icon, false);
    ASSERT_TRUE(grey && grey->texture);
    EXPECT_FALSE(icons::app_image(ui.ctx(), "no-such-app", true));
    EXPECT_FALSE(icons::app_image(ui.ctx(), "no-such-app", false));
  });
}

TEST(AppIcons, EveryPieceOfArtworkPassesTheGuardAndDecodes) {
  look_harness::Frames f;
  std::vector<std::string> names{std::string(icons::BRAND_MARK), std::string(icons::LOGO), std::string(icons::LOGO_LIGHT_INK),
                                 std::string(icons::SETTINGS_ICON), std::string(icons::BELL_ICON)};
  for (const char* key : {"X", "Instagram", "LinkedIn", "YouTube", "TikTok", "GitHub", "Discord", "Website"}) {
    // Stops at a key without a glyph, since the result is dereferenced next.
    const auto glyph = icons::social(key);
    ASSERT_TRUE(glyph) << key;
    EXPECT_FALSE(glyph->svg.empty());
    names.emplace_back(glyph->uri);
  }
  for (const auto& name : names) {
    const auto loaded = gui::images::load(f.ctx, name, {32, 32});
    // The streamed text is evaluated only when the expectation fails, so error() is not called on
    // a loaded image.
    EXPECT_TRUE(loaded.has_value()) << name << ": " << loaded.error();
  }
}

}  // namespace

}  // namespace icons_test
