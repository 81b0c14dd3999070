// The disclosure: the shared outline at the turns that matter, mirrored or not; the glyph's colour
// rules, pixel snapping at rest, chevron widths and memo keys; and the face a host paints, turning
// on the theme's open motion, reversing mid-turn and jumping under reduced motion.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/painter.hpp>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/steps/paint.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_widgets/controls/disclosure.hpp>

#include "../display/display_fixture.hpp"

namespace disclosure_test {
namespace {

using namespace tovrin_ui_widgets::controls::disclosure;
using display_fixture::Fixture;
using display_fixture::Setting;
namespace color = tovrin_ui_contract::runtime::theme::color;
namespace contract = tovrin_ui_contract::contract;
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;
using tovrin_behavior::sense::Sense;
using tovrin_theme::theme::Size;
using tovrin_ui_contract::style::cx::StyleCx;

// The painter in draw() writes to this layer, and draw() later keeps only the shapes found on it.
const gui::LayerId LAYER{gui::Order::Middle, gui::Id::make("disclosure_test")};
// An arbitrary opaque colour that stands for anything a caller picks. The colour cases rely on it
// differing from the normal text token, because only that token is swapped for another.
constexpr gui::Color32 OTHER{10, 20, 30, 255};
// Host declares its part under this key and stamps the face under the same key, so the two must
// stay in step.
constexpr PartKey PART{"disclosure"};

// The static holder keeps the token set alive until the program ends, so the returned reference
// never dangles and every test reads the same values.
const tovrin_theme::tokens::Tokens& tokens() {
  static const auto t = display_fixture::tokens_of(Size::Comfortable);
  return *t->tokens;
}
gui::Color32 tok(color::ColorToken c) { return color::token(tokens(), c); }

// Points are compared index by index, so their order is pinned as well as their place: P1 is the
// tip, P0 and P2 the ends of the base. The tolerance absorbs the rounding a rotation leaves
// behind.
void expect_points(const std::array<gui::Pos2, 3>& got, const std::array<gui::Pos2, 3>& want, const char* what) {
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << what << " P" << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << what << " P" << i;
  }
}

TEST(Disclosure, OutlineAtEachQuarterTurnMirroredOrNot) {
  // A 16-point square centred at (8, 8): the triangle's half-depth 2.48 and half-span 4.16.
  const gui::Rect sq{{0, 0}, {16, 16}};
  // Turns count quarter turns, positive ones clockwise on screen because y grows downwards. At
  // turn 1 an offset (x, y) from the centre becomes (-y, x), so P0 goes from (-2.48, -4.16) to
  // (4.16, -2.48), which is (12.16, 5.52). Mirroring negates x after the turn, so 1 still points
  // down and -1 still points up; only P0 and P2 trade places.
  struct Case {
    const char* what;
    DisclosureShape shape;
    bool mirrored;
    float turn;
    std::array<gui::Pos2, 3> points;
  };
  const Case cases[] = {
      {"right", DisclosureShape::Triangle, false, 0, {{{5.52F, 3.84F}, {10.48F, 8}, {5.52F, 12.16F}}}},
      {"down", DisclosureShape::Triangle, false, 1, {{{12.16F, 5.52F}, {8, 10.48F}, {3.84F, 5.52F}}}},
      {"up", DisclosureShape::Triangle, false, -1, {{{3.84F, 10.48F}, {8, 5.52F}, {12.16F, 10.48F}}}},
      {"left", DisclosureShape::Triangle, true, 0, {{{10.48F, 3.84F}, {5.52F, 8}, {10.48F, 12.16F}}}},
      {"mirrored down", DisclosureShape::Triangle, true, 1, {{{3.84F, 5.52F}, {8, 10.48F}, {12.16F, 5.52F}}}},
      {"mirrored up", DisclosureShape::Triangle, true, -1, {{{12.16F, 10.48F}, {8, 5.52F}, {3.84F, 10.48F}}}},
      {"text triangle", DisclosureShape::TextTriangle, false, 0, {{{5.2F, 3.6F}, {10.8F, 8}, {5.2F, 12.4F}}}},
      {"chevron", DisclosureShape::Chevron, false, 0, {{{6.4F, 4.8F}, {9.6F, 8}, {6.4F, 11.2F}}}},
  };
  for (const Case& c : cases) expect_points(DisclosureGlyph::outline(c.shape, sq, c.mirrored, c.turn), c.points, c.what);

  // Half a turn lies between; the smaller side scales, and the width stands in for a missing height.
  const auto half = DisclosureGlyph::outline(DisclosureShape::Triangle, sq, false, 0.5F);
  // At 45 degrees the tip's 2.48 offset splits evenly over both axes: 2.48 * 0.7071 is about
  // 1.754, right and down of the centre.
  EXPECT_NEAR(half[1].x - 8, 2.48F * std::numbers::sqrt2_v<float> / 2, 1e-4);
  EXPECT_NEAR(half[1].y - 8, 2.48F * std::numbers::sqrt2_v<float> / 2, 1e-4);
  // The rectangle is 40 by 8 with its centre at x = 20, so the tip belongs at 20 + 1.24. Scaling
  // by the width would put it 6.2 away instead.
  const auto wide = DisclosureGlyph::outline(DisclosureShape::Triangle, {{0, 4}, {40, 12}}, false, 0);
  EXPECT_NEAR(wide[1].x - 20, 0.31F * 8 * 0.5F, 1e-5) << "the 8-point height is the side";
  const auto no_height = DisclosureGlyph::outline(DisclosureShape::Triangle, {{0, 0}, {16, NAN}}, false, 0);
  // The width of 16 gives the usual half-depth, 8 + 2.48. Only x is compared, since the rectangle
  // has no finite bottom edge to derive a y from.
  EXPECT_NEAR(no_height[1].x, 10.48F, 1e-4);
}

TEST(Disclosure, GlyphDirectionAndMemoKeys) {
  // The value 0.99 shows that a glyph just short of pointing down still counts as directional.
  for (const float t : {-1.0F, 0.0F, 0.5F, 0.99F}) EXPECT_TRUE(DisclosureGlyph(t, {}, {}).directional()) << t;
  EXPECT_FALSE(DisclosureGlyph(1.0F, {}, {}).directional()) << "pointing down reads the same both ways";

  const DisclosureGlyph base(0.25F, StrokeWidth::Thin, DisclosureShape::Chevron);
  EXPECT_EQ(base.memo_key(), DisclosureGlyph(0.25F, StrokeWidth::Thin, DisclosureShape::Chevron).memo_key());
  // Each glyph differs from the base in exactly one argument, so a key that left out the turn, the
  // stroke width or the shape would fail on one of them.
  for (const DisclosureGlyph& other : {DisclosureGlyph(0.5F, StrokeWidth::Thin, DisclosureShape::Chevron),
                                       DisclosureGlyph(0.25F, StrokeWidth::Heavy, DisclosureShape::Chevron),
                                       DisclosureGlyph(0.25F, StrokeWidth::Thin, DisclosureShape::Triangle)}) {
    EXPECT_NE(base.memo_key(), other.memo_key());
    EXPECT_NE(base.key(), other.key());
  }
  // The key opens with the turn's raw float bits, lowest byte first: 0.25 is 0x3E800000, giving 0,
  // 0, 128, 62. Two more four-byte words follow in the same byte order. The exact bytes are
  // pinned, so reordering the key or renumbering the enums it holds fails here.
  const auto bits = std::bit_cast<std::uint32_t>(0.25F);
  const std::array<std::uint8_t, 12> want{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8U),
                                          static_cast<std::uint8_t>(bits >> 16U), static_cast<std::uint8_t>(bits >> 24U),
                                          2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(base.key(), want);
}

// What a glyph painted into a 40-point square at the origin, at the harness's zoom.
struct Drawn {
  std::vector<gui::Shape> shapes;
  float ppp = 0.0F;
};

// Each call builds its own harness, so no state carries over between draws. The square is shifted
// by 0.3 points to put its centre at (20.3, 20.3), which keeps the glyph's edges off the pixel
// grid for the snapping test.
Drawn draw(const DisclosureGlyph& g, gui::Color32 colour, float zoom = 1.0F, bool mirrored = false) {
  tovrin_ui_testing::Harness h;
  h.zoom() = zoom;
  Drawn d;
  const auto ui = [&](const gui::Context& ctx) {
    const gui::Painter painter(ctx, LAYER, gui::Rect::everything());
    d.ppp = painter.pixels_per_point();
    g.paint(painter, tokens(), {{0.3F, 0.3F}, {40.3F, 40.3F}}, colour, mirrored);
  };
  (void)h.frame(ui);
  // Only this second frame is read. The callback also overwrites ppp on each run, so the scale and
  // the shapes come from the same frame.
  const auto out = h.frame(ui);
  for (const auto& l : out.layers) {
    // Shapes on other layers would upset the tests that expect exactly one shape, or none.
    if (l.layer != LAYER) continue;
    for (const auto& s : l.shapes) d.shapes.push_back(s.shape);
  }
  return d;
}

TEST(Disclosure, GlyphColourRules) {
  struct Case {
    DisclosureShape shape;
    gui::Color32 given;
    gui::Color32 drawn;
  };
  const gui::Color32 normal = tok(color::ColorToken::TextNormal);
  const gui::Color32 muted = tok(color::ColorToken::TextMuted);
  // The normal text colour is quietened to the muted one for the triangle and the chevron, while
  // the text triangle keeps it. A colour other than the normal one passes through untouched.
  const Case cases[] = {
      {DisclosureShape::Triangle, normal, muted},        {DisclosureShape::Chevron, normal, muted},
      {DisclosureShape::TextTriangle, normal, normal},   {DisclosureShape::Triangle, OTHER, OTHER},
      {DisclosureShape::Chevron, OTHER, OTHER},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(DisclosureGlyph(0.5F, StrokeWidth::Thin, c.shape), c.given);
    ASSERT_EQ(d.shapes.size(), 1U);
    const auto& path = std::get<gui::shape::Path>(d.shapes[0].v);
    // A chevron is stroked and a triangle is filled, so the colour sits in a different field of
    // the path.
    const gui::Color32 got = c.shape == DisclosureShape::Chevron ? path.stroke.color : path.fill;
    EXPECT_EQ(got, c.drawn) << static_cast<int>(c.shape);
  }
}

TEST(Disclosure, FilledGlyphSnapsItsBaseOnlyAtRest) {
  // The triangle is sized as an icon, while the text triangle follows the body text size so that
  // it sits with the words beside it.
  const float side = DisclosureGlyph::side(DisclosureShape::Triangle, tokens());
  EXPECT_EQ(side, tokens().size.icon.md);
  EXPECT_EQ(DisclosureGlyph::side(DisclosureShape::TextTriangle, tokens()), tokens().typography.body.size);
  // This rebuilds the square the glyph should choose inside draw()'s rectangle: same centre, 20.3,
  // with the glyph's own side.
  const gui::Rect sq{{20.3F - side / 2, 20.3F - side / 2}, {20.3F + side / 2, 20.3F + side / 2}};
  for (const float zoom : {1.0F, 1.5F}) {
    for (const float turn : {0.0F, 0.5F, 1.0F}) {
      const Drawn d = draw(DisclosureGlyph(turn, {}, DisclosureShape::Triangle), OTHER, zoom);
      ASSERT_EQ(d.shapes.size(), 1U);
      const auto& path = std::get<gui::shape::Path>(d.shapes[0].v);
      EXPECT_TRUE(path.closed);
      EXPECT_TRUE(path.stroke.is_empty());
      auto want = DisclosureGlyph::outline(DisclosureShape::Triangle, sq, false, turn);
      if (turn == 0.0F) {
        // The base is rounded in physical pixels and converted back to points. With a 16-point
        // side it lies at 17.82; at 1.5 pixels per point that is 26.73 pixels, which rounds to 27,
        // or 18 points. If it already lay on the grid, a glyph that never snapped would pass too,
        // hence the inequality check.
        const float x = std::round(want[0].x * d.ppp) / d.ppp;
        EXPECT_NE(x, want[0].x) << "the fixture's base is off the grid";
        // Both ends of the base move together so the edge stays vertical, and the tip keeps its
        // unsnapped place.
        want[0].x = want[2].x = x;
      }
      ASSERT_EQ(path.points.size(), 3U);
      // Equality is exact here, so painting has to yield the very floats that outline() returns,
      // apart from the snapped base.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(path.points[i], want[i]) << zoom << " " << turn << " P" << i;
    }
  }
}

TEST(Disclosure, ChevronWidthsAndTransparentChevrons) {
  for (const float zoom : {1.0F, 2.0F, 3.0F}) {
    const Drawn d = draw(DisclosureGlyph(0, StrokeWidth::Hairline, DisclosureShape::Chevron), OTHER, zoom);
    ASSERT_EQ(d.shapes.size(), 1U);
    const auto& path = std::get<gui::shape::Path>(d.shapes[0].v);
    EXPECT_FALSE(path.closed) << "an open polyline";
    EXPECT_EQ(path.fill, gui::Color32{});
    // The width in points shrinks as the scale grows: at 2 pixels per point a hairline is 0.5
    // points wide.
    EXPECT_FLOAT_EQ(path.stroke.width * d.ppp, 1.0F) << "one physical pixel at zoom " << zoom;
    EXPECT_EQ(path.stroke.kind, gui::StrokeKind::Middle);
  }
  const Drawn medium = draw(DisclosureGlyph(1, StrokeWidth::Medium, DisclosureShape::Chevron), OTHER);
  // The other widths come from the theme in points and are not divided by the scale.
  EXPECT_EQ(std::get<gui::shape::Path>(medium.shapes.at(0).v).stroke.width, tokens().stroke.medium);
  // A fully transparent colour adds no shape at all, rather than an invisible one.
  EXPECT_TRUE(draw(DisclosureGlyph(0, StrokeWidth::Thin, DisclosureShape::Chevron), gui::Color32{}).shapes.empty());
  EXPECT_TRUE(draw(DisclosureGlyph(NAN, {}, DisclosureShape::Triangle), OTHER).shapes.empty()) << "no number, no shape";
}

// A host that declares its disclosure part over its whole rectangle and paints the face there.
struct Host : contract::Component<Host> {
  static constexpr contract::TypeFacts FACTS{.type_name = "disclosure_test::Host", .role = contract::role::NO_NODE};
  struct HostStyle final : tovrin_ui_contract::style::look::StyleOf<HostStyle> {};
  using Style = HostStyle;
  // With no members, all keys compare equal, so nothing about a host can ask for a different
  // style.
  struct StyleKey {
    friend bool operator==(StyleKey, StyleKey) = default;
  };
  static tovrin_ui_contract::style::cache::Styled<HostStyle> style(const StyleKey&, const StyleCx&) {
    return {{}, false};
  }
  // Set by the caller before each show; paint() hands it to the face, which works out the turn.
  bool open = false;
  Sense sense() const { return Sense::HOVER; }
  gui::Vec2 measure(contract::MeasureCx<Host>&) const { return {40, 40}; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Host>&) const { (void)p.part(PART, p.rect()).sense(Sense::CLICK); }
  void paint(contract::steps::paint::PaintUi& p, contract::Cx<Host>&) const {
    stamp(p, PartRef{PART, std::nullopt}, Disclosure(open, {}));
  }
};

// What one frame painted, read back from the path itself, so the tests judge the drawn result and
// not the widget's inner state.
struct Face {
  float turn = 0.0F;  // from the tip's direction, in quarter turns
  gui::Color32 fill{};
  gui::Pos2 tip{};
  gui::Pos2 base{};  // the middle of the base
};

// The fixture lives as long as the scene, so successive frames share one clock and one context,
// and a turn can run across them.
struct Scene {
  Fixture f;
  Setting s;
  // Moves the clock on by step seconds before showing, so the frame paints the state after that
  // time. The result is empty unless exactly one three-point path was painted.
  std::optional<Face> frame(bool open, double step = 0.0) {
    f.h.advance(step);
    const auto out = f.show(s, [&](gui::Ui& ui) {
      // The host is rebuilt on every frame, so it cannot remember a running turn; what links the
      // frames is its constant id in the fixture's context.
      Host host;
      host.open = open;
      (void)std::move(host).id(gui::Id::make("disclosure_test.host")).show(ui);
    }, 1);
    const auto paths = display_fixture::shapes_of<gui::shape::Path>(out);
    if (paths.size() != 1 || paths[0].points.size() != 3) return std::nullopt;
    const auto& q = paths[0].points;
    const gui::Pos2 c{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2};  // the base's middle
    // Flipping x for a mirrored scene takes the mirroring out, so turn reads 0 when closed and 1
    // when open in both directions.
    const float k = s.rtl ? -1.0F : 1.0F;
    // A tip straight below the base gives atan2(positive, 0), a quarter circle, and so a turn of
    // 1.
    const float theta = std::atan2((q[1].y - c.y), (q[1].x - c.x) * k);
    return Face{theta / (std::numbers::pi_v<float> / 2), paths[0].fill, q[1], c};
  }
};

TEST(Disclosure, FaceTurnsOnTheOpenMotionAndReversesMidTurn) {
  Scene sc;
  const double dur = tokens().motion.open.millis / 1000.0;
  // With no duration there would be no middle to observe, and the checks below would mean nothing.
  ASSERT_GT(dur, 0.0);
  const auto closed = sc.frame(false);
  ASSERT_TRUE(closed);
  EXPECT_NEAR(closed->turn, 0.0F, 1e-4) << "a closed face points along the reading direction";
  EXPECT_EQ(closed->fill, tok(color::ColorToken::TextMuted)) << "the quiet ink at rest";
  (void)sc.frame(true, 0.01);
  const auto mid = sc.frame(true, dur / 2);
  ASSERT_TRUE(mid);
  // The bounds are wide because the easing curve decides how far the turn is at half time; the
  // test only needs it to be clearly under way.
  EXPECT_GT(mid->turn, 0.05F);
  EXPECT_LT(mid->turn, 0.95F);
  // Closing mid-turn starts back from the turn shown.
  const auto back = sc.frame(false, 0.0);
  ASSERT_TRUE(back);
  // No time passes between the two frames, so a reversal that restarted from either end would show
  // up as a jump.
  EXPECT_NEAR(back->turn, mid->turn, 0.02F);
  (void)sc.frame(false, dur * 2);
  const auto rest = sc.frame(false, dur * 2);
  ASSERT_TRUE(rest);
  EXPECT_NEAR(rest->turn, 0.0F, 1e-4);
  const auto opened = [&] {
    (void)sc.frame(true, 0.01);
    (void)sc.frame(true, dur * 2);
    // Steps of twice the duration carry the motion well past its end, so the last frame shows the
    // settled turn.
    return sc.frame(true, dur * 2);
  }();
  ASSERT_TRUE(opened);
  EXPECT_NEAR(opened->turn, 1.0F, 1e-4) << "open points down";
}

TEST(Disclosure, ReducedMotionJumpsAndRightToLeftPointsLeft) {
  Scene reduced;
  reduced.s.scope = [](tovrin_ui_contract::runtime::env::Scoped& s) { s.inherited_mut().motion_mode = tovrin_ui_contract::runtime::motion::MotionLevel::Reduced; };
  (void)reduced.frame(false);
  // Just 0.01 seconds after the change the face is already fully open.
  const auto now = reduced.frame(true, 0.01);
  ASSERT_TRUE(now);
  EXPECT_NEAR(now->turn, 1.0F, 1e-4) << "no tween under reduced motion";

  Scene rtl;
  // frame() reads this flag for its sign, and the scope below sets the layout fact as well.
  rtl.s.rtl = true;
  rtl.s.scope = [](tovrin_ui_contract::runtime::env::Scoped& s) {
    tovrin_ui_contract::layout::facts::set_right_to_left(s, true);
  };
  const auto left = rtl.frame(false);
  ASSERT_TRUE(left);
  // Screen positions are compared because turn has the mirroring removed and would not show the
  // side directly.
  EXPECT_LT(left->tip.x, left->base.x - 1) << "closed points left";
  EXPECT_NEAR(left->tip.y, left->base.y, 1e-4);
  (void)rtl.frame(true, 0.01);
  // Dividing milliseconds by 2000 gives half the duration in seconds.
  const auto turning = rtl.frame(true, tokens().motion.open.millis / 2000.0);
  ASSERT_TRUE(turning);
  EXPECT_LT(turning->tip.x, turning->base.x) << "turns down through the left";
  EXPECT_GT(turning->tip.y, turning->base.y);

  Scene off;
  off.s.disabled = true;
  const auto grey = off.frame(false);
  ASSERT_TRUE(grey);
  // The disabled ink, under the framework's half-strength veil of a disabled component.
  EXPECT_EQ(grey->fill, contract::steps::paint::veil_color(tok(color::ColorToken::TextDisabled)));
}

}  // namespace
}  // namespace disclosure_test
