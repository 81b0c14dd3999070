// Pointer art: the marks each painted cursor becomes (fallback directions, bare shapes, mirrored
// badges, halo-less pens, unresolved tool icons), crisp lines on the pixel grid, and rasterising
// into cursor images (size from the bounds, the hot spot, declines before any buffer, straight
// colours).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "style_support.hpp"
#include "primitives/pointer_art.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"

namespace pointer_art_test {
namespace {

namespace pa = tovrin_ui_contract::primitives::pointer_art;
namespace art = pa::art;
using pa::Art;
using pa::CursorBadge;
using pa::Mark;
using pa::PaintedCursor;

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Builds a circle cursor left to right and not pressed. The last argument of pointer_art is bare,
// which art_of_kind below always leaves off.
Art art_of(PaintedCursor::Circle c, bool bare = false) {
  return pa::pointer_art(style_support::palevo(), false, {c}, false, bare);
}

template <class K>
Art art_of_kind(K k, bool rtl = false, bool pressed = false) {
  return pa::pointer_art(style_support::palevo(), rtl, PaintedCursor{k}, pressed, false);
}

// Counts the marks of one type, so a test can check what an art is made of without depending on
// the order of its marks.
template <class M>
std::size_t count_of(const Art& a) {
  std::size_t n = 0;
  for (const Mark& m : a.marks) n += std::holds_alternative<M>(m.v) ? 1 : 0;
  return n;
}

TEST(PointerArt, DegenerateDirectionsFallBack) {
  using tovrin_behavior::geom::Vec2;
  // A turn has no fallback direction: zero or NaN gives no marks at all, unlike the kinds below,
  // which go to a default.
  EXPECT_TRUE(art_of_kind(PaintedCursor::Turn{Vec2{0, 0}}).empty()) << "a turn without a direction";
  EXPECT_TRUE(art_of_kind(PaintedCursor::Turn{Vec2{NAN_F, 1}}).empty());
  EXPECT_FALSE(art_of_kind(PaintedCursor::Turn{Vec2{0, -1}}).empty());
  // Distort falls back to the up-left diagonal, skew to the horizontal, the arrow to its rest.
  EXPECT_EQ(art_of_kind(PaintedCursor::Distort{Vec2{0, 0}}), art_of_kind(PaintedCursor::Distort{Vec2{-1, -1}}));
  // An infinite direction can't be normalised, so it must end up at the same fallback as a zero
  // one.
  EXPECT_EQ(art_of_kind(PaintedCursor::Distort{Vec2{INF_F, 0}}), art_of_kind(PaintedCursor::Distort{Vec2{0, 0}}));
  // Comparing with {5, 0} also shows that only the direction counts and not its length.
  EXPECT_EQ(art_of_kind(PaintedCursor::Skew{Vec2{0, 0}}), art_of_kind(PaintedCursor::Skew{Vec2{5, 0}}));
  EXPECT_EQ(art_of_kind(PaintedCursor::Arrow{Vec2{0, 0}, false}), art_of_kind(PaintedCursor::Arrow{std::nullopt, false}));
  // Guards the check above it: if the direction were ignored altogether, the fallback would match
  // for the wrong reason.
  EXPECT_NE(art_of_kind(PaintedCursor::Arrow{Vec2{1, 0}, false}), art_of_kind(PaintedCursor::Arrow{std::nullopt, false}));
  EXPECT_TRUE(art_of_kind(PaintedCursor::Hidden{}).empty());
}

TEST(PointerArt, DistortIsAnArrowheadWithItsTipOnTheHotSpot) {
  const Art a = art_of_kind(PaintedCursor::Distort{{1, 0}});
  // Two polygons, both checked in the loop. Their first point has to be the tip, so the order of
  // the points matters here.
  ASSERT_EQ(a.marks.size(), 2U);
  for (const Mark& m : a.marks) {
    const auto& p = std::get<art::Polygon>(m.v);
    EXPECT_EQ(p.points.front(), (gui::Pos2{0, 0}));
    EXPECT_EQ(p.width, 0.0F) << "no outline";
    // The direction is {1, 0} and the tip is at the origin, so the rest of the shape must lie at
    // or to the left of x = 0.
    for (const auto q : p.points) EXPECT_LE(q.x, 0.0F) << "it points along the direction";
  }
}

TEST(PointerArt, BareShapesKeepTheirCrossAndBadgeButNoOutline) {
  const CursorBadge add{CursorBadge::Kind::Add};
  const Art ringed = art_of({12.0F, false, add});
  const Art bare = art_of({12.0F, false, add}, true);
  EXPECT_EQ(count_of<art::Ring>(ringed), 2U) << "halo and ink";
  EXPECT_EQ(count_of<art::Ring>(bare), 0U);
  // The bare circle: the ±3 cross (twice two segments) and the badge (twice two).
  EXPECT_EQ(count_of<art::Segment>(bare), 8U);
  // Here the four segments are the badge alone: two strokes, each drawn as halo and ink.
  EXPECT_EQ(count_of<art::Segment>(ringed), 4U) << "no cross without centre";

  // The first ring has a single point and can't form a line; the second is a proper triangle. The
  // flag after them asks for no centre cross.
  PaintedCursor::Outline outline{{{{0, 0}}, {{-10, -10}, {10, -10}, {0, 10}}}, false, std::nullopt};
  const Art drawn = art_of_kind(outline);
  ASSERT_EQ(drawn.marks.size(), 2U) << "the one-point ring is skipped";
  EXPECT_TRUE(std::get<art::Polyline>(drawn.marks[0].v).closed);
  // A halo is one pen width wider on either side, so it measures three widths to the ink's one. It
  // comes first so that the ink lies on top.
  EXPECT_EQ(std::get<art::Polyline>(drawn.marks[0].v).width, 3.0F * std::get<art::Polyline>(drawn.marks[1].v).width);
  // Two strokes of the cross, each as halo and ink, make the four marks; neither ring of the
  // outline is drawn.
  EXPECT_EQ(pa::pointer_art(style_support::palevo(), false, {outline}, false, true).marks.size(), 4U)
      << "bare: the cross alone";
}

TEST(PointerArt, PensWithoutHaloAddEachLineOnce) {
  pa::Pen pen;
  pen.ink = {10, 20, 30, 255};
  pen.width = 1.5F;
  // A clear halo means that none is drawn, so the plus sign is just its two ink strokes.
  pen.halo = {};
  pa::badge(pen, {CursorBadge::Kind::Add}, 0, 0);
  ASSERT_EQ(pen.art.marks.size(), 2U);
  EXPECT_EQ(std::get<art::Segment>(pen.art.marks[0].v).width, 1.5F);

  pa::Pen haloed = pen;
  // The copy brings along the two marks already drawn, so they are cleared before the badge is
  // added again; otherwise the count would be six.
  haloed.art = {};
  haloed.halo = {255, 255, 255, 255};
  pa::badge(haloed, {CursorBadge::Kind::Add}, 0, 0);
  ASSERT_EQ(haloed.art.marks.size(), 4U);
  EXPECT_EQ(std::get<art::Segment>(haloed.art.marks[0].v).width, 2.0F * 1.5F + 1.5F) << "halo first, wider";
  EXPECT_EQ(std::get<art::Segment>(haloed.art.marks[0].v).colour, haloed.halo);
  // The last mark is ink. If a halo came after it, the halo would cover part of the ink.
  EXPECT_EQ(std::get<art::Segment>(haloed.art.marks[3].v).colour, haloed.ink);
}

TEST(PointerArt, OnlyHorizontalBadgesTurnInAMirroredPen) {
  // The pen has no halo, so each stroke appears once and the mirrored and plain arts can be
  // compared mark by mark.
  const auto marks = [](CursorBadge::Kind k, bool mirrored) {
    pa::Pen pen;
    pen.ink = {0, 0, 0, 255};
    pen.mirrored = mirrored;
    pa::badge(pen, {k}, 0, 0);
    return pen.art;
  };
  // Mirrors about x = 0, which is right because the badges are drawn at the origin. It takes every
  // mark to be a segment; std::get throws if one of these badges uses another kind.
  const auto flipped = [](Art a) {
    for (Mark& m : a.marks) {
      auto& s = std::get<art::Segment>(m.v);
      s.a.x = -s.a.x;
      s.b.x = -s.b.x;
    }
    return a;
  };
  for (const auto k : {CursorBadge::Kind::Arrow, CursorBadge::Kind::Continue}) {
    EXPECT_EQ(marks(k, true), flipped(marks(k, false))) << static_cast<int>(k);
    // Shows that the badge isn't symmetric. For a symmetric one the mirror check above would pass
    // even if the pen's flag did nothing.
    EXPECT_NE(marks(k, true), marks(k, false)) << static_cast<int>(k);
  }
  // Every other kind up to Corner must ignore the mirrored flag. A kind that should turn belongs
  // in the list above and in the skip below.
  for (int k = 0; k <= static_cast<int>(CursorBadge::Kind::Corner); ++k) {
    const auto kind = static_cast<CursorBadge::Kind>(k);
    if (kind == CursorBadge::Kind::Arrow || kind == CursorBadge::Kind::Continue) continue;
    EXPECT_EQ(marks(kind, true), marks(kind, false)) << k;
  }
}

TEST(PointerArt, ToolsAndHands) {
  const CursorBadge copy{CursorBadge::Kind::Copy};
  // An unknown icon leaves the badge alone, at the icon rect's far corner.
  const Art unknown = art_of_kind(PaintedCursor::Tool{{"no-such-icon"}, {12, 12}, copy});
  ASSERT_FALSE(unknown.empty());
  EXPECT_EQ(count_of<art::Icon>(unknown), 0U);
  // The copy badge consists of frames only, so equal counts mean that nothing of the missing icon
  // was left behind.
  EXPECT_EQ(count_of<art::Frame>(unknown), unknown.marks.size());
  const Art known = art_of_kind(PaintedCursor::Tool{{"eyedropper"}, {0, 24}, std::nullopt});
  ASSERT_EQ(count_of<art::Icon>(known), 9U) << "eight halo copies and the icon";
  // The icon itself is the last mark, painted over its eight halo copies.
  const auto& last = std::get<art::Icon>(known.marks.back().v);
  const float s = style_support::palevo().tokens->size.icon.md;
  EXPECT_EQ(last.rect, (gui::Rect{{0, -s}, {s, 0}})) << "the hot spot at the icon's bottom-left";

  const Art open = art_of_kind(PaintedCursor::Hand{});
  const Art closed = art_of_kind(PaintedCursor::Hand{}, false, true);
  EXPECT_NE(open, closed);
  EXPECT_EQ(count_of<art::Block>(open), 2U) << "halo palm, ink palm";
  // Each capsule has a disc at both ends, so five capsules make ten discs, doubled by the halo
  // pass and the ink pass.
  EXPECT_EQ(count_of<art::Disc>(open), 20U) << "five capsules twice";
}

// crisp_pixels turns a line given in points into a rectangle of whole physical pixels, or into
// nothing when there is no line to draw.
TEST(PointerArt, CrispLinesSitOnWholePixels) {
  const gui::Color32 ink{0, 0, 0, 255};
  struct Case {
    std::string name;
    art::Crisp line;
    float ppp;
    std::optional<gui::Rect> want;
  };
  // In the first case a line at x = 0.3 fills exactly the pixel from 0 to 1 instead of straddling
  // two. In the second, 1.5 points at density 2 are three pixels, from -1 to 2, and the ends at ±8
  // become ±16. The last four must give no rectangle at all, including the NaN density, which
  // ordinary comparisons let slip through.
  const std::vector<Case> cases = {
      {"one pixel wide at 1x", {{0.3F, -8}, {0.3F, 8}, 1.0F, ink}, 1.0F, gui::Rect{{0, -8}, {1, 8}}},
      {"1.5 points at 2x: three pixels", {{0, -8}, {0, 8}, 1.5F, ink}, 2.0F, gui::Rect{{-1, -16}, {2, 16}}},
      {"horizontal", {{-3, 8}, {3, 8}, 1.0F, ink}, 1.0F, gui::Rect{{-3, 8}, {3, 9}}},
      {"no width", {{0, -8}, {0, 8}, 0.0F, ink}, 1.0F, std::nullopt},
      {"transparent", {{0, -8}, {0, 8}, 1.0F, {}}, 1.0F, std::nullopt},
      {"no density", {{0, -8}, {0, 8}, 1.0F, ink}, 0.0F, std::nullopt},
      {"density not a number", {{0, -8}, {0, 8}, 1.0F, ink}, NAN_F, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(art::crisp_pixels(c.line, c.ppp), c.want) << c.name;
}

TEST(PointerArtRaster, SizeAndHotSpotFollowTheFarthestBound) {
  // Reaches exactly 8 points from the hot spot: h = ceil(8 · 2 + 1) = 17.
  const Art eight{{Mark{art::Disc{{0, 0}, 8.0F, {0, 0, 0, 255}}}}};
  // With h = 17 the side is 2 * 17 + 1 = 35, so a limit of 35 is just enough and 34 below is
  // refused. The image is not shrunk to fit.
  const auto image = eight.rasterise(35, 2.0F);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, (std::array<std::uint16_t, 2>{35, 35}));
  EXPECT_EQ(image->hot_spot, (std::array<std::uint16_t, 2>{17, 17}));
  ASSERT_TRUE(image->pixels);
  EXPECT_EQ(image->pixels->size, (std::array<std::size_t, 2>{35, 35}));
  // Row 17, column 17 is the hot spot, which is also the centre of the disc.
  EXPECT_EQ(image->pixels->pixels[17 * 35 + 17], (gui::Color32{0, 0, 0, 255})) << "a covered pixel keeps its colour";
  EXPECT_EQ(image->pixels->pixels[0], gui::Color32{}) << "outside the disc";
  EXPECT_FALSE(eight.rasterise(34, 2.0F)) << "one pixel too many";
  EXPECT_FALSE(eight.rasterise(0, 2.0F));

  // Off-centre art still centres the image on the hot spot.
  const Art lopsided{{Mark{art::Segment{{0, 0}, {0, 20}, 2.0F, {0, 0, 0, 255}}}}};
  const auto l = lopsided.rasterise(2048, 1.0F);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->hot_spot[0] * 2 + 1, l->size[0]);
  // The farthest reach is 20 plus half the width, so 21; h = ceil(21 * 1 + 1) = 22 and the side is
  // 45. The art extends only downwards, but the image grows equally on all sides.
  EXPECT_EQ(l->size[0], 45);
}

// The limit of 2048 is generous, so in most rows it is the missing marks, the scale or the bounds
// that cause the refusal, not a tight limit.
TEST(PointerArtRaster, DeclinesBeforeMakingAnything) {
  const Art eight{{Mark{art::Disc{{0, 0}, 8.0F, {0, 0, 0, 255}}}}};
  struct Case {
    std::string name;
    Art art;
    float scale;
  };
  // The radius of 1e30 is finite, so a check for infinity alone would let it through; its size has
  // to be compared with the limit before it is turned into an integer. The NaN radius must not be
  // dropped silently when the bounds are taken.
  const std::vector<Case> cases = {
      {"no marks", Art{}, 1.0F},
      {"scale 0", eight, 0.0F},
      {"negative scale", eight, -1.0F},
      {"scale not a number", eight, NAN_F},
      {"infinite scale", eight, INF_F},
      {"huge bounds", Art{{Mark{art::Disc{{0, 0}, 1e30F, {0, 0, 0, 255}}}}}, 1.0F},
      {"infinite bounds", Art{{Mark{art::Segment{{0, 0}, {INF_F, 0}, 1.0F, {0, 0, 0, 255}}}}}, 1.0F},
      {"bounds not a number", Art{{Mark{art::Ring{{0, 0}, NAN_F, {0, 0, 0, 255}, 4.0F}}}}, 1.0F},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.art.rasterise(2048, c.scale)) << c.name;
}

// Clear marks still have bounds, so they give an image, unlike an art with no marks, which is
// declined. Here h = ceil(5 + 1) = 6 and the side is 13.
TEST(PointerArtRaster, TransparentArtGivesAZeroedImageOfItsSize) {
  const Art clear{{Mark{art::Segment{{-4, 0}, {4, 0}, 2.0F, {}}}}};
  const auto image = clear.rasterise(255, 1.0F);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, (std::array<std::uint16_t, 2>{13, 13})) << "reach 5: the line's end and half its width";
  for (const auto p : image->pixels->pixels) ASSERT_EQ(p, gui::Color32{});
}

TEST(PointerArtRaster, ColoursComeOutStraight) {
  // A translucent red disc over an opaque crisp line: edge pixels are anti-aliased, inner ones
  // carry the straight colour back.
  const gui::Color32 half_red = tovrin_ui_contract::runtime::theme::color::premultiply(tovrin_theme::color::Rgba::rgba(200, 40, 20, 128));
  // The line comes first, so the disc is painted over it. Swapping the two would leave the centre
  // pixel opaque but untested for blending.
  const Art a{{Mark{art::Crisp{{0, -6}, {0, 6}, 1.0F, {0, 0, 255, 255}}}, Mark{art::Disc{{0, 0}, 5.0F, half_red}}}};
  const auto image = a.rasterise(255, 2.0F);
  ASSERT_TRUE(image);
  const auto& px = image->pixels->pixels;
  const std::size_t n = image->size[0];
  const std::size_t h = image->hot_spot[0];
  const gui::Color32 centre = px[h * n + h];
  EXPECT_EQ(centre.a, 255) << "over the opaque line";
  // Four pixels are two points at scale 2. That is clear of the line, which is two pixels wide,
  // and well inside the disc's radius of ten pixels, so only the disc counts here.
  const gui::Color32 beside = px[h * n + h + 4];
  EXPECT_NEAR(beside.a, 128, 1);
  // Red 200 at alpha 128 is stored as 100, and 100 * 255 / 128 comes back as 199, hence the
  // allowance of 2. Without the division the value would be about 100.
  EXPECT_NEAR(beside.r, 200, 2);
  EXPECT_NEAR(beside.g, 40, 2);
  EXPECT_NEAR(beside.b, 20, 2);
  bool edge = false;
  for (const auto p : px) {
    // A fully clear pixel must be zero in all channels. An alpha between 0 and 128 can only come
    // from the disc's rim, since its inside is at about 128 and the line is opaque.
    if (p.a == 0) {
      ASSERT_EQ(p, gui::Color32{}) << "no colour without alpha";
    } else if (p.a < 128) {
      edge = true;
    }
  }
  EXPECT_TRUE(edge) << "the disc's rim is anti-aliased";
}

TEST(PointerArtRaster, ArtsCompareAsCursorArtByValue) {
  const Art a = art_of_kind(PaintedCursor::Crosshair{});
  const Art b = art_of_kind(PaintedCursor::Crosshair{});
  const auto copy = a.clone();
  // The copy is compared with an art that was built separately, so the match has to come from
  // equal contents and not from a shared object.
  EXPECT_TRUE(copy->same_as(b));
  EXPECT_EQ(copy->type(), b.type());
  // A different art of the same type must not match, so the type alone is not enough for same_as.
  EXPECT_FALSE(copy->same_as(art_of_kind(PaintedCursor::IBeam{})));
}

}  // namespace
}  // namespace pointer_art_test
