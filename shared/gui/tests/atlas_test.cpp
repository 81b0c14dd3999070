// The glyph atlas under large glyphs: it takes its size from the renderer, keeps a steady frame's
// glyphs without clearing or sending texels again, and makes room for new text by letting go of
// glyphs no recent pass drew, which must then draw exactly as in a fresh atlas; a glyph larger than
// the atlas is left out without starting it over.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/text.hpp"

namespace atlas_test {

namespace {

const std::string SANS_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr std::uint32_t W = 960;
constexpr std::uint32_t H = 260;

gui::FontDefinitions three_faces() {
  gui::FontDefinitions d;
  for (std::uint32_t i = 0; i < 3; ++i) {
    auto data = gui::FontData::from_file(SANS_CJK, i);
    EXPECT_TRUE(data);
    if (!data) continue;
    const auto name = fmt::format("cjk{}", i);
    d.font_data[name] = std::make_shared<const gui::FontData>(std::move(*data));
    d.families[gui::FontFamily::named(name)] = {name};
  }
  return d;
}

// Sixteen characters a row, in each of three faces: most of a 512-texel atlas at 56 pixels.
const char* const FIRST = "永和九年歲在癸丑暮春之初會于山陰";
const char* const SECOND = "蘭亭修禊事也群賢畢至少長咸集此地";

gui::RawInput input() {
  gui::RawInput in;
  in.screen_rect = gui::Rect{{0, 0}, {W, H}};
  in.max_texture_side = 512;  // a small renderer, so that two texts do not fit at once
  return in;
}

auto page(const char* text) {
  return [text](const gui::Context& ctx) {
    gui::Painter p(ctx, {gui::Order::Middle, gui::Id::make("page")}, gui::Rect::everything());
    for (int i = 0; i < 3; ++i) {
      const gui::FontId font{56.0F, gui::FontFamily::named(fmt::format("cjk{}", i))};
      p.galley({4.0F, 4.0F + static_cast<float>(i) * 80.0F}, gui::layout(ctx, gui::LayoutJob::single_line(text, font, gui::BLACK)),
               gui::BLACK);
    }
  };
}

std::size_t atlas_uploads(const gui::FullOutput& out, gui::TextureId atlas) {
  std::size_t n = 0;
  for (const auto& [id, delta] : out.textures_delta.set) n += id == atlas ? 1 : 0;
  return n;
}

// Pixels that differ by more than sampling at another place of the atlas could explain.
std::size_t wrong_pixels(const gui::ColorImage& a, const gui::ColorImage& b) {
  if (a.size != b.size) return a.pixels.size() + b.pixels.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const auto& p = a.pixels[i];
    const auto& q = b.pixels[i];
    const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
    n += d > 24 ? 1 : 0;
  }
  return n;
}

TEST(GlyphAtlas, SteadyFramesKeepTheirGlyphsAndNewTextTakesTheRoomOfOld) {
  auto surface = gui::headless::Surface::create(W, H);
  if (!surface) GTEST_SKIP() << surface.error();
  gui::Context ctx;
  gui::set_fonts(ctx, three_faces());
  const auto fonts = gui::fonts(ctx);
  const auto atlas = fonts->atlas_texture();
  auto frame = [&](const char* text) { return surface->render(ctx.run(input(), page(text)), gui::WHITE); };

  (void)frame(FIRST);
  EXPECT_EQ(fonts->atlas_size()[0], 512U) << "as wide as the renderer allows";
  const auto settled = fonts->atlas_stats();
  for (int i = 0; i < 3; ++i) {
    const auto out = ctx.run(input(), page(FIRST));
    EXPECT_EQ(atlas_uploads(out, atlas), 0U) << "steady frame " << i;
  }
  EXPECT_EQ(fonts->atlas_stats().clears, settled.clears);

  // The second text does not fit beside the first: the first's bands go, the atlas is not cleared.
  const auto second = frame(SECOND);
  const auto after = fonts->atlas_stats();
  EXPECT_EQ(after.clears, settled.clears);
  EXPECT_GT(after.evicted_bands, settled.evicted_bands);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(atlas_uploads(ctx.run(input(), page(SECOND)), atlas), 0U) << "steady frame " << i;
  EXPECT_EQ(fonts->atlas_stats().clears, settled.clears);

  // The glyphs drawn into the room of others look as they do in a fresh atlas, and so do the first
  // text's, drawn again into the second's room.
  // Drawn by a renderer of its own: the fresh context's atlas has the same texture id.
  auto other = gui::headless::Surface::create(W, H);
  ASSERT_TRUE(other) << other.error();
  auto fresh_frame = [&](const char* text) {
    gui::Context c;
    gui::set_fonts(c, three_faces());
    return other->render(c.run(input(), page(text)), gui::WHITE);
  };
  EXPECT_EQ(wrong_pixels(second, fresh_frame(SECOND)), 0U);
  EXPECT_EQ(wrong_pixels(frame(FIRST), fresh_frame(FIRST)), 0U);
  EXPECT_EQ(fonts->atlas_stats().clears, settled.clears);
}

// At 600 pixels a character is taller than the 512-texel atlas: it is left out and the text beside
// it stays, frame after frame, with no start over and no texels sent again. Laid out in pieces, the
// text would otherwise start over at every pass, never whole.
TEST(GlyphAtlas, AGlyphLargerThanTheAtlasIsLeftOutWithoutStartingOver) {
  gui::Context ctx;
  gui::set_fonts(ctx, three_faces());
  const auto fonts = gui::fonts(ctx);
  gui::PiecewiseLayout large;
  std::shared_ptr<const gui::Galley> small;
  const auto page = [&](const gui::Context& c) {
    gui::Painter p(c, {gui::Order::Middle, gui::Id::make("page")}, gui::Rect::everything());
    small = gui::layout(c, gui::LayoutJob::single_line(SECOND, {56.0F, gui::FontFamily::named("cjk1")}, gui::BLACK));
    large = gui::layout_in_pieces(c, gui::LayoutJob::single_line("永和", {600.0F, gui::FontFamily::named("cjk0")}, gui::BLACK),
                                  std::chrono::seconds(1));
    p.galley({4.0F, 4.0F}, small, gui::BLACK);
    p.galley({4.0F, 100.0F}, large.galley, gui::BLACK);
  };
  (void)ctx.run(input(), page);
  const auto settled = fonts->atlas_stats();
  for (int i = 0; i < 3; ++i) {
    const auto out = ctx.run(input(), page);
    EXPECT_EQ(atlas_uploads(out, fonts->atlas_texture()), 0U) << "frame " << i;
    EXPECT_TRUE(large.whole) << "frame " << i;
    ASSERT_EQ(large.galley->rows.size(), 1U);
    EXPECT_TRUE(large.galley->rows[0].visuals.is_empty()) << "left out";
    ASSERT_EQ(small->rows.size(), 1U);
    EXPECT_EQ(small->rows[0].visuals.vertices.size(), 4U * 16U) << "every glyph beside it drawn";
  }
  EXPECT_EQ(fonts->atlas_stats().clears, settled.clears);
}

// A list scrolled past a thousand faces, as a font manager's is: a line a pass at a size of its
// own, each glyph new to the atlas. Past its working size the atlas takes the room of the lines long
// gone, and every line is drawn whole; it grew to its largest, 2048 by 16384 texels (with its colour
// companion and the renderer's copies, 600 MB of a window's memory). Text that needs more room in
// one pass still has the atlas grow, with no start over.
TEST(GlyphAtlas, LinesLongGoneMakeRoomBeforeTheAtlasGrowsPastItsWorkingSize) {
  const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  gui::FontDefinitions d;
  auto data = gui::FontData::from_file(DEJAVU);
  ASSERT_TRUE(data);
  d.font_data["dejavu"] = std::make_shared<const gui::FontData>(std::move(*data));
  d.families[gui::FontFamily::proportional()] = {"dejavu"};
  gui::Context ctx;
  gui::set_fonts(ctx, d);
  const auto fonts = gui::fonts(ctx);
  const std::string text = "Sphinxofblackquartzjudgemyvow";
  const auto run = [&](std::vector<float> sizes) {
    gui::RawInput in;
    in.screen_rect = gui::Rect{{0, 0}, {W, H}};
    in.max_texture_side = 16384;
    std::vector<std::shared_ptr<const gui::Galley>> lines;
    (void)ctx.run(std::move(in), [&](const gui::Context& c) {
      lines.clear();  // the last pass's
      for (const float size : sizes)
        lines.push_back(gui::layout(c, gui::LayoutJob::single_line(text, gui::FontId::proportional(size), gui::BLACK)));
    });
    std::size_t whole = 0;
    for (const auto& g : lines) whole += g->rows.size() == 1 && g->rows[0].visuals.vertices.size() == 4 * text.size();
    return whole;
  };
  std::size_t drawn = run({40.0F});
  EXPECT_EQ(fonts->atlas_size()[0], 2048U) << "as wide as the atlas goes";
  const auto cleared = fonts->atlas_stats().clears;
  for (int i = 1; i < 1000; ++i) drawn += run({40.0F + static_cast<float>(i) / 64.0F});
  EXPECT_EQ(drawn, 1000U) << "every line drawn whole";
  EXPECT_LE(fonts->atlas_size()[1], 2048U) << "the lines long gone made room";
  EXPECT_GT(fonts->atlas_stats().evicted_bands, 0U);
  EXPECT_EQ(fonts->atlas_stats().clears, cleared);

  std::vector<float> page;
  for (int i = 0; i < 80; ++i) page.push_back(100.0F + static_cast<float>(i) / 64.0F);
  EXPECT_EQ(run(page), page.size());
  EXPECT_GT(fonts->atlas_size()[1], 2048U) << "one pass's text has the room it needs";
  EXPECT_EQ(fonts->atlas_stats().clears, cleared);
}

}  // namespace

}  // namespace atlas_test
