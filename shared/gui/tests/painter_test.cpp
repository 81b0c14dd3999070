/*
 * Runs a single frame per test on a fresh Context, paints inside the ui callback and then inspects
 * the FullOutput that run returns. The painter tests put their shapes on one layer, so the
 * flattened list comes back in the order the slots were added and can be checked by index. The
 * last test works with texture handles instead and reads uploads and frees from the frame's
 * texture delta.
 */
#include <gtest/gtest.h>

#include "gui/context.hpp"
#include "gui/painter.hpp"

namespace painter_test {

namespace {

using gui::Color32;
using gui::Context;
using gui::Painter;
using gui::Rect;

const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("panel")};
constexpr Color32 RED{255, 0, 0, 255};

std::vector<gui::ClippedShape> shapes_of(const gui::FullOutput& out) { return out.flat_shapes(); }

TEST(GuiPainter, AReservedSlotIsFilledLaterAndStaysBeneathWhatCameAfter) {
  Context ctx;
  auto out = ctx.run({}, [](const Context& c) {
    Painter p(c, LAYER, Rect::everything());
    // The empty shape fixes position 0 before the circle takes position 1; filling the slot later
    // changes what is drawn there, not the order.
    const auto slot = p.add(gui::Shape{});
    p.circle_filled({5, 5}, 2, RED);
    p.set(slot, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, gui::WHITE));
    // An index from nowhere changes nothing.
    p.set({LAYER, 99}, gui::Shape::rect_filled({{0, 0}, {1, 1}}, {}, RED));
    // Index 0 exists on LAYER, but this slot names the background layer, where nothing was
    // painted: the layer counts as well as the index.
    p.set({gui::LayerId::background(), 0}, gui::Shape::rect_filled({{0, 0}, {1, 1}}, {}, RED));
  });
  auto shapes = shapes_of(out);
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_EQ(shapes[0].shape, gui::Shape::rect_filled({{0, 0}, {10, 10}}, {}, gui::WHITE));
  EXPECT_TRUE(std::holds_alternative<gui::shape::Circle>(shapes[1].shape.v));
}

TEST(GuiPainter, OpacityFadeAndClipApplyToEveryShape) {
  Context ctx;
  auto out = ctx.run({}, [](const Context& c) {
    Painter p(c, LAYER, {{0, 0}, {100, 100}});
    // The new clip is cut to the painter's own: (50, 50)-(200, 200) within (0, 0)-(100, 100)
    // leaves (50, 50)-(100, 100).
    auto half = p.with_clip_rect({{50, 50}, {200, 200}});
    // Opacity scales colour and alpha alike: 255 * 0.5 = 127.5 comes out as 128 in both red and
    // alpha.
    half.set_opacity(0.5F);
    half.rect_filled({{0, 0}, {1, 1}}, {}, RED);
    auto faded = p;
    faded.set_fade_to_color(gui::color_gray(200));
    // The shapes sit inside a List to show that the fade reaches nested shapes. Black halfway to
    // grey 200 is 100 per channel, with alpha still 255.
    faded.add(gui::Shape{gui::shape::List{{gui::Shape::line_segment({0, 0}, {1, 1}, {1, {0, 0, 0, 255}}),
                                           gui::Shape::circle_filled({0, 0}, 1, Color32{})}}});
    auto gone = p;
    // NaN fails every ordered comparison, so a plain range check could let it through; it has to
    // end as an invisible painter.
    gone.set_opacity(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(gone.is_invisible());
    gone.rect_filled({{0, 0}, {1, 1}}, {}, RED);
  });
  auto shapes = shapes_of(out);
  ASSERT_EQ(shapes.size(), 3U);
  EXPECT_EQ(shapes[0].clip_rect, (Rect{{50, 50}, {100, 100}}));
  EXPECT_EQ(std::get<gui::shape::Rect>(shapes[0].shape.v).fill, (Color32{128, 0, 0, 128}));
  const auto& list = std::get<gui::shape::List>(shapes[1].shape.v).shapes;
  // Halfway to the fade colour; transparent stays transparent.
  EXPECT_EQ(std::get<gui::shape::LineSegment>(list[0].v).stroke.color, (Color32{100, 100, 100, 255}));
  EXPECT_EQ(std::get<gui::shape::Circle>(list[1].v).fill, Color32{});
  // An invisible painter keeps the slot but paints nothing.
  EXPECT_EQ(shapes[2].shape, gui::Shape{});
}

TEST(GuiPainter, TextOpacityReachesGlyphsWithTheirOwnColours) {
  Context ctx;
  auto galley = std::make_shared<gui::Galley>();
  auto out = ctx.run({}, [&](const Context& c) {
    Painter p(c, LAYER, Rect::everything());
    p.set_opacity(0.25F);
    p.galley({1, 2}, galley, RED);
    // A null galley adds no slot at all, unlike an invisible painter, hence the single shape
    // below.
    p.galley({1, 2}, nullptr, RED);
  });
  auto shapes = shapes_of(out);
  ASSERT_EQ(shapes.size(), 1U);
  const auto& text = std::get<gui::shape::Text>(shapes[0].shape.v);
  EXPECT_EQ(text.opacity_factor, 0.25F);
  EXPECT_EQ(text.fallback_color, RED);  // the opacity works through the factor, once
}

TEST(GuiPainter, AnOverrideTextColourFadesLikeAnyColour) {
  Context ctx;
  auto galley = std::make_shared<gui::Galley>();
  auto out = ctx.run({}, [&](const Context& c) {
    Painter p(c, LAYER, Rect::everything());
    p.set_fade_to_color(gui::color_gray(200));
    p.galley_with_override_text_color({1, 2}, galley, Color32{0, 0, 0, 255});
  });
  auto shapes = shapes_of(out);
  ASSERT_EQ(shapes.size(), 1U);
  const auto& text = std::get<gui::shape::Text>(shapes[0].shape.v);
  EXPECT_EQ(text.override_text_color, (Color32{100, 100, 100, 255}));
}

TEST(GuiTextures, TheLastHandleFreesTheTextureAndRegionsMustFit) {
  Context ctx;
  auto image = std::make_shared<const gui::ColorImage>(gui::ColorImage::filled(8, 4, RED));
  auto out = ctx.run({}, [&](const Context& c) {
    auto first = c.load_texture("font", image, {});
    EXPECT_EQ(first.name(), "font");
    EXPECT_EQ(first.size(), (std::array<std::size_t, 2>{8, 4}));
    EXPECT_NE(first.id(), gui::DEFAULT_TEXTURE);
    std::optional<gui::TextureHandle> second = first;
    // A 2×2 patch at (6, 2) ends at 8 across and 4 down, exactly the edges of the 8×4 image. At
    // (7, 2) it would end at 9 and is refused.
    EXPECT_TRUE(second->set_partial({6, 2}, gui::ColorImage::filled(2, 2, gui::WHITE), {}));
    EXPECT_FALSE(second->set_partial({7, 2}, gui::ColorImage::filled(2, 2, gui::WHITE), {}));
    EXPECT_FALSE(second->set({{3, 3}, {}}, {}));  // pixels missing
    // Replacing the whole image may change its size, and `first` sees the new size because both
    // handles stand for one texture.
    EXPECT_TRUE(second->set(gui::ColorImage::filled(16, 16, RED), {}));
    EXPECT_EQ(first.size(), (std::array<std::size_t, 2>{16, 16}));
    // The move hands the reference over. Once `second` is reset, `moved` is the last handle, and
    // it dies when the callback returns.
    gui::TextureHandle moved = std::move(first);
    second.reset();
    EXPECT_EQ(moved.size(), (std::array<std::size_t, 2>{16, 16}));  // still alive through `moved`
  });
  // The load, the patch and the replacement make three uploads; the two refused calls queued
  // nothing.
  ASSERT_EQ(out.textures_delta.set.size(), 3U);
  EXPECT_TRUE(out.textures_delta.set[1].second.pos.has_value());
  // The last handle went away inside the callback, so the free is reported by the same frame that
  // uploaded the texture.
  ASSERT_EQ(out.textures_delta.free.size(), 1U);
  EXPECT_EQ(out.textures_delta.free[0], out.textures_delta.set[0].first);
}

}  // namespace

}  // namespace painter_test
