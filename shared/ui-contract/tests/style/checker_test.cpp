// The checkerboard's shared textures and the store of loaded textures it lives in.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "style_support.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "primitives/textures/loaded.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace checker_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
using prim::kit::Checker;
using prim::textures::Loaded;
using tovrin_ui_contract::runtime::toolkit::memory::Service;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

const gui::Color32 A{250, 250, 250, 255};
const gui::Color32 B{20, 20, 20, 255};

// Counts whatever the manager holds, including textures the context made for itself, so the tests
// compare differences and not absolute numbers.
std::size_t live_textures(const gui::Context& ctx) {
  return ctx.tex_manager()->read([](const gui::TextureManager& m) { return m.len(); });
}

// Three shapes need two textures: cell size and origin are not part of the texture's identity, but
// the order of the two colours is.
TEST(Checker, ColourPairsShareOneTwoByTwoTexture) {
  gui::Context ctx;
  const auto& t = *style_support::palevo().tokens;
  const Checker::RoundedRect target{{{10, 10}, {50, 30}}, gui::CornerRadius::same(2)};
  const std::size_t before = live_textures(ctx);
  // The target is 40 by 20 and starts at the origin passed here. With cells of 5 a repeat spans 10
  // points, which gives texture coordinates from (0, 0) to (4, 2).
  const auto first = Checker{.cell = 5.0F, .first = A, .second = B}.shape(ctx, t, target, {10, 10});
  const auto again = Checker{.cell = 9.0F, .first = A, .second = B}.shape(ctx, t, target, {0, 0});
  const auto swapped = Checker{.cell = 5.0F, .first = B, .second = A}.shape(ctx, t, target, {10, 10});
  EXPECT_EQ(live_textures(ctx), before + 2);

  const auto& r = std::get<gui::shape::Rect>(first.v);
  const auto& r2 = std::get<gui::shape::Rect>(again.v);
  const auto& r3 = std::get<gui::shape::Rect>(swapped.v);
  EXPECT_EQ(r.brush->texture, r2.brush->texture);
  EXPECT_NE(r.brush->texture, r3.brush->texture);
  // A white fill leaves the texture's colours unchanged, as the toolkit multiplies the two.
  EXPECT_EQ(r.fill, gui::WHITE);
  EXPECT_EQ(r.corner_radius, gui::CornerRadius::same(2));
  EXPECT_TRUE(r.stroke.is_empty());
  // One texel per cell: a repeat of the texture spans two cells.
  EXPECT_EQ(r.brush->uv, (gui::Rect{{0.0F, 0.0F}, {4.0F, 2.0F}}));

  // The lambda returns a copy, so the data can be used after the manager's lock is released.
  const auto meta = ctx.tex_manager()->read([&](const gui::TextureManager& m) { return *m.meta(r.brush->texture); });
  EXPECT_EQ(meta.name, fmt::format("tovrin_ui/{:016x}", Checker::texture_key(A, B)));
  EXPECT_EQ(meta.size, (std::array<std::size_t, 2>{2, 2}));
  // Nearest keeps the edges between cells sharp where linear filtering would blend them, and
  // Repeat lets two by two texels cover a target of any size.
  EXPECT_EQ(meta.options, (gui::TextureOptions{gui::TextureFilter::Nearest, gui::TextureFilter::Nearest,
                                               gui::TextureWrap::Repeat, std::nullopt}));
  // The texels, row by row: A B / B A.
  const auto delta = ctx.tex_manager()->write([](gui::TextureManager& m) { return m.take_delta(); });
  // No pass has run on this context, so the delta still holds the upload. Taking it empties it,
  // which is why this check comes last.
  const auto made = std::find_if(delta.set.begin(), delta.set.end(), [&](const auto& s) { return s.first == r.brush->texture; });
  ASSERT_NE(made, delta.set.end());
  EXPECT_EQ(made->second.image->pixels, (std::vector<gui::Color32>{A, B, B, A}));
}

TEST(Checker, ThemeColoursQuadsAndDegenerateCells) {
  gui::Context ctx;
  const auto& t = *style_support::palevo().tokens;
  const auto themed = Checker{}.shape(ctx, t, Checker::RoundedRect{{{0, 0}, {10, 10}}, {}}, {0, 0});
  // Names the theme's two checker colours explicitly. Sharing a texture with the plain Checker
  // shows that unset colours come from these tokens.
  const auto explicit_colours =
      Checker{.first = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::OverlayCheckerLight),
              .second = tovrin_ui_contract::runtime::theme::color::token(t, ColorToken::OverlayCheckerDark)}
          .shape(ctx, t, Checker::RoundedRect{{{0, 0}, {10, 10}}, {}}, {0, 0});
  EXPECT_EQ(std::get<gui::shape::Rect>(themed.v).brush->texture, std::get<gui::shape::Rect>(explicit_colours.v).brush->texture);
  // The formula needs a positive cell size from the theme; zero or less falls under the epsilon
  // rule tested at the end.
  if (t.size.checker > 0.0F) {
    EXPECT_FLOAT_EQ(std::get<gui::shape::Rect>(themed.v).brush->uv.max.x, 10.0F / (2.0F * t.size.checker));
  }

  const Checker::Quad quad{{{{0, 0}, {20, 0}, {20, 10}, {0, 10}}}};
  const auto q = Checker{.cell = 5.0F, .first = A, .second = B}.shape(ctx, t, quad, {0, 0});
  const auto& mesh = std::get<gui::Mesh>(q.v);
  ASSERT_EQ(mesh.vertices.size(), 4U);
  // Two triangles that share the diagonal from corner 0 to corner 2.
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Corner 2 lies at (20, 10). With cells of 5 a repeat is 10 points, so its coordinates are 20 /
  // 10 = 2 and 10 / 10 = 1.
  EXPECT_EQ(mesh.vertices[2].uv, (gui::Pos2{2.0F, 1.0F}));
  EXPECT_EQ(mesh.vertices[2].color, gui::WHITE);
  EXPECT_NE(mesh.texture, gui::DEFAULT_TEXTURE);

  // A cell of 0 or less counts as the float epsilon: finite coordinates, no division by zero.
  for (const float cell : {0.0F, -3.0F}) {
    const auto z = Checker{.cell = cell, .first = A, .second = B}.shape(ctx, t, Checker::RoundedRect{{{0, 0}, {1, 1}}, {}}, {0, 0});
    // The number is the float epsilon: a width of 1 divided by two cells of that size, large but
    // finite.
    EXPECT_FLOAT_EQ(std::get<gui::shape::Rect>(z.v).brush->uv.max.x, 1.0F / (2.0F * 1.1920929e-7F));
  }
}

// The store may hold 256 entries. Going over that evicts entries from earlier frames, but one used
// in the current frame stays even when the limit is exceeded.
TEST(LoadedTextures, EvictionKeepsTheCurrentFrameAndBreaksTiesByKey) {
  gui::Context ctx;
  auto texture = [&](std::uint64_t k) {
    return ctx.load_texture(fmt::format("t{}", k), std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(1, 1, A)), {});
  };
  struct Case {
    const char* name;
    std::vector<std::uint64_t> stale;  // keys last used in frame 3, the rest in frame 9
    std::size_t count;
    std::vector<std::uint64_t> gone;
  };
  // With 257 entries one is too many, and the stale key 42 goes. When all 257 are current, none
  // goes. At exactly 256, stale entries stay as well.
  for (const Case& c : std::vector<Case>{{"one stale of 257", {42}, 257, {42}},
                                         {"all current", {}, 257, {}},
                                         {"ties by smaller key", {300, 7, 150}, 258, {7, 150}},
                                         {"at the limit", {1, 2}, 256, {}}}) {
    Loaded l;
    for (std::uint64_t k = 0; k < c.count; ++k) {
      const bool stale = std::find(c.stale.begin(), c.stale.end(), k) != c.stale.end();
      // The number is the frame of last use. Entries stamped 9 match the frame given to evict
      // below and so count as current.
      l.entries[k] = Loaded::Entry{texture(k), stale ? 3U : 9U};
    }
    // Taken before evict, so the difference afterwards is the number of textures freed with their
    // entries.
    const std::size_t live = live_textures(ctx);
    l.evict(9);
    EXPECT_EQ(l.entries.size(), c.count - c.gone.size()) << c.name;
    for (const auto k : c.gone) EXPECT_FALSE(l.entries.contains(k)) << c.name << " " << k;
    // The evicted entries' textures are freed with their handles.
    EXPECT_EQ(live_textures(ctx), live - c.gone.size()) << c.name;
  }
}

TEST(LoadedTextures, CheckersTrimTheSharedStore) {
  gui::Context ctx;
  const auto& t = *style_support::palevo().tokens;
  // 256 stale entries from an earlier frame, then new colour pairs in this one.
  Service<Loaded>::run(ctx, [](Loaded& l) noexcept {
    // These entries hold no texture, since only their keys and their frame stamp of 0 matter here.
    for (std::uint64_t k = 0; k < 256; ++k) l.entries[k] = Loaded::Entry{std::nullopt, 0};
  });
  // An empty pass moves the context on, so the entries stamped 0 belong to an earlier frame when
  // the checkers are drawn.
  ctx.run(gui::RawInput{}, [](const gui::Context&) {});
  // Each round has a different first colour, so each adds an entry of its own.
  for (std::uint8_t i = 0; i < 3; ++i) {
    (void)Checker{.cell = 4.0F, .first = gui::Color32{i, 0, 0, 255}, .second = B}.shape(
        ctx, t, Checker::RoundedRect{{{0, 0}, {8, 8}}, {}}, {0, 0});
  }
  const auto [size, stale_left] = Service<Loaded>::run(ctx, [](Loaded& l) noexcept {
    return std::pair{l.entries.size(), l.entries.contains(0) || l.entries.contains(1) || l.entries.contains(2)};
  });
  // 256 + 3 new entries are three over the limit. All old ones share the stamp 0, so the smallest
  // keys 0, 1 and 2 make room. Drawing a checker is enough to trigger this; the test never calls
  // evict itself.
  EXPECT_EQ(size, 256U);
  EXPECT_FALSE(stale_left);
}

}  // namespace
}  // namespace checker_test
