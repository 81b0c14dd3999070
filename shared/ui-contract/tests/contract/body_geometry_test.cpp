// The container engine's pure geometry: padding, frame and inner rectangle, given axes, region
// sums, limits of moving and resizing, the measuring facts' equality, region layout of a body,
// label room, scroll bars, clamping and the jump queue.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_theme/tokens.hpp>
#include <tovrin_ui_contract/contract/body/hooks.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_testing/harness.hpp>

namespace tovrin_ui_contract::contract::body {
namespace body_geometry_test {
namespace {

using container::Axes;
using container::Bars;
using container::ContainerProps;
using container::EndRegion;
using container::FooterPlace;
using container::FooterRegion;
using container::GutterSides;
using container::HeaderRegion;
using container::PadAxes;
using container::Scroll;
using mount::Mount;
using regions::RegionSizes;

// An open-ended room or frame is passed as INF, and a missing or broken number as NaN. NaN is
// unequal even to itself, so the tests look at the finite result it leads to, or use EXPECT_NE or
// std::isnan.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The paddings, gaps and strokes set here all differ, so an expected number shows which token it
// came from: 8 can only be the regular padding by itself, 3 the thick stroke.
Tokens tokens() {
  Tokens t{};
  t.space.pad.control = 4;
  t.space.pad.regular = 8;
  t.space.pad.dialog = 10;
  t.space.pad.roomy = 12;
  t.space.gap.tight = 2;
  t.space.gap.row = 6;
  t.stroke.thick = 3;
  t.stroke.thin = 1;
  return t;
}

// The props are copied into a shared constant object, so a later change to `p` does not reach
// hooks already built. Tests that alter the props call this again, and must then set fields such
// as `end_gap` anew because the new BodyHooks starts from its defaults.
BodyHooks hooks(const ContainerProps& p) {
  BodyHooks h;
  h.props = std::make_shared<const ContainerProps>(p);
  return h;
}

ContainerProps single_row() {
  ContainerProps p;
  p.layout.value = layout::body::BodyLayout::Row{};
  return p;
}

// The result is the padding of one side on x and y, not the sum of both sides; an axis left out by
// PadAxes gets 0.
TEST(BodyPadding, StepsAndAxes) {
  struct Case {
    std::uint8_t pad;
    PadAxes axes;
    gui::Vec2 want;
  };
  // Steps 1 to 5 land on the tight gap 2 and the paddings 4, 8, 10 and 12 from tokens(). Step 9
  // gives the same 2 as step 1.
  const Case cases[] = {
      {0, PadAxes::Both, {0, 0}},      {1, PadAxes::Both, {2, 2}},   {2, PadAxes::Both, {4, 4}},
      {3, PadAxes::Vertical, {0, 8}},  {4, PadAxes::Horizontal, {10, 0}}, {5, PadAxes::Both, {12, 12}},
      {6, PadAxes::Both, {30, 30}},    {9, PadAxes::Both, {2, 2}},
  };
  for (const Case& c : cases) {
    ContainerProps p;
    p.with_pad(c.pad, c.axes);
    // The pad is a std::uint8_t, which a stream prints as a character; the cast makes the failure
    // message show a number.
    EXPECT_EQ(hooks(p).padding(tokens()), c.want) << int(c.pad) << "/" << static_cast<int>(c.axes);
  }
}

// When a row's height is given, its vertical padding falls away: step 3 gives {8, 0} instead of
// {8, 8}. Scrolling along the vertical axis brings it back.
TEST(BodyPadding, GivenHeightRowPadsHorizontallyUnlessItScrollsVertically) {
  auto padded = [](ContainerProps p) {
    p.with_pad(3);
    // Both flags must be set on the hooks after they are built, since they are state of the
    // running body and not part of the props.
    BodyHooks h = hooks(p);
    h.height_given = true;
    h.height_fill_companion = true;
    return h.padding(tokens());
  };
  EXPECT_EQ(padded(single_row()), (gui::Vec2{8, 0}));
  // without_scroll is called first and with_scroll second, yet the result is that of an unscrolled
  // row: the refusal holds whatever is set after it.
  EXPECT_EQ(padded(single_row().without_scroll().with_scroll(Scroll{})), (gui::Vec2{8, 0})) << "no_scroll wins";
  EXPECT_EQ(padded(single_row().with_scroll(Scroll{})), (gui::Vec2{8, 8}));
  // Scrolling sideways only does not count, so the vertical padding stays 0.
  Scroll sideways;
  sideways.axes = Axes::Horizontal;
  EXPECT_EQ(padded(single_row().with_scroll(sideways)), (gui::Vec2{8, 0}));
  // A layer can ask for scrolling through its overlay settings alone; the container's own scroll
  // setting is left unset here and the row still keeps {8, 8}.
  overlay::props::Overlay o;
  o.scroll = true;
  EXPECT_EQ(padded(single_row().with_mount(Mount::layer(o))), (gui::Vec2{8, 8})) << "a scrolling layer";
  ContainerProps column;
  EXPECT_EQ(padded(column), (gui::Vec2{8, 8})) << "a column keeps its axes";
}

// A caption takes the place of the top padding and is not added to it. With padding 8 and caption
// 28 the frame adds 28 + 8 = 36 in height, not 44, and the inner rectangle starts at y 28. Without
// a caption it is 8 + 8 = 16.
TEST(BodyFrame, CaptionBandAndInnerRectangle) {
  ContainerProps p;
  p.with_pad(3);
  const BodyHooks h = hooks(p);
  EXPECT_EQ(h.frame_size(tokens(), 28.0F), (gui::Vec2{16, 36}));
  EXPECT_EQ(h.frame_size(tokens(), 0.0F), (gui::Vec2{16, 16}));
  const gui::Rect frame{{0, 0}, {200, 100}};
  EXPECT_EQ(h.inner_rect(tokens(), frame, 28.0F), (gui::Rect{{8, 28}, {192, 92}}));
  EXPECT_EQ(h.inner_rect(tokens(), frame, NaN), (gui::Rect{{8, 8}, {192, 92}})) << "a NaN caption is no caption";
}

// An axis is given when its size comes from outside the body rather than from its content. The
// pair is width first, then height.
TEST(BodyGivenAxes, ByMountFillAndEnvironment) {
  struct Case {
    const char* name;
    Mount mount;
    props::Fill fill;
    GivenFlags flags;
    bool fills_mount;
    bool width;
    bool height;
  };
  // A pane is given the axis that runs along its edge: height for a pane at the start side, width
  // for one at the top.
  mount::Pane side_pane;
  side_pane.own_ui = true;
  side_pane.side = mount::Pane::Side::Start;
  mount::Pane top_pane = side_pane;
  top_pane.side = mount::Pane::Side::Top;
  // Flags can take away what Fill::Both asks for: a label column drops the width, and the
  // by-content flags drop their own axis. A layer ignores its fill and is given both axes only
  // through `fills_mount`.
  const Case cases[] = {
      {"fixed", Mount::inline_(), props::Fill::None, {.fixed = true}, false, true, true},
      {"inline natural", Mount::inline_(), props::Fill::None, {}, false, false, false},
      {"inline fills", Mount::inline_(), props::Fill::Both, {}, false, true, true},
      {"inline width only", Mount::inline_(), props::Fill::Width, {}, false, true, false},
      {"inline label column", Mount::inline_(), props::Fill::Both, {.label_column = true}, false, false, true},
      {"inline by content", Mount::inline_(), props::Fill::Both, {.width_by_content = true, .height_by_content = true}, false, false, false},
      {"side pane", Mount::pane(side_pane), props::Fill::None, {}, false, false, true},
      {"top pane", Mount::pane(top_pane), props::Fill::None, {}, false, true, false},
      {"layer", Mount::layer({}), props::Fill::Both, {}, false, false, false},
      {"layer fills", Mount::layer({}), props::Fill::None, {}, true, true, true},
      {"window content", Mount::window_content({}), props::Fill::None, {}, false, true, true},
      {"full window", Mount::full_window(), props::Fill::None, {}, true, true, true},
  };
  for (const Case& c : cases) {
    ContainerProps p;
    p.with_mount(c.mount).with_fill(c.fill);
    BodyHooks h = hooks(p);
    h.fills_mount = c.fills_mount;
    EXPECT_EQ(h.given_axes(c.flags), std::make_pair(c.width, c.height)) << c.name;
  }
  // with_fill returns the props themselves, so the flag is set on `bar` and not on a copy.
  ContainerProps bar = single_row();
  bar.with_fill(props::Fill::Width).in_bar_check = true;
  // Inside a bar the width is no longer given although the fill asks for it; the height still
  // comes from the row line.
  EXPECT_EQ(hooks(bar).given_axes({.in_bar = true, .row_line = true}), std::make_pair(false, true));
  EXPECT_EQ(hooks(bar).given_axes({.row_line = true}), std::make_pair(true, true)) << "a row line gives the row's height";
}

// regions_size takes the sizes of content, header, footer and end column in that order and returns
// the room they need together. Each block below builds fresh hooks and sets only the gaps it
// needs.
TEST(BodyRegionsSize, FooterKindsEndColumnAndHeaders) {
  ContainerProps p;
  p.with_footer(FooterRegion{.place = FooterPlace::Docked});
  BodyHooks h = hooks(p);
  EXPECT_EQ(h.regions_size({100, 50}, {}, {80, 20}, {}), (gui::Vec2{100, 50})) << "a docked footer takes no room";

  // Width is 100 + gap 4 + the wider of footer 30 and end 40 = 144. Height is the larger of the
  // content and the stacked column 20 + 10 = 30, so content 50 gives 50 and content 10 gives 30.
  p.with_footer(FooterRegion{.place = FooterPlace::EndBottom}).with_end(EndRegion{});
  h = hooks(p);
  h.end_gap = 4;
  EXPECT_EQ(h.regions_size({100, 50}, {}, {30, 20}, {40, 10}), (gui::Vec2{144, 50})) << "the footer joins the end column";
  EXPECT_EQ(h.regions_size({100, 10}, {}, {30, 20}, {40, 10}), (gui::Vec2{144, 30}));

  // A footer in its default place runs under content and end column together. Width is the larger
  // of 100 + 4 + 40 = 144 and 300; height is the taller of 50 and 60, plus 20 = 80.
  ContainerProps plain;
  plain.with_footer(FooterRegion{}).with_end(EndRegion{});
  h = hooks(plain);
  h.end_gap = 4;
  EXPECT_EQ(h.regions_size({100, 50}, {}, {300, 20}, {40, 60}), (gui::Vec2{300, 80}));

  // A header above adds its height and the space around it: offset 2 + header 30 + rule 1 + gap 8
  // + content 50 = 91. The width is the wider of the two, 150.
  ContainerProps headed;
  headed.with_header(HeaderRegion{});
  h = hooks(headed);
  h.header_gap = 8;
  h.rules.header_rule = 1;
  h.rules.top_offset = 2;
  EXPECT_EQ(h.regions_size({100, 50}, {150, 30}, {}, {}), (gui::Vec2{150, 91}));
  // Half open, only the header gap shrinks, from 8 to 4, which gives 87; the content's 50 is
  // counted in full.
  h.open_fraction = 0.5F;
  EXPECT_EQ(h.regions_size({100, 50}, {150, 30}, {}, {}), (gui::Vec2{150, 87}));

  // Beside the content the widths add up with `base_gap`, 120 + 8 + 100 = 228, and the taller of
  // the two sets the height.
  ContainerProps side;
  side.with_header(HeaderRegion{.side = true});
  h = hooks(side);
  h.base_gap = 8;
  EXPECT_EQ(h.regions_size({100, 50}, {120, 70}, {}, {}), (gui::Vec2{228, 70}));
}

// A move never changes the size. The 30 by 30 rectangle would reach x 90 to 120 and y -40 to -10,
// and is pushed back to x 70 to 100 and y 0 to 30.
TEST(BodyLimits, MoveKeepsInsideWithStartEdgesWinning) {
  size::Limits l;
  l.bounds = gui::Rect{{0, 0}, {100, 100}};
  EXPECT_EQ(size::Limits::moved(l, {{10, 10}, {40, 40}}, {80, -50}), (gui::Rect{{70, 0}, {100, 30}}));
  // At width 150 it cannot fit into 100, so the left edge is held at 0 and the right edge sticks
  // out.
  EXPECT_EQ(size::Limits::moved(l, {{10, 10}, {160, 40}}, {5, 0}), (gui::Rect{{0, 10}, {150, 40}})) << "wider than the bounds";
  // Only the x bounds are NaN here, so x moves freely by 500 while the y bounds still apply.
  l.bounds = gui::Rect{{NaN, 0}, {NaN, 100}};
  EXPECT_EQ(size::Limits::moved(l, {{10, 10}, {40, 40}}, {500, 0}), (gui::Rect{{510, 10}, {540, 40}})) << "a NaN bound is ignored";
}

// `dx` and `dy` name the dragged edge: 1 is right or bottom, -1 is left or top, 0 leaves the axis
// alone. The opposite edge stays put.
TEST(BodyLimits, ResizeByEdge) {
  size::Limits l;
  l.least = {50, 40};
  l.most = {300, 200};
  l.bounds = gui::Rect{{0, 0}, {400, 250}};
  const gui::Rect r{{100, 100}, {200, 200}};
  struct Case {
    int dx;
    int dy;
    gui::Vec2 off;
    gui::Rect want;
  };
  // In the first case the offset 99 on y is ignored because `dy` is 0. Dragging the right edge by
  // -90 would leave a width of 10, so it stops at 100 + 50 = 150; dragging the left edge by 80
  // stops at 200 - 50 = 150.
  const Case cases[] = {
      {1, 0, {30, 99}, {{100, 100}, {230, 200}}},
      {1, 0, {-90, 0}, {{100, 100}, {150, 200}}},    // least width
      {1, 0, {500, 0}, {{100, 100}, {400, 200}}},    // bounds before the largest size
      {-1, 0, {80, 0}, {{150, 100}, {200, 200}}},    // from the left toward the right stops at the least
      {-1, 0, {-500, 0}, {{0, 100}, {200, 200}}},
      {0, 1, {0, 100}, {{100, 100}, {200, 250}}},
      {-1, -1, {-20, -30}, {{80, 70}, {200, 200}}},
  };
  for (const Case& c : cases) EXPECT_EQ(size::Limits::resized(l, r, c.dx, c.dy, c.off), c.want) << c.dx << "," << c.dy;
  // NaN limits are no limits: both edges simply follow the offset of 10.
  size::Limits nan;
  nan.least = {NaN, NaN};
  nan.most = {NaN, NaN};
  EXPECT_EQ(size::Limits::resized(nan, r, 1, 1, {10, 10}), (gui::Rect{{100, 100}, {210, 210}}));
  // The least size of 300 does not fit between 100 and the bound at 250. The rectangle still grows
  // to 400, even with a zero offset, and its top left corner stays.
  size::Limits over;
  over.least = {300, 300};
  over.bounds = gui::Rect{{0, 0}, {250, 250}};
  EXPECT_EQ(size::Limits::resized(over, r, 1, 1, {0, 0}), (gui::Rect{{100, 100}, {400, 400}})) << "the least size wins";
}

// Comparison goes field by field, and an optional field matches when both are absent or both hold
// equal values. A NaN makes two records differ even if they were copied from each other, so such a
// record always counts as changed.
TEST(BodyRecords, EqualityOfFactsAndWindowRecords) {
  size::EnvFacts a;
  a.floats[1] = 3.0F;
  size::EnvFacts b = a;
  EXPECT_EQ(a, b);
  b.floats[1] = NaN;
  EXPECT_NE(a, b);
  a.floats[1] = NaN;
  EXPECT_NE(a, b) << "a NaN never equals";
  // The NaN is cleared on both sides first, so the row line alone accounts for the difference that
  // follows.
  a.floats[1] = std::nullopt;
  b.floats[1] = std::nullopt;
  b.row_line = runtime::env::values::RowLine{};
  EXPECT_NE(a, b);

  window::WindowMode m;
  window::WindowMode n;
  EXPECT_EQ(m, n);
  n.move = window::WindowMove{};
  EXPECT_NE(m, n) << "absent equals only absent";
  m.move = window::WindowMove{};
  EXPECT_EQ(m, n);
  m.move->start[2] = NaN;
  n.move->start[2] = NaN;
  EXPECT_NE(m, n);
  HeaderRegion h;
  HeaderRegion g;
  // The pair holds only false and 0, yet it differs from no pair at all: presence counts, not just
  // the values.
  g.gutters = std::make_pair(false, std::uint8_t{0});
  EXPECT_NE(h, g) << "an absent pair differs from a present one";
}

TEST(BodyRecords, RoundingEdgeCodesAndPlatformChanges) {
  // Values snap to the nearest 1/32, with halves going away from zero. 10.02 x 32 = 320.64 becomes
  // 321, or 10.03125; 10.01 x 32 = 320.32 becomes 320; 10.015625 x 32 is exactly 320.5 and goes to
  // 321, or to -321 when negative.
  EXPECT_EQ(size::round32(10.02F), 10.03125F);
  EXPECT_EQ(size::round32(10.01F), 10.0F);
  EXPECT_EQ(size::round32(10.015625F), 10.03125F);
  EXPECT_EQ(size::round32(-10.015625F), -10.03125F);
  // The grip table and edge_of state the same mapping twice, so a change to a grip's direction or
  // handle has to be made in both.
  for (std::uint8_t g = 0; g < 8; ++g) {
    EXPECT_EQ(window::edge_of(window::GRIPS[g].dx, window::GRIPS[g].dy), window::GRIPS[g].handle) << int(g);
  }
  const gui::Rect r{{100, 100}, {200, 200}};
  struct Case {
    gui::Rect after;
    window::Handle edge;
  };
  using H = window::Handle;
  // The handle follows from which edges moved. If the size stays 100 by 100 it is a move; if top
  // and right changed while left and bottom stayed, as in {100, 90} to {220, 200}, it is TopRight.
  const Case cases[] = {
      {{{110, 90}, {210, 190}}, H::Move},        {{{100, 100}, {220, 200}}, H::Right},
      {{{100, 90}, {220, 200}}, H::TopRight},    {{{100, 100}, {220, 230}}, H::BottomRight},
      {{{90, 100}, {200, 200}}, H::Left},        {{{90, 80}, {200, 200}}, H::TopLeft},
      {{{90, 100}, {200, 230}}, H::BottomLeft},  {{{100, 80}, {200, 200}}, H::Top},
      {{{100, 100}, {200, 230}}, H::Bottom},
  };
  for (const Case& c : cases) EXPECT_EQ(window::classify(r, c.after), c.edge);
}

// ---- Region layout ----

regions::RegionRecord lay(const BodyHooks& h, gui::Rect frame, const RegionSizes& sizes, bool rtl = false,
                          float avail_w = 400, float avail_h = 300, bool outside = true) {
  // The default room of 400 by 300 equals the frame most callers pass, so a test names these
  // arguments only when the room itself matters.
  return h.regions(frame, rtl, sizes, 0, 0, avail_w, avail_h, outside);
}

TEST(BodyRegions, HeaderRuleAndGap) {
  ContainerProps p;
  p.with_header(HeaderRegion{.rule = true});
  BodyHooks h = hooks(p);
  h.height_given = true;
  h.width_given = true;
  h.header_gap = 8;
  h.rules.header_rule = 1;
  // The content starts below header 30, rule 1 and gap 8, at 39. The rule lies directly under the
  // header, at y 30 to 31, in slot 1 of `rules`; the unused slot 0 holds NO_EDGE.
  const auto r = lay(h, {{0, 0}, {400, 300}}, {.header = gui::Vec2{400, 30}});
  EXPECT_EQ(r.header, (gui::Rect{{0, 0}, {400, 30}}));
  EXPECT_EQ(r.content.min.y, 39.0F);
  EXPECT_EQ(r.content.max.y, 300.0F);
  EXPECT_EQ(r.rules[1], (regions::Rule{{{0, 30}, {400, 31}}, regions::Edge::Top}));
  EXPECT_EQ(r.rules[0].edge, regions::NO_EDGE);

  // With a header of no height the gap of 8 goes but the rule's 1 stays, so the content starts at
  // 1.
  const auto empty = lay(h, {{0, 0}, {400, 300}}, {.header = gui::Vec2{400, 0}});
  EXPECT_EQ(empty.header.height(), 0.0F);
  EXPECT_EQ(empty.content.min.y, 1.0F) << "no header gap without a header height";
}

// The content starts at 120 + `base_gap` 8 = 128. Right to left mirrors this: the header takes x
// 280 to 400 and the content ends at 280 - 8 = 272.
TEST(BodyRegions, SideHeaderBothDirections) {
  ContainerProps p;
  p.with_header(HeaderRegion{.rule = true, .side = true});
  BodyHooks h = hooks(p);
  h.width_given = true;
  h.height_given = true;
  h.base_gap = 8;
  h.rules.header_rule = 1;
  const RegionSizes sizes{.header = gui::Vec2{120, 30}};
  const auto ltr = lay(h, {{0, 0}, {400, 300}}, sizes);
  EXPECT_EQ(ltr.header.min.x, 0.0F);
  EXPECT_EQ(ltr.header.max.x, 120.0F);
  EXPECT_EQ(ltr.content.min.x, 128.0F);
  EXPECT_EQ(ltr.content.max.x, 400.0F);
  EXPECT_EQ(ltr.rules[1].edge, regions::NO_EDGE) << "no header rule beside the content";
  const auto rtl = lay(h, {{0, 0}, {400, 300}}, sizes, true);
  EXPECT_EQ(rtl.header, (gui::Rect{{280, 0}, {400, 30}}));
  EXPECT_EQ(rtl.content.max.x, 272.0F);
}

// The header's two boundaries stand relative to the frame: down it for a header above the content,
// from the start edge for one beside it.
TEST(BodyHeaderParts, BoundariesFromTheFrame) {
  // The frame stands away from the origin so that absolute and relative positions cannot be mixed
  // up. Above, 104 - 100 = 4 and 134 - 100 = 34; beside and right to left, distances count from
  // the right edge, 450 - 330 = 120.
  const gui::Rect frame{{50, 100}, {450, 400}};
  struct Case {
    const char* name;
    gui::Rect header;
    bool beside;
    bool rtl;
    regions::HeaderParts want;
  };
  const Case cases[] = {
      {"above", {{50, 104}, {450, 134}}, false, false, {4, 34}},
      {"above, right to left", {{50, 104}, {450, 134}}, false, true, {4, 34}},
      {"beside", {{50, 100}, {170, 400}}, true, false, {0, 120}},
      {"beside, right to left", {{330, 100}, {450, 400}}, true, true, {0, 120}},
  };
  for (const Case& c : cases) EXPECT_EQ(regions::HeaderParts::of(frame, c.header, c.beside, c.rtl), c.want) << c.name;
}

// A boundary that moves by more than half a physical pixel asks for another pass; one that stays,
// or moves less, does not.
TEST(BodyHeaderParts, AMovedBoundaryAsksForAnotherPass) {
  // One harness serves all the calls below, because the boundaries of one frame are compared with
  // those kept from the frame before. The order of the expectations therefore matters.
  tovrin_ui_testing::Harness h;
  const gui::Id body = gui::Id::make("body_geometry_test.header");
  const auto kept = [&](regions::HeaderParts parts) {
    // The call to boundary stands left of the `||`, so it runs in a repeated pass too. The other
    // way round, a first true would skip it.
    bool moved = false;
    // A discarded pass runs again: the first pass's answer counts.
    h.frame([&](const gui::Context& ctx) { moved = regions::boundary(ctx, body, parts) || moved; });
    return moved;
  };
  EXPECT_FALSE(kept({4, 34})) << "the first pass has nothing to compare with";
  EXPECT_FALSE(kept({4, 34}));
  EXPECT_FALSE(kept({4, 34.3F})) << "within half a pixel";
  EXPECT_TRUE(kept({4, 40}));
  EXPECT_TRUE(kept({0, 40})) << "the start moved";
  // The moved boundary was kept by the call before, so the same one asks for nothing more.
  EXPECT_FALSE(kept({0, 40}));
}

// The footer takes the column's width of 100, not its own 80, and its 40 comes out of the column's
// height. The content keeps the full 300 in height and ends at 300 - gap 4 = 296.
TEST(BodyRegions, FooterInTheEndColumn) {
  auto body = [](FooterPlace place) {
    ContainerProps p;
    p.with_footer(FooterRegion{.rule = true, .place = place}).with_end(EndRegion{});
    BodyHooks h = hooks(p);
    h.width_given = true;
    h.height_given = true;
    h.end_gap = 4;
    h.rules.footer_rule = 1;
    return lay(h, {{0, 0}, {400, 300}}, {.end = gui::Vec2{100, 50}, .reserved_footer = gui::Vec2{80, 40}});
  };
  const auto bottom = body(FooterPlace::EndBottom);
  EXPECT_EQ(bottom.footer, (gui::Rect{{300, 260}, {400, 300}}));
  EXPECT_EQ(bottom.end, (gui::Rect{{300, 0}, {400, 260}}));
  EXPECT_EQ(bottom.content, (gui::Rect{{0, 0}, {296, 300}}));
  // The rule lies inside the footer's 40, on the side that faces the end region: y 260 to 261 for
  // a footer at the bottom, 39 to 40 for one at the top.
  EXPECT_EQ(bottom.rules[2], (regions::Rule{{{300, 260}, {400, 261}}, regions::Edge::Top}));
  const auto top = body(FooterPlace::EndTop);
  EXPECT_EQ(top.footer, (gui::Rect{{300, 0}, {400, 40}}));
  EXPECT_EQ(top.end, (gui::Rect{{300, 40}, {400, 300}}));
  EXPECT_EQ(top.rules[2], (regions::Rule{{{300, 39}, {400, 40}}, regions::Edge::Bottom}));
}

// The end rule lies between content and end column and takes room of its own: 400 - 100 - rule 1 -
// gap 4 = 295. Right to left the same sum runs from the left, 100 + 1 + 4 = 105.
TEST(BodyRegions, FooterAcrossTheWholeBoxAndEndRule) {
  ContainerProps p;
  p.with_footer(FooterRegion{}).with_end(EndRegion{.rule = true});
  BodyHooks h = hooks(p);
  h.width_given = true;
  h.height_given = true;
  h.end_gap = 4;
  h.rules.end_rule = 1;
  const auto r = lay(h, {{0, 0}, {400, 300}}, {.end = gui::Vec2{100, 50}, .reserved_footer = gui::Vec2{80, 40}});
  EXPECT_EQ(r.footer, (gui::Rect{{0, 260}, {400, 300}}));
  EXPECT_EQ(r.end, (gui::Rect{{300, 0}, {400, 260}})) << "the end column ends where the footer begins";
  EXPECT_EQ(r.content.max.x, 295.0F);
  EXPECT_EQ(r.rules[3], (regions::Rule{{{299, 0}, {300, 260}}, regions::Edge::Right}));
  const auto rtl = lay(h, {{0, 0}, {400, 300}}, {.end = gui::Vec2{100, 50}, .reserved_footer = gui::Vec2{80, 40}}, true);
  EXPECT_EQ(rtl.rules[3], (regions::Rule{{{100, 0}, {101, 260}}, regions::Edge::Left}));
  EXPECT_EQ(rtl.content.min.x, 105.0F);
}

TEST(BodyRegions, WidthAndHeightRules) {
  // Right to left with an unbounded room and nothing measured: the box stays finite.
  ContainerProps layer;
  // The box is capped at 32768 wide and hangs from the frame's right edge at 500. With an infinite
  // width its left edge would be no usable number.
  layer.with_mount(Mount::layer({}));
  BodyHooks h = hooks(layer);
  const auto r = lay(h, {{0, 0}, {500, 300}}, {}, true, INF, 300);
  EXPECT_EQ(r.content.min.x, 500.0F - 32768.0F);
  EXPECT_EQ(r.content.max.x, 500.0F);

  // Height mode 1 in an unbounded frame without a given height follows the content.
  ContainerProps inline_body;
  // No footer is declared, but the record's footer rectangle still has a top edge, and the test
  // reads from it where the box ends: at the 70 the content took.
  inline_body.with_height_mode(contract::container::HeightMode::Room);
  h = hooks(inline_body);
  h.content_took = gui::Vec2{100, 70};
  const auto follow = lay(h, {{0, 0}, {400, INF}}, {}, false, 400, INF, false);
  EXPECT_EQ(follow.footer.min.y, 70.0F);
  // A scrolling body outside the sizing pass ends its content where the content does.
  ContainerProps scrolling;
  scrolling.with_scroll(Scroll{});
  h = hooks(scrolling);
  h.content_took = gui::Vec2{100, 70};
  const auto scrolled = lay(h, {{0, 0}, {400, INF}}, {}, false, 400, INF, true);
  EXPECT_EQ(scrolled.content.max.y, 70.0F);
  // Filling the room of a finite frame.
  ContainerProps room;
  // The room of 150 counts from the frame's top at 10, so the content ends at 160, while the
  // footer edge stays at the frame's bottom, 210.
  room.with_height_mode(contract::container::HeightMode::Room);
  h = hooks(room);
  const auto filled = lay(h, {{0, 10}, {400, 210}}, {}, false, 400, 150);
  EXPECT_EQ(filled.content.max.y, 160.0F);
  EXPECT_EQ(filled.footer.min.y, 210.0F);
}

TEST(BodyRegions, BadFramesGiveNoNaN) {
  ContainerProps p;
  p.with_header(HeaderRegion{}).with_footer(FooterRegion{}).with_end(EndRegion{});
  const BodyHooks h = hooks(p);
  // The same bad value is used for the frame, the header, the end column and the room at once, so
  // it enters several sums and comparisons together.
  const float bad[] = {NaN, -5.0F, 0.0F};
  for (float v : bad) {
    const auto r = lay(h, {{0, 0}, {v, v}}, {.header = gui::Vec2{v, v}, .end = gui::Vec2{v, v}}, false, v, v);
    for (const gui::Rect& rect : {r.header, r.content, r.end, r.footer}) {
      EXPECT_FALSE(std::isnan(rect.min.x) || std::isnan(rect.min.y) || std::isnan(rect.max.y)) << v;
    }
  }
}

// The extra room is the row's size less the body's: 310 - 200 = 110 and 50 - 40 = 10. It comes out
// the same way with the label before or after the body.
TEST(BodyRegions, LabelRoom) {
  const gui::Rect body{{100, 0}, {300, 40}};
  EXPECT_EQ(regions::label_extra_of({{0, 0}, {310, 50}}, body, {{0, 0}, {90, 50}}, true), (gui::Vec2{110, 10}));
  EXPECT_EQ(regions::label_extra_of({{100, 0}, {420, 40}}, body, {{310, 0}, {420, 20}}, false), (gui::Vec2{120, 0}));
  EXPECT_EQ(regions::label_extra_of({{90, -10}, {300, 60}}, body, {}, true), (gui::Vec2{10, 30})) << "no label";
  // While measuring, the row and the body beside the label run to an open bottom.
  const gui::Rect open{{40, 0}, {300, INFINITY}};
  EXPECT_EQ(regions::label_extra_of({{0, 0}, {300, INFINITY}}, open, {{0, 0}, {36, 14}}, true), (gui::Vec2{40, 0}));
  EXPECT_EQ(regions::label_extra_of({{0, 0}, {300, INFINITY}}, open, {}, true), (gui::Vec2{40, 0})) << "no label";
}

// ---- Scrolling ----

TEST(BodyScroll, BarsByAxesBarsAndDirection) {
  // The view is 200 by 100 over content of 800 by 600, scrolled down by 40, so there is something
  // to scroll on both axes.
  auto bars = [](Scroll s, bool rtl, GutterSides gutter_side = GutterSides::Both) {
    ContainerProps p;
    p.with_scroll(s).with_gutter(3, gutter_side);
    BodyHooks h = hooks(p);
    h.scroll.content = {800, 600};
    h.scroll.y = 40;
    return h.scroll_geometry({{0, 0}, {200, 100}}, rtl, tokens());
  };
  // The default scroll is vertical. Its bar is 3 wide at the view's right edge, and `end` is the
  // last visible content position, 40 + 100 = 140.
  const auto v = bars({}, false);
  ASSERT_EQ(v.size(), 1U);
  EXPECT_EQ(v[0].part, "body_scroll_y");
  EXPECT_EQ(v[0].track, (gui::Rect{{197, 0}, {200, 100}}));
  EXPECT_EQ(v[0].content, 600.0);
  EXPECT_EQ(v[0].end, 140.0);
  EXPECT_EQ(bars({}, true)[0].track, (gui::Rect{{0, 0}, {3, 100}})) << "right to left: at the left edge";

  // The vertical bar comes first in the list. The horizontal one stops at 197, which leaves the
  // corner to the vertical bar.
  const auto both = bars({.axes = Axes::Both}, false);
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(both[1].part, "body_scroll_x");
  EXPECT_EQ(both[1].track, (gui::Rect{{0, 97}, {197, 100}}));
  const auto strips = bars({.axes = Axes::Both, .bars = Bars::Strips}, false);
  ASSERT_EQ(strips.size(), 1U);
  EXPECT_EQ(strips[0].part, "body_scroll_x");
  EXPECT_EQ(bars({.axes = Axes::Horizontal}, false).size(), 1U);

  // Gutters put the bars outside the view: the gutter of 8 runs from 200 to 208 and the bar takes
  // its outer 3. No corner is shared, so the horizontal bar keeps the full width of 200.
  const auto gutters = bars({.axes = Axes::Both, .bars = Bars::Gutters}, false);
  EXPECT_EQ(gutters[0].track, (gui::Rect{{205, 0}, {208, 100}}));
  EXPECT_EQ(gutters[1].track, (gui::Rect{{0, 105}, {200, 108}}));
  EXPECT_EQ(bars({.axes = Axes::Both, .bars = Bars::Gutters}, false, GutterSides::Bottom)[0].track.max.x, 200.0F) << "bottom gutter only";

  ContainerProps none;
  EXPECT_EQ(hooks(none).scroll_geometry({{0, 0}, {200, 100}}, false, tokens()).size(), 0U);
  overlay::props::Overlay o;
  o.scroll = true;
  // The overlay's own scroll flag is enough for one bar, and with_no_bars removes it again
  // although the layer still scrolls.
  none.with_mount(Mount::layer(o));
  EXPECT_EQ(hooks(none).scroll_geometry({{0, 0}, {200, 100}}, false, tokens()).size(), 1U);
  none.with_no_bars();
  EXPECT_EQ(hooks(none).scroll_geometry({{0, 0}, {200, 100}}, false, tokens()).size(), 0U);
}

// An offset runs from 0 to content less view, here 500 - 200 = 300 and 400 - 100 = 300. An axis
// that does not scroll is forced to 0, as are negative and NaN offsets.
TEST(BodyScroll, Clamping) {
  ContainerProps p;
  BodyHooks h = hooks(p);
  h.scroll.content = {500, 400};
  EXPECT_EQ(h.clamped(Scroll{}, 200, 100, 50, 1000), std::make_pair(0.0, 300.0));
  EXPECT_EQ(h.clamped(Scroll{.axes = Axes::Horizontal}, 200, 100, 50, 50), std::make_pair(50.0, 0.0));
  EXPECT_EQ(h.clamped(Scroll{.axes = Axes::Both}, 200, 100, -5, NaN), std::make_pair(0.0, 0.0));
  // Content less view is negative here, -100 and -50; the upper limit must not fall below 0.
  h.scroll.content = {100, 50};
  EXPECT_EQ(h.clamped(Scroll{.axes = Axes::Both}, 200, 100, 30, 30), std::make_pair(0.0, 0.0)) << "content smaller than the view";
}

// The last argument of queue and the middle one of take are frame numbers: a jump queued in frame
// 5 can be taken in frame 6. With true, take leaves the entry in the queue for another call; with
// false it removes it.
TEST(BodyScroll, JumpQueue) {
  scroll::Jumps j;
  const gui::Id a = gui::Id::make("a");
  const gui::Id b = gui::Id::make("b");
  j.queue(a, {0, 10}, 5);
  j.queue(a, {0, 20}, 5);
  j.queue(b, {0, 30}, 5);
  EXPECT_EQ(j.entries.size(), 2U) << "the second jump for a body replaces the first";
  EXPECT_EQ(j.take(a, 6, true), (scroll::ScrollPos{0, 20}));
  EXPECT_EQ(j.take(a, 6, false), (scroll::ScrollPos{0, 20}));
  EXPECT_EQ(j.take(a, 6, false), std::nullopt);
  // Frame 7 is two after the queueing, so the answer is empty and the stale entry is removed as
  // well, which leaves the queue empty.
  EXPECT_EQ(j.take(b, 7, false), std::nullopt) << "not taken within the next frame: dropped";
  EXPECT_TRUE(j.entries.empty());
}

}  // namespace
}  // namespace body_geometry_test
}  // namespace tovrin_ui_contract::contract::body
