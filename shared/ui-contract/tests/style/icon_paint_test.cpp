// Icon specs painted through Draw::icon: letter tiles, swatches with and without a checkerboard,
// empty swatches, dot and bar marks (mirrored, clamped), the disabled data mode on fills but not
// outlines, badges, and spec equality for glyph sources.

#include <gtest/gtest.h>

#include <gui/output.hpp>
#include <gui/painter.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tovrin_ui_testing/harness.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/primitives/draw.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/paint.hpp"

namespace icon_paint_test {
namespace {

namespace prim = tovrin_ui_contract::primitives;
using prim::draw::DataMode;
using prim::draw::Draw;
using prim::icon::IconMark;
using prim::icon::IconSource;
using prim::icon::IconSpec;
using tovrin_theme::color::Srgba;
using tovrin_ui_contract::runtime::theme::color::ColorToken;

// A layer of its own lets paint() pick out the icon's shapes from whatever else the frame
// produces.
const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("icon_paint_test")};
constexpr gui::Color32 INK{10, 20, 30, 255};

struct Painted {
  std::vector<gui::Shape> shapes;
};

// Paints one spec in a fresh harness and returns the shapes of LAYER in paint order. The tests
// rely on that order when they index circles and rects.
Painted paint(const IconSpec& spec, gui::Rect rect, DataMode mode = DataMode::Plain, bool mirrored = false) {
  tovrin_ui_testing::Harness h;
  // Fonts are loaded before the frame because a letter tile lays out text inside it.
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  const auto ui = [&](const gui::Context& ctx) {
    // The clip rect is unbounded, so clipping cannot hide a shape that is placed wrongly.
    const gui::Painter painter(ctx, LAYER, gui::Rect::everything());
    prim::draw::SharedNotes notes;
    const Draw d{painter, notes, style_support::palevo(), tovrin_ui_contract::style::paint::Ink::Normal, mirrored, mode};
    d.icon(rect, spec);
  };
  const auto out = h.frame(ui);
  Painted p;
  for (const auto& l : out.layers) {
    if (l.layer != LAYER) continue;
    // The clip rect is dropped here and the bare shape kept.
    for (const auto& s : l.shapes) p.shapes.push_back(s.shape);
  }
  return p;
}

// The same tokens that paint() hands to Draw, so expected widths and colours follow the theme.
const tovrin_theme::tokens::Tokens& tokens() { return *style_support::palevo().tokens; }

// Copies out the shapes of one kind and keeps their order. It looks at the top level only: shapes
// nested in a list are not found.
template <class S>
std::vector<S> all_of(const Painted& p) {
  std::vector<S> out;
  for (const auto& s : p.shapes) {
    if (const auto* x = std::get_if<S>(&s.v)) out.push_back(*x);
  }
  return out;
}

TEST(IconPaint, LetterTileIsAnInsetOutlineWithTheLetterCentred) {
  const auto p = paint({.colour = INK, .source = {IconSource::Letter{U'W'}}}, {{0, 0}, {40, 20}});
  const auto rects = all_of<gui::shape::Rect>(p);
  ASSERT_EQ(rects.size(), 1U);
  // The outline's rect is pulled in by half the stroke on every side. The icon square itself is
  // the largest one centred in the 40 × 20 rect, x from 10 to 30.
  const float half = tokens().stroke.thin / 2.0F;
  EXPECT_EQ(rects[0].rect, (gui::Rect{{10 + half, half}, {30 - half, 20 - half}})) << "a 20-point square in the middle";
  EXPECT_EQ(rects[0].stroke, (gui::Stroke{tokens().stroke.thin, INK}));
  EXPECT_EQ(rects[0].stroke_kind, gui::StrokeKind::Inside);
  const auto texts = all_of<gui::shape::Text>(p);
  ASSERT_EQ(texts.size(), 1U);
  // The galley is a pointer and is dereferenced next, so a missing one must end the test.
  ASSERT_TRUE(texts[0].galley);
  EXPECT_EQ(texts[0].galley->text, "W");
  // pos is the left end of the text, so half the galley's width leads to its middle, which should
  // be the middle of the rect, 40 / 2 = 20.
  const float mid_x = texts[0].pos.x + texts[0].galley->rect.width() / 2.0F;
  EXPECT_NEAR(mid_x, 20.0F, 0.01F);
}

// The checkerboard appears for any alpha below 1. The row 0.999 matters because 0.999 × 255 =
// 254.7 rounds to 255: a test on the 8-bit colour would take it for opaque.
TEST(IconPaint, SwatchesShowACheckerOnlyBelowFullAlpha) {
  const gui::Rect r{{0, 0}, {16, 16}};
  struct Case {
    std::string name;
    std::optional<Srgba> colour;
    bool checker;
  };
  const std::vector<Case> cases = {
      {"opaque", Srgba{1, 0, 0, 1}, false},
      {"alpha 0.999", Srgba{1, 0, 0, 0.999F}, true},
      {"empty", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto p = paint({.colour = INK, .source = {IconSource::Swatch{c.colour}}}, r);
    const auto rects = all_of<gui::shape::Rect>(p);
    bool textured = false;
    // The checkerboard is recognised by a rect with a texture brush, since a plain fill has none.
    for (const auto& x : rects) textured = textured || x.brush.has_value();
    EXPECT_EQ(textured, c.checker) << c.name;
    ASSERT_FALSE(rects.empty()) << c.name;
    EXPECT_EQ(rects.back().stroke, (gui::Stroke{tokens().stroke.thin, INK})) << c.name << ": the outline comes last";
    // The outline has a transparent fill; as the last shape it would otherwise cover the swatch.
    EXPECT_EQ(rects.back().fill, gui::Color32{}) << c.name;
    // An empty swatch is a sunken ground with a dash across the middle: in 16 points the dash runs
    // from 4 to 12 at y = 8, a quarter of the side clear at both ends.
    if (!c.colour) {
      EXPECT_EQ(rects.front().fill, tovrin_ui_contract::runtime::theme::color::token(tokens(), ColorToken::SurfaceSunken));
      const auto dash = all_of<gui::shape::Path>(p);
      ASSERT_EQ(dash.size(), 1U);
      EXPECT_EQ(dash[0].points, (std::vector<gui::Pos2>{{4, 8}, {12, 8}}));
      EXPECT_EQ(dash[0].stroke.color, tovrin_ui_contract::runtime::theme::color::token(tokens(), ColorToken::TextMuted));
    }
  }
}

// The disabled data mode replaces fills that stand for data, which are the mark and the swatch
// colour, and leaves whatever is drawn in the icon colour.
TEST(IconPaint, MarksSitInTheirCornerAndTakeTheDisabledFill) {
  const gui::Color32 red{200, 0, 0, 255};
  const gui::Color32 disabled = tovrin_ui_contract::runtime::theme::color::token(tokens(), ColorToken::StateDisabledFill);
  const gui::Rect r{{0, 0}, {24, 24}};
  // The token is a diameter. The mark's centre lies one radius in from two edges of the square, so
  // the dot touches both.
  const float dot_r = tokens().size.handle.sm / 2.0F;

  // Mirroring moves the mark from the bottom right corner to the bottom left; its height stays the
  // same.
  for (const bool mirrored : {false, true}) {
    const auto p = paint({.colour = INK, .source = {IconSource::Dot{}}, .mark = IconMark{IconMark::Dot{red}}}, r,
                         DataMode::Disabled, mirrored);
    const auto circles = all_of<gui::shape::Circle>(p);
    ASSERT_EQ(circles.size(), 2U) << "the dot icon and the dot mark";
    EXPECT_EQ(circles[0].fill, INK) << "the icon itself is no data colour";
    const gui::shape::Circle& mark = circles[1];
    EXPECT_EQ(mark.center, (gui::Pos2{mirrored ? dot_r : 24 - dot_r, 24 - dot_r})) << mirrored;
    EXPECT_EQ(mark.fill, disabled);
    EXPECT_EQ(mark.stroke.color, INK) << "the ring keeps the icon colour";
  }

  const auto swatch = paint({.colour = INK, .source = {IconSource::Swatch{Srgba{0, 1, 0, 1}}}}, r, DataMode::Disabled);
  const auto rects = all_of<gui::shape::Rect>(swatch);
  // An opaque swatch has no checkerboard, so exactly the fill and the outline remain, in that
  // order.
  ASSERT_EQ(rects.size(), 2U);
  EXPECT_EQ(rects[0].fill, disabled);
  EXPECT_EQ(rects[1].stroke.color, INK);

  // A bar thicker than the square is clamped to it; an absent thickness is the thick stroke.
  const auto thick = paint({.colour = INK, .source = {IconSource::Dot{}}, .mark = IconMark{IconMark::Bar{99.0F, red}}}, r);
  ASSERT_EQ(all_of<gui::shape::Rect>(thick).size(), 1U);
  // 99 points are cut to the 24-point square, so the bar covers all of it.
  EXPECT_EQ(all_of<gui::shape::Rect>(thick)[0].rect, r);
  EXPECT_EQ(all_of<gui::shape::Rect>(thick)[0].fill, red);
  const auto plain = paint({.colour = INK, .source = {IconSource::Dot{}}, .mark = IconMark{IconMark::Bar{std::nullopt, red}}}, r);
  // The bar spans the full width along the bottom edge and grows upwards from there.
  EXPECT_EQ(all_of<gui::shape::Rect>(plain)[0].rect, (gui::Rect{{0, 24 - tokens().stroke.thick}, {24, 24}}));
}

TEST(IconPaint, BadgesAndEmptyRects) {
  const auto badge = paint({.colour = INK, .source = {IconSource::Badge{{tovrin_behavior::cursor::CursorBadge::Kind::Add}}}},
                           {{0, 0}, {20, 20}});
  const auto segs = all_of<gui::shape::LineSegment>(badge);
  // The plus sign is two crossing strokes. A halo would add further segments beneath them and
  // shift the indices.
  ASSERT_EQ(segs.size(), 2U) << "no halo";
  // The arms reach 3.5 points from the centre of the 20-point square, so the first one starts at x
  // = 6.5.
  EXPECT_EQ(segs[0].from, (gui::Pos2{10 - 3.5F, 10}));
  EXPECT_EQ(segs[0].stroke, (gui::Stroke{tokens().stroke.thin, INK}));

  // The first rect has its left edge at 10 and its right edge at 0, a negative width; the second
  // has no area. Neither may produce a shape.
  for (const gui::Rect r : {gui::Rect{{10, 10}, {0, 20}}, gui::Rect{{0, 0}, {0, 0}}}) {
    EXPECT_TRUE(paint({.colour = INK, .source = {IconSource::Swatch{}}}, r).shapes.empty()) << "an inverted or empty rect";
  }
}

// A glyph that shows its flip flag as a colour: blue when flipped, otherwise the colour it was
// given. The tests can read the flag from the fill without comparing geometry.
struct Square final : prim::icon::Glyph {
  bool directional() const override { return true; }
  void paint(const gui::Painter& p, const tovrin_theme::tokens::Tokens&, gui::Rect square, gui::Color32 c,
             bool flip) const override {
    p.rect_filled(square, {}, flip ? gui::Color32{0, 0, 255, 255} : c);
  }
  // All instances return the same key, so two of them can differ in a comparison by pointer alone.
  std::uint64_t memo_key() const override { return 1; }
};

// Art sources compare by the shared glyph object: a and b behave alike and have equal memo keys,
// yet specs that hold them are unequal.
TEST(IconPaint, GlyphSourcesAreEqualOnlyWhenTheyShareThePainter) {
  const auto a = std::make_shared<Square>();
  const auto b = std::make_shared<Square>();
  EXPECT_EQ((IconSpec{.source = {IconSource::Art{a}}}), (IconSpec{.source = {IconSource::Art{a}}}));
  EXPECT_NE((IconSpec{.source = {IconSource::Art{a}}}), (IconSpec{.source = {IconSource::Art{b}}}));
  // An absent thickness is a value of its own and does not equal a given one, even before the
  // theme's stroke is looked up.
  EXPECT_NE((IconSpec{.mark = IconMark{IconMark::Bar{1.0F, {}}}}), (IconSpec{.mark = IconMark{IconMark::Bar{std::nullopt, {}}}}));

  // A directional glyph flips in a mirrored layout unless the spec keeps its direction.
  const auto fill_of = [&](bool keep) {
    // The layout is mirrored for both calls, so keep_direction alone decides the colour.
    const auto p = paint({.colour = INK, .source = {IconSource::Art{a}}, .keep_direction = keep}, {{0, 0}, {8, 8}},
                         DataMode::Plain, true);
    // at(0) throws when nothing was painted, where plain indexing would read past the end.
    return all_of<gui::shape::Rect>(p).at(0).fill;
  };
  EXPECT_EQ(fill_of(false), (gui::Color32{0, 0, 255, 255}));
  EXPECT_EQ(fill_of(true), INK);
}

}  // namespace
}  // namespace icon_paint_test
